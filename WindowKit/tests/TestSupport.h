#pragma once
// Windows for the tests: a skinned window that records what reaches it, a message pump, real
// and posted mouse input, and screenshots.

#include <string>
#include <vector>

#include "WindowKit/WindowKit.h"

namespace wktest {

using namespace WindowKit;

constexpr UINT kLoaderSkin = 130;
constexpr UINT kUninstallerSkin = 103;

struct Received {
    std::wstring type;
    std::wstring sender;
    bool senderSelected;  // a check box's state when the notification arrived
};

class SkinWindow : public WindowImplBase {
public:
    SkinWindow(std::wstring skinFile, UINT resourceId) : m_skinFile(std::move(skinFile)), m_resourceId(resourceId) {}

    // Creates the window like the programs do (frame style, size from the layout) and centres it.
    bool Open(HWND owner = nullptr, DWORD style = WS_VISIBLE | WS_OVERLAPPEDWINDOW);
    void CloseNow();  // destroys the window at once
    CControlUI* Find(const wchar_t* name) { return m_PaintManager.FindControl(name); }
    template <class T>
    T* FindAs(const wchar_t* name) {
        return dynamic_cast<T*>(Find(name));
    }

    std::vector<Received> notifications;
    std::vector<std::wstring> clicks;  // reached OnClick through the notification map
    std::vector<UINT> messages;  // selected messages seen by HandleMessage
    bool initialised = false;
    std::wstring lastCreateControlClass;

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void Notify(TNotifyUI& msg) override;
    void InitWindow() override { initialised = true; }
    void OnClick(TNotifyUI& msg) override { clicks.push_back(msg.pSender ? msg.pSender->GetName() : L""); }
    CControlUI* CreateControl(LPCTSTR pstrClass) override;

protected:
    LPCTSTR GetWindowClassName() const override { return L"WindowKitTestWindow"; }
    CDuiString GetSkinFile() override { return m_skinFile; }
    UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
    UINT GetResourceID() const override { return m_resourceId; }

private:
    std::wstring m_skinFile;
    UINT m_resourceId;
};

// Runs the thread's messages for a while (the toolkit's pre-translation included).
void Pump(int milliseconds = 100);
// Posts a left click at a client point: button down, pump, button up, pump.
void PostClick(HWND hwnd, int x, int y);
// Real input through the system's queue, from another thread while this one pumps.
void RealMouse(const std::vector<INPUT>& steps, int pumpMs = 600);
INPUT MouseAt(int x, int y, DWORD flags);
LRESULT HitTest(HWND hwnd, int clientX, int clientY);
// Saves what the screen shows of the window (with a margin for its shadow) as PNG under
// TOLK_SCREENSHOT_DIR; false when it cannot.
bool SaveScreenshot(HWND hwnd, const std::wstring& name, int margin = 0);
// The loader skin's shadow lies around the window, 9 pixels out at the left and the bottom.
void ExpectShadowAround(HWND window, HWND shadow);

}  // namespace wktest
