// Each layout loads from its zip resource, and its controls stand where the layouts put them.
#include <gtest/gtest.h>

#include <initializer_list>

#include "TestSupport.h"

using namespace wktest;

namespace {

// One row of an expected layout. The name is looked up inside one container, so the same name may
// stand in several tables: permit_btn_default is expected at y 547 in one view of the install
// window and at y 702 in another.
struct Placed {
    const wchar_t* name;
    RECT pos;  // client coordinates
};

// The first control of that name inside a container (names repeat across views).
CControlUI* FindIn(CControlUI* root, const wchar_t* name) {
    // The walk goes on after a match, so the test on found is what makes the first match win;
    // later controls of that name are passed over. The result is null when nothing matches. The
    // walk has to include root itself, since several tables list their own container as a row.
    CControlUI* found = nullptr;
    root->ForEach([&](CControlUI* c) {
        if (!found && c->GetName() == name) found = c;
    });
    return found;
}

// Checks each row for presence, visibility and exact position. A control that isn't visible fails,
// so the view must be shown and laid out before the call. ASSERT leaves only this helper: after a
// missing control the remaining rows go unchecked, but the calling test carries on. A wrong
// position only records a failure, and the next row is still checked.
void ExpectPlaced(CControlUI* container, std::initializer_list<Placed> table) {
    ASSERT_NE(container, nullptr);
    for (const Placed& p : table) {
        CControlUI* c = FindIn(container, p.name);
        ASSERT_NE(c, nullptr) << p.name;
        EXPECT_TRUE(c->IsVisible()) << p.name;
        RECT r = c->GetPos();
        EXPECT_TRUE(::EqualRect(&r, &p.pos)) << p.name << " at " << r.left << "," << r.top << "," << r.right << ","
                                             << r.bottom;
    }
}

// Turns a position and a size into edges, because RECT holds right and bottom: Box(902, 6, 24, 24)
// gives {902, 6, 926, 30}.
RECT Box(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

SIZE ClientSize(HWND hwnd) {
    RECT rc;
    ::GetClientRect(hwnd, &rc);
    // A client rectangle starts at 0,0, so its right and bottom are the width and the height.
    return {rc.right, rc.bottom};
}

// Sets all the flags first and pumps once afterwards, so no layout pass in between sees the old
// view and the new one together. Positions may be read only after that pump. Each name must exist
// in the layout, because the control found is used directly.
void ShowViews(SkinWindow& w, std::initializer_list<std::pair<const wchar_t*, bool>> views) {
    for (auto& v : views) w.Find(v.first)->SetVisible(v.second);
    Pump(60);
}

}  // namespace

class SkinsTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. OLE has to be up on this thread before a
    // window is made, because the loader layout holds a browser control; TearDownTestSuite
    // balances the call.
    static void SetUpTestSuite() {
        ::OleInitialize(nullptr);
        CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
        // Reads back the instance set on the line before, so the two calls must keep this order.
        CShadowUI::Initialize(CPaintManagerUI::GetInstance());
    }
    static void TearDownTestSuite() { ::OleUninitialize(); }
};

