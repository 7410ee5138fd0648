#pragma once
// Text conversions and small process helpers shared by the uninstaller.
#include <string>

namespace uninst {

// Directory of the running executable, without a trailing backslash; empty when the path
// can't be obtained (the caller decides how to fail).
std::wstring ModuleDirectory();

// UTF-16 <-> ANSI code page (CP_ACP), whole strings.
std::string ToAnsi(const std::wstring& text);
std::wstring FromAnsi(const std::string& text);

// UTF-16 -> UTF-8, for the web reports.
std::string ToUtf8(const std::wstring& text);

// Blanks, tabs, line breaks, vertical tabs, form feeds and double quotes cut at both ends.
std::string Trim(const std::string& text);

// Whether a process with exactly this image name (byte for byte, case included) runs.
bool ProcessRunning(const std::string& imageName);

// Case-insensitive search of one path text inside another. Paths come from the file system's
// enumeration and from registry values written by the installer, which need not agree on case.
bool PathTextContains(const std::string& haystack, const std::string& needle);

}  // namespace uninst
