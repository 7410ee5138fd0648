// The script functions called as a host calls them, in the test's own process: the install-style
// window they create and fill, the consent boxes and views under real clicks, the bindings, and
// the script's uninstall wizard. The windows live as long as the process, as they do in a host.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "DlgMain.h"
#include "DlgUninstPage.h"
#include "InstallLayout.h"
#include "ScriptExports.h"
#include "ScriptHost.h"
#include "TestSupport.h"
#include "Win32Base/TextConvert.h"
#include "WindowPump.h"
#include "WindowScreenshot.h"

using script_test::Host;
using namespace testing_support;
namespace install = drive::install;

namespace {

using ScriptFunction = void(__cdecl*)(HWND, int, wchar_t*, nsis::StackItem**, nsis::ExtraParameters*);

// What the host's callbacks were asked, and what the window showed when a script function ran.
struct HostRecord {
  std::vector<int> functions;
  std::vector<bool> clickedBoxWhenRun;
  int registrations = 0;
} g_record;

int __stdcall RecordFunction(int function, HWND) {
  g_record.functions.push_back(function);
  return 0;
}

int __stdcall RecordRegistration(HMODULE module, nsis::PluginCallback callback) {
  EXPECT_EQ(module, GetModuleHandleW(nullptr));
  EXPECT_EQ(callback(1), 0u);
  ++g_record.registrations;
  return 0;
}

nsis::ExtraParameters g_extra{nullptr, RecordFunction, nullptr, RecordRegistration};

// Calls a function with the test's stack pushed (the last text on top) and returns what it left.
std::vector<std::wstring> Call(ScriptFunction function, std::vector<std::wstring> pushed = {},
                               HWND parent = nullptr) {
  static Host host;
  host.Drain();
  for (const std::wstring& text : pushed) host.Push(text);
  function(parent, host.args.stringSize, nullptr, host.args.stackTop, &g_extra);
  return host.Drain();
}

std::wstring Number(long value) { return std::to_wstring(value); }

// The thread as an installer runs it that declares nothing of the screen's scale: Windows would
// stretch what its windows draw.
class AsAnUnawareHost {
 public:
  AsAnUnawareHost() : previous_(SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_UNAWARE)) {}
  ~AsAnUnawareHost() { SetThreadDpiAwarenessContext(previous_); }
  AsAnUnawareHost(const AsAnUnawareHost&) = delete;
  AsAnUnawareHost& operator=(const AsAnUnawareHost&) = delete;

 private:
  DPI_AWARENESS_CONTEXT previous_;
};

bool DrawsAtItsMonitorsScale(HWND window) {
  return GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(window)) == DPI_AWARENESS_PER_MONITOR_AWARE;
}

CDlgMain& Main() {
  static CDlgMain* window = [] {
    const AsAnUnawareHost host;
    const auto pushed = Call(InitDUISetup);
    EXPECT_EQ(pushed.size(), 1u);
    return ScriptMainWindow();
  }();
  return *window;
}

WindowKit::CControlUI* Control(const wchar_t* name) {
  return Main().GetPaintManager().FindControl(name);
}

bool Ticked(const wchar_t* name) {
  return dynamic_cast<WindowKit::CCheckBoxUI*>(Control(name))->GetCheck();
}

void Click(POINT client) {
  Pump(50);
  PostClick(Main().GetHWND(), client);
}

std::vector<bool> ShownViews() {
  std::vector<bool> shown;
  for (const wchar_t* name : {L"install_main_view", L"install_default_view", L"install_custom_view",
                              L"installing_view", L"complete_view", L"reinstall_view"}) {
    shown.push_back(Control(name)->IsVisible());
  }
  return shown;
}

// Declared first, so that it runs before anything has created the window.
TEST(ScriptFunctions, BeforeTheWindowExistsTheyDoNothingAndPushWhatAMissingControlGives) {
  static Host early;
  early.Push(L"run_btn");
  // No function has taken the host's arguments yet: the result has nowhere to go.
  FindControl(nullptr, 1024, nullptr, nullptr, nullptr);
  EXPECT_EQ(early.Drain(), std::vector<std::wstring>{L"run_btn"});

  EXPECT_EQ(Call(GetCheckboxStatus, {L"reuse_res_chk"}), std::vector<std::wstring>{L"-1"});
  EXPECT_EQ(Call(FindControl, {L"run_btn"}), std::vector<std::wstring>{L"-1"});
  EXPECT_EQ(Call(GetPermitValue), std::vector<std::wstring>{L"0"});
  EXPECT_EQ(Call(GetDirValue), std::vector<std::wstring>{L""});
  EXPECT_EQ(Call(SelectInstallDir, {L"Game"}), std::vector<std::wstring>{L""});
  EXPECT_TRUE(Call(OnControlBindNSISScript, {L"7", L"run_btn"}).empty());
  for (ScriptFunction view : {ShowInstallPage, ShowProgressPage, ShowFinishPage, SwitchToReinstall,
                              SwitchDirPage, ShowPage}) {
    EXPECT_TRUE(Call(view).empty());
  }
  EXPECT_EQ(ScriptMainWindow(), nullptr);
}

