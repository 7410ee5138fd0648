#pragma once
// Text between UTF-16 and the 8-bit code pages (the ANSI one, the OEM one, UTF-8, or a named one).
// Whole strings, embedded NULs included. Nothing is ever best-fitted: under code page 1252 "Tołk"
// must not come out as the name of its neighbour "Tolk". A character that has no form in the
// target, or a byte sequence that is not valid in the source, becomes the replacement character
// and the caller can learn of it through `lossy`.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace win32 {

std::wstring Widen(UINT codePage, std::string_view text, bool* lossy = nullptr);
std::string Narrow(UINT codePage, std::wstring_view text, bool* lossy = nullptr);

inline std::wstring FromAnsi(std::string_view text, bool* lossy = nullptr) {
  return Widen(CP_ACP, text, lossy);
}
inline std::string ToAnsi(std::wstring_view text, bool* lossy = nullptr) {
  return Narrow(CP_ACP, text, lossy);
}
inline std::wstring FromUtf8(std::string_view text, bool* lossy = nullptr) {
  return Widen(CP_UTF8, text, lossy);
}
inline std::string ToUtf8(std::wstring_view text, bool* lossy = nullptr) {
  return Narrow(CP_UTF8, text, lossy);
}

// The text in the code page only when every character converts exactly: for a path or a name
// that must name one object and no other.
std::optional<std::string> NarrowExact(UINT codePage, std::wstring_view text);
inline std::optional<std::string> ToAnsiExact(std::wstring_view text) {
  return NarrowExact(CP_ACP, text);
}

}  // namespace win32
