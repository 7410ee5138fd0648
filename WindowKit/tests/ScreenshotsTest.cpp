// What users will see: every window, and every page and view of the uninstaller's two windows,
// saved as PNG under the screenshot folder.
#include <gtest/gtest.h>

#include <initializer_list>

#include "TestSupport.h"

using namespace wktest;

namespace {

void Show(SkinWindow& w, std::initializer_list<std::pair<const wchar_t*, bool>> views) {
    for (auto& v : views) w.Find(v.first)->SetVisible(v.second);
    Pump(100);
}

}  // namespace

class ScreenshotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::OleInitialize(nullptr);
        CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    }
    static void TearDownTestSuite() { ::OleUninitialize(); }
};

TEST_F(ScreenshotTest, LoaderWindowAndItsDownloadPage) {
    SkinWindow w(L"GameLoader.xml", kLoaderSkin);
    ASSERT_TRUE(w.Open());
    EXPECT_TRUE(SaveScreenshot(w, L"loader_main_window", 9));
    // The download page is never selected by the loader; shown here with a background image.
    w.FindAs<CTabLayoutUI>(L"wizardTab")->SelectItem(1);
    w.Find(L"vLayoutDownload")->SetAttribute(L"bkimage", L"wexa_download_bk.jpg");
    w.FindAs<CProgressUI>(L"progress")->SetValue(45);
    Pump(100);
    EXPECT_TRUE(SaveScreenshot(w, L"loader_download_page", 9));
    w.CloseNow();
}

TEST_F(ScreenshotTest, LoaderMessageBox) {
    SkinWindow owner(L"GameLoader.xml", kLoaderSkin);
    ASSERT_TRUE(owner.Open());
    SkinWindow box(L"CustomMsgBox.xml", kLoaderSkin);
    ASSERT_TRUE(box.Open(owner));
    box.Find(L"labelTip")->SetText(L"释放文件出错");
    Pump(100);
    EXPECT_TRUE(SaveScreenshot(box, L"loader_message_box", 9));
    box.CloseNow();
    owner.CloseNow();
}

TEST_F(ScreenshotTest, UninstallWizardPages) {
    SkinWindow w(L"uninstall.xml", kUninstallerSkin);
    ASSERT_TRUE(w.Open());
    // Two reasons chosen, the mouse over the cancel button.
    PostClick(w, 84 + 7, 218 + 7);
    PostClick(w, 259 + 7, 251 + 7);
    ::PostMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(800, 330));
    Pump(100);
    EXPECT_TRUE(SaveScreenshot(w, L"uninstall_page1_reasons"));

    Show(w, {{L"background_one", false}, {L"background_two", true}});
    w.FindAs<CProgressUI>(L"prgUninst")->SetValue(40);
    w.Find(L"file_lab")->SetText(L"D:\\Games\\雾岭行动2\\res\\maps\\harbor_fog.pak");
    Pump(100);
    EXPECT_TRUE(SaveScreenshot(w, L"uninstall_page2_progress"));

    Show(w, {{L"background_two", false}, {L"background_thr", true}});
    EXPECT_TRUE(SaveScreenshot(w, L"uninstall_page3_finish"));
    w.CloseNow();
}

TEST_F(ScreenshotTest, InstallWindowViews) {
    SkinWindow w(L"install.xml", kUninstallerSkin);
    ASSERT_TRUE(w.Open());
    Show(w, {{L"install_main_view", true}, {L"install_default_view", true}});
    w.FindAs<CCheckBoxUI>(L"permit_chk_default")->SetCheck(true);
    Pump(60);
    EXPECT_TRUE(SaveScreenshot(w, L"install_view1_default"));

    Show(w, {{L"install_default_view", false}, {L"install_custom_view", true}});
    w.Find(L"dir_lab_custom")->SetText(L"D:\\Games\\雾岭行动2");
    w.Find(L"need_lab_custom")->SetText(L"23.4 GB");
    w.Find(L"valid_lab_custom")->SetText(L"182.7 GB");
    Pump(60);
    EXPECT_TRUE(SaveScreenshot(w, L"install_view2_custom"));

    Show(w, {{L"install_custom_view", false}, {L"installing_view", true}});
    w.FindAs<CProgressUI>(L"installing_progress")->SetValue(62);
    Pump(60);
    EXPECT_TRUE(SaveScreenshot(w, L"install_view3_installing"));

    Show(w, {{L"installing_view", false}, {L"complete_view", true}});
    EXPECT_TRUE(SaveScreenshot(w, L"install_view4_complete"));

    Show(w, {{L"install_main_view", false}, {L"complete_view", false}, {L"reinstall_view", true}});
    EXPECT_TRUE(SaveScreenshot(w, L"install_view5_reinstall"));
    w.CloseNow();
}

TEST_F(ScreenshotTest, LoaderMessageBoxAtEachDensity) {
    // The message box as a screen of each density shows it (the tests run at 96 DPI; the window
    // is told of the others as the system would tell it).
    // 168 DPI (175%) has no images of its own: the 200% ones are shrunk to it.
    for (int dpi : {96, 120, 144, 192, 168}) {
        SkinWindow box(L"CustomMsgBox.xml", kLoaderSkin);
        ASSERT_TRUE(box.Open());
        box.Find(L"labelTip")->SetText(L"释放文件出错，请检查磁盘空间后重试");
        if (dpi != 96) {
            RECT rc;
            ::GetWindowRect(box, &rc);
            RECT suggested{rc.left, rc.top, rc.left + ::MulDiv(rc.right - rc.left, dpi, 96),
                           rc.top + ::MulDiv(rc.bottom - rc.top, dpi, 96)};
            ::SendMessageW(box, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
            box.CenterWindow();
        }
        Pump(100);
        EXPECT_TRUE(SaveScreenshot(box, L"loader_message_box_dpi" + std::to_wstring(dpi), ::MulDiv(9, dpi, 96)));
        box.CloseNow();
    }
}
