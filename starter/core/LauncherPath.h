#pragma once
#include <string>

namespace starter {

// Where the second title's launcher lies, relative to the starter's own folder.
inline constexpr wchar_t kLauncherRelativePath[] = L"tolk2\\Korvane.exe";

// The folder part of a file path: the last element and the separators before it removed, a
// root keeping its separator (D:\Games\tolk.exe -> D:\Games, D:\tolk.exe -> D:\).
std::wstring ParentPath(const std::wstring& path);

// Joins two paths with one separator unless the first already ends in one.
std::wstring AppendPath(const std::wstring& base, const std::wstring& tail);

// The starter's own folder, or "./" when its file name can't be had whole.
std::wstring ExecutableDirectory();

enum class FilePresence { Present, Absent, Unknown };

// Whether something exists at the path (links followed). Only "not found"-kind errors count as
// absence; any other failure leaves the question open.
FilePresence ProbeFile(const std::wstring& path);

}  // namespace starter
