#include "DesktopShell.h"

#include <exdisp.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include "Win32Base/UniqueHandle.h"

namespace uninst {

namespace {

using win32::ComPtr;
using win32::OutVoid;

DesktopShellResult Stopped(DesktopShellStep step, HRESULT result) { return {step, result}; }

// A text argument of an automation call.
bool SetText(win32::Variant& variant, const wchar_t* text) {
  V_VT(&variant.value) = VT_BSTR;
  V_BSTR(&variant.value) = SysAllocString(text);
  return V_BSTR(&variant.value) != nullptr;
}

// The request, inside an apartment that outlives every pointer taken here.
DesktopShellResult OpenInApartment(const std::wstring& address) {
  // Only the window list of the desktop's process: one made in this process would start what
  // it opens from this process. The list is registered by the running shell alone, so this
  // starts no server where there is no shell.
  ComPtr<IShellWindows> windows;
  HRESULT hr = CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER,
                                IID_IShellWindows, OutVoid(windows));
  if (FAILED(hr)) return Stopped(DesktopShellStep::kShellWindows, hr);

  win32::Variant location;
  V_VT(&location.value) = VT_I4;
  V_I4(&location.value) = CSIDL_DESKTOP;
  win32::Variant noRoot;
  LONG desktopWindow = 0;
  ComPtr<IDispatch> desktop;
  hr = windows->FindWindowSW(&location.value, &noRoot.value, SWC_DESKTOP, &desktopWindow,
                             SWFO_NEEDDISPATCH, desktop.out());
  // S_FALSE: no desktop in the list.
  if (hr != S_OK || !desktop) {
    return Stopped(DesktopShellStep::kDesktopWindow, FAILED(hr) ? hr : E_NOINTERFACE);
  }

  ComPtr<IServiceProvider> services;
  hr = desktop->QueryInterface(IID_IServiceProvider, OutVoid(services));
  ComPtr<IShellBrowser> browser;
  if (SUCCEEDED(hr)) {
    hr = services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, OutVoid(browser));
  }
  if (FAILED(hr) || !browser) {
    return Stopped(DesktopShellStep::kTopLevelBrowser, FAILED(hr) ? hr : E_NOINTERFACE);
  }

  ComPtr<IShellView> view;
  hr = browser->QueryActiveShellView(view.out());
  if (FAILED(hr) || !view) return Stopped(DesktopShellStep::kActiveView, FAILED(hr) ? hr : E_NOINTERFACE);

  ComPtr<IDispatch> viewAutomation;
  hr = view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, OutVoid(viewAutomation));
  if (FAILED(hr) || !viewAutomation) {
    return Stopped(DesktopShellStep::kViewAutomation, FAILED(hr) ? hr : E_NOINTERFACE);
  }

  ComPtr<IShellFolderViewDual> folderView;
  hr = viewAutomation->QueryInterface(IID_IShellFolderViewDual, OutVoid(folderView));
  if (FAILED(hr)) return Stopped(DesktopShellStep::kFolderView, hr);

  ComPtr<IDispatch> application;
  hr = folderView->get_Application(application.out());
  if (FAILED(hr) || !application) {
    return Stopped(DesktopShellStep::kApplication, FAILED(hr) ? hr : E_NOINTERFACE);
  }

  ComPtr<IShellDispatch2> shell;
  hr = application->QueryInterface(IID_IShellDispatch2, OutVoid(shell));
  if (FAILED(hr)) return Stopped(DesktopShellStep::kShellDispatch, hr);

  const win32::Bstr file(SysAllocString(address.c_str()));
  win32::Variant arguments, folder, verb, show;
  if (!file || !SetText(arguments, L"") || !SetText(folder, L"") || !SetText(verb, L"open")) {
    return Stopped(DesktopShellStep::kShellExecute, E_OUTOFMEMORY);
  }
  V_VT(&show.value) = VT_I4;
  V_I4(&show.value) = SW_SHOWNORMAL;
  // The browser comes up in front of the install window only if the desktop's process may bring
  // a window forward; this process, in front now, may let it.
  DWORD shellProcess = 0;
  const HWND desktopHandle = reinterpret_cast<HWND>(static_cast<LONG_PTR>(desktopWindow));
  if (GetWindowThreadProcessId(desktopHandle, &shellProcess) && shellProcess) {
    AllowSetForegroundWindow(shellProcess);
  }
  hr = shell->ShellExecute(file.get(), arguments.value, folder.value, verb.value, show.value);
  if (FAILED(hr)) return Stopped(DesktopShellStep::kShellExecute, hr);
  return {};
}

}  // namespace

const char* StepName(DesktopShellStep step) {
  switch (step) {
    case DesktopShellStep::kApartment: return "apartment";
    case DesktopShellStep::kShellWindows: return "shell windows";
    case DesktopShellStep::kDesktopWindow: return "desktop window";
    case DesktopShellStep::kTopLevelBrowser: return "top-level browser";
    case DesktopShellStep::kActiveView: return "active view";
    case DesktopShellStep::kViewAutomation: return "view automation";
    case DesktopShellStep::kFolderView: return "folder view";
    case DesktopShellStep::kApplication: return "application";
    case DesktopShellStep::kShellDispatch: return "shell dispatch";
    case DesktopShellStep::kShellExecute: return "shell execute";
    case DesktopShellStep::kStarted: return "started";
  }
  return "?";
}

DesktopShellResult SessionDesktopShell::Open(const std::wstring& address) {
  const win32::ComApartment apartment;
  if (!apartment.usable()) return Stopped(DesktopShellStep::kApartment, apartment.result());
  return OpenInApartment(address);
}

DesktopShell& TheDesktopShell() {
  static SessionDesktopShell shell;
  return shell;
}

}  // namespace uninst
