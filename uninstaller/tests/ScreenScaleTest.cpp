// The uninstaller's windows at every scale users set (100% to 200%): each run is a process
// started with the system's scale set, as a user's session would start the program. The windows
// must grow with the scale and answer the mouse where they draw; screenshots of each scale land
// beside the others.
#include <gtest/gtest.h>

#include "LoopbackServer.h"  // Winsock before the rest of Windows

#include <windows.h>

#include <chrono>
#include <string>

#include "DemoInstallation.h"
#include "ProgramManifest.h"
#include "ScreenScale.h"
#include "TestSupport.h"
#include "WindowScreenshot.h"
#include "WizardDriver.h"
#include "XKeyboard.h"

using namespace testing_support;
using drive::DemoInstallation;
using drive::InstallationOptions;
using drive::Page;
using drive::WizardProcess;
using tolk_test::AtDpi;
using tolk_test::ScaleSuffix;

namespace {

SIZE ClientSize(HWND window) {
  RECT rc{};
  GetClientRect(window, &rc);
  return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

void Shot(HWND window, const std::wstring& name, UINT dpi) {
  EXPECT_TRUE(tolk_test::SaveWindowScreenshot(window, name + ScaleSuffix(dpi))) << dpi;
}

class AtEveryScreenScale : public ::testing::Test {
 protected:
  void TearDown() override { process_.Kill(); }
  TempDir root_{"scale"};
  WizardProcess process_;
};

}  // namespace

// Windows scales a program that doesn't say it draws at the screen's scale itself, blurring it:
// the program says so, per monitor (v2, else v1) and for older systems at the system's scale.
TEST(ProgramManifest, TheUninstallerDrawsAtTheScreensScaleItself) {
  const auto declared = tolk_test::ReadDpiDeclaration(drive::EnvironmentPath(L"TOLK_UNINSTALLER_EXE"));
  ASSERT_EQ(declared.error, "");
  EXPECT_EQ(declared.dpiAwareness, "PerMonitorV2, PerMonitor");
  EXPECT_EQ(declared.dpiAware, "true/pm");
}

// The mouse alone, at the places the layout draws them: a reason that the report names proves the
// click landed on the check box the scale put there.
TEST_F(AtEveryScreenScale, TheWizardFromTheReasonsToTheFinish) {
  if (tolk_test::RunAtEveryScreenScale()) return;
  const UINT dpi = tolk_test::SystemDpi();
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
  const SIZE size = ClientSize(window);
  EXPECT_EQ(size.cx, AtDpi(980, dpi));
  EXPECT_EQ(size.cy, AtDpi(420, dpi));

  process_.Click(drive::CheckBoxCentre(2));
  Shot(window, L"uninstaller_1_reasons", dpi);
  process_.Click(drive::kUninstallButton);
  const HWND box = process_.WaitForBox(L"卸载提示", 30000);
  ASSERT_NE(box, nullptr) << "the uninstall button was not where it is drawn";
  ASSERT_TRUE(drive::AnswerBox(box, IDYES));
  ASSERT_TRUE(process_.WaitForPage(Page::Finish, 120000));
  Shot(window, L"uninstaller_3_finish", dpi);
  process_.Click(drive::kFinishButton);
  DWORD code = 99;
  ASSERT_TRUE(process_.WaitForExit(60000, code)) << "the finish button was not where it is drawn";
  EXPECT_EQ(code, 0u);

  const auto requests = recorder.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1].body.find("\"result\":\"01000000\",\"result_text\":\"[\\\"经常崩溃\\\"]\","), std::string::npos)
      << requests[1].body;
}

TEST_F(AtEveryScreenScale, TheInstallWindow) {
  if (tolk_test::RunAtEveryScreenScale()) return;
  const UINT dpi = tolk_test::SystemDpi();
  const std::wstring installers = drive::EnvironmentPath(L"TOLK_INSTALLERS_DIR");
  ASSERT_FALSE(installers.empty()) << "TOLK_INSTALLERS_DIR names the installers under test";
  const std::wstring copy = root_.wide() + L"\\install.exe";
  ASSERT_TRUE(CopyFileW((installers + L"\\install.exe").c_str(), copy.c_str(), FALSE));
  ASSERT_TRUE(process_.Start(copy, root_.wide()));
  const HWND window = process_.WaitForWindow(60000, L"CDlgMain");
  ASSERT_NE(window, nullptr);
  const SIZE size = ClientSize(window);
  EXPECT_EQ(size.cx, AtDpi(960, dpi));
  EXPECT_EQ(size.cy, AtDpi(750, dpi));
  Shot(window, L"installer_1_default", dpi);
  SetForegroundWindow(window);
  std::string error;
  ASSERT_TRUE(tolk_test::TypeOnXKeyboard(window, {"Escape"}, error)) << error;
  DWORD code = 99;
  ASSERT_TRUE(process_.WaitForExit(60000, code));
  EXPECT_EQ(code, 0u);
}
