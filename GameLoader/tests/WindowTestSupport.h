#pragma once
// Helpers for the loader's window tests: a window that records what reaches it (the platform
// client, the game manager), a message pump that notes WM_QUIT, and a helper thread that waits
// for a window to appear and acts on it while the test's thread runs a nested loop.

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

struct RecordedMessage {
    UINT message;
    WPARAM wParam;
    std::string data;  // WM_COPYDATA: data id (4 bytes), byte count (4 bytes), the bytes
};

class RecorderWindow {
public:
    RecorderWindow();
    ~RecorderWindow();
    RecorderWindow(const RecorderWindow&) = delete;
    RecorderWindow& operator=(const RecorderWindow&) = delete;
    HWND handle() const { return m_window; }
    std::wstring handleText() const;
    std::vector<RecordedMessage> messages;
    // Called with each message once it is recorded, before the window answers it.
    std::function<void(const RecordedMessage&)> onReceived;
    // The messages of one number received so far.
    std::vector<RecordedMessage> Of(UINT message) const;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND m_window = nullptr;
};

// Runs this thread's messages for `milliseconds`; true when a WM_QUIT came (its code in *code).
bool PumpMessages(int milliseconds, WPARAM* quitCode = nullptr);

// The visible top-level window of this process with `title` (and, when given, `className`),
// waited for.
HWND WaitForWindow(const wchar_t* title, const wchar_t* className = nullptr, int timeoutMs = 10000);


// Runs `act` on another thread; joined by the destructor.
class Helper {
public:
    explicit Helper(std::function<void()> act) : m_thread(std::move(act)) {}
    ~Helper() { m_thread.join(); }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

private:
    std::thread m_thread;
};
