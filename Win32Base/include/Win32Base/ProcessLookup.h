#pragma once
// Finding running processes by their executable's name.
#include <windows.h>

#include <functional>
#include <optional>
#include <string_view>

namespace win32 {

// The id of the first process, in the system's snapshot order, whose executable name equals
// `imageName` exactly (letter case included); nothing when none does or the snapshot fails.
// `seen`, when given, hears each name looked at before it (for a program that logs its search).
std::optional<DWORD> FindProcessByName(
    std::wstring_view imageName, const std::function<void(std::wstring_view)>& seen = nullptr);

// The id of a process that `parent` started whose executable name is `imageName` (letter case
// ignored, as the file system compares names); nothing when there is none.
std::optional<DWORD> FindChildProcessByName(DWORD parent, std::wstring_view imageName);

}  // namespace win32
