// The functions an installer script calls: each has the host's plugin signature, takes its
// arguments from the script's string stack and leaves its results there. They drive the
// install-style window and, through the Un... and Uninst... functions, an uninstall wizard.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cwchar>
#include <memory>
#include <string>

#include "CleanupWorker.h"
#include "DlgMain.h"
#include "DlgUninstPage.h"
#include "InstallConfig.h"
#include "InstanceLock.h"
#include "LateImportFailureBox.h"
#include "RemovalEngine.h"
#include "ScriptExports.h"
#include "Win32Base/DpiAwareness.h"
#include "Win32Base/LateImports.h"
#include "Win32Base/ModulePath.h"
#include "Win32Base/UniqueHandle.h"

using namespace WindowKit;
using nsis::ScriptStack;

#define HOST_PARAMETERS                                                                       \
  HWND parent, int stringSize, wchar_t *variables, nsis::StackItem **stackTop, \
      nsis::ExtraParameters *extra

namespace {

const wchar_t kInstallTitle[] = L"雾岭行动2安装向导";
const wchar_t kUninstallTitle[] = L"雾岭行动2卸载向导";
const wchar_t kFolderDialogTitle[] = L"选择安装路径";

struct ExportState {
  nsis::HostArguments host;
  // Both windows live until the process ends with them; nothing frees them.
  CDlgMain* mainWindow = nullptr;
  CDlgUninstPage* uninstallWindow = nullptr;
  // The installation the script's uninstall window removes, read into a record of its own.
  std::unique_ptr<uninst::InstallConfig> uninstallConfig;
};

ExportState& State() {
  static ExportState state;
  return state;
}

ScriptStack Stack() { return ScriptStack(State().host); }

ScriptStack TakeHost(HWND parent, int stringSize, wchar_t* variables, nsis::StackItem** stackTop,
                     nsis::ExtraParameters* extra) {
  // In the plug-in every script call comes through here first: a library it can't bind shows
  // the same box as in uninstaller.exe rather than ending the installer without a word.
  win32::SetLateImportFailureHandler(uninst::ShowLateImportFailureAndExit);
  nsis::HostArguments& host = State().host;
  host.parent = parent;
  host.stringSize = stringSize;
  host.variables = variables;
  host.stackTop = stackTop;
  host.extra = extra;
  return Stack();
}

// The module whose code this is: uninstaller.exe, or the plugin library a host loaded. Its
// resources hold the layouts.
const char kInThisModule = 0;

HMODULE ThisModule() {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&kInThisModule), &module);
  return module;
}

// The host's notices: 0 and 1 say the module is about to be unloaded. A clean-up that still runs
// gets its time to end first.
UINT_PTR PluginCallback(int message) {
  if (message == 0 || message == 1) cleanup::WaitUntilIdle(cleanup::kExitWaitMs);
  return 0;
}

// A window's code must stay while the window exists, whatever the host unloads when its script
// ends: the module stays for the rest of the process once a window of it is made.
void PinThisModule() {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&kInThisModule), &module);
}

// The script's $INSTDIR: the host's variable 21.
std::wstring ScriptInstallDirectory() {
  const nsis::HostArguments& host = State().host;
  if (!host.variables || host.stringSize <= 0) return std::wstring();
  const wchar_t* value = host.variables + 21 * static_cast<size_t>(host.stringSize);
  std::wstring dir(value, wcsnlen(value, static_cast<size_t>(host.stringSize)));
  while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  return dir;
}

const wchar_t kNoInstallationText[] =
    L"安装目录中没有找到游戏的安装信息（installer.ini），无法卸载。";

// Registering keeps the module loaded between calls, so the windows outlive each call.
void RegisterWithHost() {
  const nsis::ExtraParameters* extra = State().host.extra;
  if (extra && extra->RegisterPluginCallback) extra->RegisterPluginCallback(ThisModule(), PluginCallback);
}

