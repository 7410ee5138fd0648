#include "TextUtil.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <vector>

#include "UniqueHandle.h"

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

std::wstring Widen(unsigned codePage, const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &out[0], size);
  return out;
}

std::string Narrow(unsigned codePage, const std::wstring& text, bool* lossy) {
  if (lossy) *lossy = false;
  if (text.empty()) return std::string();
  // No best fit: "Tołk" must not come out as the name of its neighbour "Tolk". A character without
  // a form in the code page becomes the default character, and the caller learns of it.
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL replaced = FALSE;
  BOOL* replacedOut = utf8 ? nullptr : &replaced;
  const int size = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, replacedOut);
  if (size <= 0) {
    if (lossy) *lossy = true;
    return std::string();
  }
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), &out[0], size,
                      nullptr, nullptr);
  if (lossy) *lossy = replaced != FALSE;
  return out;
}

std::string ToAnsiExact(const std::wstring& text, bool& exact) {
  bool lossy = false;
  std::string out = Narrow(CP_ACP, text, &lossy);
  exact = !lossy;
  return exact ? out : std::string();
}

std::string ToAnsi(const std::wstring& text) { return Narrow(CP_ACP, text); }
std::string ToUtf8(const std::wstring& text) { return Narrow(CP_UTF8, text); }
std::wstring FromAnsi(const std::string& text) { return Widen(CP_ACP, text); }

std::string Trim(const std::string& text) {
  static const char kCut[] = " \t\n\v\f\r\"";
  const auto first = text.find_first_not_of(kCut);
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of(kCut);
  return text.substr(first, last - first + 1);
}

bool ProcessRunning(const std::string& imageName) {
  FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    char name[MAX_PATH * 2] = {};
    std::snprintf(name, sizeof(name), "%ls", entry.szExeFile);
    if (imageName == name) return true;
  }
  return false;
}

bool IsPlainEntryName(const std::string& ansiName) {
  const std::wstring wide = FromAnsi(ansiName);
  if (wide.empty() || wide.find_first_of(L"\\/:") != std::wstring::npos) return false;
  return wide.find_first_not_of(L'.') != std::wstring::npos;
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
