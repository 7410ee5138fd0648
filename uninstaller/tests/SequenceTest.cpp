#include <gtest/gtest.h>

#include "LoopbackServer.h"  // Winsock before the rest of Windows

#include <windows.h>

#include <chrono>
#include <memory>
#include <string>

#include "InstallConfig.h"
#include "RecordingObserver.h"
#include "RegistryPath.h"
#include "Shortcuts.h"
#include "TestSupport.h"
#include "TextUtil.h"
#include "UninstallSequence.h"
#include "Win32Base/TextConvert.h"

using namespace testing_support;

namespace {

bool UninstallEntryExists(const std::string& name) {
  HKEY key = nullptr;
  const std::wstring sub =
      win32::FromAnsi("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name);
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

void CreateUninstallEntry(const std::string& name) {
  HKEY key = nullptr;
  const std::wstring sub =
      win32::FromAnsi("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name);
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  nullptr);
  if (key) RegCloseKey(key);
}

// An installed client: its directory, its configuration, its registry key, shortcuts and entry.
class InstalledClient : public ::testing::Test {
 protected:
  void SetUp() override {
    d_ = root_.path() + "\\Client";
    MakeDirs(d_ + "\\bin");
    MakeDirs(d_ + "\\assetbundleres");
    WriteBytes(d_ + "\\uninstaller.exe", "MZ");
    WriteBytes(d_ + "\\bin\\game.dll", "dll");
    WriteBytes(d_ + "\\assetbundleres\\a.bundle", "a");
    key_.SetText("GUID", L"{SEQ-1}");
    WriteBytes(d_ + "\\installer.ini", "[Settings]\nINSTDIR=" + d_ + "\nREGISTER_KEY=" + key_.path() +
                                           "\nLNKNAME=" + name_ + "\n");
    WriteBytes(d_ + "\\platform.xml",
               Encipher("<c platform=\"p\" channel_id=\"5\"><p><platform><pcdn_root_url>" + server_.Url() +
                        "</pcdn_root_url></platform><log><stat_log_url>" + server_.Url("/event") +
                        "</stat_log_url></log></p></c>"));
    ASSERT_TRUE(config_.LoadInstallerSettings(d_));
    ASSERT_TRUE(config_.LoadPlatformConfig(d_));

    folders_ = uninst::CurrentShortcutFolders();
    MakeDirs(folders_.userPrograms + "\\" + name_);
    WriteBytes(folders_.userPrograms + "\\" + name_ + "\\" + name_ + ".lnk", "l");
    WriteBytes(folders_.userDesktop + "\\" + name_ + ".lnk", "d");
    CreateUninstallEntry(name_);
  }
  void TearDown() override {
    uninst::RemoveShortcuts(name_);
    uninst::DeleteUninstallEntry(name_);
  }
  bool ShortcutsPresent() {
    return PathExists(folders_.userPrograms + "\\" + name_) &&
           PathExists(folders_.userDesktop + "\\" + name_ + ".lnk");
  }

  LoopbackServer server_;
  TempDir root_{"client"};
  TempRegistryKey key_{"client"};
  std::string name_ = UniqueTag("UninstTestClient");
  std::string d_;
  uninst::InstallConfig config_;
  uninst::ShortcutFolders folders_;
};

TEST_F(InstalledClient, StartUninstallReportsRemovesAndCleansUp) {
  HANDLE running = CreateFileA((d_ + "\\uninstaller.exe").c_str(), GENERIC_READ, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  auto observer = std::make_shared<RecordingObserver>(false);
  const uninst::ReasonSelection reasons{false, true};
  uninst::ReportCourier reports;
  ASSERT_TRUE(uninst::StartUninstall(win32::FromAnsi(d_), reasons, uninst::ReasonTexts(), observer,
                                     config_, reports));
  ASSERT_TRUE(observer->WaitForFinish(std::chrono::seconds(60)));
  // The shortcuts and the entry went once the files had gone, before the finish page.
  EXPECT_FALSE(ShortcutsPresent());
  EXPECT_FALSE(UninstallEntryExists(name_));
  CloseHandle(running);
  ASSERT_TRUE(reports.WaitUntilSent(2 * uninst::kReportDeadline));

  EXPECT_TRUE(observer->Asked());
  EXPECT_EQ(observer->events().back(), "finish remove-dir");
  EXPECT_EQ(TreeOf(d_), std::vector<std::string>{"uninstaller.exe"});
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].RequestLine(), "POST /event HTTP/1.1");
  EXPECT_NE(requests[0].body.find("\"channel_id\":5,"), std::string::npos);
  EXPECT_NE(requests[0].body.find("\"other\":{\"guid\":\"{SEQ-1}\"}"), std::string::npos);
  EXPECT_EQ(requests[1].RequestLine(), "POST /api/uninstallFeedback/save HTTP/1.1");
  EXPECT_EQ(requests[1].body.rfind("{\"result\":\"01000000\",", 0), 0u) << requests[1].body;
  EXPECT_NE(requests[1].body.find("\"guid\":\"{SEQ-1}\"}"), std::string::npos);
}

TEST_F(InstalledClient, AProtectedDirectoryStopsEverything) {
  auto observer = std::make_shared<RecordingObserver>(false);
  uninst::ReportCourier reports;
  EXPECT_FALSE(
      uninst::StartUninstall(L"C:\\", uninst::ReasonSelection{}, uninst::ReasonTexts(),
                             observer, config_, reports));
  EXPECT_EQ(observer->Count("notice"), 1u);
  EXPECT_EQ(observer->Count("progress-page"), 0u);
  EXPECT_FALSE(reports.Started());
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_TRUE(ShortcutsPresent());
  EXPECT_TRUE(UninstallEntryExists(name_));
}

}  // namespace
