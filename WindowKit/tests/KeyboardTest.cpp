// The keyboard on the skinned windows: Tab's order and its stops, Space, Enter and Escape, and
// the focus mark. Keys are posted as the system delivers them; the shift key's state is the
// thread's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "TestSupport.h"

using namespace wktest;

namespace {

// Holds a key down in the thread's keyboard state while it lives.
class HeldKey {
public:
    // The high bit, 0x80, marks a key as down in the thread's keyboard table.
    explicit HeldKey(BYTE key) : m_key(key) { Set(0x80); }
    ~HeldKey() { Set(0); }
    // A copy would let the key go at its own end, while the first holder still counts on it being
    // down.
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

private:
    // The whole table of 256 keys is read and written back with one entry changed, so the other
    // keys keep their state.
    void Set(BYTE state) {
        BYTE keys[256];
        ::GetKeyboardState(keys);
        keys[m_key] = state;
        ::SetKeyboardState(keys);
    }
    BYTE m_key;
};

// The lParam is what the system would send: a repeat count of 1 for the press, and for the release
// also the two top bits, which say that the key was down and is now going up. Both messages are
// handled before this returns.
void Key(HWND w, UINT vk) {
    ::PostMessageW(w, WM_KEYDOWN, vk, 1);
    ::PostMessageW(w, WM_KEYUP, vk, LPARAM(0xC0000001u));
    Pump(30);
}

std::wstring FocusName(SkinWindow& w) {
    CControlUI* focus = w.GetPaintManager().GetFocus();
    return focus ? focus->GetName() : L"(none)";
}

// The names the focus passes through for n presses of Tab (Shift+Tab when back).
std::vector<std::wstring> Walk(SkinWindow& w, int n, bool back = false) {
    std::vector<std::wstring> names;
    for (int i = 0; i < n; ++i) {
        if (back) {
            // Lives to the end of this block, so Shift is still down while Key pumps the messages
            // and is up again before the next step.
            HeldKey shift(VK_SHIFT);
            Key(w, VK_TAB);
        } else {
            Key(w, VK_TAB);
        }
        names.push_back(FocusName(w));
    }
    return names;
}

// Draws into memory, one 32-bit value a pixel, row after row: the pixel at (x, y) is at y * width
// + x.
std::vector<uint32_t> Rendered(SkinWindow& w) {
    RECT rc;
    ::GetClientRect(w, &rc);
    std::vector<uint32_t> bits(size_t(rc.right) * size_t(rc.bottom));
    w.GetPaintManager().Render(bits.data(), rc.right, rc.bottom);
    return bits;
}

// Counts unequal pixels over the length both pictures share; the comparison adds 1 or 0.
size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
}

// Eleven stops. The first and the last are different controls that share the name btnCancel, so
// going round shows that name twice in a row.
const std::vector<std::wstring> kReasonPageOrder = {L"btnCancel", L"ckb1", L"ckb5", L"ckb2", L"ckb6", L"ckb3",
                                                    L"ckb7",      L"ckb4", L"ckb8", L"btnUninst", L"btnCancel"};

}  // namespace

class KeyboardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::OleInitialize(nullptr);
        CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    }
    static void TearDownTestSuite() { ::OleUninitialize(); }
};

// Twelve presses go round once and land on the first stop again. Walking back from there starts
// with the last stop, so eleven presses give the list exactly reversed.
TEST_F(KeyboardTest, TabWalksTheShownPageInReadingOrderAndShiftTabWalksBack) {
    SkinWindow w(L"uninstall.xml", kUninstallerSkin);
    ASSERT_TRUE(w.Open());
    std::vector<std::wstring> forward = Walk(w, int(kReasonPageOrder.size()) + 1);
    std::vector<std::wstring> expected = kReasonPageOrder;
    expected.push_back(kReasonPageOrder.front());  // round again
    EXPECT_EQ(forward, expected);

    std::vector<std::wstring> back = Walk(w, int(kReasonPageOrder.size()), true);
    std::vector<std::wstring> reversed(kReasonPageOrder.rbegin(), kReasonPageOrder.rend());
    EXPECT_EQ(back, reversed);
    w.CloseNow();
}

