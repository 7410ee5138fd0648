// The uninstaller's windows driven by the keyboard alone, through the X server's keyboard as a
// user types: the wizard from the reasons to the finish page, and Escape on the install window of
// a real installer. What is checked is what the keys bring about.
#include <gtest/gtest.h>

#include "LoopbackServer.h"  // Winsock before the rest of Windows

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "DemoInstallation.h"
#include "TestSupport.h"
#include "WindowScreenshot.h"
#include "WizardDriver.h"
#include "XKeyboard.h"
#include "Win32Base/TextConvert.h"

using namespace testing_support;
using drive::DemoInstallation;
using drive::InstallationOptions;
using drive::Page;
using drive::WizardProcess;

namespace {

// The window in front, so the X server's keyboard reaches it.
void BringToFront(HWND window) {
  SetForegroundWindow(window);
  drive::Eventually([&] { return GetForegroundWindow() == window; }, std::chrono::seconds(5));
}

void Type(HWND window, const std::vector<std::string>& keys) {
  std::string error;
  ASSERT_TRUE(tolk_test::TypeOnXKeyboard(window, keys, error)) << error;
}

std::vector<std::string> Repeat(const std::string& key, int times) {
  return std::vector<std::string>(static_cast<size_t>(times), key);
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class KeyboardOnly : public ::testing::Test {
 protected:
  void TearDown() override { process_.Kill(); }
  void ExpectEndsWithZero() {
    DWORD code = 99;
    ASSERT_TRUE(process_.WaitForExit(60000, code));
    EXPECT_EQ(code, 0u);
  }
  TempDir root_{"keyboard"};
  WizardProcess process_;
};

}  // namespace

TEST_F(KeyboardOnly, TheWizardFromTheReasonsToTheEnd) {
  const std::wstring program = drive::EnvironmentPath(L"TOLK_UNINSTALLER_EXE");
  ASSERT_FALSE(program.empty()) << "TOLK_UNINSTALLER_EXE names the program under test";
  LoopbackServer recorder;
  InstallationOptions options;
  options.lockedFile = false;
  options.recorderUrl = recorder.Url();
  DemoInstallation inst(root_.path(), options);
  ASSERT_TRUE(inst.AddUninstaller(program));
  ASSERT_TRUE(process_.Start(inst.program(), root_.wide()));
  const HWND window = process_.WaitForWindow(30000);
  ASSERT_NE(window, nullptr);
  BringToFront(window);

  // The close mark first, then the first reason ("无法游戏"); Space ticks it; eight more stops to
  // the uninstall button, and Enter presses it.
  Type(window, Join({"Tab", "Tab", "space"}, Join(Repeat("Tab", 8), {"Return"})));

  // The question about the resources: Enter keeps them (its first button).
  const HWND box = process_.WaitForBox(L"卸载提示", 30000);
  ASSERT_NE(box, nullptr) << "the uninstall button was not pressed";
  BringToFront(box);
  Type(box, {"Return"});
  ASSERT_TRUE(process_.WaitForPage(Page::Finish, 120000));
  EXPECT_TRUE(inst.ResourcesIntact());
  EXPECT_FALSE(inst.ShortcutsPresent());
  EXPECT_TRUE(tolk_test::SaveWindowScreenshot(window, L"uninstaller_keyboard_finish"));

  // Enter on the finish page: its default button "完成" ends the program.
  BringToFront(window);
  Type(window, {"Return"});
  ExpectEndsWithZero();
  EXPECT_TRUE(drive::Eventually([&] { return !inst.InstallationPresent(); }, std::chrono::seconds(60)));

  const auto requests = recorder.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].body.rfind("{\"result\":\"10000000\",\"result_text\":\"[\\\"无法游戏\\\"]\",", 0), 0u)
      << requests[1].body;
}

TEST_F(KeyboardOnly, ShiftTabAndEscapeOnTheReasonsPageEndWithoutRemovingAnything) {
  const std::wstring program = drive::EnvironmentPath(L"TOLK_UNINSTALLER_EXE");
  ASSERT_FALSE(program.empty());
  LoopbackServer recorder;
  InstallationOptions options;
  options.recorderUrl = recorder.Url();
  DemoInstallation inst(root_.path(), options);
  ASSERT_TRUE(inst.AddUninstaller(program));
  const size_t files = inst.FilesLeft();
  ASSERT_TRUE(process_.Start(inst.program(), root_.wide()));
  const HWND window = process_.WaitForWindow(30000);
  ASSERT_NE(window, nullptr);
  BringToFront(window);
  // Back from the start: the last stop is "我再想想", then the uninstall button; Space on neither
  // is pressed here. Shift+Tab twice and a third time lands on the last reason, ticked by Space.
  Type(window, {"shift+Tab", "shift+Tab", "shift+Tab", "space"});
  EXPECT_TRUE(tolk_test::SaveWindowScreenshot(window, L"uninstaller_keyboard_focus"));
  EXPECT_EQ(process_.CurrentPage(), Page::Reasons);
  Type(window, {"Escape"});
  ExpectEndsWithZero();
  EXPECT_EQ(inst.FilesLeft(), files);
  EXPECT_TRUE(inst.ShortcutsPresent());
  EXPECT_TRUE(recorder.requests().empty());
}

TEST_F(KeyboardOnly, EscapeClosesTheInstallWindowOfARealInstaller) {
  const std::wstring installers = drive::EnvironmentPath(L"TOLK_INSTALLERS_DIR");
  ASSERT_FALSE(installers.empty()) << "TOLK_INSTALLERS_DIR names the installers under test";
  const std::wstring copy = root_.wide() + L"\\install.exe";
  ASSERT_TRUE(CopyFileW((installers + L"\\install.exe").c_str(), copy.c_str(), FALSE));
  ASSERT_TRUE(process_.Start(copy, root_.wide()));
  const HWND window = process_.WaitForWindow(60000, L"CDlgMain");
  ASSERT_NE(window, nullptr);
  BringToFront(window);
  // Through the consent box and back: the keyboard walks the install view; Escape then closes.
  Type(window, {"Tab", "Tab", "shift+Tab"});
  EXPECT_TRUE(IsWindow(window)) << "Tab must not close anything";
  Type(window, {"Escape"});
  ExpectEndsWithZero();
  EXPECT_FALSE(IsWindow(window));
}