void RunScriptFunction(int32_t function) {
  const nsis::ExtraParameters* extra = State().host.extra;
  if (extra && extra->ExecuteCodeSegment) extra->ExecuteCodeSegment(function, nullptr);
}

CControlUI* MainControl(const std::wstring& name) {
  CDlgMain* window = State().mainWindow;
  return window ? window->GetPaintManager().FindControl(name.c_str()) : nullptr;
}

template <typename Control>
Control* MainControlAs(const std::wstring& name) {
  return dynamic_cast<Control*>(MainControl(name));
}

// Created hidden by the first export that needs it, for the script's installation directory
// ($INSTDIR; the plugin's own folder is the host's temporary one). A directory without the
// installation's settings can't be uninstalled: the window says so and its button stays off.
CDlgUninstPage* UninstallWindow() {
  ExportState& state = State();
  if (!state.uninstallWindow) {
    RegisterWithHost();
    PinThisModule();
    CPaintManagerUI::SetInstance(ThisModule());
    const std::wstring dir = ScriptInstallDirectory();
    state.uninstallConfig = std::make_unique<uninst::InstallConfig>();
    const bool installed = !dir.empty() && state.uninstallConfig->LoadInstallerSettings(dir);
    if (installed) state.uninstallConfig->LoadPlatformConfig(dir);
    // The same lock as uninstaller.exe's: one removal of an installation at a time.
    bool busy = false;
    if (installed) {
      uninst::InstanceLock lock(uninst::InstanceMutexName(state.uninstallConfig->RegisterKey()));
      busy = lock.HeldElsewhere();
      if (!busy) lock.KeepForProcess();
    }
    auto window = std::make_unique<CDlgUninstPage>(dir, state.uninstallConfig.get());
    const win32::PerMonitorDpiScope drawnAtTheScreensScale;
    if (!window->Create(nullptr, kUninstallTitle, WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                        WS_EX_CONTROLPARENT | WS_EX_APPWINDOW, 0, 0, 600, 800)) {
      return nullptr;
    }
    window->CenterWindow();
    window->ShowWindow(false, false);
    window->m_scriptCallback = RunScriptFunction;
    if (!installed) window->RefuseUninstall(kNoInstallationText);
    if (busy) window->RefuseUninstall(uninst::kAlreadyRunningMessage);
    state.uninstallWindow = window.release();
  }
  return state.uninstallWindow;
}

HWND HandleFromNumber(int32_t number) {
  return reinterpret_cast<HWND>(static_cast<intptr_t>(number));
}

int32_t NumberFromHandle(HWND window) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(window));
}

void ShowAndRun(CWindowWnd& window) {
  window.ShowWindow(true, true);
  CPaintManagerUI::MessageLoop();
}

void BindControl(ScriptBindings& bindings) {
  const ScriptStack stack = Stack();
  const std::wstring name = stack.PopText(nsis::kControlNameUnits);
  bindings[name] = stack.PopNumber();
}

void PushFound(CPaintManagerUI* manager) {
  const ScriptStack stack = Stack();
  const std::wstring name = stack.PopText(nsis::kControlNameUnits);
  stack.PushNumber(manager && manager->FindControl(name.c_str()) ? 0 : -1);
}

void SetSpaceLabel(const wchar_t* label, HOST_PARAMETERS) {
  const ScriptStack stack = TakeHost(parent, stringSize, variables, stackTop, extra);
  const int32_t mebibytes = stack.PopNumber();
  if (CControlUI* control = MainControl(label)) control->SetText(nsis::SpaceText(mebibytes).c_str());
}

void StepTab(int step, HOST_PARAMETERS) {
  const ScriptStack stack = TakeHost(parent, stringSize, variables, stackTop, extra);
  if (auto* tabs = MainControlAs<CTabLayoutUI>(stack.PopText())) tabs->SelectItem(tabs->GetCurSel() + step);
}

