#include "PageOpener.h"

#include <cstdio>

#include "Win32Base/TextConvert.h"

namespace uninst {

const wchar_t kPageNoticeCaption[] = L"提示";

// The address on a line of its own: a standard message box copies its text with Ctrl+C.
std::wstring PageNoticeText(const std::wstring& address) {
  return L"无法打开网页，请将下面的地址复制到浏览器中打开（按 Ctrl+C 可复制）：\n\n" + address;
}

PageOpening OpenPageAsSignedInUser(HWND owner, const std::wstring& address, DesktopShell& shell) {
  const DesktopShellResult result = shell.Open(address);
  char line[96];
  if (result.started()) {
    std::snprintf(line, sizeof line, "OpenPage desktop shell");
  } else {
    std::snprintf(line, sizeof line, "OpenPage address shown: %s 0x%08lx", StepName(result.step),
                  static_cast<unsigned long>(result.result));
  }
  ::OutputDebugStringW(win32::Widen(CP_UTF8, line).c_str());
  if (result.started()) return PageOpening::kThroughDesktopShell;
  ::MessageBoxW(owner, PageNoticeText(address).c_str(), kPageNoticeCaption,
                MB_OK);
  return PageOpening::kAddressShown;
}

}  // namespace uninst
