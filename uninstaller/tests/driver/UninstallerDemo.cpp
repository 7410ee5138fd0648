// Runs uninstaller.exe over a demo installation with a script of clicks, for the main job and
// the benchmark:
//   uninstaller_demo demo  <folder> <uninstaller.exe>
//   uninstaller_demo bench <folder> <uninstaller.exe> <files> <folders>
#include "LoopbackServer.h"  // Winsock before the rest of Windows

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "DemoInstallation.h"
#include "FileUtil.h"
#include "TextUtil.h"
#include "WizardDriver.h"
#include "Win32Base/TextConvert.h"

using Clock = std::chrono::steady_clock;

namespace {

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

template <typename Condition>
bool Eventually(Condition condition, int seconds) {
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::string Yes(bool b) { return b ? "yes" : "no"; }

int Demo(const std::string& folder, const std::wstring& program) {
  LoopbackServer recorder;
  drive::InstallationOptions options;
  options.files = 400;
  options.folders = 20;
  options.lockedFile = false;
  options.recorderUrl = recorder.Url();
  options.machineEntryThirtyTwoBit = std::getenv("TOLK_DEMO_32BIT") != nullptr;
  drive::DemoInstallation inst(folder, options);
  if (!inst.AddUninstaller(program)) {
    Say("cannot copy the uninstaller into the demo installation");
    return 1;
  }
  Say("== the demo installation");
  for (const std::string& line : inst.Describe()) Say("   " + line);
  Say("   web services (recorder) " + recorder.Url());

  drive::WizardProcess wizard;
  const std::string diagnostics = folder + "\\uninstaller-stderr.log";
  if (!wizard.Start(inst.program(), win32::FromAnsi(folder), win32::FromAnsi(diagnostics))) {
    Say("cannot start the uninstaller");
    return 1;
  }
  if (!wizard.WaitForWindow(60000)) {
    Say("the wizard's window did not appear");
    wizard.Kill();
    return 1;
  }
  Say("== clicks");
  Say("   tick 无法游戏 (ckb1) and 没时间玩 (ckb4)");
  wizard.Click(drive::CheckBoxCentre(1));
  wizard.Click(drive::CheckBoxCentre(4));
  Say("   press the uninstall button (btnUninst)");
  wizard.Click(drive::kUninstallButton);
  if (HWND box = wizard.WaitForBox(L"卸载提示", 30000)) {
    Say("   asked \"" + win32::ToUtf8(drive::BoxText(box)) + "\": answer Yes (keep them)");
    drive::AnswerBox(box, IDYES);
  }
  if (!wizard.WaitForPage(drive::Page::Finish, 180000)) {
    Say("the finish page did not appear");
    wizard.Kill();
    return 1;
  }
  Say("   finish page shown; files left in the installation: " + std::to_string(inst.FilesLeft()) +
      " (the running program)");
  Say("   press the finish button (btnUninstFinish)");
  wizard.Click(drive::kFinishButton);
  DWORD code = 99;
  if (!wizard.WaitForExit(60000, code)) {
    Say("the uninstaller did not end");
    wizard.Kill();
    return 1;
  }
  Say("   uninstaller.exe ended with exit code " + std::to_string(code));
  const bool gone = Eventually([&] { return !inst.InstallationPresent(); }, 60);

  Say("== what was removed");
  Say("   installation folder removed (self-removal batch included): " + Yes(gone));
  Say("   shortcuts removed: " + Yes(!inst.ShortcutsPresent()));
  Say("   uninstall entry removed: " + Yes(!inst.UninstallEntryPresent()));
  Say("   neighbour folder intact: " + Yes(inst.SiblingIntact()));
  Say("   kept resources intact: " + Yes(inst.ResourcesIntact()) + " (AppData still recorded: " +
      Yes(inst.AppDataRecorded()) + ")");
  Say("   (the uninstaller's error stream, the reports' transfer log: " + diagnostics + ")");
  Say("== what the report recorder received");
  for (const RecordedRequest& request : recorder.requests()) {
    Say("   " + request.RequestLine());
    Say("   " + request.body);
  }
  return gone && code == 0 ? 0 : 1;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int Bench(const std::string& folder, const std::wstring& program, int files, int folders) {
  LoopbackServer recorder;
  drive::InstallationOptions options;
  options.files = files;
  options.folders = folders;
  options.withResources = false;
  options.lockedFile = false;
  options.recorderUrl = recorder.Url();
  uninst::file_util().CreateDirectories(folder + "\\wizard");
  drive::DemoInstallation inst(folder + "\\wizard", options);
  inst.AddUninstaller(program);
  const std::string copy = folder + "\\rmdir\\Korvane Client";
  const int copied = drive::LayOutTree(copy, files, folders, options.fileBytes);

  drive::WizardProcess wizard;
  if (!wizard.Start(inst.program(), win32::FromAnsi(folder), win32::FromAnsi(folder + "\\stderr.log")) ||
      !wizard.WaitForWindow(60000)) {
    Say("cannot start the uninstaller");
    return 1;
  }
  const size_t listed = inst.FilesLeft();
  const auto probeStart = Clock::now();
  drive::ResponsivenessProbe probe(wizard.window());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto start = Clock::now();
  wizard.Click(drive::kUninstallButton);
  int lastShown = -1, changes = 0;
  while (wizard.CurrentPage() != drive::Page::Finish) {
    const int shown = wizard.ProgressShown();
    if (shown >= 0 && shown != lastShown) {
      ++changes;
      lastShown = shown;
    }
    if (Seconds(Clock::now() - start) > 1800) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const double wizardSeconds = Seconds(Clock::now() - start);
  probe.Stop();
  const size_t left = inst.FilesLeft();
  wizard.Click(drive::kFinishButton);
  DWORD code = 0;
  wizard.WaitForExit(60000, code);

  std::wstring command = L"cmd.exe /c rmdir /s /q \"" + win32::FromAnsi(copy) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  const auto rmdirStart = Clock::now();
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &si, &pi)) {
    Say("cannot start cmd");
    return 1;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  const double rmdirSeconds = Seconds(Clock::now() - rmdirStart);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  const bool rmdirDone = !uninst::file_util().Exists(copy);

  char line[256];
  std::snprintf(line, sizeof(line), "files: %zu in the installation, %d in the copy for rmdir", listed, copied);
  Say(line);
  std::snprintf(line, sizeof(line), "uninstaller: %.2f s from the uninstall button to the finish page (%zu files left, bar changed %d times)",
                wizardSeconds, left, changes);
  Say(line);
  std::snprintf(line, sizeof(line), "cmd /c rmdir /s /q: %.2f s (%s)", rmdirSeconds,
                rmdirDone ? "all removed" : "NOT all removed");
  Say(line);
  std::snprintf(line, sizeof(line), "ratio uninstaller / rmdir: %.2f (goal <= 1.0)", wizardSeconds / rmdirSeconds);
  Say(line);
  std::snprintf(line, sizeof(line), "longest time the window thread didn't answer: %.1f ms over %d probes every 50 ms (goal < 100 ms), %.1f s after the uninstall button",
                probe.LongestMs(), probe.Probes(),
                probe.LongestAtMs() / 1000.0 - Seconds(start - probeStart));
  Say(line);
  std::snprintf(line, sizeof(line), "probes answered after more than 100 ms: %d of %d",
                probe.SlowerThan(100), probe.Probes());
  Say(line);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 4 && std::wstring(argv[1]) == L"demo") {
    return Demo(win32::ToAnsi(argv[2]), argv[3]);
  }
  if (argc >= 6 && std::wstring(argv[1]) == L"bench") {
    return Bench(win32::ToAnsi(argv[2]), argv[3], _wtoi(argv[4]), _wtoi(argv[5]));
  }
  std::fprintf(stderr, "usage: uninstaller_demo demo <folder> <uninstaller.exe>\n"
                       "       uninstaller_demo bench <folder> <uninstaller.exe> <files> <folders>\n");
  return 2;
}