template <void (CDlgMain::*View)()>
void SwitchView(HOST_PARAMETERS) {
  TakeHost(parent, stringSize, variables, stackTop, extra);
  if (CDlgMain* window = State().mainWindow) (window->*View)();
}

}  // namespace

TOLK_SCRIPT_FUNCTION(InitDUISetup) {
  const ScriptStack stack = TakeHost(parent, stringSize, variables, stackTop, extra);
  RegisterWithHost();
  ExportState& state = State();
  if (!state.mainWindow) {
    PinThisModule();
    CPaintManagerUI::SetInstance(ThisModule());
    auto window = std::make_unique<CDlgMain>();
    window->m_beforeExit = [] { cleanup::WaitUntilIdle(cleanup::kExitWaitMs); };
    const win32::PerMonitorDpiScope drawnAtTheScreensScale;
    if (window->Create(nullptr, kInstallTitle, WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                       WS_EX_APPWINDOW | WS_EX_STATICEDGE, 0, 0, 600, 800)) {
      window->CenterWindow();
      window->ShowWindow(false, false);
      window->m_scriptCallback = RunScriptFunction;
      state.mainWindow = window.release();
    }
  }
  stack.PushNumber(state.mainWindow ? NumberFromHandle(state.mainWindow->GetHWND()) : -1);
}

TOLK_SCRIPT_FUNCTION(ShowPage) {
  TakeHost(parent, stringSize, variables, stackTop, extra);
  if (CDlgMain* window = State().mainWindow) ShowAndRun(*window);
}

TOLK_SCRIPT_FUNCTION(ExitDUISetup) {
  (void)parent, (void)stringSize, (void)variables, (void)stackTop, (void)extra;
  // A clean-up cut short would leave half an installation behind.
  cleanup::WaitUntilIdle(cleanup::kExitWaitMs);
  ::ExitProcess(0);
}

TOLK_SCRIPT_FUNCTION(FindControl) {
  (void)parent, (void)stringSize, (void)variables, (void)stackTop, (void)extra;
  CDlgMain* window = State().mainWindow;
  PushFound(window ? &window->GetPaintManager() : nullptr);
}

TOLK_SCRIPT_FUNCTION(OnControlBindNSISScript) {
  (void)parent, (void)stringSize, (void)variables, (void)stackTop, (void)extra;
  ScriptBindings unbound;
  CDlgMain* window = State().mainWindow;
  // Without the window the pops still happen, so the script's stack stays as it expects.
  BindControl(window ? window->m_scriptBindings : unbound);
}

TOLK_SCRIPT_FUNCTION(GetCheckboxStatus) {
  const ScriptStack stack = TakeHost(parent, stringSize, variables, stackTop, extra);
  const auto* box = MainControlAs<CCheckBoxUI>(stack.PopText());
  stack.PushNumber(box ? (box->GetCheck() ? 1 : 0) : -1);
}

TOLK_SCRIPT_FUNCTION(GetPermitValue) {
  const ScriptStack stack = TakeHost(parent, stringSize, variables, stackTop, extra);
  const auto* byDefault = MainControlAs<CCheckBoxUI>(L"permit_chk_default");
  const auto* custom = MainControlAs<CCheckBoxUI>(L"permit_chk_custom");
  const bool defaultState = byDefault && byDefault->GetCheck();
  stack.PushNumber((custom ? defaultState && custom->GetCheck() : defaultState) ? 1 : 0);
}

TOLK_SCRIPT_FUNCTION(GetDirValue) {
  const ScriptStack stack = TakeHost(parent, stringSize, variables, stackTop, extra);
  const CControlUI* label = MainControl(L"dir_lab_custom");
  stack.PushText(label ? label->GetText() : std::wstring());
}

TOLK_SCRIPT_FUNCTION(SetDirValue) {
  const ScriptStack stack = TakeHost(parent, stringSize, variables, stackTop, extra);
  const std::wstring text = stack.PopText();
  if (CControlUI* label = MainControl(L"dir_lab_custom")) label->SetText(text.c_str());
}

