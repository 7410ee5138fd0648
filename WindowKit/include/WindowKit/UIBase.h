#pragma once
// Shared vocabulary of the toolkit: strings, notifications and the small interfaces that
// windows implement.

#include <windows.h>

#include <string>

namespace WindowKit {

using CDuiString = std::wstring;

class CControlUI;

// Where a window's skin (layout and images) comes from.
enum UILIB_RESOURCETYPE {
    UILIB_FILE = 1,         // a folder beside the program
    UILIB_ZIP = 2,          // a zip file beside the program
    UILIB_RESOURCE = 3,     // not supported
    UILIB_ZIPRESOURCE = 4,  // a zip archive in the program's resources, type "ZIPRES"
};

// Notification types.
inline constexpr wchar_t DUI_MSGTYPE_CLICK[] = L"click";
inline constexpr wchar_t DUI_MSGTYPE_SETFOCUS[] = L"setfocus";
inline constexpr wchar_t DUI_MSGTYPE_KILLFOCUS[] = L"killfocus";
inline constexpr wchar_t DUI_MSGTYPE_SELECTCHANGED[] = L"selectchanged";
inline constexpr wchar_t DUI_MSGTYPE_TEXTCHANGED[] = L"textchanged";
inline constexpr wchar_t DUI_MSGTYPE_RETURN[] = L"return";
inline constexpr wchar_t DUI_MSGTYPE_TABSELECT[] = L"tabselect";
inline constexpr wchar_t DUI_MSGTYPE_VALUECHANGED[] = L"valuechanged";
inline constexpr wchar_t DUI_MSGTYPE_WINDOWINIT[] = L"windowinit";

// A modal box tells its owner about itself with this message (wParam 0, lParam the box).
inline constexpr UINT UIMSG_TRACK_MODAL_BOX = WM_USER + 600;  // 1624

struct TNotifyUI {
    CDuiString sType;
    CDuiString sVirtualWnd;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse{};
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI {
public:
    virtual void Notify(TNotifyUI& msg) = 0;
protected:
    ~INotifyUI() = default;
};

class IMessageFilterUI {
public:
    virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
protected:
    ~IMessageFilterUI() = default;
};

class IDialogBuilderCallback {
public:
    // Builds the control for a layout element the toolkit does not know; nullptr skips it.
    virtual CControlUI* CreateControl(LPCTSTR pstrClass) = 0;
protected:
    ~IDialogBuilderCallback() = default;
};

// Keyboard messages are offered to hosted controls before translation (the browser's accelerators).
class ITranslateAccelerator {
public:
    virtual LRESULT TranslateAccelerator(MSG* pMsg) = 0;
protected:
    ~ITranslateAccelerator() = default;
};

// Routes notifications to member functions by type, through a table each class declares with
// the WK_*_MESSAGE_MAP macros below; a class's table is searched before its base class's.
class CNotifyPump;
using NotifyHandler = void (CNotifyPump::*)(TNotifyUI&);
struct NotifyMapEntry {
    const wchar_t* type;
    NotifyHandler handler;
};
struct NotifyMap {
    const NotifyMap* (*base)();
    const NotifyMapEntry* entries;
};

class CNotifyPump {
public:
    virtual ~CNotifyPump() = default;
    // Calls the handler mapped to the notification's type; false when there is none.
    bool NotifyPump(TNotifyUI& msg);
protected:
    static const NotifyMap* GetThisMessageMap();
    virtual const NotifyMap* GetMessageMap() const;
};

}  // namespace WindowKit

#define WK_DECLARE_MESSAGE_MAP()                                   \
protected:                                                         \
    static const ::WindowKit::NotifyMap* GetThisMessageMap();      \
    const ::WindowKit::NotifyMap* GetMessageMap() const override;

#define WK_BEGIN_MESSAGE_MAP(theClass, baseClass)                                            \
    const ::WindowKit::NotifyMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const ::WindowKit::NotifyMap* theClass::GetThisMessageMap() {                            \
        using ThisClass = theClass;                                                          \
        using BaseClass = baseClass;                                                         \
        static const ::WindowKit::NotifyMapEntry entries[] = {

#define WK_ON_MSGTYPE(type, memberFn) {type, static_cast<::WindowKit::NotifyHandler>(&ThisClass::memberFn)},

#define WK_END_MESSAGE_MAP()                                                 \
            {nullptr, nullptr}};                                             \
        static const ::WindowKit::NotifyMap map{&BaseClass::GetThisMessageMap, entries}; \
        return &map;                                                         \
    }
