#pragma once
// Ending a game process that is still running before the game is started again.
#include <functional>
#include <string>
#include <vector>

// "<system folder>\<fileName>"; empty when the system folder cannot be had.
std::wstring SystemProgramPath(const std::wstring& fileName);
// Starts `program` (a full path; no other folder is searched) with `arguments`, without a window,
// and does not wait for it. False (with the last error set) when it could not be started.
bool RunHidden(const std::wstring& program, const std::wstring& arguments);

// Executable names that count as the game running.
const std::vector<std::wstring>& GameProcessNames();

// True (and logged) when a process of the list runs.
bool GeneralProcessExist();

// Ends every running process of the list; "taskkill" is the second means when one cannot be
// ended directly.
void KillGeneralProcess();

// While `running()` says so, `kill()` then `pause()`, at most `maxAttempts` times. Returns the
// number of kill attempts made.
int RetryUntilGone(const std::function<bool()>& running, const std::function<void()>& kill,
                   const std::function<void()>& pause, int maxAttempts);

// Up to 30 kill attempts on the game processes, one second apart; a process that survives them
// is left running. Returns the number of attempts made.
int CloseRunningGame();

// Runs CloseRunningGame on a worker thread and waits for it to finish.
int CloseRunningGameOnWorker();
