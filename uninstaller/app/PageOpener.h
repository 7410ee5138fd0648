#pragma once
// How the install window opens its licence and privacy pages. The window runs elevated: a page
// opens as the signed-in user through the desktop's shell, or not at all. Where the shell can't
// take it, the user gets the address to open himself; nothing is started from this process.
#include <windows.h>

#include <string>

#include "DesktopShell.h"

namespace uninst {

enum class PageOpening {
  kThroughDesktopShell,  // the desktop's shell took the address
  kAddressShown,         // a message box owned by the window gave the user the address
};

// The box's caption and text for an address the shell could not take.
extern const wchar_t kPageNoticeCaption[];
std::wstring PageNoticeText(const std::wstring& address);

// Opens address through shell, or shows it in a box owned by owner. Logs which way was taken (and
// where the shell stopped) to the debugger output.
PageOpening OpenPageAsSignedInUser(HWND owner, const std::wstring& address, DesktopShell& shell);

}  // namespace uninst
