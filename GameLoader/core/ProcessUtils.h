#pragma once
// Finding processes by executable name and ending them.
#include <string>

#include <windows.h>

// Stands for "no process" where a process id is returned.
constexpr DWORD kNoProcessId = 0xFFFFFFFF;

// Terminates the process; when it cannot be opened, enables the debug privilege and tries once
// more. True when the process was terminated (nothing waits for it to end).
bool KillProcess(DWORD processId);

// The id of the first process in snapshot order whose executable name equals `name` exactly
// (letter case included), or kNoProcessId.
DWORD GetProcessIdByName(const std::wstring& name);
