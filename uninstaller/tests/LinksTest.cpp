// Installations that hold real links (made by the test's shell step, see make_links.sh): a
// removal never follows one, removes a link only as a link, and leaves its target alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "FileUtil.h"
#include "RecordingObserver.h"
#include "RegistryPath.h"
#include "RemovalEngine.h"
#include "TestSupport.h"
#include "TextUtil.h"
#include "Win32Base/TextConvert.h"

using namespace testing_support;

namespace {

class LinkedInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t base[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"TOLK_LINKS_DIR", base, MAX_PATH)) {
      GTEST_SKIP() << "TOLK_LINKS_DIR names the layouts of make_links.sh";
    }
    base_ = base;
  }
  // A case of the layout: its installation and what lies outside it.
  void Use(const wchar_t* name) {
    dir_ = base_ + L"\\" + name;
    game_ = dir_ + L"\\Game";
    outside_ = dir_ + L"\\outside";
    ASSERT_NE(GetFileAttributesW(game_.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the layout is made once per test run: " << win32::ToUtf8(game_);
  }
  static bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  static bool IsLink(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
  }
  void ExpectOutsideUntouched() {
    for (const wchar_t* file : {L"\\res\\r1.bundle", L"\\res\\maps\\m.bundle", L"\\deep\\d.txt",
                                L"\\file.txt"}) {
      EXPECT_TRUE(Exists(outside_ + file)) << win32::ToUtf8(outside_ + file);
    }
  }
  // The installation's own files went.
  void ExpectOwnFilesGone() {
    EXPECT_FALSE(Exists(game_ + L"\\a.txt"));
    EXPECT_FALSE(Exists(game_ + L"\\bin"));
  }
  RecordingObserver observer_{false};  // "don't keep", wherever it would be asked
  TempRegistryKey key_{"links"};
  std::wstring base_, dir_, game_, outside_;
};

// Shown end to end: D\assetbundleres a link to a folder elsewhere, answer "don't keep".
TEST_F(LinkedInstallation, TheDefaultResourceFolderAsALinkIsNotFollowed) {
  Use(L"default-link");
  ASSERT_TRUE(IsLink(game_ + L"\\assetbundleres"));
  const auto outcome =
      uninst::RemoveInstallation(uninst::RemovalJob{game_, L"", key_.path(), ""}, observer_);
  EXPECT_FALSE(outcome.refused);
  // A link is no resource folder of this installation: nobody is asked about its target.
  EXPECT_FALSE(observer_.Asked());
  ExpectOutsideUntouched();
  ExpectOwnFilesGone();
  // Where the system can't remove the link as a link, it stays, the finish page says so, and the
  // folder is not handed to a removal that would follow it.
  const bool linkStayed = Exists(game_ + L"\\assetbundleres");
  EXPECT_EQ(outcome.removeInstallDir, !linkStayed);
  if (linkStayed) {
    EXPECT_NE(observer_.leftovers().find(game_ + L"\\assetbundleres（"), std::wstring::npos)
        << win32::ToUtf8(observer_.leftovers());
  }
  EXPECT_EQ(observer_.events().back(), std::string("finish ") + (linkStayed ? "keep-dir" : "remove-dir"));
}

TEST_F(LinkedInstallation, LinksFurtherDownLeaveTheirTargets) {
  Use(L"deep-links");
  const auto outcome =
      uninst::RemoveInstallation(uninst::RemovalJob{game_, L"", key_.path(), ""}, observer_);
  EXPECT_FALSE(outcome.refused);
  ExpectOutsideUntouched();
  ExpectOwnFilesGone();
  EXPECT_FALSE(outcome.removeInstallDir && Exists(game_ + L"\\data\\deeplink"));
}

// "AppData" names a folder behind a link: not a real folder, so it is left with the value.
TEST_F(LinkedInstallation, AResourceFolderBehindALinkIsLeftWithItsValue) {
  for (const wchar_t* which : {L"appdata-way", L"appdata-link"}) {
    SCOPED_TRACE(win32::ToUtf8(which));
    Use(which);
    const std::wstring appData = std::wstring(which) == L"appdata-way"
                                     ? dir_ + L"\\way\\link\\res"
                                     : dir_ + L"\\resources";
    key_.SetText("AppData", appData);
    RecordingObserver observer(false);
    const auto outcome =
        uninst::RemoveInstallation(uninst::RemovalJob{game_, appData, key_.path(), ""}, observer);
    EXPECT_FALSE(outcome.refused);
    EXPECT_FALSE(observer.Asked());
    ExpectOutsideUntouched();
    ExpectOwnFilesGone();
    EXPECT_EQ(uninst::ReadRegistryWide(key_.path(), "AppData"), appData);
    EXPECT_NE(observer.leftovers().find(appData + L"（不是可以删除的资源目录：路径中有链接）"),
              std::wstring::npos)
        << win32::ToUtf8(observer.leftovers());
  }
}

TEST_F(LinkedInstallation, TheReinstallCleanUpDoesNotFollowLinksEither) {
  Use(L"cleanup-link");
  TempDir settings("linkini");
  WriteBytes(settings.path() + "\\installer.ini",
             "[Settings]\nINSTDIR=" + win32::ToAnsi(game_) + "\nREGISTER_KEY=" + key_.path() + "\n");
  RecordingObserver observer(false);
  EXPECT_EQ(uninst::RemoveOldInstallation(settings.wide(), observer), uninst::CleanupResult::Done);
  EXPECT_FALSE(observer.Asked());
  ExpectOutsideUntouched();
  ExpectOwnFilesGone();
}

}  // namespace
