#pragma once
// The paint manager: one per window. It owns the window's controls, fonts and skin, routes mouse
// input to the controls, sends their notifications, and draws them.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "WindowKit/DpiScale.h"
#include "WindowKit/SkinSource.h"
#include "WindowKit/UIControl.h"

namespace Gdiplus { class Font; }

namespace WindowKit {

class CShadowUI;
class WindowAccessible;
class DrawnImageCache;
struct PaintTarget;
class PaintBuffer;

// wParam of "setfocus" and "killfocus" when Tab or Shift+Tab moved the focus.
constexpr WPARAM kFocusFromKeyboard = 1;

struct TFontInfo {
    CDuiString sFontName;
    int iSize = 12;  // design pixels: drawn iSize × dpi / 96 pixels tall
    bool bBold = false;
    bool bUnderline = false;
    bool bItalic = false;
};

class CPaintManagerUI {
public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // Process-wide: the module whose resources hold the skins and icons.
    static void SetInstance(HINSTANCE hInst);
    static HINSTANCE GetInstance();
    // Runs the thread's message loop until WM_QUIT; returns its exit code.
    static int MessageLoop();
    // Offers a message to the toolkit before it is translated and dispatched (keyboard
    // accelerators of hosted controls, message filters); true when consumed. Nested loops call it.
    static bool TranslateMessage(const LPMSG pMsg);

    // Binds the manager to its window and takes the window's DPI.
    void Init(HWND hWnd);
    HWND GetPaintWindow() const { return m_hWndPaint; }

    // The window's density. Layout values stay in design pixels (96 DPI) wherever they are read
    // back; they become the window's pixels where the layout is placed and drawn.
    int GetDpi() const { return m_dpi; }
    // A new density (WM_DPICHANGED): fonts are made anew, the controls laid out and drawn again.
    void SetDpi(int dpi);
    // Design pixels in the window's pixels.
    long Scale(long value) const { return ScaleByDpi(value, m_dpi); }
    RECT Scale(const RECT& rc) const { return ScaleByDpi(rc, m_dpi); }
    SIZE Scale(const SIZE& size) const { return ScaleByDpi(size, m_dpi); }
    // The density of a window as the system gives it: GetDpiForWindow where user32 has it
    // (Windows 10 1607 on), else the screen's (the process's own view of it).
    static int QueryWindowDpi(HWND hWnd);
    DWORD GetWindowThreadId() const { return m_dwThreadId; }

    void SetSkin(std::shared_ptr<SkinSource> skin) { m_skin = std::move(skin); }
    SkinSource* GetSkin() const { return m_skin.get(); }

    // Takes ownership of the root control and makes the tree this window's.
    bool AttachDialog(CControlUI* pControl);
    CControlUI* GetRoot() const { return m_root.get(); }
    // Releases the controls; deferred while a control is handling an event.
    void ReleaseRoot();

    // By name: the name table keeps the last control registered under a name.
    CControlUI* FindControl(LPCTSTR pstrName) const;
    // The control at a client point that takes mouse input, or nullptr.
    CControlUI* FindControl(POINT pt) const;
    void NameControl(CControlUI* pControl);

    bool AddNotifier(INotifyUI* pNotifier);
    bool RemoveNotifier(INotifyUI* pNotifier);
    void SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam = 0, LPARAM lParam = 0);
    bool AddMessageFilter(IMessageFilterUI* pFilter);
    bool RemoveMessageFilter(IMessageFilterUI* pFilter);
    bool AddPreMessageFilter(IMessageFilterUI* pFilter);
    bool RemovePreMessageFilter(IMessageFilterUI* pFilter);
    bool AddTranslateAccelerator(ITranslateAccelerator* pTranslate);
    bool RemoveTranslateAccelerator(ITranslateAccelerator* pTranslate);

    // The window's own message handling for the controls; true when the message was consumed.
    bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    bool TranslateAccelerator(LPMSG pMsg);

