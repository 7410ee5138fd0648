// The window object's lifetime: a window destroyed from inside one of its own handlers (a nested
// message loop, a message sent back to it) keeps its object until that handler has returned, and
// no exception of a handler unwinds through the system's code.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace wktest;

namespace {

constexpr UINT kAct = WM_APP + 1;
constexpr UINT kCloseTarget = WM_APP + 2;

// What happened to a window object, kept outside it: the object deletes itself at the end.
struct Lifetime {
    std::vector<std::string> steps;
};

class SelfDeletingWindow : public WindowImplBase {
public:
    using Action = std::function<void(HWND self)>;
    SelfDeletingWindow(Lifetime& lifetime, Action act, bool throwInInit = false)
        : m_lifetime(lifetime), m_act(std::move(act)), m_throwInInit(throwInInit) {}

    void InitWindow() override {
        if (m_throwInInit) throw std::runtime_error("init fails");
    }
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) override {
        if (uMsg != kAct) return 0;
        bHandled = TRUE;
        m_lifetime.steps.push_back("handler begins");
        m_act(m_hWnd);
        m_lifetime.steps.push_back(m_hWnd == nullptr ? "handler ends, window gone" : "handler ends");
        return 1;
    }

protected:
    void OnFinalMessage(HWND hWnd) override {
        WindowImplBase::OnFinalMessage(hWnd);
        m_lifetime.steps.push_back("final");
        delete this;
    }
    LPCTSTR GetWindowClassName() const override { return L"WindowKitLifetimeTest"; }
    CDuiString GetSkinFile() override { return L"CustomMsgBox.xml"; }
    UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
    UINT GetResourceID() const override { return kLoaderSkin; }

private:
    Lifetime& m_lifetime;
    Action m_act;
    bool m_throwInInit;
};

HWND Open(SelfDeletingWindow* window) {
    return window->Create(nullptr, L"lifetime", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0);
}

// Another window that closes the window named in lParam when told to: a peer that answers a
// message by closing its sender.
LRESULT CALLBACK PeerProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == kCloseTarget) {
        ::SendMessageW(reinterpret_cast<HWND>(lParam), WM_CLOSE, 0, 0);
        return 0;
    }
    return ::DefWindowProcW(hwnd, uMsg, wParam, lParam);
}

HWND MakePeer() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PeerProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"WindowKitLifetimePeer";
    ::RegisterClassW(&wc);
    return ::CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

}  // namespace

class WindowLifetimeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::OleInitialize(nullptr);
        CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    }
    static void TearDownTestSuite() { ::OleUninitialize(); }
};

TEST_F(WindowLifetimeTest, AWindowDestroyedInsideItsHandlerIsDeletedWhenTheHandlerReturns) {
    HWND peer = MakePeer();
    ASSERT_NE(peer, nullptr);
    const struct {
        const char* how;
        SelfDeletingWindow::Action act;
    } cases[] = {
        {"sends itself WM_CLOSE", [](HWND self) { ::SendMessageW(self, WM_CLOSE, 0, 0); }},
        {"destroys itself", [](HWND self) { ::DestroyWindow(self); }},
        {"a nested loop runs a posted WM_CLOSE",
         [](HWND self) {
             ::PostMessageW(self, WM_CLOSE, 0, 0);
             MSG msg;
             for (int i = 0; i < 1000 && ::IsWindow(self); ++i) {
                 while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
                 ::Sleep(1);
             }
         }},
        {"a peer answers with WM_CLOSE", [peer](HWND self) { ::SendMessageW(peer, kCloseTarget, 0, reinterpret_cast<LPARAM>(self)); }},
    };
    for (const auto& c : cases) {
        Lifetime lifetime;
        HWND hwnd = Open(new SelfDeletingWindow(lifetime, c.act));
        ASSERT_TRUE(::IsWindow(hwnd)) << c.how;
        EXPECT_EQ(::SendMessageW(hwnd, kAct, 0, 0), 1) << c.how;
        EXPECT_FALSE(::IsWindow(hwnd)) << c.how;
        EXPECT_EQ(lifetime.steps, (std::vector<std::string>{"handler begins", "handler ends, window gone", "final"}))
            << c.how;
    }
    ::DestroyWindow(peer);
}

TEST_F(WindowLifetimeTest, AWindowDestroyedFromOutsideIsDeletedAtOnce) {
    Lifetime lifetime;
    HWND hwnd = Open(new SelfDeletingWindow(lifetime, [](HWND) {}));
    ASSERT_TRUE(::IsWindow(hwnd));
    EXPECT_EQ(::SendMessageW(hwnd, kAct, 0, 0), 1);
    ::DestroyWindow(hwnd);
    EXPECT_EQ(lifetime.steps, (std::vector<std::string>{"handler begins", "handler ends", "final"}));
}

TEST_F(WindowLifetimeTest, AHandlerThatThrowsFailsItsMessageOnly) {
    // During creation: the window is not made, and the object is finished with.
    Lifetime failed;
    HWND none = reinterpret_cast<HWND>(1);
    EXPECT_NO_THROW(none = Open(new SelfDeletingWindow(failed, [](HWND) {}, true)));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(failed.steps, std::vector<std::string>{"final"});

    // Later: that message is answered 0 and the window goes on.
    Lifetime lifetime;
    HWND hwnd = Open(new SelfDeletingWindow(lifetime, [](HWND) { throw std::runtime_error("handler fails"); }));
    ASSERT_TRUE(::IsWindow(hwnd));
    LRESULT answer = -1;
    EXPECT_NO_THROW(answer = ::SendMessageW(hwnd, kAct, 0, 0));
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(::IsWindow(hwnd));
    ::DestroyWindow(hwnd);
    EXPECT_EQ(lifetime.steps, (std::vector<std::string>{"handler begins", "final"}));
}