TOLK_SCRIPT_FUNCTION(SelectInstallDir) {
  const ScriptStack stack = TakeHost(parent, stringSize, variables, stackTop, extra);
  const std::wstring name = stack.PopText();
  CDlgMain* window = State().mainWindow;
  if (!window) {
    stack.PushText(std::wstring());
    return;
  }
  const win32::ComApartment com;
  BROWSEINFOW info{};
  info.hwndOwner = window->GetHWND();
  info.lpszTitle = kFolderDialogTitle;
  info.ulFlags = BIF_NEWDIALOGSTYLE;
  const win32::ItemIdList chosen(::SHBrowseForFolderW(&info));
  wchar_t path[MAX_PATH] = {};
  if (!chosen || !::SHGetPathFromIDListW(chosen.get(), path)) {
    stack.PushText(std::wstring());
    return;
  }
  const std::wstring result = nsis::WithSubdirectory(path, name);
  if (CControlUI* label = MainControl(L"dir_lab_custom")) label->SetText(result.c_str());
  stack.PushText(result);
}

TOLK_SCRIPT_FUNCTION(SetRequireSpaceValue) {
  SetSpaceLabel(L"need_lab_custom", parent, stringSize, variables, stackTop, extra);
}

TOLK_SCRIPT_FUNCTION(SetFreeSpaceValue) {
  SetSpaceLabel(L"valid_lab_custom", parent, stringSize, variables, stackTop, extra);
}

TOLK_SCRIPT_FUNCTION(SetSliderRange) {
  const ScriptStack stack = TakeHost(parent, stringSize, variables, stackTop, extra);
  const std::wstring name = stack.PopText();
  const int32_t minimum = stack.PopNumber();
  const int32_t maximum = stack.PopNumber();
  if (auto* progress = MainControlAs<CProgressUI>(name)) {
    progress->SetMaxValue(maximum);
    progress->SetMinValue(minimum);
  }
}

TOLK_SCRIPT_FUNCTION(SetSliderValue) {
  const ScriptStack stack = TakeHost(parent, stringSize, variables, stackTop, extra);
  const std::wstring name = stack.PopText();
  const int32_t value = stack.PopNumber();
  if (auto* progress = MainControlAs<CProgressUI>(name)) progress->SetValue(value);
}

TOLK_SCRIPT_FUNCTION(ShowInstallPage) {
  SwitchView<&CDlgMain::ShowInstallPage>(parent, stringSize, variables, stackTop, extra);
}

TOLK_SCRIPT_FUNCTION(ShowProgressPage) {
  SwitchView<&CDlgMain::ShowProgressPage>(parent, stringSize, variables, stackTop, extra);
}

TOLK_SCRIPT_FUNCTION(ShowFinishPage) {
  SwitchView<&CDlgMain::ShowFinishPage>(parent, stringSize, variables, stackTop, extra);
}

TOLK_SCRIPT_FUNCTION(SwitchToReinstall) {
  SwitchView<&CDlgMain::SwitchToReinstall>(parent, stringSize, variables, stackTop, extra);
}

TOLK_SCRIPT_FUNCTION(SwitchDirPage) {
  SwitchView<&CDlgMain::SwitchDirPage>(parent, stringSize, variables, stackTop, extra);
}

TOLK_SCRIPT_FUNCTION(NextPage) { StepTab(1, parent, stringSize, variables, stackTop, extra); }

TOLK_SCRIPT_FUNCTION(PrePage) { StepTab(-1, parent, stringSize, variables, stackTop, extra); }

TOLK_SCRIPT_FUNCTION(GetCtrlPos) {
  const ScriptStack stack = TakeHost(parent, stringSize, variables, stackTop, extra);
  RECT rect{};
  ::GetClientRect(HandleFromNumber(stack.PopNumber()), &rect);
  POINT topLeft{rect.left, rect.top};
  POINT bottomRight{rect.right, rect.bottom};
  ::ClientToScreen(State().host.parent, &topLeft);
  ::ClientToScreen(State().host.parent, &bottomRight);
  stack.PushNumber(bottomRight.y);
  stack.PushNumber(bottomRight.x);
  stack.PushNumber(topLeft.y);
  stack.PushNumber(topLeft.x);
}

