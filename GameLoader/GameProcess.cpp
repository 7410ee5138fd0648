/*
 * Finds the game's processes by executable name and ends them, trying again until none is found or
 * the attempts run out. RetryUntilGone holds the loop and takes its check, kill and pause as
 * functions; CloseRunningGame fills in the real ones, and CloseRunningGameOnWorker runs that on
 * another thread and waits for its count.
 */
#include "GameProcess.h"

#include <chrono>
#include <future>
#include <thread>

#include <windows.h>

#include "Logger.h"
#include "ProcessUtils.h"
#include "TextConvert.h"

namespace {
constexpr int kMaxKillAttempts = 30;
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
        // Taskkill is the fallback: it runs only when an id was found and KillProcess reported
        // failure for it.
        if (id == kNoProcessId || KillProcess(id))
            continue;
        // The names are the program's own constants, never outside input.
        const std::string command = "taskkill /f /im " + WideToCodePage(CP_ACP, name);
        // WinExec doesn't wait for taskkill to finish, so whether it worked shows only at the next
        // check in RetryUntilGone.
        if (WinExec(command.c_str(), SW_HIDE) < 32) {
            const DWORD error = GetLastError();
            LOADER_LOG(0, "KillGeneralProcess", L"KillProcess " << name << L" falsed code:" << error);
        }
    }
}

int RetryUntilGone(const std::function<bool()>& running, const std::function<void()>& kill,
                   const std::function<void()>& pause, int maxAttempts)
{
    int attempts = 0;
    // The limit is tested first, so running() is not asked again after the last allowed kill: a
    // return of maxAttempts doesn't tell whether the process is gone.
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
