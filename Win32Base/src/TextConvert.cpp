#include "Win32Base/TextConvert.h"

#include <climits>

namespace win32 {
namespace {

// UTF-8 and UTF-7 take no best-fit flag; every other code page does.
bool IsUnicodeCodePage(UINT codePage) { return codePage == CP_UTF8 || codePage == CP_UTF7; }

}  // namespace

std::wstring Widen(UINT codePage, std::string_view text, bool* lossy) {
  if (lossy) *lossy = false;
  if (text.empty()) return std::wstring();
  if (text.size() > INT_MAX) {
    if (lossy) *lossy = true;
    return std::wstring();
  }
  const int length = static_cast<int>(text.size());
  // A sequence that isn't valid in the source is refused first, so that the caller learns of it;
  // the text is then read with the code page's replacement for what it can't read.
  DWORD flags = codePage == CP_UTF7 ? 0 : MB_ERR_INVALID_CHARS;
  int size = MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
  if (size <= 0 && flags != 0) {
    if (lossy) *lossy = true;
    flags = 0;
    size = MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
  }
  if (size <= 0) {
    if (lossy) *lossy = true;
    return std::wstring();
  }
  std::wstring out(static_cast<size_t>(size), L'\0');
  if (MultiByteToWideChar(codePage, flags, text.data(), length, &out[0], size) != size) {
    if (lossy) *lossy = true;
    return std::wstring();
  }
  return out;
}

std::string Narrow(UINT codePage, std::wstring_view text, bool* lossy) {
  if (lossy) *lossy = false;
  if (text.empty()) return std::string();
  if (text.size() > INT_MAX) {
    if (lossy) *lossy = true;
    return std::string();
  }
  const int length = static_cast<int>(text.size());
  const bool unicode = IsUnicodeCodePage(codePage);
  BOOL replaced = FALSE;
  BOOL* replacedOut = unicode ? nullptr : &replaced;
  // UTF-8 can hold every character but not a lone surrogate: refuse it first, then convert with
  // the replacement character so the caller still gets the rest.
  DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : unicode ? 0 : WC_NO_BEST_FIT_CHARS;
  int size = WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr,
                                 replacedOut);
  if (size <= 0 && codePage == CP_UTF8) {
    replaced = TRUE;
    flags = 0;
    size = WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
  }
  if (size <= 0) {
    if (lossy) *lossy = true;
    return std::string();
  }
  std::string out(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(codePage, flags, text.data(), length, &out[0], size, nullptr, nullptr) !=
      size) {
    if (lossy) *lossy = true;
    return std::string();
  }
  if (lossy) *lossy = replaced != FALSE;
  return out;
}

std::optional<std::string> NarrowExact(UINT codePage, std::wstring_view text) {
  bool lossy = false;
  std::string out = Narrow(codePage, text, &lossy);
  if (lossy) return std::nullopt;
  return out;
}

}  // namespace win32
