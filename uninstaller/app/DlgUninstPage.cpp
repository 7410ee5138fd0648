#include "DlgUninstPage.h"

#include <chrono>
#include <cstdint>
#include <cwchar>
#include <new>
#include <vector>

#include "DeviceData.h"
#include "InstallConfig.h"
#include "RemovalLog.h"
#include "RemovalMailbox.h"
#include "ProgramCopy.h"
#include "TextUtil.h"
#include "UninstallReports.h"
#include "UninstallSequence.h"

using namespace WindowKit;

namespace {

// How often the window collects the removal's updates, and so draws at most however fast the
// files go: ten times a second moves the bar and the file name smoothly enough, and every drawing
// of this large layered window costs the system a copy of the whole window, time that the
// removal shares the processor with.
constexpr UINT kRemovalTimer = 1;
constexpr UINT kRemovalTimerMs = 100;

// Once the reasons page is up, the later pages are drawn where nobody sees them (below).
constexpr UINT kDrawAheadTimer = 2;
constexpr UINT kDrawAheadDelayMs = 250;

}  // namespace

unsigned IconGroupForPlatform(const std::string& platformName) {
  if (platformName == "rulo") return 105;
  if (platformName == "test" || platformName == "livetest") return 106;
  if (platformName == "match") return 107;
  return 104;
}

CDlgUninstPage::CDlgUninstPage(std::wstring installDir, uninst::InstallConfig* config)
    : m_config(config ? config : &uninst::TheInstallConfig()),
      m_installDir(std::move(installDir)),
      m_mailbox(std::make_shared<uninst::RemovalMailbox>()) {
  for (size_t i = 0; i < 8; ++i) {
    std::wcsncpy(m_reasonText[i], uninst::kReasonTexts[i], 49);
  }
}

CDlgUninstPage::~CDlgUninstPage() = default;

LRESULT CDlgUninstPage::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_NCLBUTTONDBLCLK:
      return 0;  // never maximised
    case WM_CLOSE:
      // The system menu, Alt+F4, the taskbar and btnCancel all arrive here; the toolkit's own
      // close would only destroy the window and leave a started uninstall unfinished.
      EndProgram();
    case WM_TIMER:
      if (wParam == kRemovalTimer) {
        CollectRemovalUpdates();
        return 0;
      }
      if (wParam == kDrawAheadTimer) {
        ::KillTimer(m_hWnd, kDrawAheadTimer);
        DrawLaterPagesAhead();
        return 0;
      }
      break;
    default:
      break;
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void CDlgUninstPage::InitWindow() {
  m_pageOne = m_PaintManager.FindControl(L"background_one");
  m_pageTwo = m_PaintManager.FindControl(L"background_two");
  m_pageThree = m_PaintManager.FindControl(L"background_thr");
  m_errorPage = m_PaintManager.FindControl(L"background_err");
  // What the later pages draw is loaded now, before anyone waits: the images and the label's font
  // (a large CJK font) loaded at their first showing would hold the window's thread while the
  // removal starts.
  for (CControlUI* page : {m_pageTwo, m_pageThree}) m_PaintManager.GetImage(page->GetBkImage());
  m_PaintManager.GetImage(L"bar.png");
  m_PaintManager.GetFont(0);
  SetIcon(IconGroupForPlatform(m_config->PlatformName()));
  ::SetTimer(m_hWnd, kDrawAheadTimer, kDrawAheadDelayMs, nullptr);
}

// The progress and finish pages are drawn once into a buffer that nobody sees, while the user
// reads the reasons: their images are then stretched to size and their texts' glyphs made, so the
// click and the end of the removal each show their page in one short frame instead of holding the
// window while the removal begins or ends. The reasons page is shown again before anything is
// painted; the screen never sees the others.
void CDlgUninstPage::DrawLaterPagesAhead() {
  if (m_uninstallStarted || m_starting || m_finished || !m_pageOne) return;
  RECT rect{};
  ::GetWindowRect(m_hWnd, &rect);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return;
  std::vector<uint32_t> scratch;
  try {
    scratch.resize(size_t(width) * size_t(height));
  } catch (const std::bad_alloc&) {
    return;  // they are drawn when first shown instead
  }
  for (CControlUI* page : {m_pageTwo, m_pageThree}) {
    if (!page) continue;
    m_pageOne->SetVisible(false);
    page->SetVisible(true);
    m_PaintManager.Render(scratch.data(), width, height);
    page->SetVisible(false);
    m_pageOne->SetVisible(true);
  }
}

void CDlgUninstPage::Notify(TNotifyUI& msg) {
  NotifyWithScript(*this, m_scriptBindings, m_scriptCallback, msg);
}

