/*
 * Ends processes by id and finds ids by executable name. KillProcess first opens its target with
 * the rights it has; only if that fails does it go through EnableDebugPrivilege and open a second
 * time. Each failed open is logged with its error code.
 */
#include "ProcessUtils.h"

#include "Logger.h"
#include "Win32Base/ProcessLookup.h"
#include "Win32Base/UniqueHandle.h"

namespace {

// Changes the token of the calling process; processId only labels the log lines. The privilege is
// not switched off again here.
bool EnableDebugPrivilege(DWORD processId)
{
    DWORD error = ERROR_SUCCESS;
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &rawToken)) {
        error = GetLastError();
    } else {
        win32::UniqueHandle token(rawToken);
        TOKEN_PRIVILEGES privileges = {};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        // Success counts even when the account does not hold the privilege.
        if (LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid) &&
            AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof privileges, nullptr, nullptr)) {
            LOADER_LOG(0, "KillProcess", L"EnableDebugPrivilege " << processId << L" true");
            return true;
        }
        // Read while the token handle is still open, since closing it at the end of this block
        // could change the last error.
        error = GetLastError();
    }
    LOADER_LOG(0, "KillProcess", L"EnableDebugPrivilege " << processId << L" falsed code:" << error);
    return false;
}

}  // namespace

bool KillProcess(DWORD processId)
{
    win32::UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
    if (!process) {
        const DWORD error = GetLastError();
        LOADER_LOG(0, "KillProcess", L"OpenProcess1 " << processId << L" falsed code:" << error);
        // The result is not looked at: the second open decides, whether or not the privilege was
        // gained.
        EnableDebugPrivilege(processId);
        process.reset(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
        if (!process) {
            const DWORD again = GetLastError();
            LOADER_LOG(0, "KillProcess", L"OpenProcess2 " << processId << L" falsed code:" << again);
            return false;
        }
    }
    // Zero becomes the exit code of the ended process.
    return TerminateProcess(process.get(), 0) == TRUE;
}

DWORD GetProcessIdByName(const std::wstring& name)
{
    const auto id = win32::FindProcessByName(name, [](std::wstring_view seen) {
        LOADER_LOG(0, "GetProcessIdByName", L"Process32Next processName:" << std::wstring(seen));
    });
    return id.value_or(kNoProcessId);
}
