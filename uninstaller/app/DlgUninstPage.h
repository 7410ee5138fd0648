#pragma once
// The uninstall wizard: the reason page, the progress page and the finish page.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "WindowKit/WindowKit.h"
#include "RemovalLog.h"
#include "ReportCourier.h"
#include "ScriptBindings.h"

namespace uninst {
class InstallConfig;
class RemovalMailbox;
struct WizardUpdate;
}  // namespace uninst

// Icon group of the window for a platform name (compared exactly): 104 to 107.
unsigned IconGroupForPlatform(const std::string& platformName);

class CDlgUninstPage : public WindowKit::WindowImplBase {
 public:
  // The installation in installDir, described by config (the process-wide record when none).
  explicit CDlgUninstPage(std::wstring installDir, uninst::InstallConfig* config = nullptr);
  ~CDlgUninstPage() override;

  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void InitWindow() override;
  void OnClick(WindowKit::TNotifyUI& msg) override;
  void Notify(WindowKit::TNotifyUI& msg) override;
  // Puts a path into the label "file_lab", when the layout has one.
  void ShowCurrentFile(const std::wstring& path);
  // This window can't uninstall: the uninstall button is disabled and the reason page says why.
  void RefuseUninstall(const std::wstring& reason);
  // Whether a removal runs that the program must not cut short.
  bool RemovalRunning() const { return m_uninstallStarted && !m_finished; }

  // Script hosts bind controls to callbacks; the callback receives the bound number minus 1.
  ScriptBindings m_scriptBindings;
  ScriptCallback m_scriptCallback;

  const std::array<bool, 8>& ReasonChecked() const { return m_reasonChecked; }
  // Inverts the flag of reason index (0 to 7) for a script; other indices are ignored.
  void ToggleReason(int32_t index);
  bool UninstallStarted() const { return m_uninstallStarted; }

 protected:
  LPCTSTR GetWindowClassName() const override { return L"CDlgUninstPage"; }
  WindowKit::CDuiString GetSkinFolder() override { return WindowKit::CDuiString(); }
  WindowKit::CDuiString GetSkinFile() override { return L"uninstall.xml"; }
  WindowKit::UILIB_RESOURCETYPE GetResourceType() const override {
    return WindowKit::UILIB_ZIPRESOURCE;
  }
  UINT GetResourceID() const override { return 103; }

 private:
  void StartUninstallFromWizard();
  void CollectRemovalUpdates();
  void DrawLaterPagesAhead();
  void Apply(const uninst::WizardUpdate& update);
  // Every way out: the window goes, a started uninstall is finished and its reports delivered,
  // the running copy's removal is scheduled, and the process ends with 0.
  [[noreturn]] void EndProgram();

  WindowKit::CControlUI* m_pageOne = nullptr;
  WindowKit::CControlUI* m_pageTwo = nullptr;
  WindowKit::CControlUI* m_pageThree = nullptr;
  WindowKit::CControlUI* m_errorPage = nullptr;
  uninst::InstallConfig* m_config;
  std::array<bool, 8> m_reasonChecked{};
  wchar_t m_reasonText[8][50] = {};
  std::wstring m_installDir;
  bool m_uninstallStarted = false;
  bool m_removeInstallDir = false;

  WindowKit::CProgressUI* m_progress = nullptr;
  std::shared_ptr<uninst::RemovalMailbox> m_mailbox;
  uninst::ReportCourier m_reports;
  // The removal's log, kept to its last line: the running copy's removal that follows it.
  uninst::RemovalLog m_log;
  bool m_starting = false;
  bool m_ending = false;
  bool m_finished = false;
  bool m_refused = false;  // the error page: the installation is whole, nothing may go
};
