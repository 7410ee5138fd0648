// Installations that hold real links (made by the test's shell step, see make_links.sh): a
// removal never follows one, removes a link only as a link, and leaves its target alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <utility>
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
      uninst::RemoveInstallation(uninst::RemovalJob(game_, L"", key_.path(), ""), observer_);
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
      uninst::RemoveInstallation(uninst::RemovalJob(game_, L"", key_.path(), ""), observer_);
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
        uninst::RemoveInstallation(uninst::RemovalJob(game_, appData, key_.path(), ""), observer);
    EXPECT_FALSE(outcome.refused);
    EXPECT_FALSE(observer.Asked());
    ExpectOutsideUntouched();
    ExpectOwnFilesGone();
    EXPECT_EQ(uninst::ReadRegistryWide(key_.path(), "AppData"), appData);
    const std::wstring why = std::wstring(which) == L"appdata-way" ? L"路径中有链接" : L"是链接";
    EXPECT_NE(observer.leftovers().find(appData + L"（不是可以删除的资源目录：" + why + L"）"),
              std::wstring::npos)
        << win32::ToUtf8(observer.leftovers());
  }
}

TEST_F(LinkedInstallation, TheReinstallCleanUpDoesNotFollowLinksEither) {
  Use(L"cleanup-link");
  WriteBytes(win32::ToAnsi(game_) + "\\installer.ini",
             "[Settings]\nINSTDIR=" + win32::ToAnsi(game_) + "\nREGISTER_KEY=" + key_.path() + "\n");
  RecordingObserver observer(false);
  const uninst::CleanupResult result = uninst::RemoveOldInstallation(game_, observer);
  EXPECT_TRUE(result == uninst::CleanupResult::Removed || result == uninst::CleanupResult::Incomplete);
  EXPECT_FALSE(observer.Asked());
  ExpectOutsideUntouched();
  ExpectOwnFilesGone();
}

// LinkGames leads to RealGames, which holds the installation and another game. An installation
// reached through the link is refused whole; reached as itself, a resource folder that holds it
// is left alone.
TEST_F(LinkedInstallation, AnInstallationReachedThroughALinkedParent) {
  const std::wstring dir = base_ + L"\\linked-parent";
  const std::wstring other = dir + L"\\RealGames\\OtherGame\\save.dat";
  ASSERT_TRUE(IsLink(dir + L"\\LinkGames"));
  const std::wstring real = dir + L"\\RealGames";
  {
    SCOPED_TRACE("through the link");
    key_.SetText("AppData", real);
    RecordingObserver observer(false);
    const auto outcome = uninst::RemoveInstallation(
        uninst::RemovalJob(dir + L"\\LinkGames\\Tolk2", real, key_.path(), ""), observer);
    EXPECT_TRUE(outcome.refused);
    EXPECT_TRUE(Exists(other));
    EXPECT_TRUE(Exists(real + L"\\Tolk2\\bin\\t.dll"));
    EXPECT_EQ(uninst::ReadRegistryWide(key_.path(), "AppData"), real);
    ASSERT_FALSE(observer.events().empty());
    EXPECT_NE(observer.events().back().find("路径中有链接"), std::string::npos) << observer.events().back();
  }
  for (const std::wstring& appData : {dir + L"\\LinkGames", real}) {
    SCOPED_TRACE(win32::ToUtf8(appData));
    // The installation goes whole each time, its folder with it: laid out again.
    MakeDirs(win32::ToAnsi(real) + "\\Tolk2\\bin");
    WriteBytes(win32::ToAnsi(real) + "\\Tolk2\\bin\\t.dll", "t");
    RecordingObserver observer(false);
    const auto outcome =
        uninst::RemoveInstallation(uninst::RemovalJob(real + L"\\Tolk2", appData, key_.path(), ""), observer);
    EXPECT_FALSE(outcome.refused);
    EXPECT_FALSE(observer.Asked());
    EXPECT_TRUE(Exists(other));
    EXPECT_FALSE(Exists(real + L"\\Tolk2\\bin"));
  }
}