// Covers three ways for a control to drop out of the order: disabled, on a page not shown, and on
// a page hidden while it has the focus.
TEST_F(KeyboardTest, HiddenPagesAndDisabledButtonsAreNeverReached) {
    SkinWindow w(L"uninstall.xml", kUninstallerSkin);
    ASSERT_TRUE(w.Open());
    w.Find(L"btnUninst")->SetEnabled(false);
    std::vector<std::wstring> expected = kReasonPageOrder;
    // Ten stops remain, so the walk of that length is one full round, and the 30 presses further
    // down are three more.
    expected.erase(std::find(expected.begin(), expected.end(), L"btnUninst"));
    std::vector<std::wstring> names = Walk(w, int(expected.size()));
    EXPECT_EQ(names, expected) << "the disabled button is passed over";
    names = Walk(w, 30);
    for (const wchar_t* never : {L"btnUninst", L"btnUninstFinish", L"btnErrClose", L"(none)"})
        EXPECT_EQ(std::count(names.begin(), names.end(), never), 0) << "reached " << never;
    w.Find(L"btnUninst")->SetEnabled(true);

    // The page with the focus goes: the focus goes with it, and Space then presses nothing.
    while (FocusName(w) != L"ckb1") Walk(w, 1);
    w.Find(L"background_one")->SetVisible(false);
    w.Find(L"background_thr")->SetVisible(true);
    Pump(50);
    EXPECT_EQ(FocusName(w), L"(none)");
    w.clicks.clear();
    Key(w, VK_SPACE);
    EXPECT_TRUE(w.clicks.empty());
    // The new page has a single stop, so the second Tab wraps round to the same button.
    EXPECT_EQ(Walk(w, 2), (std::vector<std::wstring>{L"btnUninstFinish", L"btnUninstFinish"}));
    w.CloseNow();
}

// Follows one walk through the page: two Tabs reach ckb1, the second stop, and eight more reach
// btnUninst, the tenth.
TEST_F(KeyboardTest, SpaceTogglesTheFocusedCheckBoxAndPressesTheFocusedButton) {
    SkinWindow w(L"uninstall.xml", kUninstallerSkin);
    ASSERT_TRUE(w.Open());
    auto* box = w.FindAs<CCheckBoxUI>(L"ckb1");
    Key(w, VK_SPACE);  // nothing has the focus yet
    EXPECT_TRUE(w.clicks.empty());
    Walk(w, 2);
    ASSERT_EQ(FocusName(w), L"ckb1");
    Key(w, VK_SPACE);
    EXPECT_TRUE(box->IsSelected());
    Key(w, VK_SPACE);
    EXPECT_FALSE(box->IsSelected());
    // Toggling by Space reports a click each time, as the mouse does.
    EXPECT_EQ(w.clicks, (std::vector<std::wstring>{L"ckb1", L"ckb1"}));

    // Space presses at its release, and only the control it went down on.
    Walk(w, 8);
    ASSERT_EQ(FocusName(w), L"btnUninst");
    w.clicks.clear();
    ::PostMessageW(w, WM_KEYDOWN, VK_SPACE, 1);
    Pump(30);
    EXPECT_TRUE(w.clicks.empty());
    ::PostMessageW(w, WM_KEYUP, VK_SPACE, LPARAM(0xC0000001u));
    Pump(30);
    EXPECT_EQ(w.clicks, std::vector<std::wstring>{L"btnUninst"});
    w.CloseNow();
}

// Held on a button, Space shows the button pressed, as a held mouse button does: its pressed face
// (the close mark's lit one) until the release, and its own face again after.
TEST_F(KeyboardTest, SpaceHeldOnAButtonShowsItPressed) {
    SkinWindow w(L"CustomMsgBox.xml", kLoaderSkin);
    ASSERT_TRUE(w.Open());
    Walk(w, 1);
    ASSERT_EQ(FocusName(w), L"btnClose");
    const RECT close = w.Find(L"btnClose")->GetPos();
    // Renders the whole window again at each call and cuts out the button's rectangle, so changes
    // elsewhere do not count.
    auto closeFace = [&] {
        RECT rc;
        ::GetClientRect(w, &rc);
        const std::vector<uint32_t> all = Rendered(w);
        std::vector<uint32_t> face;
        for (LONG y = close.top; y < close.bottom; ++y)
            for (LONG x = close.left; x < close.right; ++x) face.push_back(all[size_t(y) * size_t(rc.right) + size_t(x)]);
        return face;
    };
    // Taken with the focus already on the button, so a focus mark is in every picture and only the
    // pressed look can make a difference.
    const std::vector<uint32_t> before = closeFace();
    ::PostMessageW(w, WM_KEYDOWN, VK_SPACE, 1);
    Pump(30);
    EXPECT_GT(Differing(closeFace(), before), 0u) << "the button does not look pressed while Space is down";
    ::PostMessageW(w, WM_KEYUP, VK_SPACE, LPARAM(0xC0000001u));
    Pump(30);
    EXPECT_EQ(w.clicks, std::vector<std::wstring>{L"btnClose"});
    EXPECT_EQ(Differing(closeFace(), before), 0u) << "the button still looks pressed after the release";
    w.CloseNow();
}

