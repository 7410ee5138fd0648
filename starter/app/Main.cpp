// tolk.exe: runs the second title's launcher with the starter's own arguments, waits for it and
// ends with its exit code, so that whoever watches tolk.exe sees the game as long as it runs.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "CommandLine.h"
#include "ExitCodes.h"
#include "LauncherPath.h"
#include "LauncherProcess.h"
#include "Win32Base/UniqueHandle.h"

namespace {

// The arguments after the program name, as the Windows rules split the wide command line (the
// ANSI argv would lose non-ASCII text outside the ANSI code page, and quotes).
std::vector<std::wstring> OwnArguments() {
  std::vector<std::wstring> arguments;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  const win32::LocalMemory owner(argv);
  if (argv == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace starter;
  const std::wstring launcher = AppendPath(ExecutableDirectory(), kLauncherRelativePath);

  if (ProbeFile(launcher) == FilePresence::Absent) {
    MessageBoxW(nullptr, L"cannot find Korvane.exe", L"Error", MB_OK);
    return kExitLauncherMissing;
  }

  UniqueHandle process = StartLauncher(JoinArguments(OwnArguments()), launcher);
  if (!process) return kExitStartFailed;

  const auto exit_code = WaitForExit(process.get());
  if (!exit_code) return kExitWaitFailed;
  return static_cast<int>(*exit_code);
}
