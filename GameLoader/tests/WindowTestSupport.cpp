#include "WindowTestSupport.h"

#include <chrono>

#include "TestSupport.h"

namespace {
constexpr wchar_t kRecorderClass[] = L"LoaderTestRecorder";
}

RecorderWindow::RecorderWindow()
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = Proc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kRecorderClass;
    RegisterClassW(&windowClass);
    m_window = CreateWindowW(kRecorderClass, L"recorder", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                             windowClass.hInstance, this);
}

RecorderWindow::~RecorderWindow()
{
    if (IsWindow(m_window))
        DestroyWindow(m_window);
}

std::wstring RecorderWindow::handleText() const
{
    return std::to_wstring(reinterpret_cast<UINT_PTR>(m_window));
}

std::vector<RecordedMessage> RecorderWindow::Of(UINT message) const
{
    std::vector<RecordedMessage> found;
    for (const RecordedMessage& m : messages) {
        if (m.message == message)
            found.push_back(m);
    }
    return found;
}

LRESULT CALLBACK RecorderWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<RecorderWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && (message == WM_COPYDATA || message == WM_CLOSE || message >= WM_USER)) {
        RecordedMessage record{message, wParam, {}};
        if (message == WM_COPYDATA) {
            const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            const std::uint32_t head[2] = {static_cast<std::uint32_t>(copy->dwData), copy->cbData};
            record.data.assign(reinterpret_cast<const char*>(head), sizeof head);
            record.data.append(static_cast<const char*>(copy->lpData), copy->cbData);
        }
        self->messages.push_back(record);
        if (self->onReceived)
            self->onReceived(record);
        if (message == WM_CLOSE)
            return 0;  // recorded, not acted on
        return message == WM_COPYDATA ? TRUE : 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool PumpMessages(int milliseconds, WPARAM* quitCode)
{
    bool quit = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                if (quitCode != nullptr)
                    *quitCode = msg.wParam;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    } while (std::chrono::steady_clock::now() < end);
    return quit;
}

HWND WaitForWindow(const wchar_t* title, const wchar_t* className, int timeoutMs)
{
    return WaitForProcessWindow(GetCurrentProcessId(), className, title, timeoutMs, true);
}