// Each case opens its own window, so the number of Tabs starts from no focus. On the wizard, 2
// Tabs end on ckb1 and 10 on btnUninst. Only a push button takes Enter for itself; a check box
// leaves it to the default.
TEST_F(KeyboardTest, EnterPressesTheFocusedButtonOrElseThePagesDefault) {
    struct Case {
        const wchar_t* skin;
        UINT resource;
        int tabs;  // before Enter
        const wchar_t* pressed;
    };
    const Case cases[] = {
        {L"uninstall.xml", kUninstallerSkin, 0, L"btnCancel"},  // nothing focused: "我再想想"
        {L"uninstall.xml", kUninstallerSkin, 2, L"btnCancel"},  // a check box focused: the default too
        {L"uninstall.xml", kUninstallerSkin, 10, L"btnUninst"}, // a push button focused: that one
        {L"CustomMsgBox.xml", kLoaderSkin, 0, L"btnOk"},
        {L"CustomMsgBox.xml", kLoaderSkin, 1, L"btnClose"},
    };
    for (const Case& c : cases) {
        SkinWindow w(c.skin, c.resource);
        ASSERT_TRUE(w.Open());
        Walk(w, c.tabs);
        // Drops whatever the walk may have noted, so the list holds the effect of Enter alone.
        w.clicks.clear();
        Key(w, VK_RETURN);
        EXPECT_EQ(w.clicks, std::vector<std::wstring>{c.pressed}) << c.skin << " after " << c.tabs << " tabs";
        w.CloseNow();
    }
}

// Goes through a page without a default button and then one whose default is disabled. Neither may
// fall back on the default of the hidden first page.
TEST_F(KeyboardTest, EnterWithTheDefaultButtonHiddenOrDisabledPressesNothing) {
    SkinWindow w(L"uninstall.xml", kUninstallerSkin);
    ASSERT_TRUE(w.Open());
    w.Find(L"background_one")->SetVisible(false);
    w.Find(L"background_two")->SetVisible(true);
    Pump(50);
    Key(w, VK_RETURN);
    EXPECT_TRUE(w.clicks.empty()) << "the progress page has no default button";
    w.Find(L"background_two")->SetVisible(false);
    w.Find(L"background_err")->SetVisible(true);
    w.Find(L"btnErrClose")->SetEnabled(false);
    Pump(50);
    Key(w, VK_RETURN);
    EXPECT_TRUE(w.clicks.empty());
    // The same key on the same page now works, which shows that only the disabled state held it
    // back. The list holds one name because nothing was noted before.
    w.Find(L"btnErrClose")->SetEnabled(true);
    Key(w, VK_RETURN);
    EXPECT_EQ(w.clicks, std::vector<std::wstring>{L"btnErrClose"});
    w.CloseNow();
}

// One layout has a cancel button and the other has none. In the first the window itself must stay
// open, since Escape only presses the button.
TEST_F(KeyboardTest, EscapePressesTheCancelButtonOrClosesTheWindow) {
    SkinWindow box(L"CustomMsgBox.xml", kLoaderSkin);
    ASSERT_TRUE(box.Open());
    Key(box, VK_ESCAPE);
    EXPECT_EQ(box.clicks, std::vector<std::wstring>{L"btnClose"});
    EXPECT_TRUE(::IsWindow(box)) << "the box's own handler decides what its close button does";
    box.CloseNow();

    // No cancel button: Escape is the system's close, as Alt+F4.
    SkinWindow wizard(L"uninstall.xml", kUninstallerSkin);
    ASSERT_TRUE(wizard.Open());
    // A copy of the handle, since the window is gone after the key and w's own handle with it.
    const HWND hwnd = wizard;
    Key(hwnd, VK_ESCAPE);
    EXPECT_FALSE(::IsWindow(hwnd));
    // The window closed without any button being pressed on the way.
    EXPECT_TRUE(wizard.clicks.empty());
}

