#include "text_util.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <vector>

namespace uninst {

std::wstring ModuleDirectory() {
  std::vector<wchar_t> buffer(2024);
  DWORD length = GetModuleFileNameW(GetModuleHandleW(nullptr), buffer.data(),
                                    static_cast<DWORD>(buffer.size()));
  if (length == 0 || length >= buffer.size()) {
    return std::wstring();
  }
  std::wstring path(buffer.data(), length);
  const auto cut = path.rfind(L'\\');
  return cut == std::wstring::npos ? path : path.substr(0, cut);
}

static std::string WideTo(UINT codePage, const std::wstring& text) {
  if (text.empty()) return std::string();
  int size = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), &out[0], size,
                      nullptr, nullptr);
  return out;
}

std::string ToAnsi(const std::wstring& text) { return WideTo(CP_ACP, text); }
std::string ToUtf8(const std::wstring& text) { return WideTo(CP_UTF8, text); }

std::wstring FromAnsi(const std::string& text) {
  if (text.empty()) return std::wstring();
  int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], size);
  return out;
}

std::string Trim(const std::string& text) {
  static const char kCut[] = " \t\n\v\f\r\"";
  const auto first = text.find_first_not_of(kCut);
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of(kCut);
  return text.substr(first, last - first + 1);
}

namespace {
struct SnapshotHandle {
  HANDLE handle;
  explicit SnapshotHandle(HANDLE h) : handle(h) {}
  ~SnapshotHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  SnapshotHandle(const SnapshotHandle&) = delete;
  SnapshotHandle& operator=(const SnapshotHandle&) = delete;
};
}  // namespace

bool ProcessRunning(const std::string& imageName) {
  SnapshotHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (snapshot.handle == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.handle, &entry); more;
       more = Process32NextW(snapshot.handle, &entry)) {
    char name[MAX_PATH * 2] = {};
    std::snprintf(name, sizeof(name), "%ls", entry.szExeFile);
    if (imageName == name) return true;
  }
  return false;
}

static std::wstring UpperWide(const std::string& text) {
  std::wstring wide = FromAnsi(text);
  if (!wide.empty()) CharUpperBuffW(&wide[0], static_cast<DWORD>(wide.size()));
  return wide;
}

bool PathTextContains(const std::string& haystack, const std::string& needle) {
  return UpperWide(haystack).find(UpperWide(needle)) != std::wstring::npos;
}

}  // namespace uninst
