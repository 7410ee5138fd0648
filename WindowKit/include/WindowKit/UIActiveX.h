#pragma once
// Hosts an ActiveX control in a child window placed over the control's rectangle.

#include <ole2.h>

#include <memory>

#include "WindowKit/UIControl.h"

namespace WindowKit {

class CActiveXSite;

// Host interfaces beyond the site's own (IDocHostUIHandler...) that a derived host hands the
// control. They belong to the site's COM identity: their IUnknown is the site's, and they live as
// long as anyone holds the site, which may be longer than the control lives.
class CActiveXHostExtension {
public:
    virtual ~CActiveXHostExtension() = default;
    // The interface for riid, without a reference added; nullptr when it is not one of these.
    virtual void* FindInterface(REFIID riid) = 0;
    // The control is gone: from now on the interfaces answer without reaching it.
    virtual void Detach() = 0;
};

class CActiveXUI : public CControlUI {
public:
    CActiveXUI();
    ~CActiveXUI() override;

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    bool IsInteractive() const override { return true; }

    bool CreateControl(const CLSID& clsid);
    bool CreateControl(LPCTSTR pstrCLSID);
    // Another interface of the hosted control (AddRef'ed); E_NOINTERFACE when none is hosted.
    HRESULT GetControl(const IID& iid, LPVOID* ppRet);
    CLSID GetClisd() const { return m_clsid; }
    bool IsDelayCreate() const { return m_bDelayCreate; }
    void SetDelayCreate(bool bDelay) { m_bDelayCreate = bDelay; }
    HWND GetHostWindow() const { return m_hwndHost; }
    // The host's COM identity (its IUnknown) and its interfaces, as the control sees them
    // (AddRef'ed); E_NOINTERFACE before the control is created.
    HRESULT QueryHost(REFIID riid, void** ppv);

    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void SetVisible(bool bVisible = true) override;
    void SetInternVisible(bool bVisible = true) override;
    void DoInit() override;
    void DoPaint(Gdiplus::Graphics& g, const RECT& rcPaint) override;

protected:
    friend class CActiveXSite;
    virtual void ReleaseControl();
    virtual bool DoCreateControl();
    // After the control is in place: the derived host connects to it here.
    virtual void OnControlCreated() {}
    // Host interfaces that the site hands to the control besides its own. `outer` is the site's
    // IUnknown, to which the extension's IUnknown methods must delegate.
    virtual std::unique_ptr<CActiveXHostExtension> CreateHostExtension(IUnknown* outer);
    void UpdateHostWindow();

    CLSID m_clsid{};
    bool m_bDelayCreate = true;
    bool m_bCreated = false;
    HWND m_hwndHost = nullptr;
    IOleObject* m_pUnk = nullptr;  // the hosted control
    CActiveXSite* m_pSite = nullptr;
};

}  // namespace WindowKit
