// Window state that must hold whether or not the window is ever shown or painted: the layout of
// a hidden window, the cross-thread task queue, and a fixed-size window that never maximises.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TestSupport.h"

using namespace wktest;

namespace {

SIZE SizeOf(const RECT& r) { return {r.right - r.left, r.bottom - r.top}; }

UINT TaskMessage() { return ::RegisterWindowMessageW(L"WindowKit.RunTask"); }

}  // namespace

class WindowStateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::OleInitialize(nullptr);
        CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    }
    static void TearDownTestSuite() { ::OleUninitialize(); }
};

TEST_F(WindowStateTest, AHiddenWindowIsLaidOutWithoutAPaint) {
    SkinWindow w(L"GameLoader.xml", kLoaderSkin);
    // The loader's frame style without WS_VISIBLE: never shown, never painted.
    ASSERT_TRUE(w.Open(nullptr, WS_OVERLAPPEDWINDOW));
    ASSERT_FALSE(::IsWindowVisible(w));
    auto* ie = w.FindAs<CWebBrowserUI>(L"ie");
    ASSERT_NE(ie, nullptr);
    SIZE control = SizeOf(ie->GetPos());
    EXPECT_EQ(control.cx, 960);
    EXPECT_EQ(control.cy, 620);
    ASSERT_TRUE(::IsWindow(ie->GetHostWindow()));
    RECT host{};
    ::GetClientRect(ie->GetHostWindow(), &host);
    EXPECT_EQ(SizeOf(host).cx, 960);
    EXPECT_EQ(SizeOf(host).cy, 620);

    // A later change of the tree is laid out from the posted update, still without a paint.
    w.FindAs<CTabLayoutUI>(L"wizardTab")->SelectItem(1);
    Pump(50);
    SIZE progress = SizeOf(w.Find(L"progress")->GetPos());
    EXPECT_EQ(progress.cx, 530);
    EXPECT_EQ(progress.cy, 13);
    w.CloseNow();
}

TEST_F(WindowStateTest, TheTaskMessageCarriesNothingThatRuns) {
    SkinWindow w(L"CustomMsgBox.xml", kLoaderSkin);
    ASSERT_TRUE(w.Open());
    CPaintManagerUI& pm = w.GetPaintManager();

    // What another process could post: the message with an address of its choosing.
    std::atomic<int> ran{0};
    auto bogus = [&ran] { ++ran; };
    std::function<void()> forged(bogus);
    ::PostMessageW(w, TaskMessage(), 0, reinterpret_cast<LPARAM>(&forged));
    ::PostMessageW(w, TaskMessage(), 0, LPARAM(0x12345678));
    Pump(50);
    EXPECT_EQ(ran, 0);

    // Real tasks still run, once each and in order, from any thread.
    std::vector<int> order;
    std::thread worker([&] {
        pm.PostTask([&order] { order.push_back(1); });
        pm.PostTask([&order] { order.push_back(2); });
    });
    worker.join();
    EXPECT_EQ(pm.PendingTaskCount(), 2u);
    ::PostMessageW(w, TaskMessage(), 0, 0);  // an extra wake-up runs nothing twice
    Pump(50);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(pm.PendingTaskCount(), 0u);

    // Once the window is gone, tasks are refused and nothing is left queued.
    pm.PostTask([&ran] { ++ran; });
    w.CloseNow();
    EXPECT_FALSE(pm.PostTask([&ran] { ++ran; }));
    EXPECT_EQ(pm.PendingTaskCount(), 0u);
    EXPECT_EQ(ran, 0);
}

TEST_F(WindowStateTest, AFixedSizeWindowNeverMaximises) {
    SkinWindow w(L"GameLoader.xml", kLoaderSkin);
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.IsFixedSize());
    RECT before{};
    ::GetWindowRect(w, &before);
    EXPECT_EQ(::GetWindowLongPtrW(w, GWL_STYLE) & WS_MAXIMIZEBOX, 0);

    // The taskbar's and the system menu's maximise, and a maximise from elsewhere (Win+Up).
    ::SendMessageW(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Pump(30);
    EXPECT_FALSE(::IsZoomed(w));
    ::ShowWindow(w, SW_MAXIMIZE);
    Pump(30);
    EXPECT_FALSE(::IsZoomed(w));
    RECT after{};
    ::GetWindowRect(w, &after);
    EXPECT_TRUE(::EqualRect(&before, &after));
    w.CloseNow();

    // A window that can change its size still maximises.
    SkinWindow sizable(L"uninstall.xml", kUninstallerSkin);
    ASSERT_TRUE(sizable.Open());
    if (!sizable.IsFixedSize()) {
        ::SendMessageW(sizable, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        Pump(30);
        EXPECT_TRUE(::IsZoomed(sizable));
    }
    sizable.CloseNow();
}
