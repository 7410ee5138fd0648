// The wizard window in this process: its check boxes, its icon, its caption and the way the
// removal's updates reach it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DlgUninstPage.h"
#include "InstallConfig.h"
#include "RemovalMailbox.h"
#include "TestSupport.h"
#include "TextUtil.h"
#include "WindowPump.h"
#include "WindowScreenshot.h"

using namespace testing_support;
using uninst::WizardUpdate;

namespace {

POINT CheckBox(int reason) {
  static const POINT kBoxes[8] = {{84, 218}, {509, 218}, {84, 251}, {509, 251},
                                  {259, 218}, {730, 218}, {259, 251}, {730, 251}};
  return POINT{kBoxes[reason - 1].x + 7, kBoxes[reason - 1].y + 7};
}

// The wizard as the entry creates it, over a throw-away directory.
class WizardWindow : public ::testing::Test {
 protected:
  // prepare runs on the new window's layout before any message is pumped: no timer of the
  // window has fired yet.
  void Open(const std::string& platformName = "",
            const std::function<void(WindowKit::CPaintManagerUI&)>& prepare = nullptr) {
    WriteBytes(dir_.path() + "\\platform.xml",
               Encipher("<c platform=\"" + platformName + "\"/>"));
    ASSERT_TRUE(uninst::TheInstallConfig().LoadPlatformConfig(dir_.path()));
    WindowKit::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    wizard_ = std::make_unique<CDlgUninstPage>(dir_.wide());
    window_ = wizard_->Create(nullptr, L"雾岭行动2卸载向导", WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                              WS_EX_CONTROLPARENT | WS_EX_APPWINDOW, 0, 0, 600, 800);
    ASSERT_NE(window_, nullptr);
    if (prepare) prepare(wizard_->GetPaintManager());
    wizard_->CenterWindow();
    Pump(100);
  }
  void TearDown() override {
    if (window_ && IsWindow(window_)) {
      // Not through WM_CLOSE: that ends the process, as it must in the program.
      DestroyWindow(window_);
      Pump(50);
    }
  }
  TempDir dir_{"wizard"};
  std::unique_ptr<CDlgUninstPage> wizard_;
  HWND window_ = nullptr;
};

TEST_F(WizardWindow, TakesTheLayoutsSizeAndReasonFlagsFollowTheClicks) {
  Open();
  RECT rect{};
  GetWindowRect(window_, &rect);
  EXPECT_EQ(rect.right - rect.left, 980);
  EXPECT_EQ(rect.bottom - rect.top, 420);
  struct Case {
    int reason;
    int clicks;
    bool ticked;
  } cases[] = {{3, 1, true}, {5, 2, false}, {8, 3, true}, {1, 0, false}};
  for (const Case& c : cases) {
    for (int i = 0; i < c.clicks; ++i) PostClick(window_, CheckBox(c.reason));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(wizard_->ReasonChecked()[static_cast<size_t>(c.reason - 1)], c.ticked);
    auto* box = dynamic_cast<WindowKit::CCheckBoxUI*>(
        wizard_->GetPaintManager().FindControl((L"ckb" + std::to_wstring(c.reason)).c_str()));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetCheck(), c.ticked);
  }
}

// A control that counts how often it is drawn, put on a page to learn when that page is drawn.
class PaintProbe : public WindowKit::CControlUI {
 public:
  explicit PaintProbe(int& paints) : paints_(paints) {
    SetAttribute(L"float", L"true");
    SetAttribute(L"pos", L"1,1,11,11");
  }
  void DoPaint(Gdiplus::Graphics& g, const RECT& rcPaint) override {
    ++paints_;
    CControlUI::DoPaint(g, rcPaint);
  }

 private:
  int& paints_;
};

TEST_F(WizardWindow, DrawsItsLaterPagesAheadWhereNobodySeesThem) {
  int paints[2] = {0, 0};
  Open("", [&paints](WindowKit::CPaintManagerUI& layout) {
    const wchar_t* const laterPages[2] = {L"background_two", L"background_thr"};
    for (int i = 0; i < 2; ++i) {
      auto* page = dynamic_cast<WindowKit::CContainerUI*>(layout.FindControl(laterPages[i]));
      ASSERT_NE(page, nullptr) << i;
      ASSERT_TRUE(page->Add(new PaintProbe(paints[i])));
    }
  });
  WindowKit::CPaintManagerUI& paint = wizard_->GetPaintManager();
  const std::vector<uint32_t> reasonsPage = tolk_test::WindowPixels(window_);
  // Until both later pages have been drawn, then once more for anything that would follow.
  const ULONGLONG deadline = GetTickCount64() + 10000;
  while ((paints[0] == 0 || paints[1] == 0) && GetTickCount64() < deadline) Pump(20);
  Pump(100);
  EXPECT_GT(paints[0], 0) << "the progress page was not drawn ahead";
  EXPECT_GT(paints[1], 0) << "the finish page was not drawn ahead";
  EXPECT_TRUE(paint.FindControl(L"background_one")->IsVisible());
  EXPECT_FALSE(paint.FindControl(L"background_two")->IsVisible());
  EXPECT_FALSE(paint.FindControl(L"background_thr")->IsVisible());
  EXPECT_TRUE(tolk_test::WindowPixels(window_) == reasonsPage) << "the screen changed while the later pages were drawn";
  // The reasons still answer, and the removal's first page still follows its update.
  PostClick(window_, CheckBox(2));
  EXPECT_TRUE(wizard_->ReasonChecked()[1]);
}

