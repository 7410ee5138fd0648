/*
 * Looks for game processes by name and ends them, trying again until none is found or the attempts
 * run out. CloseRunningGame hands the check, the kill and a one-second sleep to RetryUntilGone,
 * which itself knows nothing of processes. The taskkill fallback is started but not waited for, so
 * the next round's check shows whether it worked.
 */
#include "GameProcess.h"

#include <chrono>
#include <future>
#include <thread>

#include <windows.h>

#include "Logger.h"
#include "ProcessUtils.h"

namespace {
constexpr int kMaxKillAttempts = 30;
}

std::wstring SystemProgramPath(const std::wstring& fileName)
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // When the buffer is too small the call returns the size it needs, so such a length means that
    // the folder was not filled in.
    if (length == 0 || length >= MAX_PATH)
        return std::wstring();
    return std::wstring(folder, length) + L"\\" + fileName;
}

bool RunHidden(const std::wstring& program, const std::wstring& arguments)
{
    if (program.empty()) {
        // No system call has failed yet, and KillGeneralProcess logs the last error after a false
        // return.
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // The program is named by its full path alone, so no other folder is searched for it.
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION started = {};
    // CreateProcessW may write into the command line, so it gets the string's own modifiable
    // buffer.
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &started))
        return false;
    // Closing the handles does not end the new process; it only gives up the loader's hold on it.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

const std::vector<std::wstring>& GameProcessNames()
{
    static const std::vector<std::wstring> names = {L"tolk.exe"};
    return names;
}

bool GeneralProcessExist()
{
    for (const std::wstring& name : GameProcessNames()) {
        const DWORD id = GetProcessIdByName(name);
        if (id != kNoProcessId) {
            LOADER_LOG(0, "GeneralProcessExist",
                       L"GeneralProcessExist,GetProcessIdByName " << name << L" idProcess:" << id);
            return true;
        }
    }
    return false;
}

void KillGeneralProcess()
{
    for (const std::wstring& name : GameProcessNames()) {
        const DWORD id = GetProcessIdByName(name);
        if (id == kNoProcessId || KillProcess(id))
            continue;
        // The names are the program's own constants, never outside input.
        if (!RunHidden(SystemProgramPath(L"taskkill.exe"), L"/f /im " + name)) {
            // Read before the log statement, whose own calls could change the last error.
            const DWORD error = GetLastError();
            LOADER_LOG(0, "KillGeneralProcess", L"KillProcess " << name << L" falsed code:" << error);
        }
    }
}

int RetryUntilGone(const std::function<bool()>& running, const std::function<void()>& kill,
                   const std::function<void()>& pause, int maxAttempts)
{
    int attempts = 0;
    // The count is tested first, so after the last allowed attempt there is no further check: a
    // return of 30 does not tell whether the last kill worked, while 0 means that nothing was
    // running.
    while (attempts < maxAttempts && running()) {
        kill();
        pause();
        ++attempts;
    }
    return attempts;
}

int CloseRunningGame()
{
    return RetryUntilGone(GeneralProcessExist, KillGeneralProcess,
                          [] {
                              const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                              std::this_thread::sleep_until(until);
                          },
                          kMaxKillAttempts);
}

int CloseRunningGameOnWorker()
{
    return std::async(std::launch::async, CloseRunningGame).get();
}