TOLK_SCRIPT_FUNCTION(GetDialogSize) {
  const ScriptStack stack = TakeHost(parent, stringSize, variables, stackTop, extra);
  RECT rect{};
  ::GetWindowRect(HandleFromNumber(stack.PopNumber()), &rect);
  stack.PushNumber(rect.bottom - rect.top);
  stack.PushNumber(rect.right - rect.left);
}

TOLK_SCRIPT_FUNCTION(GetDialogStyle) {
  const ScriptStack stack = TakeHost(parent, stringSize, variables, stackTop, extra);
  stack.PushNumber(static_cast<int32_t>(::GetWindowLongA(HandleFromNumber(stack.PopNumber()), GWL_STYLE)));
}

TOLK_SCRIPT_FUNCTION(GetSetupPath) {
  const ScriptStack stack = TakeHost(parent, stringSize, variables, stackTop, extra);
  stack.PushText(win32::ModulePath());
}

TOLK_SCRIPT_FUNCTION(TryDeleteDirs) {
  const ScriptStack stack = TakeHost(parent, stringSize, variables, stackTop, extra);
  const std::wstring directory = stack.PopText();
  uninst::CleanupResult result = uninst::CleanupResult::Refused;
  if (CDlgMain* window = State().mainWindow) {
    // The user's choice as it stands now; the script goes on once the clean-up has ended.
    result = cleanup::RunAndWait(directory, window->KeepResourcesChosen());
  }
  stack.PushText(uninst::CleanupResultWord(result));
}

TOLK_SCRIPT_FUNCTION(StartUninst) {
  TakeHost(parent, stringSize, variables, stackTop, extra).PopText();
}

TOLK_SCRIPT_FUNCTION(Trace) {
  TakeHost(parent, stringSize, variables, stackTop, extra).PopText(nsis::kTraceUnits);
}

TOLK_SCRIPT_FUNCTION(add) {
  const ScriptStack stack = TakeHost(parent, stringSize, variables, stackTop, extra);
  const int32_t a = stack.PopNumber();
  const int32_t b = stack.PopNumber();
  stack.PushNumber(nsis::WrappingSum(a, b));
}

TOLK_SCRIPT_FUNCTION(InitUninstPage) {
  TakeHost(parent, stringSize, variables, stackTop, extra);
  RegisterWithHost();
}

TOLK_SCRIPT_FUNCTION(UninstShowPage) {
  TakeHost(parent, stringSize, variables, stackTop, extra);
  if (CDlgUninstPage* window = UninstallWindow()) ShowAndRun(*window);
}

TOLK_SCRIPT_FUNCTION(UnFindControl) {
  (void)parent, (void)stringSize, (void)variables, (void)stackTop, (void)extra;
  CDlgUninstPage* window = UninstallWindow();
  PushFound(window ? &window->GetPaintManager() : nullptr);
}

TOLK_SCRIPT_FUNCTION(UnOnControlBindNSISScript) {
  (void)parent, (void)stringSize, (void)variables, (void)stackTop, (void)extra;
  ScriptBindings unbound;
  CDlgUninstPage* window = UninstallWindow();
  BindControl(window ? window->m_scriptBindings : unbound);
}

TOLK_SCRIPT_FUNCTION(UninstReasonSel) {
  const ScriptStack stack = TakeHost(parent, stringSize, variables, stackTop, extra);
  const int32_t index = stack.PopNumber();
  if (CDlgUninstPage* window = UninstallWindow()) window->ToggleReason(index);
}

CDlgMain* ScriptMainWindow() { return State().mainWindow; }
CDlgUninstPage* ScriptUninstallWindow() { return State().uninstallWindow; }