TEST_F(WizardWindow, ADoubleClickNeverMaximises) {
  Open();
  RECT rect{};
  GetWindowRect(window_, &rect);
  SendMessageW(window_, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(rect.left + 300, rect.top + 20));
  Pump(50);
  EXPECT_FALSE(IsZoomed(window_));
}

TEST(IconGroupForPlatform, ComparedExactly) {
  const struct {
    const char* name;
    unsigned group;
  } cases[] = {{"rulo", 105}, {"test", 106}, {"livetest", 106}, {"match", 107},
               {"Match", 104}, {"", 104}, {"rulo ", 104}, {"other", 104}};
  for (const auto& c : cases) EXPECT_EQ(IconGroupForPlatform(c.name), c.group) << c.name;
}

TEST_F(WizardWindow, ShowsTheIconOfItsPlatform) {
  for (const auto& c : {std::make_pair(std::string("livetest"), 106), std::make_pair(std::string("Match"), 104)}) {
    SCOPED_TRACE(c.first);
    Open(c.first);
    const HANDLE expected =
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(c.second), IMAGE_ICON,
                   GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(reinterpret_cast<HANDLE>(SendMessageW(window_, WM_GETICON, ICON_BIG, 0)), expected);
    DestroyWindow(window_);
    Pump(50);
  }
}

// Between page switches only the latest value and file name count; page switches keep their order.
TEST(QueueUpdate, KeepsPageSwitchesAndTheLatestValueAndName) {
  using Kind = WizardUpdate::Kind;
  std::vector<WizardUpdate> queue;
  uninst::QueueUpdate(queue, WizardUpdate(Kind::ProgressPage));
  uninst::QueueUpdate(queue, WizardUpdate(Kind::ProgressRange, 0, 100));
  for (int i = 1; i <= 50; ++i) {
    uninst::QueueUpdate(queue, WizardUpdate(Kind::CurrentFile, 0, 0, L"f" + std::to_wstring(i)));
    uninst::QueueUpdate(queue, WizardUpdate(Kind::ProgressValue, i * 2));
  }
  uninst::QueueUpdate(queue, WizardUpdate(Kind::FinishPage, 1));
  uninst::QueueUpdate(queue, WizardUpdate(Kind::CurrentFile, 0, 0, L"late"));
  ASSERT_EQ(queue.size(), 6u);
  EXPECT_EQ(queue[0].kind, Kind::ProgressPage);
  EXPECT_EQ(queue[1].kind, Kind::ProgressRange);
  EXPECT_EQ(queue[2].kind, Kind::CurrentFile);
  EXPECT_EQ(queue[2].text, L"f50");
  EXPECT_EQ(queue[3].kind, Kind::ProgressValue);
  EXPECT_EQ(queue[3].first, 100);
  EXPECT_EQ(queue[4].kind, Kind::FinishPage);
  EXPECT_EQ(queue[5].text, L"late");
}

// The worker only ever talks to the mailbox: the window may be gone long before it ends.
TEST(RemovalMailbox, OutlivesItsWindowAndTellsHowTheRemovalEnded) {
  auto mailbox = std::make_shared<uninst::RemovalMailbox>();
  std::weak_ptr<uninst::RemovalMailbox> watch = mailbox;
  std::shared_ptr<uninst::RemovalObserver> workerView = mailbox;
  mailbox.reset();  // the window's share is gone
  workerView->ShowProgressPage();
  workerView->SetProgressValue(50);
  workerView->ShowFinishPage(true, L"");
  auto stillThere = watch.lock();
  ASSERT_TRUE(stillThere);
  bool removeInstallDir = false;
  EXPECT_TRUE(stillThere->WaitForFinish(std::chrono::milliseconds(10), removeInstallDir));
  EXPECT_TRUE(removeInstallDir);
  EXPECT_EQ(stillThere->TakeUpdates().size(), 3u);
  EXPECT_TRUE(stillThere->TakeUpdates().empty());
}

}  // namespace
