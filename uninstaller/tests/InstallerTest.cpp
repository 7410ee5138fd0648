// Real installers, made at test time by the script host's compiler from our script with the
// plugin of this architecture, run in processes of their own and driven with real input. Their
// bound script functions write what the plugin gave them to report.txt beside the installer.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "DemoInstallation.h"
#include "InstallLayout.h"
#include "RegistryPath.h"
#include "TestSupport.h"
#include "TextUtil.h"
#include "WindowScreenshot.h"
#include "WizardDriver.h"
#include "Win32Base/TextConvert.h"

using namespace testing_support;
namespace install = drive::install;
using drive::WizardProcess;

namespace {

BOOL CALLBACK DescribeControl(HWND child, LPARAM param) {
  wchar_t name[64] = {}, text[128] = {};
  GetClassNameW(child, name, 64);
  GetWindowTextW(child, text, 128);
  *reinterpret_cast<std::ostringstream*>(param) << win32::ToUtf8(name) << " #"
                                                 << GetDlgCtrlID(child) << " \""
                                                 << win32::ToUtf8(text) << "\"\n";
  return TRUE;
}

// Class, id and text of each control of a dialog, for a failure message.
std::string DescribeDialog(HWND dialog) {
  std::ostringstream out;
  EnumChildWindows(dialog, DescribeControl, reinterpret_cast<LPARAM>(&out));
  return out.str();
}

void PressKey(WORD key) {
  INPUT press[2] = {};
  for (INPUT& in : press) in.type = INPUT_KEYBOARD;
  press[0].ki.wVk = key;
  press[1].ki.wVk = key;
  press[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, press, sizeof(INPUT));
  Sleep(200);
}

class RealInstaller : public ::testing::Test {
 protected:
  void SetUp() override {
    installers_ = drive::EnvironmentPath(L"TOLK_INSTALLERS_DIR");
    ASSERT_FALSE(installers_.empty()) << "TOLK_INSTALLERS_DIR names the installers under test";
  }
  // Copies the installer into the test's folder and starts it there; its window of that class.
  HWND Start(const wchar_t* installer, const wchar_t* windowClass) {
    const std::wstring copy = dir_.wide() + L"\\" + installer;
    if (!CopyFileW((installers_ + L"\\" + installer).c_str(), copy.c_str(), FALSE)) return nullptr;
    if (!process_.Start(copy, dir_.wide())) return nullptr;
    return process_.WaitForWindow(60000, windowClass);
  }
  std::vector<std::string> Notes() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadBytes(dir_.path() + "\\report.txt"));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  // The first note that starts with prefix, once it has been written; empty when none comes.
  std::string WaitForNote(const std::string& prefix, int milliseconds = 30000) {
    std::string found;
    drive::Eventually(
        [&] {
          for (const std::string& line : Notes()) {
            if (line.rfind(prefix, 0) == 0) found = line;
          }
          return !found.empty();
        },
        std::chrono::milliseconds(milliseconds));
    return found;
  }
  void Click(POINT client) {
    process_.Click(client);
    Sleep(150);
  }
  void Screenshot(HWND window, const wchar_t* name) {
    EXPECT_TRUE(tolk_test::SaveWindowScreenshot(window, name)) << win32::ToUtf8(name);
  }
  void ExpectEndsWithZero() {
    DWORD code = 99;
    ASSERT_TRUE(process_.WaitForExit(30000, code));
    EXPECT_EQ(code, 0u);
  }
  void TearDown() override { process_.Kill(); }
  // An older installation's files: count files in folders.
  static void LayOut(const std::string& game, int files, int folders) {
    MakeDirs(game);
    drive::LayOutTree(game, files, folders, 256);
  }

  std::wstring installers_;
  TempDir dir_{"installer"};
  WizardProcess process_;
};