TEST_F(SkinsTest, LoaderMainLayout) {
    SkinWindow w(L"GameLoader.xml", kLoaderSkin);
    ASSERT_TRUE(w.Open());
    EXPECT_TRUE(w.initialised);
    // Open passes a zero size to Create, so the 960 × 620 checked here can only come from the
    // layout.
    SIZE size = ClientSize(w);
    EXPECT_EQ(size.cx, 960);
    EXPECT_EQ(size.cy, 620);
    // Frame style: the caption style removed, the clipping styles added.
    LONG_PTR style = ::GetWindowLongPtrW(w, GWL_STYLE);
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Comparing the masked value with 0
    // proves that both are gone, although the WS_OVERLAPPEDWINDOW given to Create contains them.
    EXPECT_EQ(style & WS_CAPTION, 0);
    EXPECT_NE(style & WS_CLIPCHILDREN, 0);
    EXPECT_NE(style & WS_CLIPSIBLINGS, 0);

    CPaintManagerUI& pm = w.GetPaintManager();
    EXPECT_EQ(pm.GetMinInfo().cx, 960);
    EXPECT_EQ(pm.GetMaxInfo().cy, 620);
    EXPECT_EQ(pm.GetSizeBox().left, 6);
    EXPECT_EQ(pm.GetSizeBox().bottom, 6);
    EXPECT_EQ(pm.GetCaptionRect().bottom, 340);
    ASSERT_NE(pm.GetShadow(), nullptr);
    EXPECT_TRUE(pm.GetShadow()->IsShowShadow());
    EXPECT_EQ(pm.GetShadow()->GetImage(), L"shadow.png");
    EXPECT_EQ(pm.GetShadow()->GetShadowCorner().right, 9);
    EXPECT_FALSE(pm.IsLayered());

    struct Font { int id; int size; bool underline; } fonts[] = {{0, 12, false}, {1, 12, true}, {2, 14, false}, {3, 14, false},
                                                                  {4, 18, false}, {5, 24, false}, {6, 28, false}};
    for (const Font& f : fonts) {
        const TFontInfo* info = pm.GetFontInfo(f.id);
        ASSERT_NE(info, nullptr) << f.id;
        EXPECT_EQ(info->sFontName, L"微软雅黑") << f.id;
        EXPECT_EQ(info->iSize, f.size) << f.id;
        EXPECT_EQ(info->bUnderline, f.underline) << f.id;
    }
    // No font in the table above has the id -1; asking for it yields the default font, which
    // differs by layout: size 12 here, 14 in the message box.
    EXPECT_EQ(pm.GetFontInfo(-1)->iSize, 12);  // the default

    EXPECT_EQ(w.Find(L"verLayout")->GetBkColor(), 0xFFFFFFFFu);
    auto* tab = w.FindAs<CTabLayoutUI>(L"wizardTab");
    // FindAs gives null for a missing name and also for a control of another type, so this one
    // check covers both.
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetCount(), 2);
    EXPECT_EQ(tab->GetCurSel(), 0);

    // The browser element comes from the window's CreateControl.
    auto* ie = w.FindAs<CWebBrowserUI>(L"ie");
    ASSERT_NE(ie, nullptr);
    // The window keeps just the last class name it was asked for, so this also shows that no other
    // unknown element was requested after the browser.
    EXPECT_EQ(w.lastCreateControlClass, L"IeBrowser");
    EXPECT_FALSE(ie->IsDelayCreate());
    EXPECT_TRUE(ie->IsAutoNavigation());
    EXPECT_FALSE(ie->GetHomePage().empty());
    EXPECT_TRUE(ie->IsVisible());
    RECT iePos = ie->GetPos();
    EXPECT_EQ(iePos.right - iePos.left, 960);

    // The download page, once selected.
    CControlUI* download = w.Find(L"vLayoutDownload");
    EXPECT_FALSE(download->IsVisible());
    // Selecting page 1 hides the browser's page and shows the download page. The pump lets the new
    // page be laid out before its rectangles are compared.
    ASSERT_TRUE(tab->SelectItem(1));
    Pump(60);
    EXPECT_FALSE(ie->IsVisible());
    // The bar and its text overlap by one row: progress ends at 320 + 13 = 333, while progTip
    // starts at 332.
    ExpectPlaced(download, {{L"btnMin", Box(902, 6, 24, 24)},
                            {L"btnClose", Box(928, 4, 28, 30)},
                            {L"progress", Box(320, 320, 530, 13)},
                            {L"progTip", Box(320, 332, 530, 20)}});
    auto* btnMin = w.FindAs<CButtonUI>(L"btnMin");
    EXPECT_EQ(btnMin->GetNormalImage(), L"gmin_normal.png");
    EXPECT_EQ(btnMin->GetHotImage(), L"gmin_hover.png");
    EXPECT_EQ(btnMin->GetPushedImage(), L"gmin_hover.png");
    auto* btnClose = w.FindAs<CButtonUI>(L"btnClose");
    EXPECT_EQ(btnClose->GetNormalImage(), L"gclose_normal.png");
    EXPECT_EQ(btnClose->GetPushedImage(), L"gclose_hover.png");
    auto* progress = w.FindAs<CProgressUI>(L"progress");
    EXPECT_EQ(progress->GetMinValue(), 0);
    EXPECT_EQ(progress->GetMaxValue(), 100);
    EXPECT_EQ(progress->GetValue(), 0);
    // The image strings can carry attributes besides the file name, such as the corner looked for
    // below, so these checks search for a part and don't compare the whole.
    EXPECT_NE(progress->GetBkImage().find(L"gprogress_bk.png"), std::wstring::npos);
    EXPECT_NE(progress->GetForeImage().find(L"gprogress_fore.png"), std::wstring::npos);
    EXPECT_NE(progress->GetForeImage().find(L"corner='3,3,3,3'"), std::wstring::npos);
    auto* tip = w.FindAs<CLabelUI>(L"progTip");
    EXPECT_EQ(tip->GetText(), L"正在下载游戏文件，请耐心等待.");
    EXPECT_EQ(tip->GetTextColor(), 0xFFEEE8D9u);
    EXPECT_NE(tip->GetTextStyle() & DT_CENTER, 0u);

    // The images the loader's window names are all in the archive.
    for (const wchar_t* image : {L"shadow.png", L"gmin_normal.png", L"gmin_hover.png", L"gclose_normal.png", L"gclose_hover.png",
                                 L"gprogress_bk.png", L"gprogress_fore.png", L"wexa_download_bk.jpg", L"mirv_download_bk.jpg",
                                 L"zoqa_download_bk.jpg"}) {
        // EXPECT keeps the loop going, so one run names every image that fails to load.
        EXPECT_NE(pm.GetImage(image), nullptr) << image;
    }
    // Destroying the window sends it messages that end in w's own handlers, so it's done while w
    // still exists.
    w.CloseNow();
}

