#pragma once
// Text conversions and small process helpers shared by the uninstaller.
#include <string>

namespace uninst {

// Directory of the running executable, without a trailing backslash; empty when the path
// can't be obtained (the caller decides how to fail).
std::wstring ModuleDirectory();

// UTF-16 <-> an 8-bit code page, whole strings; empty on failure. Never best-fits a character to a
// look-alike; lossy (not for UTF-8) tells whether a character had no form in the code page and
// became the default character.
std::wstring Widen(unsigned codePage, const std::string& text);
std::string Narrow(unsigned codePage, const std::wstring& text, bool* lossy = nullptr);

// UTF-16 <-> ANSI code page (CP_ACP), whole strings. ToAnsi never best-fits; a path that must name
// exactly one object goes through ToAnsiExact, which gives the empty text (exact false) when the
// code page can't hold every character.
std::string ToAnsi(const std::wstring& text);
std::string ToAnsiExact(const std::wstring& text, bool& exact);
std::wstring FromAnsi(const std::string& text);

// UTF-16 -> UTF-8, for the web reports.
std::string ToUtf8(const std::wstring& text);

// Blanks, tabs, line breaks, vertical tabs, form feeds and double quotes cut at both ends.
std::string Trim(const std::string& text);

// Whether a process with exactly this image name (byte for byte, case included) runs.
bool ProcessRunning(const std::string& imageName);

// A name that names one entry inside a folder: not empty, no path separators or drive colon,
// not only dots. Checked in UTF-16: a trail byte of a code page 936 character may equal a
// backslash.
bool IsPlainEntryName(const std::string& ansiName);

// Case-insensitive search of one path text inside another. Paths come from the file system's
// enumeration and from registry values written by the installer, which need not agree on case.
bool PathTextContains(const std::string& haystack, const std::string& needle);

}  // namespace uninst