TEST_F(RealInstaller, InstallsThroughTheWindowWithRealInput) {
  const HWND window = Start(L"install.exe", L"CDlgMain");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(WaitForNote("shown"), "shown");
  EXPECT_EQ(Notes().front(), "window=" + std::to_string(reinterpret_cast<intptr_t>(window)) +
                                 " add=42 run_btn=0 no_such_btn=-1 size=960x750");
  EXPECT_EQ(WaitForNote("setup="), "setup=" + dir_.path() + "\\install.exe");
  Screenshot(window, L"installer_1_default");

  Click(install::kConsentDefault);
  Click(install::kCustomDefault);
  Screenshot(window, L"installer_2_custom");

  // The browse button exists only in the custom view: its script function proves the switch.
  Click(install::kBrowse);
  HWND dialog = process_.WaitForBox(L"", 30000);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(drive::AnswerBox(dialog, IDCANCEL)) << DescribeDialog(dialog);
  EXPECT_EQ(WaitForNote("browse="), "browse=");

  // The first drive under "My Computer": a drive root takes the name without a backslash.
  Click(install::kBrowse);
  dialog = process_.WaitForBox(L"", 30000);
  ASSERT_NE(dialog, nullptr);
  const std::string controls = DescribeDialog(dialog);
  RECT frame{};
  GetWindowRect(dialog, &frame);
  drive::ClickAtScreen(POINT{frame.left + 98, frame.top + 142});
  PressKey(VK_RIGHT);
  PressKey(VK_DOWN);
  Screenshot(dialog, L"installer_2_browse");
  ASSERT_TRUE(drive::AnswerBox(dialog, IDOK)) << controls;
  const std::string dir = "C:\\TolkGame";
  EXPECT_EQ(WaitForNote("browse=C"), "browse=" + dir) << controls;

  Click(install::kInstallCustom);
  EXPECT_EQ(WaitForNote("install"), "install permit=1 dir=" + dir);
  EXPECT_EQ(WaitForNote("finish"), "finish custom=1");
  Screenshot(window, L"installer_3_finish");
  // The start button's script function ends the installer through the plugin.
  Click(install::kRun);
  ExpectEndsWithZero();
  EXPECT_EQ(WaitForNote("run", 0), "run");
  EXPECT_EQ(WaitForNote("still running", 0), "");
  EXPECT_EQ(WaitForNote("loop ended", 0), "");
}

// The older installation lies in the folder "game" beside the installer, with its settings.
TEST_F(RealInstaller, RemovesTheOlderInstallationKeepingTheResourcesOrNot) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "keep" : "delete");
    TempDir here("reinstall");
    TempRegistryKey key("reinstall");
    const std::string game = here.path() + "\\game";
    MakeDirs(game + "\\bin");
    MakeDirs(game + "\\assetbundleres\\maps");
    WriteBytes(game + "\\installer.ini",
               "[Settings]\nINSTDIR=" + game + "\nREGISTER_KEY=" + key.path() + "\n");
    WriteBytes(game + "\\Korvane.exe", "launcher");
    WriteBytes(game + "\\bin\\engine.dll", "engine");
    WriteBytes(game + "\\assetbundleres\\maps\\pack1.res", "pack");

    const std::wstring copy = here.wide() + L"\\reinstall.exe";
    ASSERT_TRUE(CopyFileW((installers_ + L"\\reinstall.exe").c_str(), copy.c_str(), FALSE));
    WizardProcess installer;
    ASSERT_TRUE(installer.Start(copy, here.wide()));
    const HWND window = installer.WaitForWindow(60000, L"CDlgMain");
    ASSERT_NE(window, nullptr);
    if (keep) Screenshot(window, L"installer_4_reinstall");
    if (!keep) installer.Click(install::kReuseResources);
    installer.Click(install::kRemoveOld);
    EXPECT_TRUE(drive::Eventually([&] { return !PathExists(game + "\\Korvane.exe"); }, std::chrono::seconds(30)));
    if (keep) {
      EXPECT_TRUE(drive::Eventually([&] { return !PathExists(game + "\\bin"); }, std::chrono::seconds(30)));
      EXPECT_EQ(TreeOf(game), (std::vector<std::string>{"assetbundleres\\", "assetbundleres\\maps\\",
                                                        "assetbundleres\\maps\\pack1.res"}));
    } else {
      EXPECT_TRUE(drive::Eventually([&] { return !PathExists(game); }, std::chrono::seconds(30)));
    }
    // The script goes on once the clean-up has ended, to the install view, knowing how it ended;
    // its close button ends the installer, and so does a close from the system.
    EXPECT_TRUE(drive::Eventually(
        [&] { return ReadBytes(here.path() + "\\report.txt").find("remove old removed") != std::string::npos; },
        std::chrono::seconds(30)));
    if (keep) {
      installer.Click(install::kClose);
    } else {
      drive::PressAltF4(window);
    }
    DWORD code = 99;
    ASSERT_TRUE(installer.WaitForExit(30000, code));
    EXPECT_EQ(code, 0u);
    installer.Kill();
  }
}