void CDlgUninstPage::OnClick(TNotifyUI& msg) {
  const CDuiString name = msg.pSender ? msg.pSender->GetName() : CDuiString();
  if (name == L"btnUninst") {
    StartUninstallFromWizard();
    return;
  }
  if (name == L"btnCancel") {
    ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    EndProgram();
  }
  if (name == L"btnUninstFinish" || name == L"btnErrClose") EndProgram();
  if (name.size() == 4 && name.compare(0, 3, L"ckb") == 0 && name[3] >= L'1' && name[3] <= L'8') {
    // The box toggles itself on every click; both start unselected, so flag and box agree.
    const size_t index = static_cast<size_t>(name[3] - L'1');
    m_reasonChecked[index] = !m_reasonChecked[index];
  }
}

void CDlgUninstPage::ToggleReason(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(m_reasonChecked.size())) return;
  m_reasonChecked[static_cast<size_t>(index)] = !m_reasonChecked[static_cast<size_t>(index)];
}

void CDlgUninstPage::ShowCurrentFile(const std::wstring& path) {
  if (CControlUI* label = m_PaintManager.FindControl(L"file_lab")) label->SetText(path.c_str());
}

void CDlgUninstPage::RefuseUninstall(const std::wstring& reason) {
  if (CControlUI* button = m_PaintManager.FindControl(L"btnUninst")) button->SetEnabled(false);
  if (CControlUI* label = m_PaintManager.FindControl(L"notice_lab")) label->SetText(reason.c_str());
  m_refused = true;
}

void CDlgUninstPage::StartUninstallFromWizard() {
  // The reason page stays clickable until the first update arrives, and a refusal's box leaves the
  // window usable: one start per process, and a close meanwhile finds nothing started.
  if (m_uninstallStarted || m_starting || m_refused) return;
  m_starting = true;
  ::SetTimer(m_hWnd, kRemovalTimer, kRemovalTimerMs, nullptr);
  std::array<std::wstring, 8> texts;
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = m_reasonText[i];
  m_log = uninst::StandardRemovalLog();
  m_uninstallStarted = uninst::StartUninstall(m_installDir, m_reasonChecked, texts, m_mailbox,
                                              *m_config, m_reports, m_log);
  m_starting = false;
  // Refused, and the user was told why: nothing was touched.
  if (!m_uninstallStarted && m_hWnd) ::KillTimer(m_hWnd, kRemovalTimer);
}

void CDlgUninstPage::CollectRemovalUpdates() {
  for (const uninst::WizardUpdate& update : m_mailbox->TakeUpdates()) Apply(update);
}

void CDlgUninstPage::Apply(const uninst::WizardUpdate& update) {
  using Kind = uninst::WizardUpdate::Kind;
  switch (update.kind) {
    case Kind::ProgressPage:
      m_pageOne->SetVisible(false);
      m_pageTwo->SetVisible(true);
      break;
    case Kind::ProgressRange:
      m_progress = dynamic_cast<CProgressUI*>(m_PaintManager.FindControl(L"prgUninst"));
      if (m_progress) {
        m_progress->SetMaxValue(update.second);
        m_progress->SetMinValue(update.first);
      }
      break;
    case Kind::ProgressValue:
      if (m_progress) m_progress->SetValue(update.first);
      break;
    case Kind::CurrentFile:
      ShowCurrentFile(update.text);
      break;
    case Kind::FinishPage:
      m_removeInstallDir = update.first != 0;
      m_finished = true;
      if (CControlUI* label = m_PaintManager.FindControl(L"kept_lab")) label->SetText(update.text.c_str());
      m_pageOne->SetVisible(false);
      m_pageTwo->SetVisible(false);
      m_pageThree->SetVisible(true);
      ::KillTimer(m_hWnd, kRemovalTimer);
      break;
    case Kind::ErrorPage:
      m_finished = true;
      if (CControlUI* label = m_PaintManager.FindControl(L"error_lab")) label->SetText(update.text.c_str());
      m_pageOne->SetVisible(false);
      m_pageTwo->SetVisible(false);
      m_pageThree->SetVisible(false);
      if (m_errorPage) m_errorPage->SetVisible(true);
      ::KillTimer(m_hWnd, kRemovalTimer);
      break;
  }
}

void CDlgUninstPage::EndProgram() {
  if (!m_ending) {
    m_ending = true;
    if (::IsWindow(m_hWnd)) {
      ::KillTimer(m_hWnd, kRemovalTimer);
      ::DestroyWindow(m_hWnd);
    }
    if (m_uninstallStarted) {
      // A window closed during the removal lets the worker finish what the user confirmed. The
      // reports are bounded by their time-outs.
      bool removeInstallDir = m_removeInstallDir;
      m_mailbox->WaitForFinish(std::chrono::hours(24), removeInstallDir);
      m_reports.WaitUntilSent(2 * uninst::kReportDeadline);
    }
    // The running copy and its folder go once the process has ended, whatever the user chose:
    // the installation's own program went with the removal like any of its files.
    const std::string selfRemoval = uninst::LeaveRunningCopy();
    if (!selfRemoval.empty()) m_log.Note(selfRemoval);
    // A wizard closed as soon as it appeared may still be asking for the graphics adapters.
    uninst::WaitForGraphicsAdaptersLookAhead(std::chrono::seconds(10));
  }
  ::ExitProcess(0);
}