TEST_F(SkinsTest, MessageBoxLayoutAndTheNameTableKeepingTheLastLabel) {
    SkinWindow w(L"CustomMsgBox.xml", kLoaderSkin);
    ASSERT_TRUE(w.Open());
    SIZE size = ClientSize(w);
    EXPECT_EQ(size.cx, 440);
    EXPECT_EQ(size.cy, 260);
    CPaintManagerUI& pm = w.GetPaintManager();
    // The caption area reaches 260, the full client height, where the loader's stops at 340 of
    // 620.
    EXPECT_EQ(pm.GetCaptionRect().bottom, 260);
    EXPECT_EQ(pm.GetMaxInfo().cx, 440);
    EXPECT_EQ(pm.GetShadow()->GetImage(), L"shadow.png");
    EXPECT_EQ(pm.GetFontInfo(-1)->iSize, 14);
    EXPECT_EQ(pm.GetFontInfo(-1)->sFontName, L"微软雅黑");

    // Two labels share "labelTip": the lookup gives the message label, registered last.
    auto* message = w.FindAs<CLabelUI>(L"labelTip");
    ASSERT_NE(message, nullptr);
    ASSERT_NE(message->GetParent(), nullptr);
    // Both labels have the same name, so the parent's name is what tells which one the lookup
    // returned.
    EXPECT_EQ(message->GetParent()->GetName(), L"verOnlyTip");
    EXPECT_EQ(message->GetText(), L"");
    EXPECT_NE(message->GetTextStyle() & DT_CENTER, 0u);
    RECT r = message->GetPos();
    RECT expectMessage = Box(10, 134, 420, 28);
    EXPECT_TRUE(::EqualRect(&r, &expectMessage));

    CControlUI* root = pm.GetRoot();
    // FindIn takes the first match in tree order, while Find takes the last one registered. For
    // this name the two must give different controls.
    auto* title = dynamic_cast<CLabelUI*>(FindIn(root, L"labelTip"));
    ASSERT_NE(title, nullptr);
    EXPECT_NE(title, message);
    EXPECT_EQ(title->GetText(), L"提示");
    EXPECT_EQ(title->GetTextColor(), 0xFF444444u);
    // The labelTip row means the title, as the table is searched with FindIn. The button's top is
    // written as 162 + 46 because the message row ends at 134 + 28 = 162. Its left edge centres
    // it: (440 - 96) / 2 = 172.
    ExpectPlaced(root, {{L"labelTip", Box(14, 11, 100, 28)},
                        {L"btnClose", Box(408, 8, 24, 24)},
                        {L"labelIcon", Box(190, 50, 60, 60)},
                        {L"verOnlyTip", Box(0, 134, 440, 28)},
                        {L"btnOk", Box(172, 162 + 46, 96, 32)}});
    EXPECT_EQ(w.Find(L"labelIcon")->GetBkImage(), L"icon_warning.png");
    auto* ok = w.FindAs<CButtonUI>(L"btnOk");
    EXPECT_EQ(ok->GetText(), L"确定");
    EXPECT_EQ(ok->GetTextColor(), 0xFF008AFFu);
    EXPECT_EQ(ok->GetNormalImage(), L"confirm.png");
    EXPECT_EQ(w.FindAs<CButtonUI>(L"btnClose")->GetHotImage(), L"btn_close_hover.png");
    w.CloseNow();
}

