#include "LauncherProcess.h"

#include <shellapi.h>

#include "LauncherPath.h"

namespace starter {

UniqueHandle StartLauncher(const std::wstring& parameters, const std::wstring& launcher_path) {
  const std::wstring directory = ParentPath(launcher_path);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.hwnd = nullptr;
  info.lpVerb = L"open";
  info.lpFile = launcher_path.c_str();
  info.lpParameters = parameters.c_str();
  info.lpDirectory = directory.c_str();
  info.nShow = SW_SHOW;
  if (!ShellExecuteExW(&info)) return UniqueHandle();
  return UniqueHandle(info.hProcess);
}

std::optional<DWORD> WaitForExit(HANDLE process) {
  if (process == nullptr) return std::nullopt;
  if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0) return std::nullopt;
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process, &exit_code)) return std::nullopt;
  return exit_code;
}

}  // namespace starter