// A close in the middle of a clean-up waits for it: the older installation goes whole.
TEST_F(RealInstaller, ACloseDuringTheCleanUpLetsItFinish) {
  TempDir here("closing");
  TempRegistryKey key("closing");
  const std::string game = here.path() + "\\game";
  LayOut(game, 3000, 100);
  WriteBytes(game + "\\installer.ini", "[Settings]\nINSTDIR=" + game + "\nREGISTER_KEY=" + key.path() + "\n");
  const std::wstring copy = here.wide() + L"\\reinstall.exe";
  ASSERT_TRUE(CopyFileW((installers_ + L"\\reinstall.exe").c_str(), copy.c_str(), FALSE));
  WizardProcess installer;
  ASSERT_TRUE(installer.Start(copy, here.wide()));
  ASSERT_NE(installer.WaitForWindow(60000, L"CDlgMain"), nullptr);
  installer.Click(install::kRemoveOld);
  ASSERT_TRUE(drive::Eventually([&] { return drive::CountFiles(game) < 2900; }, std::chrono::seconds(60)));
  installer.Click(install::kReinstallClose);
  DWORD code = 99;
  ASSERT_TRUE(installer.WaitForExit(180000, code));
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(PathExists(game)) << drive::CountFiles(game) << " files left";
  installer.Kill();
}

// This script's $INSTDIR holds no installation: the wizard refuses, and its button does nothing.
TEST_F(RealInstaller, DrivesTheUninstallWizardThroughTheScriptsFunctions) {
  const HWND window = Start(L"uninstall.exe", L"CDlgUninstPage");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(WaitForNote("shown"), "shown");
  Click(drive::CheckBoxCentre(1));
  EXPECT_EQ(WaitForNote("reason"), "reason");
  Click(drive::kUninstallButton);
  Sleep(1000);
  EXPECT_EQ(process_.CurrentPage(), drive::Page::Reasons);
  Screenshot(window, L"installer_5_uninstall_wizard");
  Click(drive::kCancelButton);
  EXPECT_EQ(WaitForNote("cancel"), "cancel btnUninst=0 run_btn=-1");
  ExpectEndsWithZero();
  // The installer's own folder, where the plug-ins' code came from, lost nothing.
  EXPECT_TRUE(PathExists(dir_.path() + "\\uninstall.exe"));
}

// The script's uninstall wizard removes the installation in $INSTDIR, not the folder that the
// host unpacked its plug-ins into.
TEST_F(RealInstaller, TheScriptsUninstallWizardRemovesItsInstallDirectory) {
  const std::string game = dir_.path() + "\\game";
  TempRegistryKey key("scriptgame");
  MakeDirs(game + "\\bin");
  WriteBytes(game + "\\installer.ini", "[Settings]\nINSTDIR=" + game + "\nREGISTER_KEY=" + key.path() + "\n");
  WriteBytes(game + "\\bin\\engine.dll", "engine");
  WriteBytes(game + "\\Korvane.exe", "launcher");
  const HWND window = Start(L"uninstall_game.exe", L"CDlgUninstPage");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(WaitForNote("shown"), "shown");
  Click(drive::CheckBoxCentre(2));
  Click(drive::kUninstallButton);
  ASSERT_TRUE(process_.WaitForPage(drive::Page::Finish, 60000)) << drive::PageName(process_.CurrentPage());
  Screenshot(window, L"installer_6_uninstall_game");
  EXPECT_FALSE(PathExists(game + "\\bin\\engine.dll"));
  EXPECT_FALSE(PathExists(game + "\\Korvane.exe"));
  Click(drive::kFinishButton);
  ExpectEndsWithZero();
  EXPECT_TRUE(drive::Eventually([&] { return !PathExists(game); }, std::chrono::seconds(60)));
  EXPECT_TRUE(PathExists(dir_.path() + "\\uninstall_game.exe"));
}

