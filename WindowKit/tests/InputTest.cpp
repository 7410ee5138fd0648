// Real and posted input on the skinned windows: notifications, check boxes, the caption area,
// and changes made from other threads.
#include <gtest/gtest.h>

#include <thread>

#include "TestSupport.h"

using namespace wktest;

namespace {

// Keeps the order of arrival, so a test can compare a control's whole history, not just whether
// something was sent.
std::vector<std::wstring> TypesFor(const SkinWindow& w, const wchar_t* sender) {
    std::vector<std::wstring> types;
    for (const Received& r : w.notifications) {
        if (r.sender == sender) types.push_back(r.type);
    }
    return types;
}

// The division drops halves: a box from 84 to 99 and from 218 to 233 gives (91, 225). The result
// goes straight into mouse messages, which take client coordinates.
POINT Center(CControlUI* c) {
    RECT r = c->GetPos();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace

class InputTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite: OLE is started on the thread that will own the
    // windows, and the module handle is set before any window opens.
    static void SetUpTestSuite() {
        ::OleInitialize(nullptr);
        CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    }
    // Balances the OleInitialize of the set-up, on the same thread.
    static void TearDownTestSuite() { ::OleUninitialize(); }
};

// Each half of the click is posted and pumped by itself, so the notifications after the press can
// be told from those after the release.
TEST_F(InputTest, ButtonReportsSetFocusAtThePressAndClickAtTheRelease) {
    SkinWindow w(L"CustomMsgBox.xml", kLoaderSkin);
    ASSERT_TRUE(w.Open());
    POINT ok = Center(w.Find(L"btnOk"));

    ::PostMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ok.x, ok.y));
    Pump(50);
    EXPECT_EQ(TypesFor(w, L"btnOk"), std::vector<std::wstring>{L"setfocus"});
    EXPECT_TRUE(w.FindAs<CButtonUI>(L"btnOk")->IsPushed());
    ::PostMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(ok.x, ok.y));
    Pump(50);
    // The extra parentheses are for the macro: without them the preprocessor would split the list
    // at its commas.
    EXPECT_EQ(TypesFor(w, L"btnOk"), (std::vector<std::wstring>{L"setfocus", L"click"}));
    EXPECT_EQ(w.clicks, std::vector<std::wstring>{L"btnOk"});

    // Pressed on the close button, released elsewhere: focus moves, no click.
    POINT close = Center(w.Find(L"btnClose"));
    ::PostMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(close.x, close.y));
    Pump(30);
    ::PostMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(200, 150));
    Pump(30);
    EXPECT_EQ(TypesFor(w, L"btnClose"), std::vector<std::wstring>{L"setfocus"});
    // The press on the close button takes the focus from btnOk, which adds a killfocus to its
    // history but no second click.
    EXPECT_EQ(TypesFor(w, L"btnOk"), (std::vector<std::wstring>{L"setfocus", L"click", L"killfocus"}));
    EXPECT_EQ(w.clicks.size(), 1u);
    w.CloseNow();
}

// A handler of the click still sees the old state; the new one is announced by selectchanged,
// which comes last. Three clicks in turn show that the order holds for switching on as well as
// off.
TEST_F(InputTest, CheckBoxReportsTheClickBeforeItToggles) {
    SkinWindow w(L"uninstall.xml", kUninstallerSkin);
    ASSERT_TRUE(w.Open());
    auto* box = w.FindAs<CCheckBoxUI>(L"ckb3");
    POINT p = Center(box);
    const bool expectedAfter[] = {true, false, true};
    for (bool after : expectedAfter) {
        // Emptied for each click, so the search below cannot find the click of an earlier round.
        w.notifications.clear();
        PostClick(w, p.x, p.y);
        EXPECT_EQ(box->IsSelected(), after);
        const Received* click = nullptr;
        for (const Received& r : w.notifications) {
            if (r.sender == L"ckb3" && r.type == L"click") click = &r;
        }
        ASSERT_NE(click, nullptr);
        // senderSelected is the state noted with the notification, unlike box->IsSelected(), which
        // by now gives the state after the toggle.
        EXPECT_EQ(click->senderSelected, !after) << "the click must come before the toggle";
        EXPECT_EQ(TypesFor(w, L"ckb3").back(), L"selectchanged");
    }
    // Changes by the program report themselves only when asked to.
    w.notifications.clear();
    // The third click left the box selected, so this is a real change, and yet nothing may be
    // reported.
    box->SetCheck(false, false);
    EXPECT_TRUE(w.notifications.empty());
    box->Selected(true);
    EXPECT_EQ(TypesFor(w, L"ckb3"), std::vector<std::wstring>{L"selectchanged"});
    w.CloseNow();
}