    // Marks the whole window, or a part of it (client coordinates), to be painted again. Parts
    // add up until the next paint, which draws only them; a layered window is painted at most
    // once a frame.
    void Invalidate();
    void Invalidate(const RECT& rc);
    // The controls must be laid out again: at once on a size change, otherwise from a posted
    // update, so a hidden window is laid out too (its controls never wait for a paint).
    void NeedUpdate();
    // Lays the controls out over the window's current size, if it has one.
    void UpdateLayout();
    // Moves the focus; "killfocus" and "setfocus" report it, with wParam kFocusFromKeyboard when
    // the keyboard moved it (a window that acts on a mouse press's "setfocus" can tell the two).
    void SetFocus(CControlUI* pControl, bool fromKeyboard = false);
    CControlUI* GetFocus() const { return m_pFocus; }
    // The controls Tab walks through now, in reading order.
    std::vector<CControlUI*> GetKeyboardStops() const;
    // Tab and Shift+Tab: the focus to the next (previous) stop, the focus mark shown.
    bool MoveFocus(bool forward);
    // Whether the focus mark is drawn: from the first use of the keyboard's navigation on, as
    // the system shows focus rectangles.
    bool IsFocusMarkShown() const { return m_bShowFocusMark; }
    // The page's default or cancel button, when one is shown and enabled.
    CControlUI* FindDefaultButton() const;
    CControlUI* FindCancelButton() const;
    DWORD GetFocusColor() const { return m_dwFocusColor; }
    // Presses a shown, enabled control as a click would (Space, Enter, a screen reader's default
    // action); false when it can't be pressed.
    bool PressControl(CControlUI* pControl);
    // Runs a function on the window's thread, in posting order; callable from any thread. The
    // tasks wait in the manager's own queue: the message that wakes the window carries nothing,
    // so a stray or forged one runs nothing. False when the window is gone.
    bool PostTask(std::function<void()> task);
    // Tasks posted but not yet run.
    size_t PendingTaskCount() const;
    // The toolkit's own messages (tasks, layout, layered painting): the window base hands them
    // to the manager before anything of the window's own sees them.
    static bool IsToolkitMessage(UINT uMsg);

    // Window attributes of the layout, in design pixels.
    SIZE GetInitSize() const { return m_szInitWindowSize; }
    void SetInitSize(int cx, int cy) { m_szInitWindowSize = {cx, cy}; }
    RECT GetSizeBox() const { return m_rcSizeBox; }
    void SetSizeBox(const RECT& rc) { m_rcSizeBox = rc; }
    RECT GetCaptionRect() const { return m_rcCaption; }
    void SetCaptionRect(const RECT& rc) { m_rcCaption = rc; }
    SIZE GetMinInfo() const { return m_szMinWindow; }
    void SetMinInfo(int cx, int cy) { m_szMinWindow = {cx, cy}; }
    SIZE GetMaxInfo() const { return m_szMaxWindow; }
    void SetMaxInfo(int cx, int cy) { m_szMaxWindow = {cx, cy}; }
    bool IsLayered() const { return m_bLayered; }
    void SetLayered(bool bLayered);
    CDuiString GetLayeredImage() const { return m_sLayeredImage; }
    void SetLayeredImage(LPCTSTR v) { m_sLayeredImage = v ? v : L""; }
    DWORD GetDefaultTextColor() const { return m_dwDefaultTextColor; }
    void SetDefaultTextColor(DWORD c) { m_dwDefaultTextColor = c; }
    CShadowUI* GetShadow() { return m_shadow.get(); }
    void SetWindowAttribute(LPCTSTR pstrName, LPCTSTR pstrValue);

    // Fonts by id; id -1 (or an unknown id) is the default font.
    void AddFont(int id, const TFontInfo& font, bool bDefault);
    const TFontInfo* GetFontInfo(int id) const;
    // The font at the window's density.
    Gdiplus::Font* GetFont(int id);
    // An image named in the layout, in the variant drawn for the scale nearest the window's
    // (ImageScalePreference), with that variant's scale in percent; nullptr when there is none.
    struct ScaledImage {
        Gdiplus::Bitmap* image = nullptr;
        int scale = 100;
    };
    ScaledImage GetScaledImage(const CDuiString& name);
    Gdiplus::Bitmap* GetImage(const CDuiString& name) { return GetScaledImage(name).image; }