// The same wizard while another uninstaller of the installation runs (it holds the lock that the
// installation's key names): the wizard refuses, and its button removes nothing.
TEST_F(RealInstaller, TheScriptsUninstallWizardRefusesWhileAnotherUninstallerRuns) {
  const std::string game = dir_.path() + "\\game";
  TempRegistryKey key("scriptlock");
  MakeDirs(game + "\\bin");
  WriteBytes(game + "\\installer.ini", "[Settings]\nINSTDIR=" + game + "\nREGISTER_KEY=" + key.path() + "\n");
  WriteBytes(game + "\\bin\\engine.dll", "engine");
  const std::string lock = key.path().substr(key.path().rfind('\\') + 1);
  HANDLE other = CreateMutexA(nullptr, FALSE, lock.c_str());
  ASSERT_NE(other, nullptr);
  const HWND window = Start(L"uninstall_game.exe", L"CDlgUninstPage");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(WaitForNote("shown"), "shown");
  Click(drive::kUninstallButton);
  Sleep(2000);
  EXPECT_EQ(process_.CurrentPage(), drive::Page::Reasons);
  EXPECT_EQ(ReadBytes(game + "\\bin\\engine.dll"), "engine");
  Click(drive::kCancelButton);
  ExpectEndsWithZero();
  CloseHandle(other);
  EXPECT_EQ(ReadBytes(game + "\\bin\\engine.dll"), "engine");
}

// Two clean-ups in a row, each with its own settings and key, then the new installation goes into
// the first one's folder and the installer ends at once. Each clean-up kept the resources the
// user kept (the box is ticked from the start), the fresh file survived, and nothing ran on
// behind the ended installer.
TEST_F(RealInstaller, CleanUpsInARowThenTheInstallInTheSameFolder) {
  TempRegistryKey key1("cleanup1"), key2("cleanup2");
  const std::string game1 = dir_.path() + "\\game1", game2 = dir_.path() + "\\game2";
  const std::string res2 = dir_.path() + "\\res2";
  for (const auto& [game, key] : {std::make_pair(game1, &key1), std::make_pair(game2, &key2)}) {
    LayOut(game, 400, 20);
    WriteBytes(game + "\\installer.ini", "[Settings]\nINSTDIR=" + game + "\nREGISTER_KEY=" + key->path() + "\n");
  }
  MakeDirs(game1 + "\\assetbundleres");
  WriteBytes(game1 + "\\assetbundleres\\kept1.bundle", "k1");
  MakeDirs(res2);
  WriteBytes(res2 + "\\kept2.bundle", "k2");
  key2.SetText("AppData", win32::FromAnsi(res2));

  const std::wstring copy = dir_.wide() + L"\\cleanup.exe";
  ASSERT_TRUE(CopyFileW((installers_ + L"\\cleanup.exe").c_str(), copy.c_str(), FALSE));
  ASSERT_TRUE(process_.Start(copy, dir_.wide()));
  // The script quits from its start function, which the host reports with 2; a plug-in whose
  // code went while a worker still ran it would end the process with a crash instead.
  DWORD code = 99;
  ASSERT_TRUE(process_.WaitForExit(120000, code));
  EXPECT_EQ(code, 2u);
  EXPECT_EQ(WaitForNote("cleaned", 0), "cleaned removed removed");
  EXPECT_EQ(WaitForNote("installed", 0), "installed");
  EXPECT_EQ(TreeOf(game1), (std::vector<std::string>{"assetbundleres\\", "assetbundleres\\kept1.bundle",
                                                     "fresh.txt"}));
  EXPECT_FALSE(PathExists(game2));
  EXPECT_EQ(ReadBytes(res2 + "\\kept2.bundle"), "k2");
  EXPECT_EQ(uninst::ReadRegistryWide(key2.path(), "AppData"), win32::FromAnsi(res2));
}

}  // namespace