TEST_F(KeyboardTest, KeyboardFocusIsReportedAsSuch) {
    SkinWindow w(L"CustomMsgBox.xml", kLoaderSkin);
    ASSERT_TRUE(w.Open());
    std::vector<std::pair<std::wstring, WPARAM>> seen;
    // Writes down type, sender and wParam of each notification as it arrives; the wParam tells a
    // focus moved by the keyboard from one moved by the mouse.
    struct Spy : INotifyUI {
        std::vector<std::pair<std::wstring, WPARAM>>* seen;
        void Notify(TNotifyUI& msg) override { seen->push_back({msg.sType + L" " + msg.pSender->GetName(), msg.wParam}); }
    } spy;
    spy.seen = &seen;
    w.GetPaintManager().AddNotifier(&spy);
    Walk(w, 2);
    using P = std::pair<std::wstring, WPARAM>;
    // Two Tabs give three entries: the first has no earlier focus to take away, and the second
    // reports the loss before the gain.
    EXPECT_EQ(seen, (std::vector<P>{{L"setfocus btnClose", kFocusFromKeyboard},
                                    {L"killfocus btnClose", kFocusFromKeyboard},
                                    {L"setfocus btnOk", kFocusFromKeyboard}}));
    seen.clear();
    POINT close{420, 20};
    PostClick(w, close.x, close.y);
    ASSERT_FALSE(seen.empty());
    // The click moves the focus as well, but its killfocus carries 0 in place of the keyboard's
    // flag.
    EXPECT_EQ(seen.front(), (P{L"killfocus btnOk", 0}));
    // The spy is a local declared after the window and would be destroyed before it, so it has to
    // be taken off the list first.
    w.GetPaintManager().RemoveNotifier(&spy);
    w.CloseNow();
}

// Compares pictures of the whole window, so a mark in the wrong place shows up as well as a
// missing one.
TEST_F(KeyboardTest, TheFocusMarkShowsOnlyOnceTheKeyboardMovesTheFocus) {
    SkinWindow w(L"uninstall.xml", kUninstallerSkin);
    ASSERT_TRUE(w.Open());
    const std::vector<uint32_t> before = Rendered(w);
    // A click focuses the box but shows no mark: the mouse user sees what he always saw.
    CControlUI* box = w.Find(L"ckb1");
    RECT rb = box->GetPos();
    // Clicked twice to bring the box back to unchecked; after one click the check itself would
    // differ from the first picture.
    PostClick(w, (rb.left + rb.right) / 2, (rb.top + rb.bottom) / 2);
    PostClick(w, (rb.left + rb.right) / 2, (rb.top + rb.bottom) / 2);
    ASSERT_EQ(FocusName(w), L"ckb1");
    EXPECT_EQ(Differing(before, Rendered(w)), 0u);

    Walk(w, 1);  // to ckb5
    const std::vector<uint32_t> marked = Rendered(w);
    RECT rc = w.Find(L"ckb5")->GetPos();
    RECT client;
    ::GetClientRect(w, &client);
    // Changed pixels are split by whether they lie near the box: those near it must have the focus
    // colour, and none may change elsewhere.
    size_t inside = 0, outside = 0;
    for (LONG y = 0; y < client.bottom; ++y) {
        for (LONG x = 0; x < client.right; ++x) {
            const size_t i = size_t(y) * size_t(client.right) + size_t(x);
            if (before[i] == marked[i]) continue;
            // Allows a frame up to four pixels outside the box. The right and bottom edges are
            // exclusive, so for a box from 259 to 274 the columns 255 to 277 count as near.
            const bool nearBox = x >= rc.left - 4 && x < rc.right + 4 && y >= rc.top - 4 && y < rc.bottom + 4;
            if (!nearBox) {
                ++outside;
                continue;
            }
            ++inside;
            EXPECT_EQ(marked[i], 0xFFF08A1Cu) << "the skin's focus colour, at " << x << "," << y;
        }
    }
    // Without a minimum, a picture with no mark at all would pass the other two checks.
    EXPECT_GT(inside, 20u) << "a frame around the box";
    EXPECT_EQ(outside, 0u);
    w.CloseNow();
}
