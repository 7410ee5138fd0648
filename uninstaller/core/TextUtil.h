#pragma once
// The uninstaller's own text and process helpers.
#include <string>

namespace uninst {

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
