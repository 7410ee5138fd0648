#include "WindowKit/Accessibility.h"

#include <atomic>

#include "WindowKit/UIContainer.h"
#include "WindowKit/UIControls.h"
#include "WindowKit/UIManager.h"
#include "Win32Base/SystemLibraries.h"
#include "Win32Base/UniqueHandle.h"

namespace WindowKit {
namespace {

// oleacc is bound when a screen reader first asks, so a program nobody reads never loads it.
struct Oleacc {
    using LresultFromObjectFn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
    using CreateStdAccessibleObjectFn = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
    win32::ModuleHandle module;
    LresultFromObjectFn lresultFromObject = nullptr;
    CreateStdAccessibleObjectFn createStdAccessibleObject = nullptr;

    static const Oleacc& Get() {
        static const Oleacc bound = [] {
            Oleacc o;
            o.module.reset(win32::LoadSystemLibrary(L"oleacc.dll"));
            if (o.module) {
                o.lresultFromObject = reinterpret_cast<LresultFromObjectFn>(
                    reinterpret_cast<void*>(::GetProcAddress(o.module.get(), "LresultFromObject")));
                o.createStdAccessibleObject = reinterpret_cast<CreateStdAccessibleObjectFn>(
                    reinterpret_cast<void*>(::GetProcAddress(o.module.get(), "CreateStdAccessibleObject")));
            }
            return o;
        }();
        return bound;
    }
};

BSTR ToBstr(const std::wstring& s) { return ::SysAllocStringLen(s.data(), UINT(s.size())); }

bool IsPlainLayout(CControlUI* c) {
    // A layout that only holds others: no text, no name of its own for a reader.
    return c->GetInterface(L"Container") != nullptr;
}

}  // namespace

AccessibleDescription DescribeControl(CControlUI* control, const CControlUI* focus) {
    AccessibleDescription d;
    if (!control) return d;
    d.name = control->GetText();
    if (d.name.empty()) d.name = control->GetAccessibleName();
    auto* option = static_cast<COptionUI*>(control->GetInterface(L"Option"));
    if (control->GetInterface(L"CheckBox")) {
        d.role = ROLE_SYSTEM_CHECKBUTTON;
    } else if (option) {
        d.role = ROLE_SYSTEM_RADIOBUTTON;
    } else if (control->GetInterface(L"Button")) {
        d.role = ROLE_SYSTEM_PUSHBUTTON;
    } else if (control->GetInterface(L"Progress")) {
        d.role = ROLE_SYSTEM_PROGRESSBAR;
    } else if (control->GetInterface(L"Label")) {
        d.role = ROLE_SYSTEM_STATICTEXT;
    } else if (IsPlainLayout(control)) {
        d.role = ROLE_SYSTEM_GROUPING;
    } else {
        d.role = ROLE_SYSTEM_CLIENT;
    }
    if (!control->IsVisible()) d.state |= STATE_SYSTEM_INVISIBLE;
    if (!control->IsEnabled()) d.state |= STATE_SYSTEM_UNAVAILABLE;
    if (control->TakesKeyboardFocus() && control->IsVisible() && control->IsEnabled()) d.state |= STATE_SYSTEM_FOCUSABLE;
    if (focus == control) d.state |= STATE_SYSTEM_FOCUSED;
    if (option && option->IsSelected()) d.state |= STATE_SYSTEM_CHECKED;
    if (d.role == ROLE_SYSTEM_STATICTEXT || d.role == ROLE_SYSTEM_PROGRESSBAR) d.state |= STATE_SYSTEM_READONLY;
    if (d.role == ROLE_SYSTEM_CHECKBUTTON) d.defaultAction = option && option->IsSelected() ? L"Uncheck" : L"Check";
    else if (d.role == ROLE_SYSTEM_RADIOBUTTON) d.defaultAction = L"Check";
    else if (d.role == ROLE_SYSTEM_PUSHBUTTON) d.defaultAction = L"Press";
    return d;
}

std::vector<CControlUI*> AccessibleControls(CControlUI* root) {
    std::vector<CControlUI*> controls;
    if (root) {
        root->ForEach([&](CControlUI* c) {
            if (!IsPlainLayout(c)) controls.push_back(c);
        });
    }
    return controls;
}

LONG AccessibleChildId(CControlUI* root, const CControlUI* control) {
    const std::vector<CControlUI*> controls = AccessibleControls(root);
    for (size_t i = 0; i < controls.size(); ++i) {
        if (controls[i] == control) return LONG(i + 1);
    }
    return 0;
}

class WindowAccessible final : public IAccessible {
public:
    explicit WindowAccessible(CPaintManagerUI* manager) : m_manager(manager) {}
    void Disconnect() { m_manager = nullptr; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(IAccessible)) {
            *ppv = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    // IDispatch: readers call IAccessible directly; no type information is offered.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (!parent) return E_POINTER;
        *parent = nullptr;
        if (!Alive()) return CO_E_OBJNOTCONNECTED;
        const Oleacc& o = Oleacc::Get();
        if (!o.createStdAccessibleObject) return S_FALSE;
        return o.createStdAccessibleObject(m_manager->GetPaintWindow(), OBJID_WINDOW, IID_IDispatch,
                                           reinterpret_cast<void**>(parent));
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        if (!Alive()) return CO_E_OBJNOTCONNECTED;
        *count = long(Controls().size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** dispatch) override {
        if (!dispatch) return E_POINTER;
        *dispatch = nullptr;
        if (!Alive()) return CO_E_OBJNOTCONNECTED;
        if (child.vt != VT_I4) return E_INVALIDARG;
        if (child.lVal == CHILDID_SELF) {
            AddRef();
            *dispatch = this;
            return S_OK;
        }
        // The controls are simple elements of this object, named by their child ids.
        return ControlOf(child) ? S_FALSE : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        return Text(child, name, [this](CControlUI* c) { return Describe(c).name; }, [this] {
            wchar_t title[256] = L"";
            ::GetWindowTextW(m_manager->GetPaintWindow(), title, 256);
            return std::wstring(title);
        });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return Text(child, value, [](CControlUI* c) {
            auto* bar = static_cast<CProgressUI*>(c->GetInterface(L"Progress"));
            if (!bar || bar->GetMaxValue() <= bar->GetMinValue()) return std::wstring();
            const long long done = (long long)bar->GetValue() - bar->GetMinValue();
            const long long range = (long long)bar->GetMaxValue() - bar->GetMinValue();
            long long percent = done * 100 / range;
            percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
            return std::to_wstring(percent) + L"%";
        }, [] { return std::wstring(); });
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override { return Nothing(child, text); }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!role) return E_POINTER;
        ::VariantInit(role);
        if (!Alive()) return CO_E_OBJNOTCONNECTED;
        CControlUI* c = nullptr;
        if (!Resolve(child, c)) return E_INVALIDARG;
        role->vt = VT_I4;
        role->lVal = c ? Describe(c).role : ROLE_SYSTEM_CLIENT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (!state) return E_POINTER;
        ::VariantInit(state);
        if (!Alive()) return CO_E_OBJNOTCONNECTED;
        CControlUI* c = nullptr;
        if (!Resolve(child, c)) return E_INVALIDARG;
        state->vt = VT_I4;
        if (c) {
            state->lVal = Describe(c).state;
        } else {
            const HWND hwnd = m_manager->GetPaintWindow();
            state->lVal = STATE_SYSTEM_FOCUSABLE | (::GetFocus() == hwnd ? STATE_SYSTEM_FOCUSED : 0) |
                          (::IsWindowVisible(hwnd) ? 0 : STATE_SYSTEM_INVISIBLE);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override { return Nothing(child, help); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
        if (file) *file = nullptr;
        if (topic) *topic = 0;
        return Alive() ? S_FALSE : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return Nothing(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (!focus) return E_POINTER;
        ::VariantInit(focus);
        if (!Alive()) return CO_E_OBJNOTCONNECTED;
        if (::GetFocus() != m_manager->GetPaintWindow()) return S_FALSE;
        focus->vt = VT_I4;
        focus->lVal = m_manager->GetFocus() ? AccessibleChildId(m_manager->GetRoot(), m_manager->GetFocus()) : CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        if (!selection) return E_POINTER;
        ::VariantInit(selection);
        return Alive() ? S_FALSE : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return Text(child, action, [this](CControlUI* c) { return Describe(c).defaultAction; },
                    [] { return std::wstring(); });
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        if (!Alive()) return CO_E_OBJNOTCONNECTED;
        CControlUI* c = nullptr;
        if (!Resolve(child, c)) return E_INVALIDARG;
        if (!(flags & SELFLAG_TAKEFOCUS) || !c) return S_FALSE;
        if (!c->IsKeyboardStop()) return S_FALSE;
        m_manager->SetFocus(c, true);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
        if (!left || !top || !width || !height) return E_POINTER;
        *left = *top = *width = *height = 0;
        if (!Alive()) return CO_E_OBJNOTCONNECTED;
        CControlUI* c = nullptr;
        if (!Resolve(child, c)) return E_INVALIDARG;
        const HWND hwnd = m_manager->GetPaintWindow();
        RECT rc{};
        if (c) rc = c->GetPos();
        else ::GetClientRect(hwnd, &rc);
        POINT origin{0, 0};
        ::ClientToScreen(hwnd, &origin);
        *left = rc.left + origin.x;
        *top = rc.top + origin.y;
        *width = rc.right - rc.left;
        *height = rc.bottom - rc.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        if (!end) return E_POINTER;
        ::VariantInit(end);
        if (!Alive()) return CO_E_OBJNOTCONNECTED;
        if (start.vt != VT_I4) return E_INVALIDARG;
        const long count = long(Controls().size());
        long next = 0;
        if (start.lVal == CHILDID_SELF) {
            if (direction == NAVDIR_FIRSTCHILD) next = count > 0 ? 1 : 0;
            else if (direction == NAVDIR_LASTCHILD) next = count;
        } else {
            if (start.lVal < 1 || start.lVal > count) return E_INVALIDARG;
            if (direction == NAVDIR_NEXT) next = start.lVal < count ? start.lVal + 1 : 0;
            else if (direction == NAVDIR_PREVIOUS) next = start.lVal - 1;
        }
        if (next <= 0) return S_FALSE;
        end->vt = VT_I4;
        end->lVal = next;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        if (!child) return E_POINTER;
        ::VariantInit(child);
        if (!Alive()) return CO_E_OBJNOTCONNECTED;
        const HWND hwnd = m_manager->GetPaintWindow();
        POINT pt{x, y};
        ::ScreenToClient(hwnd, &pt);
        RECT client{};
        ::GetClientRect(hwnd, &client);
        if (!::PtInRect(&client, pt)) return S_FALSE;
        // The topmost (last drawn) shown control under the point.
        const std::vector<CControlUI*> controls = Controls();
        long found = CHILDID_SELF;
        for (size_t i = 0; i < controls.size(); ++i) {
            const RECT rc = controls[i]->GetPos();
            if (controls[i]->IsVisible() && ::PtInRect(&rc, pt)) found = long(i + 1);
        }
        child->vt = VT_I4;
        child->lVal = found;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        if (!Alive()) return CO_E_OBJNOTCONNECTED;
        CControlUI* c = nullptr;
        if (!Resolve(child, c)) return E_INVALIDARG;
        if (!c || Describe(c).defaultAction.empty()) return DISP_E_MEMBERNOTFOUND;
        if (!c->IsVisible() || !c->IsEnabled()) return E_FAIL;
        // Pressed from the window's own loop: a press may close the window or end the program,
        // which must not happen inside the reader's call.
        CPaintManagerUI* manager = m_manager;
        const LONG id = AccessibleChildId(manager->GetRoot(), c);
        manager->PostTask([manager, id] {
            const std::vector<CControlUI*> now = AccessibleControls(manager->GetRoot());
            if (id >= 1 && size_t(id) <= now.size()) manager->PressControl(now[size_t(id) - 1]);
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    bool Alive() const { return m_manager && m_manager->GetPaintWindow(); }
    std::vector<CControlUI*> Controls() const { return AccessibleControls(m_manager->GetRoot()); }
    AccessibleDescription Describe(CControlUI* c) const { return DescribeControl(c, m_manager->GetFocus()); }
    CControlUI* ControlOf(const VARIANT& child) const {
        if (child.vt != VT_I4 || child.lVal < 1) return nullptr;
        const std::vector<CControlUI*> controls = Controls();
        return size_t(child.lVal) <= controls.size() ? controls[size_t(child.lVal) - 1] : nullptr;
    }
    // The control a child id names (nullptr for the window itself); false when it names none.
    bool Resolve(const VARIANT& child, CControlUI*& control) const {
        control = nullptr;
        if (child.vt != VT_I4) return false;
        if (child.lVal == CHILDID_SELF) return true;
        control = ControlOf(child);
        return control != nullptr;
    }
    template <class OfControl, class OfSelf>
    HRESULT Text(const VARIANT& child, BSTR* out, OfControl ofControl, OfSelf ofSelf) const {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!Alive()) return CO_E_OBJNOTCONNECTED;
        CControlUI* c = nullptr;
        if (!Resolve(child, c)) return E_INVALIDARG;
        const std::wstring text = c ? ofControl(c) : ofSelf();
        if (text.empty()) return S_FALSE;
        *out = ToBstr(text);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT Nothing(const VARIANT& child, BSTR* out) const {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!Alive()) return CO_E_OBJNOTCONNECTED;
        CControlUI* c = nullptr;
        return Resolve(child, c) ? S_FALSE : E_INVALIDARG;
    }

    std::atomic<ULONG> m_refs{1};
    CPaintManagerUI* m_manager;
};

WindowAccessible* CreateWindowAccessible(CPaintManagerUI* manager) { return new WindowAccessible(manager); }

bool AnswerGetObject(WindowAccessible* accessible, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    if (!accessible || LONG(lParam) != LONG(OBJID_CLIENT)) return false;
    const Oleacc& o = Oleacc::Get();
    if (!o.lresultFromObject) return false;
    lRes = o.lresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(accessible));
    return true;
}

void DisconnectWindowAccessible(WindowAccessible* accessible) {
    if (!accessible) return;
    accessible->Disconnect();
    accessible->Release();
}

void NotifyAccessibleEvent(CPaintManagerUI* manager, const CControlUI* control, DWORD event) {
    if (!manager || !manager->GetPaintWindow() || !control) return;
    const LONG id = AccessibleChildId(manager->GetRoot(), control);
    if (id > 0) ::NotifyWinEvent(event, manager->GetPaintWindow(), OBJID_CLIENT, id);
}

}  // namespace WindowKit
