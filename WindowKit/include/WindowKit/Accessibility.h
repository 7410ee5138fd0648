#pragma once
// What screen readers see of a skinned window: each control as an MSAA element (role, name,
// state, default action), served through WM_GETOBJECT, and the events of focus and state changes.

#include <windows.h>

#include <oleacc.h>

#include <string>
#include <vector>

namespace WindowKit {

class CControlUI;
class CPaintManagerUI;

struct AccessibleDescription {
    LONG role = ROLE_SYSTEM_CLIENT;
    std::wstring name;           // the text, or the layout's "accname" for a control without one
    LONG state = 0;              // STATE_SYSTEM_* flags
    std::wstring defaultAction;  // empty: none
};

// The control as a screen reader sees it; focus is the window's focused control.
AccessibleDescription DescribeControl(CControlUI* control, const CControlUI* focus);

// The controls a screen reader meets, in document order: every control but the layouts that only
// hold others. Child id n (from 1) is the n-th of them.
std::vector<CControlUI*> AccessibleControls(CControlUI* root);
// The child id of a control (0 when it has none).
LONG AccessibleChildId(CControlUI* root, const CControlUI* control);

// The window's one IAccessible, made at the first WM_GETOBJECT and cut off from the window when
// it goes: a screen reader that still holds it then gets CO_E_OBJNOTCONNECTED.
class WindowAccessible;
WindowAccessible* CreateWindowAccessible(CPaintManagerUI* manager);
// Answers WM_GETOBJECT for the client area; false for other objects (the system's own).
bool AnswerGetObject(WindowAccessible* accessible, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
void DisconnectWindowAccessible(WindowAccessible* accessible);  // and releases the window's reference

// Raises a WinEvent for a control (focus, state change, show, hide) when anyone listens.
void NotifyAccessibleEvent(CPaintManagerUI* manager, const CControlUI* control, DWORD event);

}  // namespace WindowKit
