#include "TextUtil.h"

#include <windows.h>


#include "Win32Base/ProcessLookup.h"
#include "Win32Base/TextConvert.h"

namespace uninst {

std::string Trim(const std::string& text) {
  static const char kCut[] = " \t\n\v\f\r\"";
  const auto first = text.find_first_not_of(kCut);
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of(kCut);
  return text.substr(first, last - first + 1);
}

bool ProcessRunning(const std::string& imageName) {
  bool lossy = false;
  const std::wstring name = win32::FromAnsi(imageName, &lossy);
  return !lossy && win32::FindProcessByName(name).has_value();
}

bool IsPlainEntryName(const std::string& ansiName) {
  const std::wstring wide = win32::FromAnsi(ansiName);
  if (wide.empty() || wide.find_first_of(L"\\/:") != std::wstring::npos) return false;
  return wide.find_first_not_of(L'.') != std::wstring::npos;
}

static std::wstring UpperWide(const std::string& text) {
  std::wstring wide = win32::FromAnsi(text);
  if (!wide.empty()) CharUpperBuffW(&wide[0], static_cast<DWORD>(wide.size()));
  return wide;
}

bool PathTextContains(const std::string& haystack, const std::string& needle) {
  return UpperWide(haystack).find(UpperWide(needle)) != std::wstring::npos;
}

}  // namespace uninst
