#pragma once
// The install-style window: the one-click and the custom install, the progress, the finish and
// the removal of an older installation before a reinstall. An installer script drives it.
#include <atomic>
#include <functional>
#include <string>

#include "WindowKit/WindowKit.h"
#include "DesktopShell.h"
#include "RemovalEngine.h"
#include "ScriptBindings.h"

// The two pages the consent text links to.
std::wstring LicenceAddress();
std::wstring PrivacyAddress();

// What the reinstall clean-up asks, answered from the window's state when the clean-up started:
// the worker never reads a control, which may be gone by the time it asks.
class ReinstallQuestions : public uninst::RemovalObserver {
 public:
  explicit ReinstallQuestions(bool keepResources) : keep_(keepResources) {}
  bool KeepLocalResources() override { return keep_; }
  void ShowNotice(const std::wstring& text, const std::wstring& caption) override;

 private:
  const bool keep_;
};

class CDlgMain : public WindowKit::WindowImplBase {
 public:
  CDlgMain();
  ~CDlgMain() override;

  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void InitWindow() override;
  void OnClick(WindowKit::TNotifyUI& msg) override;
  void Notify(WindowKit::TNotifyUI& msg) override;

  void ShowInstallPage();
  void ShowProgressPage();
  void ShowFinishPage();
  void SwitchToReinstall();
  // Flips the default and the custom view each on its own; the others stay as they are.
  void SwitchDirPage();

  // A ticked "reuse_res_chk" keeps the resources, a missing one doesn't; read on the window's thread.
  bool KeepResourcesChosen();
  // Runs before the process ends through the window (close_btn, a close from the system), so
  // that an exit doesn't cut a running clean-up short.
  std::function<void()> m_beforeExit;

  ScriptBindings m_scriptBindings;
  ScriptCallback m_scriptCallback;
  // Where the licence and privacy links go. By default the page opens as the signed-in user
  // through m_desktopShell, or the address is shown in a box: never started from this elevated
  // process.
  std::function<void(const std::wstring&)> m_openLink;
  // The desktop's shell that the default m_openLink goes through; never null.
  uninst::DesktopShell* m_desktopShell = &uninst::TheDesktopShell();

 protected:
  LPCTSTR GetWindowClassName() const override { return L"CDlgMain"; }
  WindowKit::CDuiString GetSkinFolder() override { return WindowKit::CDuiString(); }
  WindowKit::CDuiString GetSkinFile() override { return L"install.xml"; }
  WindowKit::UILIB_RESOURCETYPE GetResourceType() const override {
    return WindowKit::UILIB_ZIPRESOURCE;
  }
  UINT GetResourceID() const override { return 103; }

 private:
  void ShowViews(bool main, bool defaultView, bool custom, bool installing, bool complete,
                 bool reinstall);
  void SyncConsentTwin(const WindowKit::CDuiString& clicked);

  WindowKit::CControlUI* m_mainView = nullptr;
  WindowKit::CControlUI* m_defaultView = nullptr;
  WindowKit::CControlUI* m_customView = nullptr;
  WindowKit::CControlUI* m_installingView = nullptr;
  WindowKit::CControlUI* m_completeView = nullptr;
  WindowKit::CControlUI* m_reinstallView = nullptr;
  [[noreturn]] void EndProcess();
};