// The question is up; meanwhile the resource folder outside is swapped for a link to another
// folder. The folder is opened and judged only after the answer: the link is left as it is.
TEST_F(LinkedInstallation, ALinkSwappedInForTheResourcesWhileTheQuestionIsUpIsLeftAlone) {
  Use(L"swap-outside");
  const std::wstring res = dir_ + L"\\res";
  key_.SetText("AppData", res);
  class Swapping : public RecordingObserver {
   public:
    explicit Swapping(std::wstring dir) : dir_(std::move(dir)) {}
    bool KeepLocalResources() override {
      RecordingObserver::KeepLocalResources();
      swapped = MoveByShell(dir_, {{"res", "res-real"}, {"spare", "res"}});
      return false;
    }
    bool swapped = false;

   private:
    std::wstring dir_;
  } observer(dir_);
  uninst::RemoveInstallation(uninst::RemovalJob(game_, res, key_.path(), ""), observer);
  ASSERT_TRUE(observer.Asked());
  ASSERT_TRUE(observer.swapped);
  ExpectOutsideUntouched();
  EXPECT_TRUE(IsLink(res));
  ExpectOwnFilesGone();
  EXPECT_TRUE(Exists(dir_ + L"\\res-real\\s.bundle"));
  EXPECT_EQ(uninst::ReadRegistryWide(key_.path(), "AppData"), res);
  EXPECT_NE(observer.leftovers().find(res + L"（不是可以删除的资源目录：是链接）"), std::wstring::npos)
      << win32::ToUtf8(observer.leftovers());
}

// The same for the installation's folder itself while the question is up. The removal holds it
// from before the question: no Windows program can rename it away meanwhile, and what follows
// goes through the held folder, not through whatever now bears its name. (The test's shell step
// can move it all the same: Unix programs ignore Windows' sharing.)
TEST_F(LinkedInstallation, TheInstallationSwappedForALinkWhileTheQuestionIsUpIsNotFollowed) {
  Use(L"swap-install");
  class Swapping : public RecordingObserver {
   public:
    explicit Swapping(std::wstring dir) : dir_(std::move(dir)) {}
    bool KeepLocalResources() override {
      RecordingObserver::KeepLocalResources();
      renamedByWindows = MoveFileW((dir_ + L"\\Game").c_str(), (dir_ + L"\\Game-real").c_str());
      swapped = renamedByWindows ? MoveByShell(dir_, {{"spare", "Game"}})
                                 : MoveByShell(dir_, {{"Game", "Game-real"}, {"spare", "Game"}});
      return false;
    }
    bool renamedByWindows = false;
    bool swapped = false;

   private:
    std::wstring dir_;
  } observer(dir_);
  uninst::RemoveInstallation(uninst::RemovalJob(game_, L"", key_.path(), ""), observer);
  ASSERT_TRUE(observer.Asked());
  ASSERT_TRUE(observer.swapped);
  ExpectOutsideUntouched();
  EXPECT_FALSE(observer.renamedByWindows);
  EXPECT_TRUE(IsLink(game_));
}

// The wizard runs from its copy elsewhere: the installation's program is an ordinary file of the
// held tree, and the folder goes through its handle with everything in it, so nothing is left
// to act on by name once the program has ended. A link in the installation stays a link.
TEST_F(LinkedInstallation, RemovedFromACopyNothingIsLeftForAfterTheProgram) {
  Use(L"from-copy");
  WriteBytes(win32::ToAnsi(game_ + L"\\uninstaller.exe"), "MZ");
  uninst::RemovalJob job(game_, L"", key_.path(), "");
  job.runningProgram = base_ + L"\\copy\\uninstaller.exe";
  const auto outcome = uninst::RemoveInstallation(job, observer_);
  EXPECT_FALSE(Exists(game_ + L"\\uninstaller.exe"));
  ExpectOutsideUntouched();
  // Wine can't remove a link as a link: there the links stay, and with them the folder.
  if (Exists(game_ + L"\\data\\deeplink")) {
    EXPECT_TRUE(IsLink(game_ + L"\\data\\deeplink"));
    EXPECT_FALSE(outcome.removeInstallDir);
  } else {
    EXPECT_FALSE(Exists(game_));
  }
}

// A read-only file of the installation that has a second name outside it: the name inside goes,
// and the file keeps its attribute under the other.
TEST_F(LinkedInstallation, AReadOnlyFileWithANameOutsideKeepsItsAttributeThere) {
  Use(L"hard-link");
  const std::wstring twin = game_ + L"\\data\\twin.txt";
  ASSERT_TRUE(SetFileAttributesW(twin.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(GetFileAttributesW((outside_ + L"\\file.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  const auto outcome = uninst::RemoveInstallation(uninst::RemovalJob(game_, L"", key_.path(), ""), observer_);
  EXPECT_FALSE(Exists(twin));
  EXPECT_TRUE(outcome.leftovers.empty()) << win32::ToUtf8(observer_.leftovers());
  const DWORD attributes = GetFileAttributesW((outside_ + L"\\file.txt").c_str());
  EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW((outside_ + L"\\file.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
