// The example installer (installer.nsi), built at test time by the script host's compiler, run
// in a process of its own and driven as a user would: clicks at the layout's positions, message
// boxes answered by their buttons. What it installs is read from the disk.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "InstallLayout.h"
#include "TestSupport.h"
#include "WindowScreenshot.h"
#include "WizardDriver.h"

using namespace testing_support;
namespace install = drive::install;

namespace {

struct Search {
  DWORD process;
  const wchar_t* className;
  HWND found;
};

BOOL CALLBACK FindVisibleOfProcess(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (owner == search->process && IsWindowVisible(window) && wcscmp(name, search->className) == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// Waits until the screen shows the window painted and at rest (not one colour, and the same in
// two looks in a row) and, when `unlike` is given, other than that; whether it came in time.
bool Settled(HWND window, const std::vector<uint32_t>* unlike = nullptr,
             std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::vector<uint32_t> last;
  while (std::chrono::steady_clock::now() < until && IsWindow(window)) {
    std::vector<uint32_t> now = tolk_test::WindowPixels(window);
    const bool painted = !now.empty() && std::any_of(now.begin(), now.end(), [&](uint32_t p) { return p != now[0]; });
    if (painted && now == last && (!unlike || now != *unlike)) return true;
    last = std::move(now);
    Sleep(100);
  }
  return false;
}

// The installer started with "/D=<folder>", the installer's own option for its install folder
// (last on the line, never quoted).
class Installer {
 public:
  ~Installer() {
    if (process_) {
      if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 99);
        WaitForSingleObject(process_, 5000);
      }
      CloseHandle(process_);
    }
  }

  bool Start(const std::wstring& program, const std::wstring& installDir) {
    std::wstring command = L"\"" + program + L"\" /D=" + installDir;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
      return false;
    }
    CloseHandle(started.hThread);
    process_ = started.hProcess;
    id_ = started.dwProcessId;
    return true;
  }

  // A visible window of this class of the process; nullptr when none comes in time or the
  // process ends first.
  HWND WaitForWindow(const wchar_t* className, DWORD milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) {
      Search search{id_, className, nullptr};
      EnumWindows(FindVisibleOfProcess, reinterpret_cast<LPARAM>(&search));
      if (search.found) {
        Settled(search.found);  // its first paint
        return search.found;
      }
      if (WaitForSingleObject(process_, 50) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
  }

  bool WaitForExit(DWORD milliseconds, DWORD& exitCode) {
    if (WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0) return false;
    return GetExitCodeProcess(process_, &exitCode) != FALSE;
  }

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

class ExampleInstaller : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = drive::EnvironmentPath(L"TOLK_EXAMPLE_INSTALLER");
    ASSERT_FALSE(program_.empty()) << "TOLK_EXAMPLE_INSTALLER names the installer under test";
  }

  // Starts the installer for the folder "Tolk2" in the test's folder and waits for its window.
  void Start() {
    ASSERT_TRUE(installer_.Start(program_, here_.wide() + L"\\Tolk2"));
    window_ = installer_.WaitForWindow(L"CDlgMain", 60000);
    ASSERT_NE(window_, nullptr) << "the install window did not show";
  }

  void Click(POINT client) {
    POINT screen = client;
    ClientToScreen(window_, &screen);
    drive::ClickAtScreen(screen);
    // What the click changed is painted.
    Settled(window_);
  }

  // Returns what the screen showed.
  std::vector<uint32_t> Screenshot(const wchar_t* name) {
    EXPECT_TRUE(Settled(window_)) << "the window did not come to rest";
    EXPECT_TRUE(tolk_test::SaveWindowScreenshot(window_, name));
    return tolk_test::WindowPixels(window_);
  }

  // The install button of the view on screen, consent given; the installer's files follow.
  void Install(POINT installButton) {
    Click(installButton);
    EXPECT_TRUE(drive::Eventually([&] { return PathExists(Installed("installer.ini")); },
                                  std::chrono::seconds(30)));
    EXPECT_TRUE(PathExists(Installed("uninstaller.exe")));
    EXPECT_NE(ReadBytes(Installed("installer.ini")).find("INSTDIR=" + Folder() + "\r\n"),
              std::string::npos)
        << ReadBytes(Installed("installer.ini"));
  }

  // The finish view's start button ends the installer through the plug-in.
  void StartGameAndExpectTheEnd(const wchar_t* finishScreenshot) {
    Screenshot(finishScreenshot);
    Click(install::kRun);
    DWORD code = 99;
    ASSERT_TRUE(installer_.WaitForExit(30000, code)) << "the start button did not end the installer";
    EXPECT_EQ(code, 0u);
  }

  std::string Folder() const { return here_.path() + "\\Tolk2"; }
  std::string Installed(const std::string& name) const { return Folder() + "\\" + name; }

  std::wstring program_;
  TempDir here_{"example"};
  Installer installer_;
  HWND window_ = nullptr;
};

TEST_F(ExampleInstaller, AsksForConsentThenInstallsFromTheCustomView) {
  Start();
  Screenshot(L"example_installer_default");
  Click(install::kCustomDefault);
  Screenshot(L"example_installer_custom");

  Click(install::kInstallCustom);
  const HWND box = installer_.WaitForWindow(L"#32770", 30000);
  ASSERT_NE(box, nullptr) << "no message box for the missing consent";
  EXPECT_EQ(drive::BoxText(box), L"请先阅读并同意用户协议和隐私政策");
  ASSERT_TRUE(drive::AnswerBox(box, IDOK));
  EXPECT_FALSE(PathExists(Folder()));

  Click(install::kConsentCustom);
  Install(install::kInstallCustom);
  StartGameAndExpectTheEnd(L"example_installer_finish");
}

// An older installation in the folder: the reinstall view removes it, keeping the downloaded
// resources (the box starts ticked), and the install view follows.
TEST_F(ExampleInstaller, RemovesTheOlderInstallationKeepingItsResourcesThenInstalls) {
  MakeDirs(Installed("bin"));
  MakeDirs(Installed("assetbundleres\\maps"));
  WriteBytes(Installed("installer.ini"), "[Settings]\r\nINSTDIR=" + Folder() + "\r\n");
  WriteBytes(Installed("bin\\engine.dll"), "old engine");
  WriteBytes(Installed("assetbundleres\\maps\\pack1.res"), "pack");

  Start();
  const std::vector<uint32_t> reinstallView = Screenshot(L"example_installer_reinstall");
  Click(install::kRemoveOld);
  EXPECT_TRUE(drive::Eventually([&] { return !PathExists(Installed("installer.ini")); },
                                std::chrono::seconds(30)));
  EXPECT_TRUE(drive::Eventually([&] { return !PathExists(Installed("bin")); },
                                std::chrono::seconds(30)));
  EXPECT_EQ(ReadBytes(Installed("assetbundleres\\maps\\pack1.res")), "pack");

  // The script shows the install view once the removal has ended.
  ASSERT_TRUE(Settled(window_, &reinstallView)) << "the install view did not follow the removal";
  Click(install::kConsentDefault);
  Install(install::kInstallDefault);
  EXPECT_EQ(ReadBytes(Installed("assetbundleres\\maps\\pack1.res")), "pack");
  StartGameAndExpectTheEnd(L"example_installer_finish_after_reinstall");
}

}  // namespace
