// What a screen reader sees of the skinned windows, through the system's own entry point
// (AccessibleObjectFromWindow, Wine's oleacc): names, roles, states and default actions of the
// wizard's controls before and after a click, and the events of focus and state changes.
#include <gtest/gtest.h>

#include <oleacc.h>

#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WindowKit/Accessibility.h"

using namespace wktest;

namespace {

// A copy of what a reader is told about one child. It holds plain values, so a snapshot taken
// before a click can still be compared after it.
struct Element {
    long id = 0;
    std::wstring name;
    LONG role = 0;
    LONG state = 0;
    std::wstring action;
};

// Takes over the string: copies it by its stored length, then frees it. A null string, as left by
// an element without a name or action, gives an empty one.
std::wstring Take(BSTR s) {
    std::wstring out = s ? std::wstring(s, ::SysStringLen(s)) : std::wstring();
    ::SysFreeString(s);
    return out;
}

// Names a child by its number. Children count from 1; 0 is CHILDID_SELF, the object itself.
VARIANT Child(long id) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// Every child of the window's client object, as a reader walks them.
std::vector<Element> Walk(IAccessible* acc) {
    std::vector<Element> all;
    long count = 0;
    EXPECT_EQ(acc->get_accChildCount(&count), S_OK);
    for (long id = 1; id <= count; ++id) {
        Element e;
        e.id = id;
        // The results of the name and action calls aren't checked, since an element may lack
        // either; the pointer then stays null and Take returns an empty string.
        BSTR name = nullptr, action = nullptr;
        acc->get_accName(Child(id), &name);
        e.name = Take(name);
        VARIANT role, state;
        EXPECT_EQ(acc->get_accRole(Child(id), &role), S_OK);
        EXPECT_EQ(acc->get_accState(Child(id), &state), S_OK);
        e.role = role.lVal;
        e.state = state.lVal;
        acc->get_accDefaultAction(Child(id), &action);
        e.action = Take(action);
        all.push_back(e);
    }
    return all;
}

// The first element of that name and role.
const Element* Find(const std::vector<Element>& all, const std::wstring& name, LONG role) {
    for (const Element& e : all) {
        if (e.name == name && e.role == role) return &e;
    }
    return nullptr;
}

// Owns one reference and releases it at the end of the scope. In the tests it is declared after
// the window, so it is released before the window object is destroyed.
struct AccPtr {
    IAccessible* p = nullptr;
    ~AccPtr() {
        if (p) p->Release();
    }
};

// Global because a WinEvent callback is given no pointer of the caller's. Each pair holds the
// event and the child's number.
std::vector<std::pair<DWORD, LONG>> g_events;
// Out-of-context events are delivered on the thread that set the hook, while it pumps messages, so
// the list needs no lock. Events for other parts of a window, such as the caret, are dropped.
void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND, LONG object, LONG child, DWORD, DWORD) {
    if (object == OBJID_CLIENT) g_events.push_back({event, child});
}

}  // namespace

class AccessibilityTest : public ::testing::Test {
protected:
    // OLE is initialised once for the thread that runs all tests of the suite, and
    // TearDownTestSuite balances it. The instance must be set before a window opens, as the window
    // class is registered under it.
    static void SetUpTestSuite() {
        ::OleInitialize(nullptr);
        CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    }
    static void TearDownTestSuite() { ::OleUninitialize(); }
};