    // Draws the whole window into a top-down 32-bit premultiplied-alpha buffer of width × height.
    void Render(void* bits, int width, int height);
    // Draws only the part rc of the window into such a buffer; the rest of it is left alone.
    void Render(void* bits, int width, int height, const RECT& rc);
    // While the window is drawn: its buffer, which the drawing helpers write to directly.
    const PaintTarget* GetPaintTarget() const { return m_pPaintTarget; }
    // The window's images as drawn at their sizes.
    DrawnImageCache& GetDrawnImages() { return *m_drawnImages; }

private:
    friend class CControlUI;
    void Paint(HDC hdc, const RECT& rcPaint);
    void PaintLayered();
    void ScheduleLayeredPaint();
    static void CALLBACK OnFrameTimer(HWND hWnd, UINT, UINT_PTR id, DWORD);
    void SetHot(CControlUI* pControl, POINT pt);
    bool OnKey(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // The control Space went down on (nullptr: none); a button shows itself pressed meanwhile.
    void ShowKeyPress(CControlUI* pControl);
    void InvalidateFocusMark();
    void PaintFocusMark(Gdiplus::Graphics& g);
    void RunPendingTasks();
    void DropPendingTasks();
    struct EventScope;

    HWND m_hWndPaint = nullptr;
    DWORD m_dwThreadId = 0;
    int m_dpi = kDesignDpi;
    // The variant chosen for an image name at a scale (0: none), so the skin is asked once.
    std::map<std::pair<CDuiString, int>, int> m_imageScales;
    std::shared_ptr<SkinSource> m_skin;
    std::unique_ptr<CControlUI> m_root;
    std::unique_ptr<CControlUI> m_rootToRelease;
    std::map<CDuiString, CControlUI*> m_names;
    std::vector<INotifyUI*> m_notifiers;
    std::vector<IMessageFilterUI*> m_filters;
    std::vector<IMessageFilterUI*> m_preFilters;
    std::vector<ITranslateAccelerator*> m_translators;
    CControlUI* m_pHot = nullptr;
    CControlUI* m_pPushed = nullptr;
    CControlUI* m_pFocus = nullptr;
    CControlUI* m_pKeyPressed = nullptr;  // Space went down on it; its release presses it
    bool m_bShowFocusMark = false;
    DWORD m_dwFocusColor = 0xFF000000;
    WindowAccessible* m_accessible = nullptr;  // made at the first WM_GETOBJECT
    bool m_bMouseTracking = false;
    bool m_bNeedUpdate = true;
    bool m_bLayeredPaintPending = false;
    bool m_bFrameTimer = false;      // the pending layered paint waits for the next frame
    long long m_lastLayeredPaintUs = 0;  // when the last layered paint began, steady clock
    RECT m_rcDirty{};                // what the next layered paint draws
    std::unique_ptr<PaintBuffer> m_buffer;  // the window's pixels, kept between paints
    std::unique_ptr<DrawnImageCache> m_drawnImages;
    const PaintTarget* m_pPaintTarget = nullptr;
    bool m_bLayoutPending = false;
    mutable std::mutex m_taskLock;
    std::deque<std::function<void()>> m_tasks;
    HWND m_hWndTasks = nullptr;  // m_hWndPaint as the task queue sees it, under m_taskLock
    int m_iEventDepth = 0;

    SIZE m_szInitWindowSize{};
    RECT m_rcSizeBox{};
    RECT m_rcCaption{};
    SIZE m_szMinWindow{};
    SIZE m_szMaxWindow{};
    bool m_bLayered = false;
    CDuiString m_sLayeredImage;
    DWORD m_dwDefaultTextColor = 0xFF000000;
    std::unique_ptr<CShadowUI> m_shadow;

    struct FontEntry {
        TFontInfo info;
        std::unique_ptr<Gdiplus::Font> font;
    };
    std::map<int, FontEntry> m_fonts;
    int m_iDefaultFont = -1;
    FontEntry m_fallbackFont;
};

}  // namespace WindowKit
