// uninstaller.exe in processes of its own, driven with real input over an installation laid out
// for it; the web services are a recorder on 127.0.0.1.
#include <gtest/gtest.h>

#include "LoopbackServer.h"  // Winsock before the rest of Windows

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>

#include "DemoInstallation.h"
#include "FileUtil.h"
#include "TestSupport.h"
#include "TextUtil.h"
#include "WindowScreenshot.h"
#include "WizardDriver.h"
#include "Win32Base/ProcessLookup.h"
#include "Win32Base/TextConvert.h"

using namespace testing_support;
using drive::DemoInstallation;
using drive::InstallationOptions;
using drive::Page;
using drive::WizardProcess;

namespace {

const std::wstring kCaptionNotice = L"提示";

// The folders of running copies in the system's temporary folder, by name.
std::set<std::wstring> CopyFolders() {
  wchar_t windows[MAX_PATH] = {};
  GetSystemWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring temp = std::wstring(windows) + L"\\Temp\\";
  std::set<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((temp + L"tolk2-uninstall-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.insert(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// Those that were not there before (a killed copy leaves its folder).
std::wstring NewCopyFolders(const std::set<std::wstring>& before) {
  std::wstring names;
  for (const std::wstring& name : CopyFolders()) {
    if (!before.count(name)) names += name + L" ";
  }
  return names;
}
const std::wstring kCaptionRemoval = L"卸载提示";

class UninstallerProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = drive::EnvironmentPath(L"TOLK_UNINSTALLER_EXE");
    ASSERT_FALSE(program_.empty()) << "TOLK_UNINSTALLER_EXE names the program under test";
  }
  // In the test's folder, or in a sub-folder of it when a test needs several.
  std::unique_ptr<DemoInstallation> Install(InstallationOptions options, LoopbackServer& recorder,
                                            const std::string& sub = std::string()) {
    options.recorderUrl = recorder.Url();
    MakeDirs(root_.path() + sub);
    auto inst = std::make_unique<DemoInstallation>(root_.path() + sub, options);
    EXPECT_TRUE(inst->AddUninstaller(program_));
    return inst;
  }
  // Started from another working directory: the program must find its files by its own path.
  void Start(WizardProcess& process, const DemoInstallation& inst) {
    ASSERT_TRUE(process.Start(inst.program(), root_.wide()));
  }
  // The wizard's window, or nullptr when the program didn't start or show it. An early end is
  // a failure of the program, told with its exit code.
  HWND Open(WizardProcess& process, const DemoInstallation& inst) {
    if (!process.Start(inst.program(), root_.wide())) {
      ADD_FAILURE() << "the uninstaller did not start: " << GetLastError();
      return nullptr;
    }
    if (const HWND window = process.WaitForWindow(30000)) return window;
    DWORD code = 0;
    if (process.WaitForExit(0, code)) {
      ADD_FAILURE() << "the uninstaller ended before its window showed, exit code 0x" << std::hex << code;
    } else {
      ADD_FAILURE() << "the uninstaller's window did not show";
    }
    return nullptr;
  }
  // Once the program has ended, nothing of the installation goes: the helper that removes the
  // running copy (cmd) has ended too, and the installation's program is still there.
  void ExpectNoSelfRemoval(const DemoInstallation& inst, size_t files) {
    EXPECT_TRUE(drive::Eventually([] { return !win32::FindProcessByName(L"cmd.exe"); }, std::chrono::seconds(90)))
        << "a command processor still runs";
    EXPECT_EQ(inst.FilesLeft(), files);
  }
  // The process ends by itself, with exit code 0.
  void ExpectEndsWithZero(WizardProcess& process) {
    DWORD code = 99;
    ASSERT_TRUE(process.WaitForExit(60000, code));
    EXPECT_EQ(code, 0u);
  }
  // The finish button; the program ends and nothing of the installation is left.
  void FinishAndExpectNothingLeft(WizardProcess& process, const DemoInstallation& inst) {
    process.Click(drive::kFinishButton);
    ExpectEndsWithZero(process);
    EXPECT_TRUE(drive::Eventually([&] { return !inst.InstallationPresent(); }, std::chrono::seconds(60)));
  }
  void Screenshot(HWND window, const wchar_t* name) {
    EXPECT_TRUE(tolk_test::SaveWindowScreenshot(window, name)) << win32::ToUtf8(name);
  }

  std::wstring program_;
  TempDir root_{"process"};
};

TEST_F(UninstallerProcess, RemovesTheInstallationWithRealClicksAndKeepsTheResources) {
  LoopbackServer recorder;
  InstallationOptions options;
  options.files = 3000;
  options.folders = 60;
  auto inst = Install(options, recorder);
  WizardProcess wizard;
  const HWND window = Open(wizard, *inst);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(wizard.CurrentPage(), Page::Reasons);
  wizard.Click(drive::CheckBoxCentre(1));
  wizard.Click(drive::CheckBoxCentre(4));
  Screenshot(window, L"uninstaller_1_reasons");
  wizard.Click(drive::kUninstallButton);

  // The question comes over the progress page, which is already showing.
  const HWND box = wizard.WaitForBox(kCaptionRemoval, 30000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(drive::BoxText(box), L"是否保留本地资源文件？");
  EXPECT_EQ(wizard.CurrentPage(), Page::Progress);
  // The shortcuts and the entry go only once the files have.
  EXPECT_TRUE(inst->ShortcutsPresent());
  EXPECT_TRUE(inst->UninstallEntryPresent());
  ASSERT_TRUE(drive::AnswerBox(box, IDYES));

  std::set<int> values;
  std::set<unsigned> labels;
  bool shot = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  Page page = Page::Progress;
  while ((page = wizard.CurrentPage()) == Page::Progress && std::chrono::steady_clock::now() < until) {
    const int shown = wizard.ProgressShown();
    if (shown > 0 && shown < 100) values.insert(shown);
    labels.insert(wizard.LabelSignature());
    if (!shot && shown > 20 && shown < 80) {
      Screenshot(window, L"uninstaller_2_progress");
      shot = true;
    }
    Sleep(40);
  }
  // A page is read off the screen; one read during the switch to the finish page can catch a
  // picture half drawn, so a reading other than the finish page is given a moment to settle.
  if (page != Page::Finish && wizard.WaitForPage(Page::Finish, 60000)) page = Page::Finish;
  ASSERT_EQ(page, Page::Finish);
  EXPECT_GE(values.size(), 3u) << "the bar moved through fewer steps than expected";
  EXPECT_GE(labels.size(), 3u) << "the label named fewer files than expected";
  Screenshot(window, L"uninstaller_3_finish");

  // The locked file is all that the removal couldn't take: the program's own file went with the
  // rest, since the wizard runs from its copy.
  EXPECT_EQ(inst->FilesLeft(), 1u);
  EXPECT_FALSE(inst->ShortcutsPresent());
  EXPECT_FALSE(inst->UninstallEntryPresent());
  // What the removal couldn't take stays for the user, as the finish page said: once the program
  // has ended nothing more goes, and the folder that still holds the locked file stays.
  inst->ReleaseLockedFile();
  wizard.Click(drive::kFinishButton);
  ExpectEndsWithZero(wizard);
  EXPECT_TRUE(drive::Eventually([&] { return inst->FilesLeft() == 1; }, std::chrono::seconds(60)));
  EXPECT_TRUE(PathExists(inst->dir() + "\\logs\\locked.log"));
  EXPECT_TRUE(inst->SiblingIntact());
  EXPECT_TRUE(inst->ResourcesIntact());
  EXPECT_TRUE(inst->AppDataRecorded());

  const auto requests = recorder.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].RequestLine(), "POST /event HTTP/1.1");
  EXPECT_NE(requests[0].body.find("\"channel_id\":3,\"sub_channel_id\":12288,\"channelAdId\":77,"
                                  "\"attach\":\"{}\",\"other\":{\"guid\":\"" + inst->guid() + "\"}}"),
            std::string::npos)
      << requests[0].body;
  EXPECT_EQ(requests[1].RequestLine(), "POST /api/uninstallFeedback/save HTTP/1.1");
  EXPECT_EQ(requests[1].body.rfind("{\"result\":\"10010000\",\"result_text\":\"[\\\"无法游戏\\\","
                                   "\\\"没时间玩\\\"]\",\"description\":\"\",\"version\":\"1.0.0.0\",",
                                   0),
            0u)
      << requests[1].body;
  EXPECT_NE(requests[1].body.find("\"guid\":\"" + inst->guid() + "\"}"), std::string::npos);
}

TEST_F(UninstallerProcess, ResourcesInsideGoWhenTheUserSaysNo) {
  LoopbackServer recorder;
  InstallationOptions options;
  options.resourcesOutside = false;
  options.lockedFile = false;
  auto inst = Install(options, recorder);
  WizardProcess wizard;
  ASSERT_NE(Open(wizard, *inst), nullptr);
  wizard.Click(drive::kUninstallButton);
  const HWND box = wizard.WaitForBox(kCaptionRemoval, 30000);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(drive::AnswerBox(box, IDNO));
  ASSERT_TRUE(wizard.WaitForPage(Page::Finish, 120000));
  // Everything went while the page was coming, the program's file and the folder too: the wizard
  // runs from its copy.
  EXPECT_EQ(inst->FilesLeft(), 0u);
  EXPECT_FALSE(inst->InstallationPresent());
  FinishAndExpectNothingLeft(wizard, *inst);
  EXPECT_TRUE(inst->SiblingIntact());
  const auto requests = recorder.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].body.rfind("{\"result\":\"00000000\",\"result_text\":\"[]\",", 0), 0u)
      << requests[1].body;
}