// Asks the window what lies at given points. The answer depends on the controls there, the
// layout's caption area and whether the window may be resized, so the same point can change its
// answer within the test.
TEST_F(InputTest, CaptionAreaWhereNoControlTakesTheMouse) {
    SkinWindow loader(L"GameLoader.xml", kLoaderSkin);
    ASSERT_TRUE(loader.Open());
    loader.FindAs<CTabLayoutUI>(L"wizardTab")->SelectItem(1);  // the page without the browser
    Pump(50);
    struct Case { int x, y; LRESULT hit; } cases[] = {
        {500, 100, HTCAPTION},  // inside the top 340 pixels
        {500, 339, HTCAPTION},
        {500, 340, HTCLIENT},   // below the caption area
        {914, 18, HTCLIENT},    // on btnMin
        {940, 18, HTCLIENT},    // on btnClose
        {600, 326, HTCAPTION},  // the progress bar does not take the mouse
        {2, 100, HTCAPTION},    // a fixed-size window has no sizing border
    };
    for (const Case& c : cases) EXPECT_EQ(HitTest(loader, c.x, c.y), c.hit) << c.x << "," << c.y;

    // Once the window may change its size, the layout's sizing border applies.
    loader.GetPaintManager().SetMinInfo(400, 300);
    // The four edges first, then two opposite corners, where both directions must combine: (2, 2)
    // is top left, not just left or top.
    struct Case2 { int x, y; LRESULT hit; } sizing[] = {
        {2, 100, HTLEFT}, {957, 100, HTRIGHT}, {500, 2, HTTOP}, {500, 617, HTBOTTOM}, {2, 2, HTTOPLEFT}, {957, 617, HTBOTTOMRIGHT}};
    for (const Case2& c : sizing) EXPECT_EQ(HitTest(loader, c.x, c.y), c.hit) << c.x << "," << c.y;
    loader.CloseNow();

    SkinWindow wizard(L"uninstall.xml", kUninstallerSkin);
    ASSERT_TRUE(wizard.Open());
    EXPECT_EQ(HitTest(wizard, 500, 50), HTCAPTION);
    EXPECT_EQ(HitTest(wizard, 500, 415), HTCAPTION);  // "0,0,0,-1": down to the bottom
    EXPECT_EQ(HitTest(wizard, 91, 225), HTCLIENT);    // ckb1
    EXPECT_EQ(HitTest(wizard, 587, 335), HTCLIENT);   // btnUninst
    wizard.CloseNow();
}

// Uses real mouse input, because moving a window by its caption is done by the system's own loop
// and not by the window's handling of single messages.
TEST_F(InputTest, DraggingTheCaptionMovesTheWindowAndADoubleClickReachesHandleMessage) {
    SkinWindow w(L"CustomMsgBox.xml", kLoaderSkin);
    ASSERT_TRUE(w.Open());
    ::SetForegroundWindow(w);
    Pump(100);
    RECT before;
    ::GetWindowRect(w, &before);
    // Screen coordinates, unlike the client points of the other tests: the window's corner plus a
    // fixed offset.
    POINT start{before.left + 120, before.top + 70};  // on the caption, away from the controls
    std::vector<INPUT> drag{MouseAt(start.x, start.y, 0), MouseAt(start.x, start.y, MOUSEEVENTF_LEFTDOWN)};
    // Ten steps of 6 by 4 pixels, ending at the 60 by 40 that the window must have moved.
    for (int i = 1; i <= 10; ++i) drag.push_back(MouseAt(start.x + 6 * i, start.y + 4 * i, 0));
    drag.push_back(MouseAt(start.x + 60, start.y + 40, MOUSEEVENTF_LEFTUP));
    RealMouse(drag, 1200);
    RECT after;
    ::GetWindowRect(w, &after);
    EXPECT_EQ(after.left - before.left, 60);
    EXPECT_EQ(after.top - before.top, 40);
    EXPECT_EQ(after.right - after.left, before.right - before.left);

    // Forgets the messages of the drag, so a double click found below can only come from the
    // second gesture.
    w.messages.clear();
    // Worked out from the new position, so it is the same spot of the caption as before.
    POINT p{after.left + 120, after.top + 70};
    RealMouse({MouseAt(p.x, p.y, 0), MouseAt(p.x, p.y, MOUSEEVENTF_LEFTDOWN), MouseAt(p.x, p.y, MOUSEEVENTF_LEFTUP),
               MouseAt(p.x, p.y, MOUSEEVENTF_LEFTDOWN), MouseAt(p.x, p.y, MOUSEEVENTF_LEFTUP)},
              800);
    EXPECT_NE(std::find(w.messages.begin(), w.messages.end(), UINT(WM_NCLBUTTONDBLCLK)), w.messages.end());
    // A double click on a caption normally maximizes a window; this one must keep its size.
    EXPECT_FALSE(::IsZoomed(w));
    w.CloseNow();
}

