// How the install window opens its licence and privacy pages, with a desktop shell of the test's
// own: through the shell when it takes the address, the address in a box owned by the window
// when it doesn't, and in no case a program started from this (in the product, elevated)
// process. A stand-in browser is the https handler throughout, so that a page opened from this
// process would show as a child of it.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "BoxAnswerer.h"
#include "BrowserStandIn.h"
#include "DlgMain.h"
#include "InstallLayout.h"
#include "PageOpener.h"
#include "WindowPump.h"

using namespace testing_support;
using uninst::DesktopShellResult;
using uninst::DesktopShellStep;
using uninst::PageOpening;

namespace {

// A desktop shell that answers as it was told and notes what it was asked.
class ScriptedDesktopShell : public uninst::DesktopShell {
 public:
  explicit ScriptedDesktopShell(DesktopShellResult answer) : answer_(answer) {}
  DesktopShellResult Open(const std::wstring& address) override {
    asked.push_back(address);
    return answer_;
  }
  std::vector<std::wstring> asked;

 private:
  const DesktopShellResult answer_;
};

const DesktopShellResult kUnavailable{DesktopShellStep::kShellWindows, REGDB_E_CLASSNOTREG};

// The box that gave address, as the window's own.
void ExpectAddressShown(const AnsweredBox& box, HWND window, const std::wstring& address) {
  EXPECT_EQ(box.owner, window);
  EXPECT_EQ(box.caption, L"提示");
  EXPECT_EQ(box.text, uninst::PageNoticeText(address));
  // The address whole, on the box's last line.
  EXPECT_EQ(box.text.substr(box.text.rfind(L'\n') + 1), address);
}

TEST(PageOpening, GoesThroughTheDesktopShellOrShowsTheAddressNeverStartingFromThisProcess) {
  BrowserStandIn browser(StartRecorderProgram());
  ASSERT_TRUE(browser.ready());
  const HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                     0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  const std::wstring address = L"https://games.example.com/protocal/privacy.html";
  struct Case {
    const char* what;
    DesktopShellResult answer;
    PageOpening expected;
  } cases[] = {
      {"the shell takes it", {}, PageOpening::kThroughDesktopShell},
      {"no shell runs", kUnavailable, PageOpening::kAddressShown},
      {"its last step fails", {DesktopShellStep::kShellExecute, E_FAIL}, PageOpening::kAddressShown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDesktopShell shell(c.answer);
    const std::vector<ChildProcess> before = ChildrenOfThisProcess();
    std::vector<AnsweredBox> boxes;
    PageOpening way;
    {
      const BoxAnswerer answerer;
      way = uninst::OpenPageAsSignedInUser(owner, address, shell);
      boxes = answerer.Answered();
    }
    EXPECT_EQ(way, c.expected);
    EXPECT_EQ(shell.asked, std::vector<std::wstring>{address});
    EXPECT_EQ(NewChildren(before, ChildrenOfThisProcess()), "") << "started from this process";
    if (c.expected == PageOpening::kAddressShown) {
      ASSERT_EQ(boxes.size(), 1u);
      ExpectAddressShown(boxes[0], owner, address);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
  DestroyWindow(owner);
}

// The install window as a script creates it, with its own link opener.
TEST(PageOpening, TheInstallWindowsLinksShowTheirAddressesWhereNoDesktopShellTakesThem) {
  BrowserStandIn browser(StartRecorderProgram());
  ASSERT_TRUE(browser.ready());
  WindowKit::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  auto window = std::make_unique<CDlgMain>();
  ScriptedDesktopShell shell(kUnavailable);
  window->m_desktopShell = &shell;
  const HWND handle = window->Create(nullptr, L"雾岭行动2安装向导", WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                     WS_EX_APPWINDOW, 0, 0, 600, 800);
  ASSERT_NE(handle, nullptr);
  window->ShowInstallPage();
  Pump(100);

  const std::vector<ChildProcess> before = ChildrenOfThisProcess();
  std::vector<AnsweredBox> boxes;
  {
    const BoxAnswerer answerer;
    PostClick(handle, drive::install::kLicenceDefault);
    PostClick(handle, drive::install::kPrivacyDefault);
    // Each click has run its opener once the shell was asked and its box answered.
    const DWORD start = GetTickCount();
    while ((shell.asked.size() < 2 || answerer.Answered().size() < shell.asked.size()) &&
           GetTickCount() - start < 30000) {
      Pump(20);
    }
    boxes = answerer.Answered();
  }
  const std::string started = NewChildren(before, ChildrenOfThisProcess());
  EXPECT_EQ(started, "") << "the window started a program from its own process";
  EXPECT_EQ(shell.asked, (std::vector<std::wstring>{LicenceAddress(), PrivacyAddress()}));
  ASSERT_EQ(boxes.size(), 2u);
  ExpectAddressShown(boxes[0], handle, LicenceAddress());
  ExpectAddressShown(boxes[1], handle, PrivacyAddress());
  // Not through WM_CLOSE: that ends the process, as it must in an installer.
  DestroyWindow(handle);
  Pump(50);
}

}  // namespace