// Wherever the game is installed outside Program Files, every user may change its folder. While
// the finish page is up, a user renames the running program (Windows lets him) and puts a link to
// a folder of his choosing in its name: nothing that runs with the administrator's rights after
// the finish acts on that name. The program's file in the installation went with the removal,
// the wizard runs from a copy in a folder only administrators can write, and only that copy and
// its folder go at the end.
TEST_F(UninstallerProcess, ANameReplacedWhileTheFinishPageIsUpIsNotActedOn) {
  const std::wstring links = drive::EnvironmentPath(L"TOLK_LINKS_DIR");
  ASSERT_FALSE(links.empty()) << "TOLK_LINKS_DIR names the layouts of make_links.sh";
  const std::wstring layout = links + L"\\planted";
  const std::string outside = win32::ToAnsi(layout) + "\\outside";
  ASSERT_TRUE(PathExists(outside + "\\file.txt")) << "the layout is made once per test run";
  const std::set<std::wstring> copiesBefore = CopyFolders();
  LoopbackServer recorder;
  InstallationOptions options;
  options.withResources = false;
  options.lockedFile = false;
  options.recorderUrl = recorder.Url();
  MakeDirs(win32::ToAnsi(layout) + "\\inst");
  DemoInstallation inst(win32::ToAnsi(layout) + "\\inst", options);
  ASSERT_TRUE(inst.AddUninstaller(program_));
  WizardProcess wizard;
  ASSERT_NE(Open(wizard, inst), nullptr);
  wizard.Click(drive::kUninstallButton);
  ASSERT_TRUE(wizard.WaitForPage(Page::Finish, 120000));

  const std::wstring program = inst.program();
  if (GetFileAttributesW(program.c_str()) != INVALID_FILE_ATTRIBUTES) {
    EXPECT_TRUE(MoveFileW(program.c_str(), (program + L".moved").c_str())) << GetLastError();
  }
  CreateDirectoryA(inst.dir().c_str(), nullptr);
  ASSERT_TRUE(MoveByShell(layout, {{"spare", "inst/Korvane Client/uninstaller.exe"}}));
  ASSERT_NE(GetFileAttributesW(program.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

  wizard.Click(drive::kFinishButton);
  ExpectEndsWithZero(wizard);
  // Whatever the program left to run after it (cmd) has had its time.
  EXPECT_TRUE(drive::Eventually([] { return !win32::FindProcessByName(L"cmd.exe"); }, std::chrono::seconds(120)))
      << "a command processor still runs";
  for (const char* file : {"\\res\\r1.bundle", "\\res\\maps\\m.bundle", "\\deep\\d.txt", "\\file.txt"}) {
    EXPECT_TRUE(PathExists(outside + file)) << outside + file;
  }
  // The copy and its folder are gone too.
  EXPECT_TRUE(drive::Eventually([&] { return NewCopyFolders(copiesBefore).empty(); }, std::chrono::seconds(60)))
      << win32::ToUtf8(NewCopyFolders(copiesBefore));
}

TEST_F(UninstallerProcess, ASecondStartIsRefusedAndCancelRemovesNothing) {
  LoopbackServer recorder;
  auto inst = Install(InstallationOptions(), recorder);
  const size_t files = inst->FilesLeft();
  WizardProcess first;
  ASSERT_NE(Open(first, *inst), nullptr);
  // The instance mutex is named after the last element of the registry key.
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, inst->mutexName().c_str());
  EXPECT_NE(mutex, nullptr);
  if (mutex) CloseHandle(mutex);

  WizardProcess second;
  Start(second, *inst);
  const HWND box = second.WaitForBox(kCaptionNotice, 30000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(drive::BoxText(box), L"卸载程序已经运行中");
  ASSERT_TRUE(drive::AnswerBox(box, IDOK));
  ExpectEndsWithZero(second);

  first.Click(drive::kCancelButton);
  ExpectEndsWithZero(first);
  ExpectNoSelfRemoval(*inst, files);
  EXPECT_TRUE(inst->ShortcutsPresent());
  EXPECT_TRUE(inst->UninstallEntryPresent());
  EXPECT_TRUE(recorder.requests().empty());
}

// The wizard asks for the graphics adapters as soon as it shows; closed before that has ended, it
// must still end, each time.
TEST_F(UninstallerProcess, ClosedAsSoonAsItShowsItEnds) {
  LoopbackServer recorder;
  auto inst = Install(InstallationOptions(), recorder);
  for (int attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    WizardProcess process;
    const HWND window = Open(process, *inst);
    ASSERT_NE(window, nullptr);
    PostMessageW(window, WM_CLOSE, 0, 0);
    ExpectEndsWithZero(process);
  }
  EXPECT_TRUE(inst->ShortcutsPresent());
  EXPECT_TRUE(recorder.requests().empty());
}

TEST_F(UninstallerProcess, ARunningLauncherIsRefused) {
  LoopbackServer recorder;
  auto inst = Install(InstallationOptions(), recorder);
  const size_t files = inst->FilesLeft();
  // A stand-in under the launcher's name: this test program, idling.
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  MakeDirs(root_.path() + "\\launcher");
  const std::wstring launcher = root_.wide() + L"\\launcher\\Korvane.exe";
  ASSERT_TRUE(CopyFileW(self, launcher.c_str(), FALSE));
  std::wstring command = L"\"" + launcher + L"\" --idle-seconds=60";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(launcher.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &si, &pi));
  CloseHandle(pi.hThread);

  WizardProcess wizard;
  Start(wizard, *inst);
  const HWND box = wizard.WaitForBox(kCaptionNotice, 30000);
  EXPECT_NE(box, nullptr);
  if (box) {
    EXPECT_EQ(drive::BoxText(box), L"Korvane正在运行中，无法卸载");
    EXPECT_TRUE(drive::AnswerBox(box, IDOK));
  }
  ExpectEndsWithZero(wizard);
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(inst->FilesLeft(), files);
}

// The "AppData" value names a folder below the Windows folder: it is left alone with the value,
// the installation goes, and the finish page says what stayed and why.
TEST_F(UninstallerProcess, AResourceFolderBelowWindowsIsLeftAloneAndTheFinishPageSaysSo) {
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string foreign = std::string(windows) + "\\Temp\\" + UniqueTag("tolk-foreign");
  MakeDirs(foreign + "\\drivers");
  WriteBytes(foreign + "\\drivers\\system.sys", "s");
  LoopbackServer recorder;
  InstallationOptions options;
  options.resourcesOverride = foreign;
  options.lockedFile = false;
  auto inst = Install(options, recorder);
  WizardProcess wizard;
  const HWND window = Open(wizard, *inst);
  ASSERT_NE(window, nullptr);
  wizard.Click(drive::kUninstallButton);
  // Nobody is asked about a folder that won't be removed either way.
  ASSERT_TRUE(wizard.WaitForPage(Page::Finish, 120000)) << drive::PageName(wizard.CurrentPage());
  EXPECT_EQ(wizard.WaitForBox(kCaptionRemoval, 0), nullptr);
  Screenshot(window, L"uninstaller_6_foreign_resources_kept");
  EXPECT_EQ(ReadBytes(foreign + "\\drivers\\system.sys"), "s");
  EXPECT_TRUE(inst->AppDataRecorded());
  FinishAndExpectNothingLeft(wizard, *inst);
  EXPECT_EQ(ReadBytes(foreign + "\\drivers\\system.sys"), "s");
  uninst::file_util().RemoveAll(foreign);
}

// A folder of the installation that another program holds shut can't be listed: nothing is
// removed, the error page says so, and the shortcuts, the entry, the "AppData" value and the
// program itself all stay.
TEST_F(UninstallerProcess, AFolderThatCantBeListedLeavesTheInstallationWhole) {
  LoopbackServer recorder;
  InstallationOptions options;
  options.lockedFile = false;
  auto inst = Install(options, recorder);
  const size_t files = inst->FilesLeft();
  HANDLE held = CreateFileW((win32::FromAnsi(inst->dir()) + L"\\data").c_str(), GENERIC_READ, 0,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  WizardProcess wizard;
  const HWND window = Open(wizard, *inst);
  ASSERT_NE(window, nullptr);
  wizard.Click(drive::kUninstallButton);
  const HWND box = wizard.WaitForBox(kCaptionRemoval, 30000);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(drive::AnswerBox(box, IDNO));
  ASSERT_TRUE(wizard.WaitForPage(Page::Error, 60000)) << drive::PageName(wizard.CurrentPage());
  Screenshot(window, L"uninstaller_7_not_listed");
  CloseHandle(held);
  EXPECT_EQ(inst->FilesLeft(), files);
  EXPECT_TRUE(inst->ResourcesIntact());
  EXPECT_TRUE(inst->ShortcutsPresent());
  EXPECT_TRUE(inst->UninstallEntryPresent());
  EXPECT_TRUE(inst->AppDataRecorded());
  wizard.Click(drive::kErrorCloseButton);
  ExpectEndsWithZero(wizard);
  ExpectNoSelfRemoval(*inst, files);
}

// The system's close (Alt+F4, the taskbar) while the worker is deep in a removal: the window and
// its controls go at once, the worker finishes on its own, and the program ends like the finish
// button, with the self-removal.
TEST_F(UninstallerProcess, ClosedThroughTheSystemInTheMiddleOfALargeRemoval) {
  LoopbackServer recorder;
  InstallationOptions options;
  options.files = 6000;
  options.folders = 200;
  options.withResources = false;
  options.lockedFile = false;
  auto inst = Install(options, recorder);
  WizardProcess wizard;
  const HWND window = Open(wizard, *inst);
  ASSERT_NE(window, nullptr);
  wizard.Click(drive::kUninstallButton);
  ASSERT_TRUE(wizard.WaitForPage(Page::Progress, 30000));
  ASSERT_TRUE(drive::Eventually([&] { return wizard.ProgressShown() >= 3; }, std::chrono::seconds(60)));
  const size_t before = inst->FilesLeft();
  drive::PressAltF4(window);
  ASSERT_TRUE(drive::Eventually([&] { return !IsWindow(window); }, std::chrono::seconds(30)));
  EXPECT_GT(before, 100u) << "the removal was not in its middle when the window closed";
  ExpectEndsWithZero(wizard);
  EXPECT_TRUE(drive::Eventually([&] { return !inst->InstallationPresent(); }, std::chrono::seconds(60)));
  EXPECT_TRUE(inst->SiblingIntact());
}

// Web services that take every report and never answer: the window goes on answering, and the
// finish waits until both reports have gone out.
TEST_F(UninstallerProcess, ASilentReportServerHoldsNeitherTheWindowNorTheReports) {
  LoopbackServer silent(false);
  InstallationOptions options;
  options.withResources = false;
  options.lockedFile = false;
  auto inst = Install(options, silent);
  WizardProcess wizard;
  const HWND window = Open(wizard, *inst);
  ASSERT_NE(window, nullptr);
  drive::ResponsivenessProbe probe(window);
  wizard.Click(drive::kUninstallButton);
  ASSERT_TRUE(wizard.WaitForPage(Page::Finish, 120000));
  // The event is out and waits for its answer; the window is probed through that wait.
  EXPECT_TRUE(drive::Eventually([&] { return silent.requests().size() == 1u; }, std::chrono::seconds(60)));
  EXPECT_TRUE(drive::Eventually([&] { return probe.Probes() > 10; }, std::chrono::seconds(60)));
  probe.Stop();
  std::printf("window thread: %d probes, longest wait %.1f ms\n", probe.Probes(), probe.LongestMs());
  EXPECT_EQ(probe.Unanswered(), 0);
  EXPECT_EQ(silent.requests().size(), 1u);  // the event, still unanswered

  FinishAndExpectNothingLeft(wizard, *inst);
  const auto requests = silent.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].RequestLine(), "POST /api/uninstallFeedback/save HTTP/1.1");
}

}  // namespace
