#pragma once
// The base of the skinned windows: borderless, drawn from a layout, with the caption area,
// sizing border, minimum and maximum sizes and shadow of the layout.

#include "WindowKit/UIManager.h"
#include "WindowKit/UIWindow.h"

namespace WindowKit {

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
public:
    WindowImplBase() = default;
    ~WindowImplBase() override;

    // Called while the window is created (WM_CREATE), once the layout has been built.
    virtual void InitWindow() {}
    void Notify(TNotifyUI& msg) override;
    virtual void OnClick(TNotifyUI& msg) { (void)msg; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    // Messages the base leaves alone; set bHandled to stop the base's further handling.
    virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    CControlUI* CreateControl(LPCTSTR pstrClass) override { (void)pstrClass; return nullptr; }
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    CPaintManagerUI& GetPaintManager() { return m_PaintManager; }
    // The modal box that announced itself with UIMSG_TRACK_MODAL_BOX, while it exists.
    HWND GetModalBox() const;
    // The layout's minimum and maximum sizes are equal: the window neither sizes nor maximises.
    bool IsFixedSize() const;

protected:
    void OnFinalMessage(HWND hWnd) override;
    virtual CDuiString GetSkinFolder() { return CDuiString(); }
    virtual CDuiString GetSkinFile() = 0;
    virtual UILIB_RESOURCETYPE GetResourceType() const { return UILIB_FILE; }
    virtual CDuiString GetZIPFileName() const { return CDuiString(); }
    virtual UINT GetResourceID() const { return 0; }

    virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    CPaintManagerUI m_PaintManager;
    HWND m_hModalBox = nullptr;

    WK_DECLARE_MESSAGE_MAP()
};

}  // namespace WindowKit
