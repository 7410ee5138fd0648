// The finish page's list of what stayed, as the screen shows it: its Chinese text must be drawn
// with glyphs, not with the empty boxes of a font that has none.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DlgUninstPage.h"
#include "InstallConfig.h"
#include "RemovalLog.h"
#include "TestSupport.h"
#include "WindowPump.h"
#include "WindowScreenshot.h"

using namespace testing_support;

namespace {

// Pixels light enough to be the label's text (0xebeaea on the page's dark background).
size_t TextPixels(const std::vector<uint32_t>& pixels) {
  size_t n = 0;
  for (uint32_t p : pixels) n += ((p >> 16) & 0xff) > 0x90 && ((p >> 8) & 0xff) > 0x90 && (p & 0xff) > 0x90;
  return n;
}

class FinishPage : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(dir_.path() + "\\platform.xml", Encipher("<c platform=\"\"/>"));
    ASSERT_TRUE(uninst::TheInstallConfig().LoadPlatformConfig(dir_.path()));
    WindowKit::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    wizard_ = std::make_unique<CDlgUninstPage>(dir_.wide());
    window_ = wizard_->Create(nullptr, L"雾岭行动2卸载向导", WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                              WS_EX_CONTROLPARENT | WS_EX_APPWINDOW, 0, 0, 600, 800);
    ASSERT_NE(window_, nullptr);
    wizard_->CenterWindow();
    // The later pages are drawn ahead once, a moment after the window shows, and the reasons
    // page put back: the finish page is shown after that, as a removal's end would show it.
    Pump(1000);
  }
  void TearDown() override {
    if (window_ && IsWindow(window_)) {
      // Not through WM_CLOSE: that ends the process, as it must in the program.
      DestroyWindow(window_);
      Pump(50);
    }
  }
  // The finish page as the removal's last update leaves it: the end page shown, the label set.
  std::vector<uint32_t> ShowFinishPage(const std::wstring& text, RECT& labelArea) {
    WindowKit::CPaintManagerUI& paint = wizard_->GetPaintManager();
    WindowKit::CControlUI* label = paint.FindControl(L"kept_lab");
    if (!label) return {};
    label->SetText(text.c_str());
    paint.FindControl(L"background_one")->SetVisible(false);
    paint.FindControl(L"background_two")->SetVisible(false);
    paint.FindControl(L"background_thr")->SetVisible(true);
    Pump(300);
    EXPECT_TRUE(paint.FindControl(L"background_thr")->IsVisible());
    labelArea = label->GetPos();
    RECT onScreen = labelArea;
    MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&onScreen), 2);
    return tolk_test::ScreenPixels(onScreen);
  }

  TempDir dir_{"finish"};
  std::unique_ptr<CDlgUninstPage> wizard_;
  HWND window_ = nullptr;
};

}  // namespace

// The same list twice, its first line in other Chinese characters of the same count: drawn with
// glyphs the two differ; drawn as boxes (or not at all) they are the same pixels.
TEST_F(FinishPage, TheListOfWhatStayedIsDrawnWithChineseGlyphs) {
  const std::wstring path = dir_.wide() + L"\\bin\\game.dll";
  const std::wstring text = uninst::LeftoverText({{path, uninst::LeftReason::InUse, L""}}, L"");
  const std::wstring heading = L"以下内容未删除：";
  ASSERT_EQ(text.compare(0, heading.size(), heading), 0) << "the list starts with its heading";
  std::wstring other = text;
  other.replace(0, heading.size(), L"卸载完成感谢您：");
  ASSERT_EQ(other.size(), text.size());

  RECT area{};
  const std::vector<uint32_t> shown = ShowFinishPage(text, area);
  ASSERT_FALSE(shown.empty()) << "no kept_lab";
  EXPECT_TRUE(tolk_test::SaveWindowScreenshot(window_, L"uninstaller_finish_kept_list"));
  const std::vector<uint32_t> otherShown = ShowFinishPage(other, area);
  EXPECT_GT(TextPixels(shown), 200u) << "the label shows no text";
  EXPECT_TRUE(shown != otherShown) << "the heading's characters are all drawn alike: the label's font has no CJK glyphs";
}