TEST_F(SkinsTest, UninstallWizardLayout) {
    SkinWindow w(L"uninstall.xml", kUninstallerSkin);
    ASSERT_TRUE(w.Open(nullptr, WS_VISIBLE | WS_OVERLAPPEDWINDOW));
    SIZE size = ClientSize(w);
    EXPECT_EQ(size.cx, 980);
    EXPECT_EQ(size.cy, 420);
    CPaintManagerUI& pm = w.GetPaintManager();
    EXPECT_TRUE(pm.IsLayered());
    // The manager's own flag and the window's real extended style are separate states, and both
    // must say layered.
    EXPECT_NE(::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    EXPECT_EQ(pm.GetCaptionRect().bottom, -1);
    EXPECT_EQ(pm.GetFontInfo(0)->sFontName, L"宋体");
    EXPECT_EQ(pm.GetFontInfo(0)->iSize, 20);
    EXPECT_FALSE(pm.GetFontInfo(0)->bBold);

    CControlUI* one = w.Find(L"background_one");
    EXPECT_TRUE(one->IsVisible());
    EXPECT_FALSE(w.Find(L"background_two")->IsVisible());
    EXPECT_FALSE(w.Find(L"background_thr")->IsVisible());
    EXPECT_EQ(one->GetBkImage(), L"uninst_bk_1.png");
    // The btnCancel in this table is the small one at the top right, the first in the tree. The
    // large one of the same name is checked through the name table below.
    ExpectPlaced(one, {{L"background_one", Box(0, 0, 980, 420)},
                       {L"btnCancel", Box(914, 44, 16, 16)},
                       {L"btnUninst", Box(472, 310, 230, 50)},
                       {L"ckb1", Box(84, 218, 15, 15)},
                       {L"ckb2", Box(509, 218, 15, 15)},
                       {L"ckb3", Box(84, 251, 15, 15)},
                       {L"ckb4", Box(509, 251, 15, 15)},
                       {L"ckb5", Box(259, 218, 15, 15)},
                       {L"ckb6", Box(730, 218, 15, 15)},
                       {L"ckb7", Box(259, 251, 15, 15)},
                       {L"ckb8", Box(730, 251, 15, 15)}});
    // The second "btnCancel" is the one the name table keeps.
    auto* cancel = w.FindAs<CButtonUI>(L"btnCancel");
    RECT r = cancel->GetPos();
    // Its left edge, 702, is where btnUninst ends (472 + 230), so the two buttons touch without
    // overlapping.
    RECT expectCancel = Box(702, 302, 235, 66);
    EXPECT_TRUE(::EqualRect(&r, &expectCancel));
    EXPECT_EQ(cancel->GetNormalImage(), L"cancel_uninstall_bk.png");
    EXPECT_EQ(cancel->GetHotImage(), L"cancel_uninstall_hover.png");
    EXPECT_EQ(w.FindAs<CButtonUI>(L"btnUninst")->GetNormalImage(), L"henxin_uninstall_bk.png");
    EXPECT_EQ(w.FindAs<CButtonUI>(L"btnUninst")->GetHotImage(), L"henxin_uninstall.png");
    for (const wchar_t* name : {L"ckb1", L"ckb2", L"ckb3", L"ckb4", L"ckb5", L"ckb6", L"ckb7", L"ckb8"}) {
        auto* box = w.FindAs<CCheckBoxUI>(name);
        ASSERT_NE(box, nullptr) << name;
        EXPECT_FALSE(box->IsSelected()) << name;
        EXPECT_EQ(box->GetSelectedImage(), L"check.png") << name;
    }

    // From here on, each step hides the view just checked and shows the next in one call.
    ShowViews(w, {{L"background_one", false}, {L"background_two", true}});
    ExpectPlaced(w.Find(L"background_two"), {{L"background_two", Box(0, 0, 980, 420)},
                                             {L"prgUninst", Box(82, 229, 828, 13)},
                                             {L"file_lab", Box(80, 245, 828, 50)}});
    auto* bar = w.FindAs<CProgressUI>(L"prgUninst");
    EXPECT_EQ(bar->GetForeImage(), L"bar.png");
    EXPECT_EQ(bar->GetValue(), 0);
    auto* file = w.FindAs<CLabelUI>(L"file_lab");
    EXPECT_EQ(file->GetTextColor(), 0xFFEBEAEAu);
    // This is the id of the font checked at the top of the test.
    EXPECT_EQ(file->GetFont(), 0);
    // DT_LEFT is 0 and can't be tested as a bit; left alignment shows only in the absence of the
    // centre and right bits.
    EXPECT_EQ(file->GetTextStyle() & (DT_CENTER | DT_RIGHT), 0u);

    ShowViews(w, {{L"background_two", false}, {L"background_thr", true}});
    ExpectPlaced(w.Find(L"background_thr"), {{L"btnUninstFinish", Box(647, 255, 230, 50)}});
    EXPECT_EQ(w.Find(L"background_thr")->GetBkImage(), L"uninst_bk_3.png");
    w.CloseNow();
}

TEST_F(SkinsTest, InstallWindowLayout) {
    SkinWindow w(L"install.xml", kUninstallerSkin);
    ASSERT_TRUE(w.Open());
    SIZE size = ClientSize(w);
    EXPECT_EQ(size.cx, 960);
    // The height fits the tallest pair of views shown below: 440 for install_main_view plus 310
    // for install_custom_view.
    EXPECT_EQ(size.cy, 750);
    CPaintManagerUI& pm = w.GetPaintManager();
    EXPECT_TRUE(pm.IsLayered());
    EXPECT_EQ(pm.GetMaxInfo().cy, 750);
    EXPECT_EQ(pm.GetFontInfo(0)->iSize, 14);
    EXPECT_EQ(pm.GetFontInfo(0)->sFontName, L"宋体");
    const wchar_t* views[] = {L"install_main_view", L"install_default_view", L"install_custom_view",
                              L"installing_view",   L"complete_view",        L"reinstall_view"};
    for (const wchar_t* v : views) {
        // ASSERT, because the next line uses the control. All six views start hidden, so nothing
        // is in place until ShowViews picks some.
        ASSERT_NE(w.Find(v), nullptr) << v;
        EXPECT_FALSE(w.Find(v)->IsVisible()) << v;
    }
    ASSERT_NE(w.Find(L"install_view"), nullptr);

    ShowViews(w, {{L"install_main_view", true}, {L"install_default_view", true}});
    ExpectPlaced(w.Find(L"install_main_view"), {{L"install_main_view", Box(0, 0, 960, 440)},
                                                {L"min_btn", Box(890, 18, 14, 14)},
                                                {L"close_btn", Box(929, 18, 14, 14)}});
    // The main view fills the top 440 pixels and this one follows it. In 440 + 18 the second
    // number is the offset inside the lower view.
    ExpectPlaced(w.Find(L"install_default_view"), {{L"install_default_view", Box(0, 440, 960, 160)},
                                                   {L"install_btn_default", Box(305, 440 + 18, 342, 60)},
                                                   {L"permit_chk_default", Box(50, 440 + 107, 15, 15)},
                                                   {L"permit_btn_default", Box(183, 440 + 107, 155, 15)},
                                                   {L"privacy_btn_default", Box(354, 440 + 107, 93, 15)},
                                                   {L"custom_btn_default", Box(813, 440 + 107, 98, 15)}});

    ShowViews(w, {{L"install_default_view", false}, {L"install_custom_view", true}});
    // install_main_view is still showing, so this view also starts at 440. Some names repeat from
    // the default view at other places: install_btn_default is now at 461, not 458. The directory
    // button (790 to 850) lies over its label (117 to 857).
    ExpectPlaced(w.Find(L"install_custom_view"), {{L"install_custom_view", Box(0, 440, 960, 310)},
                                                  {L"install_btn_default", Box(305, 440 + 21, 342, 60)},
                                                  {L"dir_lab_custom", Box(117, 440 + 131, 740, 40)},
                                                  {L"dir_btn_custom", Box(790, 440 + 131, 60, 40)},
                                                  {L"need_lab_custom", Box(182, 440 + 192, 70, 11)},
                                                  {L"valid_lab_custom", Box(372, 440 + 192, 75, 11)},
                                                  {L"permit_chk_custom", Box(50, 440 + 262, 15, 15)},
                                                  {L"permit_btn_default", Box(183, 440 + 262, 155, 15)},
                                                  {L"privacy_btn_default", Box(354, 440 + 262, 93, 15)},
                                                  {L"custom_btn_default", Box(813, 440 + 262, 98, 15)}});
    auto* dir = w.FindAs<CLabelUI>(L"dir_lab_custom");
    EXPECT_EQ(dir->GetPadding().left, 5);
    EXPECT_EQ(dir->GetPadding().top, 5);
    EXPECT_EQ(dir->GetTextColor(), 0xFF000000u);
    EXPECT_EQ(w.FindAs<CLabelUI>(L"need_lab_custom")->GetTextColor(), 0xFF000000u);

    ShowViews(w, {{L"install_custom_view", false}, {L"installing_view", true}});
    ExpectPlaced(w.Find(L"installing_view"), {{L"installing_view", Box(0, 440, 960, 160)},
                                              {L"installing_progress", Box(50, 440 + 90, 860, 15)}});
    auto* progress = w.FindAs<CProgressUI>(L"installing_progress");
    EXPECT_EQ(progress->GetForeImage(), L"bar.png");
    EXPECT_EQ(progress->GetPadding().left, 3);
    EXPECT_EQ(progress->GetPadding().top, 1);
    EXPECT_EQ(w.FindAs<CLabelUI>(L"rate_lab")->GetTextColor(), 0xFFEBEAEAu);

    ShowViews(w, {{L"installing_view", false}, {L"complete_view", true}});
    ExpectPlaced(w.Find(L"complete_view"), {{L"complete_view", Box(0, 440, 960, 160)}, {L"run_btn", Box(305, 440 + 21, 342, 60)}});

    // The main view is hidden as well this time, so reinstall_view moves up to y 0.
    ShowViews(w, {{L"install_main_view", false}, {L"complete_view", false}, {L"reinstall_view", true}});
    ExpectPlaced(w.Find(L"reinstall_view"), {{L"reinstall_view", Box(0, 0, 960, 420)},
                                             {L"close_btn", Box(880, 33, 15, 15)},
                                             {L"reuse_res_chk", Box(80, 204, 15, 15)},
                                             {L"uninstall_btn", Box(359, 287, 252, 78)}});
    EXPECT_TRUE(w.FindAs<CCheckBoxUI>(L"reuse_res_chk")->IsSelected());
    // Finding a control by name works while its view is hidden. Nothing has been clicked, so both
    // check boxes still have the state the layout gave them.
    EXPECT_FALSE(w.FindAs<CCheckBoxUI>(L"permit_chk_default")->IsSelected());
    EXPECT_EQ(w.FindAs<CButtonUI>(L"uninstall_btn")->GetHotImage(), L"hover_uninstall.png");
    for (const wchar_t* image : {L"install_bk_1.png", L"dir_bk.png", L"dir_bk2.png", L"install_bk_2.png", L"install_bk_3.png",
                                 L"reinstall_bk.png", L"hover_uninstall.png", L"check.png", L"bar.png"}) {
        EXPECT_NE(pm.GetImage(image), nullptr) << image;
    }
    w.CloseNow();
}

TEST_F(SkinsTest, MissingLayoutFailsTheCreation) {
    SkinWindow w(L"nothing.xml", kLoaderSkin);
    // Create is called directly, as the test is about the null handle it returns. No window comes
    // of it, so there's nothing to close.
    EXPECT_EQ(w.Create(nullptr, L"x", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0), nullptr);
    // The layout name is a good one here and only the resource id differs, so the failure comes
    // from the archive.
    SkinWindow noArchive(L"GameLoader.xml", 999);
    EXPECT_EQ(noArchive.Create(nullptr, L"x", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0), nullptr);
}
