#include "DlgMain.h"

#include <cstdio>

#include "PageOpener.h"
#include "TextUtil.h"
#include "Win32Base/TextConvert.h"

using namespace WindowKit;

namespace {

// Host of the game's web pages, fixed when the program is built.
const std::wstring kWebHost = TOLK_LICENCE_HOST_W;

void TraceConsent(bool clickedState) {
  char line[32];
  std::snprintf(line, sizeof line, "OnClickCheck %d", clickedState ? 1 : 0);
  ::OutputDebugStringW(win32::Widen(CP_THREAD_ACP, line).c_str());
}

}  // namespace

std::wstring LicenceAddress() { return L"https://" + kWebHost + L"/protocal/licence.html"; }
std::wstring PrivacyAddress() { return L"https://" + kWebHost + L"/protocal/privacy.html"; }

CDlgMain::CDlgMain()
    : m_openLink([this](const std::wstring& address) {
        uninst::OpenPageAsSignedInUser(m_hWnd, address, *m_desktopShell);
      }) {}

CDlgMain::~CDlgMain() = default;

LRESULT CDlgMain::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_NCLBUTTONDBLCLK) return 0;  // never maximised
  if (uMsg == WM_CLOSE) {
    // Whichever way the window is closed, the installer ends with it, as after close_btn: a
    // host left in its message loop without a window would never end.
    EndProcess();
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void CDlgMain::InitWindow() {
  m_mainView = m_PaintManager.FindControl(L"install_main_view");
  m_defaultView = m_PaintManager.FindControl(L"install_default_view");
  m_customView = m_PaintManager.FindControl(L"install_custom_view");
  m_installingView = m_PaintManager.FindControl(L"installing_view");
  m_completeView = m_PaintManager.FindControl(L"complete_view");
  m_reinstallView = m_PaintManager.FindControl(L"reinstall_view");
}

void CDlgMain::Notify(TNotifyUI& msg) {
  NotifyWithScript(*this, m_scriptBindings, m_scriptCallback, msg);
}

void CDlgMain::OnClick(TNotifyUI& msg) {
  const CDuiString name = msg.pSender ? msg.pSender->GetName() : CDuiString();
  if (name == L"permit_chk_default" || name == L"permit_chk_custom") {
    SyncConsentTwin(name);
  } else if (name == L"custom_btn_default") {
    SwitchDirPage();
  } else if (name == L"min_btn") {
    ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (name == L"close_btn") {
    ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    EndProcess();
  } else if (name == L"permit_btn_default") {
    m_openLink(LicenceAddress());
  } else if (name == L"privacy_btn_default") {
    m_openLink(PrivacyAddress());
  }
}

// The click arrives before the clicked box toggles itself: the twin takes the state the clicked
// box is about to have.
void CDlgMain::SyncConsentTwin(const CDuiString& clicked) {
  auto* box = dynamic_cast<CCheckBoxUI*>(m_PaintManager.FindControl(clicked.c_str()));
  const bool state = box && box->GetCheck();
  const wchar_t* twinName =
      clicked == L"permit_chk_default" ? L"permit_chk_custom" : L"permit_chk_default";
  if (auto* twin = dynamic_cast<CCheckBoxUI*>(m_PaintManager.FindControl(twinName))) {
    twin->SetCheck(!state, true);
  }
  TraceConsent(state);
}

void CDlgMain::ShowViews(bool main, bool defaultView, bool custom, bool installing, bool complete,
                         bool reinstall) {
  m_mainView->SetVisible(main);
  m_defaultView->SetVisible(defaultView);
  m_customView->SetVisible(custom);
  m_installingView->SetVisible(installing);
  m_completeView->SetVisible(complete);
  m_reinstallView->SetVisible(reinstall);
}

void CDlgMain::ShowInstallPage() { ShowViews(true, true, false, false, false, false); }
void CDlgMain::ShowProgressPage() { ShowViews(true, false, false, true, false, false); }
void CDlgMain::ShowFinishPage() { ShowViews(true, false, false, false, true, false); }
void CDlgMain::SwitchToReinstall() { ShowViews(false, false, false, false, false, true); }

void CDlgMain::SwitchDirPage() {
  m_defaultView->SetVisible(!m_defaultView->IsVisible());
  m_customView->SetVisible(!m_customView->IsVisible());
}

bool CDlgMain::KeepResourcesChosen() {
  const auto* box = dynamic_cast<CCheckBoxUI*>(m_PaintManager.FindControl(L"reuse_res_chk"));
  return box && box->GetCheck();
}

void CDlgMain::EndProcess() {
  static bool ending = false;
  if (!ending) {
    ending = true;
    if (::IsWindow(m_hWnd)) ::ShowWindow(m_hWnd, SW_HIDE);
    if (m_beforeExit) m_beforeExit();
    if (::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
  }
  ::ExitProcess(0);
}

void ReinstallQuestions::ShowNotice(const std::wstring& text, const std::wstring& caption) {
  ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
}
