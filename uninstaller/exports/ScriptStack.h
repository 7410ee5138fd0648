#pragma once
// The installer script host's side of a call: its string stack and the arguments it hands every
// plugin function. Texts are UTF-16, as the Unicode hosts keep them.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace nsis {

// One entry of the host's string stack; the text runs on past the end of the struct.
struct StackItem {
  StackItem* next;
  wchar_t text[1];
};

// What the host's plugin callback is asked; this module answers every message with 0.
using PluginCallback = UINT_PTR (*)(int message);

// The host's extra parameters; the module uses the second and the fourth entry.
struct ExtraParameters {
  void* execFlags;
  int(__stdcall* ExecuteCodeSegment)(int function, HWND window);
  void(__stdcall* ValidateFilename)(wchar_t* name);
  int(__stdcall* RegisterPluginCallback)(HMODULE module, PluginCallback callback);
};

struct HostArguments {
  HWND parent = nullptr;
  int stringSize = 0;  // UTF-16 units an item pushed for the host has room for
  wchar_t* variables = nullptr;
  StackItem** stackTop = nullptr;
  ExtraParameters* extra = nullptr;
};

// Buffer sizes of the pops, in UTF-16 units with the terminator.
constexpr size_t kControlNameUnits = 260;
constexpr size_t kTraceUnits = 1024;
constexpr size_t kTextUnits = 512;

// The stack of the host arguments last taken. Without a stack pointer pops give empty texts and
// pushes are dropped.
class ScriptStack {
 public:
  explicit ScriptStack(const HostArguments& host) : host_(host) {}
  // The top text, cut to fit a buffer of bufferUnits; empty when the stack is.
  std::wstring PopText(size_t bufferUnits = kTextUnits) const;
  int32_t PopNumber() const;
  void PushText(const std::wstring& text) const;
  void PushNumber(int32_t value) const;

 private:
  const HostArguments& host_;
};

// Optional sign, then the leading decimal digits; 0 when there are none. Digits beyond 32 bits
// wrap, as the host's own arithmetic does.
int32_t ParseNumber(const std::wstring& text);
// a + b as a signed 32-bit sum, wrapping instead of overflowing.
int32_t WrappingSum(int32_t a, int32_t b);
// A size in MiB as the install view shows it: "1023 MB", "1.0 GB".
std::wstring SpaceText(int32_t mebibytes);
// The folder the user chose, with the game's sub-folder added unless the name is empty or already
// occurs in it (case-sensitive); a drive root such as D:\ takes the name without a backslash.
std::wstring WithSubdirectory(const std::wstring& chosen, const std::wstring& name);

}  // namespace nsis
