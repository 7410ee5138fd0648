#pragma once
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace starter {

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// Starts the launcher through the shell ("open", shown, its own folder as working directory) and
// hands back its process handle; empty when the shell refused (the shell shows its own dialog).
UniqueHandle StartLauncher(const std::wstring& parameters, const std::wstring& launcher_path);

// Waits without a time limit on the launcher, through the handle the shell returned (a reopen by
// id could be refused when the launcher runs elevated), and reads its exit code.
std::optional<DWORD> WaitForExit(HANDLE process);

}  // namespace starter