// The calls must return without waiting for the window's thread. That thread sits in join() while
// the worker runs and handles no messages, so a call that waited for it would hang the test.
TEST_F(InputTest, ChangesFromAnotherThreadArriveOnTheWindowThreadInOrder) {
    SkinWindow w(L"uninstall.xml", kUninstallerSkin);
    ASSERT_TRUE(w.Open());
    CControlUI* one = w.Find(L"background_one");
    CControlUI* two = w.Find(L"background_two");
    auto* bar = w.FindAs<CProgressUI>(L"prgUninst");
    CControlUI* label = w.Find(L"file_lab");
    std::thread worker([&] {
        one->SetVisible(false);
        two->SetVisible(true);
        bar->SetMaxValue(250);
        bar->SetMinValue(0);
        // Two changes a round, 500 in all, so a lost or reordered one has a chance to show in the
        // final value or text.
        for (int i = 1; i <= 250; ++i) {
            bar->SetValue(i);
            label->SetText((L"file " + std::to_wstring(i)).c_str());
        }
    });
    // Joined before anything is checked, so every change has been made by then and the locals
    // captured by reference outlive the thread.
    worker.join();
    // Nothing has changed before the window's thread runs its messages...
    EXPECT_TRUE(one->IsVisible());
    EXPECT_EQ(bar->GetValue(), 0);
    Pump(200);
    // ...then everything has, the last change last.
    EXPECT_FALSE(one->IsVisible());
    EXPECT_TRUE(two->IsVisible());
    EXPECT_EQ(bar->GetMaxValue(), 250);
    EXPECT_EQ(bar->GetValue(), 250);
    EXPECT_EQ(label->GetText(), L"file 250");
    w.CloseNow();
}

// The box's handle travels in the message's lParam. The owner must give it back from GetModalBox
// while the box is open and null once it has closed, so that no dead handle is left behind.
TEST_F(InputTest, ModalBoxAnnouncedToItsOwner) {
    SkinWindow owner(L"GameLoader.xml", kLoaderSkin);
    ASSERT_TRUE(owner.Open());
    SkinWindow box(L"CustomMsgBox.xml", kLoaderSkin);
    ASSERT_TRUE(box.Open(owner));
    EXPECT_EQ(::GetWindow(box, GW_OWNER), owner.GetHWND());
    ::SendMessageW(owner, UIMSG_TRACK_MODAL_BOX, 0, reinterpret_cast<LPARAM>(box.GetHWND()));
    EXPECT_EQ(owner.GetModalBox(), box.GetHWND());
    box.CloseNow();
    EXPECT_EQ(owner.GetModalBox(), nullptr);
    owner.CloseNow();
}

namespace {

// A window with a notification map of its own on top of the base's.
class MappedWindow : public SkinWindow {
public:
    MappedWindow() : SkinWindow(L"uninstall.xml", kUninstallerSkin) {}
    std::vector<std::wstring> selectChanges;
    // Reached only through the map below, not by overriding anything: the entry for selectchanged
    // names it.
    void OnSelectChanged(TNotifyUI& msg) { selectChanges.push_back(msg.pSender->GetName()); }
    WK_DECLARE_MESSAGE_MAP()
};

// Naming SkinWindow as the base links the two maps: a type without an entry here, such as click,
// is looked up there.
WK_BEGIN_MESSAGE_MAP(MappedWindow, SkinWindow)
WK_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, OnSelectChanged)
WK_END_MESSAGE_MAP()

}  // namespace

