#pragma once
// The reinstall clean-ups an installer script starts: one at a time, each on a worker of its own,
// and the script goes on only when its clean-up has ended, so that its next step can't install
// into a folder that is still being removed. While it waits, the thread that called goes on
// dispatching its messages, so the windows keep answering.
#include <windows.h>

#include <string>

#include "RemovalEngine.h"

namespace cleanup {

// Runs the clean-up of the older installation in directory (whose "installer.ini" must name it),
// after any clean-up that still runs, and returns its result when it has ended. keepResources is
// the user's choice as it stood when the script asked. No bound script function runs meanwhile.
uninst::CleanupResult RunAndWait(const std::wstring& directory, bool keepResources);

// Waits for a clean-up that runs, at most milliseconds, dispatching messages; true when none runs.
bool WaitUntilIdle(DWORD milliseconds);

// How long an exit waits for a clean-up to end.
constexpr DWORD kExitWaitMs = 120000;

}  // namespace cleanup
