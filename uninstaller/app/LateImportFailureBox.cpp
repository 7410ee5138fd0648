#include "LateImportFailureBox.h"

#include <string>

#include "Win32Base/TextConvert.h"

namespace uninst {

void ShowLateImportFailureAndExit(const char* library, const char* function, DWORD error) {
  // Several threads may fail at once (a transfer's and the window's): one box, and the others wait
  // for the end rather than go on with a function they don't have.
  static LONG failing = 0;
  if (InterlockedExchange(&failing, 1) == 0) {
    const std::wstring text = L"无法加载系统组件 " + win32::FromAnsi(library) + L"（" + win32::FromAnsi(function) +
                              L"，错误 " + std::to_wstring(error) + L"），卸载程序无法继续";
    MessageBoxW(nullptr, text.c_str(), L"提示", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    ExitProcess(kLateImportFailureExitCode);
  }
  for (;;) Sleep(INFINITE);
}

}  // namespace uninst