TEST_F(AccessibilityTest, TheWizardsControlsBeforeAndAfterAClick) {
    SkinWindow w(L"uninstall.xml", kUninstallerSkin);
    ASSERT_TRUE(w.Open());
    AccPtr acc;
    // The system fetches the object by sending WM_GETOBJECT to the window, so the window's own
    // message handling is tested along with the object.
    ASSERT_EQ(::AccessibleObjectFromWindow(w, DWORD(OBJID_CLIENT), __uuidof(IAccessible), reinterpret_cast<void**>(&acc.p)),
              S_OK);
    ASSERT_NE(acc.p, nullptr);

    std::vector<Element> before = Walk(acc.p);
    struct Expect {
        const wchar_t* name;
        LONG role;
        LONG state;
        const wchar_t* action;
    };
    const LONG focusable = STATE_SYSTEM_FOCUSABLE;
    const Expect shown[] = {
        {L"关闭", ROLE_SYSTEM_PUSHBUTTON, focusable, L"Press"},  // the close mark, an image
        {L"狠心卸载", ROLE_SYSTEM_PUSHBUTTON, focusable, L"Press"},
        {L"我再想想", ROLE_SYSTEM_PUSHBUTTON, focusable, L"Press"},
        {L"无法游戏", ROLE_SYSTEM_CHECKBUTTON, focusable, L"Check"},
        {L"其它原因", ROLE_SYSTEM_CHECKBUTTON, focusable, L"Check"},
        // The later pages are there, but invisible; their controls can't take the focus.
        {L"完成", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_INVISIBLE, L"Press"},
        {L"卸载进度", ROLE_SYSTEM_PROGRESSBAR, STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_READONLY, L""},
        {L"卸载未完成", ROLE_SYSTEM_STATICTEXT, STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_READONLY, L""},
        {L"关闭", ROLE_SYSTEM_PUSHBUTTON, focusable, L"Press"},
    };
    for (const Expect& e : shown) {
        const Element* found = Find(before, e.name, e.role);
        ASSERT_NE(found, nullptr) << "no element " << testing::PrintToString(std::wstring(e.name));
        // States are compared whole, so an unexpected extra bit fails as surely as a missing one.
        EXPECT_EQ(found->state, e.state) << testing::PrintToString(std::wstring(e.name));
        EXPECT_EQ(found->action, e.action) << testing::PrintToString(std::wstring(e.name));
    }
    // Every reason box is named by the text beside it.
    int boxes = 0;
    // Adds 1 only when the role fits and the name isn't empty; a box that lost its label would
    // bring the total below 8.
    for (const Element& e : before) boxes += e.role == ROLE_SYSTEM_CHECKBUTTON && !e.name.empty();
    EXPECT_EQ(boxes, 8);

    // A click on the first reason: checked and focused, and its action turns.
    const Element* box = Find(before, L"无法游戏", ROLE_SYSTEM_CHECKBUTTON);
    RECT rc = w.Find(L"ckb1")->GetPos();
    long left = 0, top = 0, width = 0, height = 0;
    ASSERT_EQ(acc.p->accLocation(&left, &top, &width, &height, Child(box->id)), S_OK);
    // GetPos gives client coordinates and accLocation screen coordinates, so the client origin is
    // added: with the origin at x = 100, a box at 20 must be reported at 120.
    POINT origin{0, 0};
    ::ClientToScreen(w, &origin);
    EXPECT_EQ(left, rc.left + origin.x);
    EXPECT_EQ(width, rc.right - rc.left);
    // The two constants bound a range that also takes in the selection events between them, so a
    // stray one of those would show up in the list as well.
    HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_STATECHANGE, nullptr, OnWinEvent,
                                           ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    g_events.clear();
    // The click is only posted; nothing happens until Pump runs the queue, which also delivers the
    // events.
    PostClick(w, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    Pump(100);
    const std::vector<Element> after = Walk(acc.p);
    const Element* clicked = Find(after, L"无法游戏", ROLE_SYSTEM_CHECKBUTTON);
    ASSERT_NE(clicked, nullptr);
    EXPECT_EQ(clicked->state, focusable | STATE_SYSTEM_FOCUSED | STATE_SYSTEM_CHECKED);
    EXPECT_EQ(clicked->action, L"Uncheck");
    VARIANT focus;
    ASSERT_EQ(acc.p->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.vt, VT_I4);
    EXPECT_EQ(focus.lVal, clicked->id);
    // Without a hook the event checks are skipped, while the states and actions above are still
    // tested.
    if (hook) {
        // The order matters: the focus moves to the box first, then its state changes, and nothing
        // else may be reported.
        const std::vector<std::pair<DWORD, LONG>> expected{{EVENT_OBJECT_FOCUS, clicked->id},
                                                           {EVENT_OBJECT_STATECHANGE, clicked->id}};
        EXPECT_EQ(g_events, expected);
    }

    // Disabled: unavailable, and no longer focusable. The reader's default action presses a box.
    w.Find(L"btnUninst")->SetEnabled(false);
    const Element* uninstall = Find(Walk(acc.p), L"狠心卸载", ROLE_SYSTEM_PUSHBUTTON);
    ASSERT_NE(uninstall, nullptr);
    EXPECT_EQ(uninstall->state, STATE_SYSTEM_UNAVAILABLE);
    // A disabled control must refuse its default action, just as it would ignore the mouse.
    EXPECT_EQ(acc.p->accDoDefaultAction(Child(uninstall->id)), E_FAIL);
    const Element* other = Find(after, L"其它原因", ROLE_SYSTEM_CHECKBUTTON);
    // The number comes from the snapshot taken after the click; it still fits because no control
    // has been added or removed since.
    EXPECT_EQ(acc.p->accDoDefaultAction(Child(other->id)), S_OK);
    Pump(50);
    EXPECT_TRUE(w.FindAs<CCheckBoxUI>(L"ckb8")->IsSelected());
    if (hook) {
        // The list still holds the events of the earlier click, so this counts the changes of this
        // one box instead of comparing the whole list.
        EXPECT_EQ(std::count(g_events.begin(), g_events.end(), std::make_pair(DWORD(EVENT_OBJECT_STATECHANGE), other->id)), 1);
        ::UnhookWinEvent(hook);
    }
    VARIANT self;
    ASSERT_EQ(acc.p->get_accRole(Child(CHILDID_SELF), &self), S_OK);
    EXPECT_EQ(self.lVal, ROLE_SYSTEM_CLIENT);
    long count = 0;
    acc.p->get_accChildCount(&count);
    VARIANT none;
    // One past the last child must be refused rather than answered with some other element.
    EXPECT_EQ(acc.p->get_accRole(Child(count + 1), &none), E_INVALIDARG);

    // The window goes; the object a reader still holds answers "not connected".
    w.CloseNow();
    // The reference in acc keeps the object itself alive after the window has gone, so the call
    // reaches it and gets an error to report.
    EXPECT_EQ(acc.p->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
}

// Checks names and roles only, since the box must read correctly without any action by the user.
TEST_F(AccessibilityTest, TheMessageBoxReadsAsTextAndTwoButtons) {
    SkinWindow w(L"CustomMsgBox.xml", kLoaderSkin);
    ASSERT_TRUE(w.Open());
    // Set after the window has opened, so finding this text below shows that the name follows the
    // control's current text and not the one in the layout.
    w.Find(L"labelTip")->SetText(L"释放文件出错");
    AccPtr acc;
    ASSERT_EQ(::AccessibleObjectFromWindow(w, DWORD(OBJID_CLIENT), __uuidof(IAccessible), reinterpret_cast<void**>(&acc.p)),
              S_OK);
    const std::vector<Element> all = Walk(acc.p);
    EXPECT_NE(Find(all, L"提示", ROLE_SYSTEM_STATICTEXT), nullptr);
    EXPECT_NE(Find(all, L"释放文件出错", ROLE_SYSTEM_STATICTEXT), nullptr);
    EXPECT_NE(Find(all, L"警告", ROLE_SYSTEM_STATICTEXT), nullptr);
    EXPECT_NE(Find(all, L"关闭", ROLE_SYSTEM_PUSHBUTTON), nullptr);
    EXPECT_NE(Find(all, L"确定", ROLE_SYSTEM_PUSHBUTTON), nullptr);
    w.CloseNow();
}