TEST(ScriptFunctions, InitDUISetupCreatesTheHiddenWindowAndPushesItsHandle) {
  Main();
  const int before = g_record.registrations;
  const auto pushed = Call(InitDUISetup);
  ASSERT_EQ(pushed.size(), 1u);
  const HWND window = Main().GetHWND();
  EXPECT_EQ(pushed[0], Number(static_cast<long>(reinterpret_cast<intptr_t>(window))));
  EXPECT_EQ(g_record.registrations, before + 1);
  EXPECT_FALSE(IsWindowVisible(window));
  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  EXPECT_STREQ(title, L"雾岭行动2安装向导");
  RECT rect{};
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.right - rect.left, 960);
  EXPECT_EQ(rect.bottom - rect.top, 750);
  EXPECT_EQ(ShownViews(), std::vector<bool>(6, false));
  // Made for a host that declares nothing, still drawn at the screen's scale by the window itself.
  EXPECT_TRUE(DrawsAtItsMonitorsScale(window));
}

TEST(ScriptFunctions, StackResultsInTheirOrder) {
  Main();
  const std::wstring handle = Number(static_cast<long>(reinterpret_cast<intptr_t>(Main().GetHWND())));
  RECT outer{};
  GetWindowRect(Main().GetHWND(), &outer);
  const struct {
    const char* what;
    ScriptFunction function;
    std::vector<std::wstring> pushed;
    std::vector<std::wstring> left;  // top first
  } cases[] = {
      {"add", add, {L"2", L"40"}, {L"42"}},
      {"add wraps", add, {L"2147483647", L"1"}, {L"-2147483648"}},
      {"add on an empty stack", add, {}, {L"0"}},
      {"found", FindControl, {L"run_btn"}, {L"0"}},
      {"not found", FindControl, {L"no_such_btn"}, {L"-1"}},
      {"check box", GetCheckboxStatus, {L"reuse_res_chk"}, {L"1"}},
      {"not a check box's name", GetCheckboxStatus, {L"nothing"}, {L"-1"}},
      {"dialog size: width first", GetDialogSize, {handle},
       {Number(outer.right - outer.left), Number(outer.bottom - outer.top)}},
      {"control position: left first", GetCtrlPos, {handle}, {L"0", L"0", L"960", L"750"}},
      {"a name longer than a control name's buffer", FindControl,
       {L"run_btn" + std::wstring(300, L'x')}, {L"-1"}},
      // The functions without results take their argument all the same.
      {"trace", Trace, {L"below", std::wstring(2000, L't')}, {L"below"}},
      {"start uninst", StartUninst, {L"below", L"text"}, {L"below"}},
      {"next page without tabs", NextPage, {L"below", L"install_view"}, {L"below"}},
      {"previous page without tabs", PrePage, {L"below", L"no_tabs"}, {L"below"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Call(c.function, c.pushed), c.left);
  }
  const auto style = Call(GetDialogStyle, {handle});
  ASSERT_EQ(style.size(), 1u);
  EXPECT_EQ(static_cast<LONG>(std::stol(style[0])), GetWindowLongA(Main().GetHWND(), GWL_STYLE));
  // Relative to the host's window: the client corners as that window's screen offset moves them.
  POINT origin{0, 0};
  ClientToScreen(Main().GetHWND(), &origin);
  EXPECT_EQ(Call(GetCtrlPos, {handle}, Main().GetHWND()),
            (std::vector<std::wstring>{Number(origin.x), Number(origin.y), Number(origin.x + 960),
                                       Number(origin.y + 750)}));
}

TEST(ScriptFunctions, LabelsAndTheProgressBar) {
  Main();
  const struct {
    const char* mib;
    const wchar_t* text;
  } sizes[] = {{"1023", L"1023 MB"}, {"1024", L"1.0 GB"}, {"5000", L"4.9 GB"}};
  for (const auto& s : sizes) {
    Call(SetRequireSpaceValue, {std::wstring(s.mib, s.mib + strlen(s.mib))});
    EXPECT_EQ(Control(L"need_lab_custom")->GetText(), s.text);
  }
  Call(SetFreeSpaceValue, {L"20480"});
  EXPECT_EQ(Control(L"valid_lab_custom")->GetText(), L"20.0 GB");
  Call(SetDirValue, {L"D:\\Games\\Tolk"});
  EXPECT_EQ(Call(GetDirValue), std::vector<std::wstring>{L"D:\\Games\\Tolk"});
  // Pops: the name, the minimum, the maximum.
  Call(SetSliderRange, {L"200", L"10", L"installing_progress"});
  Call(SetSliderValue, {L"150", L"installing_progress"});
  auto* bar = dynamic_cast<WindowKit::CProgressUI*>(Control(L"installing_progress"));
  EXPECT_EQ(bar->GetMinValue(), 10);
  EXPECT_EQ(bar->GetMaxValue(), 200);
  EXPECT_EQ(bar->GetValue(), 150);
  EXPECT_TRUE(Call(SetSliderValue, {L"5", L"no_such_bar"}).empty());
  const auto path = Call(GetSetupPath);
  ASSERT_EQ(path.size(), 1u);
  wchar_t own[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  EXPECT_EQ(path[0], own);
}

TEST(ScriptFunctions, ViewsConsentAndBindingsUnderRealClicks) {
  CDlgMain& window = Main();
  window.ShowWindow(true, true);
  const struct {
    const char* what;
    ScriptFunction function;
    std::vector<bool> shown;
    const wchar_t* shot;
  } views[] = {
      {"reinstall", SwitchToReinstall, {false, false, false, false, false, true}, L"install_5_reinstall"},
      {"install", ShowInstallPage, {true, true, false, false, false, false}, L"install_1_default"},
      {"custom", SwitchDirPage, {true, false, true, false, false, false}, L"install_2_custom"},
      {"progress", ShowProgressPage, {true, false, false, true, false, false}, L"install_3_progress"},
      {"finish", ShowFinishPage, {true, false, false, false, true, false}, L"install_4_finish"},
  };
  Call(SetSliderRange, {L"100", L"0", L"installing_progress"});
  Call(SetSliderValue, {L"40", L"installing_progress"});
  Call(SetRequireSpaceValue, {L"5000"});
  Call(SetFreeSpaceValue, {L"20480"});
  for (const auto& v : views) {
    SCOPED_TRACE(v.what);
    Call(v.function);
    Pump(150);
    EXPECT_EQ(ShownViews(), v.shown);
    EXPECT_TRUE(tolk_test::SaveWindowScreenshot(window.GetHWND(), v.shot));
  }

  // The default view, switched to the custom view and back by its own button.
  Call(ShowInstallPage);
  Pump(100);
  Click(install::kCustomDefault);
  EXPECT_EQ(ShownViews(), (std::vector<bool>{true, false, true, false, false, false}));
  Click(install::kBackToDefault);
  EXPECT_EQ(ShownViews(), (std::vector<bool>{true, true, false, false, false, false}));

  // The consent twins agree whichever is clicked.
  Click(install::kConsentDefault);
  EXPECT_TRUE(Ticked(L"permit_chk_default"));
  EXPECT_TRUE(Ticked(L"permit_chk_custom"));
  EXPECT_EQ(Call(GetPermitValue), std::vector<std::wstring>{L"1"});
  Call(SwitchDirPage);
  Click(install::kConsentCustom);
  EXPECT_FALSE(Ticked(L"permit_chk_default"));
  EXPECT_FALSE(Ticked(L"permit_chk_custom"));
  EXPECT_EQ(Call(GetPermitValue), std::vector<std::wstring>{L"0"});
  Call(SwitchDirPage);

  // A bound button runs its script function once per click, before the window's own handling;
  // a later binding of the same name replaces the earlier one.
  std::vector<std::wstring> opened;
  window.m_openLink = [&](const std::wstring& address) { opened.push_back(address); };
  Call(OnControlBindNSISScript, {L"3", L"install_btn_default"});
  Call(OnControlBindNSISScript, {L"9", L"install_btn_default"});
  Call(OnControlBindNSISScript, {L"5", L"custom_btn_default"});
  g_record.functions.clear();
  Click(install::kInstallDefault);
  EXPECT_EQ(g_record.functions, std::vector<int>{8});
  Click(install::kCustomDefault);
  EXPECT_EQ(g_record.functions, (std::vector<int>{8, 4}));
  EXPECT_EQ(ShownViews(), (std::vector<bool>{true, false, true, false, false, false}));

  // The links go to the two fixed addresses.
  Click(install::kLicenceCustom);
  Click(install::kPrivacyCustom);
  EXPECT_EQ(opened, (std::vector<std::wstring>{LicenceAddress(), PrivacyAddress()}));
  EXPECT_EQ(LicenceAddress(), L"https://games.example.com/protocal/licence.html");
  EXPECT_EQ(PrivacyAddress(), L"https://games.example.com/protocal/privacy.html");

  // The caption's double click never maximises; the minimise button minimises.
  SendMessageW(window.GetHWND(), WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
  Pump(50);
  EXPECT_FALSE(IsZoomed(window.GetHWND()));
  Call(ShowInstallPage);
  Pump(100);
  Click(install::kMinimise);
  Pump(100);
  EXPECT_TRUE(IsIconic(window.GetHWND()));
  ShowWindow(window.GetHWND(), SW_RESTORE);
  window.ShowWindow(false, false);
}

// An older installation that a clean-up may remove: its own "installer.ini" names it.
std::wstring OlderInstallation(const TempDir& root, int files) {
  const std::string game = root.path() + "\\game";
  MakeDirs(game + "\\bin");
  WriteBytes(game + "\\installer.ini", "[Settings]\nINSTDIR=" + game + "\n");
  for (int i = 0; i < files; ++i) WriteBytes(game + "\\bin\\f" + std::to_string(i) + ".dll", "x");
  return win32::FromAnsi(game);
}

TEST(ScriptFunctions, TryDeleteDirsTellsTheScriptHowTheCleanUpEnded) {
  Main();
  TempDir root("trydelete");
  const std::wstring game = OlderInstallation(root, 3);
  EXPECT_EQ(Call(TryDeleteDirs, {L"below", game}), (std::vector<std::wstring>{L"removed", L"below"}));
  EXPECT_FALSE(PathExists(win32::ToAnsi(game)));
  const std::wstring busy = OlderInstallation(root, 3);
  HANDLE held = CreateFileW((busy + L"\\bin\\f1.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Call(TryDeleteDirs, {busy}), std::vector<std::wstring>{L"incomplete"});
  CloseHandle(held);
}

// A click on a bound control while the script waits in a clean-up: the script function does not
// run inside the script's own call; after it, clicks run it again.
TEST(ScriptFunctions, NoBoundScriptFunctionRunsWhileACleanUpRuns) {
  CDlgMain& window = Main();
  Call(ShowInstallPage);
  window.ShowWindow(true, true);
  Pump(150);
  Call(OnControlBindNSISScript, {L"5", L"custom_btn_default"});
  TempDir root("heldclicks");
  const std::wstring game = OlderInstallation(root, 600);
  g_record.functions.clear();
  const LPARAM at = MAKELPARAM(install::kCustomDefault.x, install::kCustomDefault.y);
  PostMessageW(window.GetHWND(), WM_MOUSEMOVE, 0, at);
  PostMessageW(window.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(window.GetHWND(), WM_LBUTTONUP, 0, at);
  EXPECT_EQ(Call(TryDeleteDirs, {game}), std::vector<std::wstring>{L"removed"});
  Pump(100);
  EXPECT_TRUE(g_record.functions.empty());
  Call(ShowInstallPage);
  Click(install::kCustomDefault);
  EXPECT_EQ(g_record.functions, std::vector<int>{4});
  window.ShowWindow(false, false);
}

TEST(ScriptFunctions, TheScriptsUninstallWizard) {
  const int registrations = g_record.registrations;
  {
    const AsAnUnawareHost host;
    EXPECT_EQ(Call(UnFindControl, {L"btnUninst"}), std::vector<std::wstring>{L"0"});
  }
  EXPECT_EQ(g_record.registrations, registrations + 1);
  EXPECT_EQ(Call(UnFindControl, {L"run_btn"}), std::vector<std::wstring>{L"-1"});
  CDlgUninstPage* wizard = ScriptUninstallWindow();
  ASSERT_NE(wizard, nullptr);
  EXPECT_FALSE(IsWindowVisible(wizard->GetHWND()));
  EXPECT_TRUE(DrawsAtItsMonitorsScale(wizard->GetHWND()));
  for (const wchar_t* index : {L"8", L"-1", L"2", L"2", L"2", L"0"}) Call(UninstReasonSel, {index});
  EXPECT_EQ(wizard->ReasonChecked(),
            (std::array<bool, 8>{true, false, true, false, false, false, false, false}));

  Call(UnOnControlBindNSISScript, {L"12", L"ckb4"});
  wizard->ShowWindow(true, true);
  Pump(150);
  g_record.functions.clear();
  PostClick(wizard->GetHWND(), POINT{509 + 7, 251 + 7});
  EXPECT_EQ(g_record.functions, std::vector<int>{11});
  EXPECT_TRUE(wizard->ReasonChecked()[3]);
  wizard->ShowWindow(false, false);
}

}  // namespace
