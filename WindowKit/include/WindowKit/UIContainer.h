#pragma once
// Containers and layouts.

#include <memory>
#include <vector>

#include "WindowKit/UIControl.h"

namespace WindowKit {

// Holds child controls and owns them. Each child fills the container unless it floats.
class CContainerUI : public CControlUI {
public:
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

    int GetCount() const { return int(m_items.size()); }
    CControlUI* GetItemAt(int iIndex) const;
    int GetItemIndex(CControlUI* pControl) const;
    virtual bool Add(CControlUI* pControl);  // takes ownership
    RECT GetInset() const { return m_rcInset; }  // design pixels, as are the child padding
    void SetInset(RECT rc);
    int GetChildPadding() const { return m_iChildPadding; }

    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void SetManager(CPaintManagerUI* pManager, CControlUI* pParent) override;
    void SetInternVisible(bool bVisible = true) override;
    void SetVisible(bool bVisible = true) override;
    void ForEach(const std::function<void(CControlUI*)>& visit) override;
    CControlUI* FindInteractiveAt(POINT pt) override;
    void DoPaint(Gdiplus::Graphics& g, const RECT& rcPaint) override;

protected:
    // Places the floating children; the others are placed by the layout in SetPos.
    void SetFloatPos(CControlUI* pControl);
    // Hands the container's visibility down to the children.
    virtual void PropagateVisibility();
    RECT InnerRect() const;
    // Lays the non-floating children one after another, down or across.
    void ArrangeInLine(bool vertical);
    std::vector<std::unique_ptr<CControlUI>> m_items;
    RECT m_rcInset{};
    int m_iChildPadding = 0;
};

class CVerticalLayoutUI : public CContainerUI {
public:
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
};

class CHorizontalLayoutUI : public CContainerUI {
public:
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
};

// Shows one child at a time.
class CTabLayoutUI : public CContainerUI {
public:
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    bool Add(CControlUI* pControl) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;

    int GetCurSel() const { return m_iCurSel; }
    virtual bool SelectItem(int iIndex);
    bool SelectItem(CControlUI* pControl) { return SelectItem(GetItemIndex(pControl)); }

protected:
    void PropagateVisibility() override;
    int m_iCurSel = 0;
};

}  // namespace WindowKit
