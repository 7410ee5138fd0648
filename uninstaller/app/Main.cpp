// uninstaller.exe: the uninstall wizard of the second title's client, started from the client's
// entry in the list of installed programs. It removes the directory it lies in, from a copy of
// itself that it starts in a folder only administrators can write (ProgramCopy).
#include <windows.h>
#include <objbase.h>

#include <cstdio>

#include "DeviceData.h"
#include "DlgUninstPage.h"
#include "FileUtil.h"
#include "InstallConfig.h"
#include "InstanceLock.h"
#include "LateImportFailureBox.h"
#include "ProgramCopy.h"
#include "ProtectedFolders.h"
#include "RemovalEngine.h"
#include "TextUtil.h"
#include "Win32Base/LateImports.h"
#include "Win32Base/ModulePath.h"
#include "Win32Base/SystemLibraries.h"

namespace {

const wchar_t kNoticeCaption[] = L"提示";

void Notice(const wchar_t* text) { MessageBoxW(nullptr, text, kNoticeCaption, MB_OK); }

struct ComApartment {
  const bool ready = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  ~ComApartment() {
    if (ready) CoUninitialize();
  }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  win32::LoadLibrariesFromSystemFolderOnly();
  win32::SetLateImportFailureHandler(uninst::ShowLateImportFailureAndExit);
  uninst::ProcessFileUtil files;
  // Started by the program in the installation, this is its copy in a folder only administrators
  // can write, and the installation is the one it hands over; started by anyone else, the
  // program removes the folder it lies in, from a copy it starts first.
  uninst::CopyHandOver handOver;
  const bool isCopy = uninst::ParseCopyCommandLine(GetCommandLineW(), handOver);
  if (isCopy && !uninst::TakeOverFromProgram(handOver)) {
    Notice(L"卸载程序损坏，为避免误删文件，请手动卸载游戏");
    return 1;
  }
  // Without its own path the program doesn't know what it would remove.
  const std::wstring dir = isCopy ? handOver.installDir : win32::ModuleDirectory();
  if (dir.empty()) {
    Notice(L"无法取得卸载程序自身的路径，卸载无法进行");
    return 1;
  }
  // Whatever way the copy ends, it and its folder go with it.
  struct CopyLeaver {
    ~CopyLeaver() { uninst::LeaveRunningCopy(); }
  } leaveCopy;
  uninst::InstallConfig& config = uninst::TheInstallConfig();
  // Read through the folder's own name: it may hold characters the ANSI code page lacks.
  config.LoadInstallerSettings(dir);

  // The copy holds the lock the program handed over.
  if (!isCopy) {
    uninst::InstanceLock lock(uninst::InstanceMutexName(config.RegisterKey()));
    if (lock.HeldElsewhere()) {
      Notice(uninst::kAlreadyRunningMessage);
      return 0;
    }
    if (uninst::ProcessRunning("Korvane.exe")) {
      Notice(L"Korvane正在运行中，无法卸载");
      return 0;
    }
    std::string why;
    if (uninst::StartCopy(dir, lock.handle(), why)) return 0;
    // The wizard runs here then; nothing removes the program's own file after it has ended, and
    // the finish page says so.
    std::fprintf(stderr, "uninstall: running from the installation itself: %s\n", why.c_str());
    std::fflush(stderr);
    lock.KeepForProcess();
  }
  config.LoadPlatformConfig(dir);
  // Found now, while no window waits: the uninstall button judges the folder against them on the
  // window's thread.
  uninst::MachineProtectedSet();

  ComApartment com;
  WindowKit::CPaintManagerUI::SetInstance(instance);
  CDlgUninstPage wizard(dir);
  if (!wizard.Create(nullptr, L"雾岭行动2卸载向导", WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                     WS_EX_CONTROLPARENT | WS_EX_APPWINDOW, 0, 0, 600, 800)) {
    Notice(L"卸载程序损坏，为避免误删文件，请手动卸载游戏");
    return 1;
  }
  wizard.CenterWindow();
  // The uninstall event names the graphics adapters; looked up while the user reads the reasons,
  // they don't hold up the removal that the click starts.
  uninst::LookUpGraphicsAdaptersAhead();
  WindowKit::CPaintManagerUI::MessageLoop();
  uninst::WaitForGraphicsAdaptersLookAhead(std::chrono::seconds(10));
  return 0;
}
