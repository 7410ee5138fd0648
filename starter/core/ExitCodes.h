#pragma once

namespace starter {

// The starter's own exit codes; any other code is the launcher's.
enum ExitCode : int {
  kExitLauncherMissing = 1,  // tolk2\Korvane.exe is not there (after the message box)
  kExitStartFailed = 2,      // the shell could not start the launcher
  kExitWaitFailed = 3,       // the launcher started, but its end or exit code could not be read
};

}  // namespace starter