// One real click on a check box yields both types, so a single action tests the derived map
// (selectchanged) and the base's (click).
TEST_F(InputTest, NotificationMapsRouteByTypeDerivedFirst) {
    MappedWindow w;
    ASSERT_TRUE(w.Open());
    POINT p = Center(w.Find(L"ckb5"));
    PostClick(w, p.x, p.y);
    EXPECT_EQ(w.selectChanges, std::vector<std::wstring>{L"ckb5"});
    EXPECT_EQ(w.clicks, std::vector<std::wstring>{L"ckb5"});  // the base's map: "click" -> OnClick
    w.CloseNow();
}

// The quit is posted before the loop starts, so no window is needed: the loop meets WM_QUIT and
// must return the code that it carries.
TEST_F(InputTest, MessageLoopEndsAtQuitWithItsCode) {
    ::PostQuitMessage(7);
    EXPECT_EQ(CPaintManagerUI::MessageLoop(), 7);
}

namespace {

// Records what the window base hands to the operations the programs override.
class BaseWindow : public SkinWindow {
public:
    BaseWindow() : SkinWindow(L"CustomMsgBox.xml", kLoaderSkin) {}
    std::vector<UINT> custom;
    std::vector<WPARAM> sysCommands;
    bool finalMessage = false;
    // Notes only messages from WM_USER up, which keeps the system's own out of the list, but
    // passes every one on to the base.
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
        if (uMsg >= WM_USER) custom.push_back(uMsg);
        return SkinWindow::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    }
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
        // The system uses the low four bits of a WM_SYSCOMMAND's wParam for itself, so they are
        // masked off before comparing: 0xF012 is noted as 0xF010.
        sysCommands.push_back(wParam & 0xFFF0);
        return SkinWindow::OnSysCommand(uMsg, wParam, lParam, bHandled);
    }
    void OnFinalMessage(HWND hWnd) override {
        finalMessage = true;
        SkinWindow::OnFinalMessage(hWnd);
    }
};

}  // namespace

TEST_F(InputTest, WindowBaseRoutesCustomAndSystemMessagesAndCloseDestroys) {
    BaseWindow w;
    ASSERT_TRUE(w.Open());
    ::PostMessageW(w, WM_USER + 28, 0, 0);  // a message the base does not know
    Pump(30);
    EXPECT_EQ(w.custom, std::vector<UINT>{WM_USER + 28});

    ::SendMessageW(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(::IsIconic(w));
    ::SendMessageW(w, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(::IsIconic(w));
    // Kept aside because the window forgets its handle when it is destroyed, and IsWindow below
    // still needs the old one.
    HWND hwnd = w.GetHWND();
    ::SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);  // the system's close: WM_CLOSE, which destroys
    Pump(30);
    EXPECT_EQ(w.sysCommands, (std::vector<WPARAM>{SC_MINIMIZE, SC_RESTORE, SC_CLOSE}));
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_TRUE(w.finalMessage);
    EXPECT_EQ(w.GetHWND(), nullptr);
    EXPECT_EQ(w.GetPaintManager().GetRoot(), nullptr);  // the controls went with the window
}

// A repeated registration must count as success, since more than one window may ask for the class.
TEST_F(InputTest, ShadowWindowClassIsRegisteredOncePerProcess) {
    EXPECT_TRUE(CShadowUI::Initialize(CPaintManagerUI::GetInstance()));
    EXPECT_TRUE(CShadowUI::Initialize(CPaintManagerUI::GetInstance()));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    EXPECT_TRUE(::GetClassInfoExW(CPaintManagerUI::GetInstance(), L"WindowKitShadow", &wc));

    // A window with a shadow in its layout shows it just below itself.
    SkinWindow w(L"CustomMsgBox.xml", kLoaderSkin);
    ASSERT_TRUE(w.Open());
    // Fetched while the window is open, so the last check can ask whether the shadow was destroyed
    // along with it.
    HWND shadow = w.GetPaintManager().GetShadow()->GetHWND();
    ASSERT_TRUE(::IsWindow(shadow));
    EXPECT_TRUE(::IsWindowVisible(shadow));
    ExpectShadowAround(w, shadow);
    ::ShowWindow(w, SW_HIDE);
    Pump(30);
    EXPECT_FALSE(::IsWindowVisible(shadow));
    w.CloseNow();
    EXPECT_FALSE(::IsWindow(shadow));
}
