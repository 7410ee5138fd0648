#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FileUtil.h"
#include "InstallConfig.h"
#include "RecordingFiles.h"
#include "RecordingObserver.h"
#include "RegistryPath.h"
#include "RemovalEngine.h"
#include "RemovalRoot.h"
#include "TestSupport.h"
#include "TextUtil.h"
#include "Win32Base/TextConvert.h"

using namespace testing_support;
using uninst::RemovalJob;

namespace {

// Holds a file open without delete sharing, as the running uninstaller's image is held.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr)) {}
  ~HeldFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// An installation D beside a neighbour folder and an outside resource folder, all in one
// throw-away parent.
class Installation {
 public:
  explicit Installation(bool withDefaultResources) {
    d_ = root_.path() + "\\Game Dir";
    for (const char* dir : {"\\bin", "\\data\\res\\deep", "\\data\\other", "\\assetbundleres_old",
                            "\\logs\\empty"}) {
      MakeDirs(d_ + dir);
    }
    WriteBytes(d_ + "\\uninstaller.exe", "MZ");
    WriteBytes(d_ + "\\bin\\game.dll", "dll");
    WriteBytes(d_ + "\\data\\res\\r1.bundle", "r1");
    WriteBytes(d_ + "\\data\\res\\deep\\r2.bundle", "r2");
    WriteBytes(d_ + "\\data\\other\\o.txt", "o");
    WriteBytes(d_ + "\\data\\top.dat", "t");
    WriteBytes(d_ + "\\assetbundleres_old\\x", "x");
    if (withDefaultResources) {
      MakeDirs(d_ + "\\assetbundleres\\sub");
      WriteBytes(d_ + "\\assetbundleres\\a.bundle", "a");
      WriteBytes(d_ + "\\assetbundleres\\sub\\b.bundle", "b");
    }
    outside_ = root_.path() + "\\Shared Res";
    MakeDirs(outside_ + "\\pack");
    WriteBytes(outside_ + "\\pack\\p.bundle", "p");
    neighbour_ = root_.path() + "\\Game Dir Neighbour";
    MakeDirs(neighbour_ + "\\assetbundleres");
    WriteBytes(neighbour_ + "\\keep.txt", "k");
    WriteBytes(neighbour_ + "\\assetbundleres\\n.bundle", "n");
    neighbourBefore_ = TreeOf(neighbour_);
  }
  const std::string& d() const { return d_; }
  const std::string& outside() const { return outside_; }
  std::vector<std::string> Tree() const { return TreeOf(d_); }
  bool NeighbourUntouched() const { return TreeOf(neighbour_) == neighbourBefore_; }

 private:
  TempDir root_{"install"};
  std::string d_, outside_, neighbour_;
  std::vector<std::string> neighbourBefore_;
};

using Tree = std::vector<std::string>;

// The kept folder is the resource folder itself: "assetbundleres_old" beside it is no part of it.
const Tree kKeptDefaultResources = {"assetbundleres\\",      "assetbundleres\\a.bundle",
                                    "assetbundleres\\sub\\", "assetbundleres\\sub\\b.bundle",
                                    "uninstaller.exe"};
const Tree kOnlyTheProgram = {"uninstaller.exe"};

struct ResourceCase {
  const char* name;
  bool defaultResources;
  const char* appData;  // "" default place; "outside"; "inside" (D\data\res); "missing"
  bool keep;            // the user's answer
  bool asked;
  Tree remaining;
  bool removeInstallDir;
  bool outsideRemains;
  bool appDataRemains;
};

std::string AppDataFor(const Installation& inst, const std::string& which) {
  if (which == "outside") return inst.outside();
  if (which == "inside") return inst.d() + "\\data\\res";
  if (which == "missing") return inst.d() + "\\no such res";
  return std::string();
}

TEST(RemoveInstallation, TheResourceCases) {
  const ResourceCase cases[] = {
      {"no resources", false, "", false, false, kOnlyTheProgram, true, true, false},
      {"default kept", true, "", true, true, kKeptDefaultResources, false, true, false},
      {"default removed", true, "", false, true, kOnlyTheProgram, true, true, false},
      {"outside removed", false, "outside", false, true, kOnlyTheProgram, true, false, false},
      {"outside kept", false, "outside", true, true, kOnlyTheProgram, true, true, true},
      {"inside kept", false, "inside", true, true,
       {"data\\", "data\\res\\", "data\\res\\deep\\", "data\\res\\deep\\r2.bundle",
        "data\\res\\r1.bundle", "uninstaller.exe"},
       false, true, true},
      {"inside removed", false, "inside", false, true, kOnlyTheProgram, true, true, false},
      {"recorded but missing", false, "missing", false, false, kOnlyTheProgram, true, true, false},
  };
  for (const ResourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst(c.defaultResources);
    TempRegistryKey key("removal");
    const std::string appData = AppDataFor(inst, c.appData);
    if (!appData.empty()) key.SetText("AppData", win32::FromAnsi(appData));
    HeldFile running(inst.d() + "\\uninstaller.exe");
    ASSERT_TRUE(running.held());

    RecordingObserver observer(c.keep);
    const auto outcome = uninst::RemoveInstallation(
        RemovalJob(win32::FromAnsi(inst.d()), win32::FromAnsi(appData), key.path(), ""), observer);

    EXPECT_FALSE(outcome.refused);
    EXPECT_EQ(observer.Asked(), c.asked);
    EXPECT_EQ(inst.Tree(), c.remaining);
    EXPECT_EQ(outcome.removeInstallDir, c.removeInstallDir);
    EXPECT_EQ(PathExists(inst.outside()), c.outsideRemains);
    if (c.outsideRemains) {
      EXPECT_TRUE(PathExists(inst.outside() + "\\pack\\p.bundle"));
    }
    EXPECT_EQ(!uninst::ReadRegistryText(key.path(), "AppData").empty(), c.appDataRemains);
    EXPECT_TRUE(inst.NeighbourUntouched());
    const auto events = observer.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "progress-page");
    EXPECT_EQ(events.back(), std::string("finish ") + (c.removeInstallDir ? "remove-dir" : "keep-dir"));
  }
}

TEST(RemoveInstallation, ProgressForThreeFilesThenDirectoriesThenFinish) {
  TempDir root("three");
  const std::string d = root.path() + "\\D";
  MakeDirs(d + "\\sub");
  for (const char* name : {"\\a.txt", "\\b.txt", "\\sub\\c.txt"}) WriteBytes(d + name, "x");

  RecordingObserver observer;
  uninst::RemoveInstallation(RemovalJob(win32::FromAnsi(d), L"", "", ""), observer);

  std::vector<std::string> values;
  for (const auto& e : observer.events()) {
    if (e.compare(0, 6, "value ") == 0) values.push_back(e.substr(6));
  }
  EXPECT_EQ(values, (std::vector<std::string>{"33", "66", "100"}));
  const auto events = observer.events();
  ASSERT_EQ(events.size(), 11u);
  EXPECT_EQ(events[0], "progress-page");
  EXPECT_EQ(events[1], "range 0-100");
  EXPECT_EQ(events[8], "show " + d);  // the directory stage follows the last file
  EXPECT_EQ(events[9], "show " + d + "\\sub");
  EXPECT_EQ(events[10], "finish remove-dir");
  EXPECT_TRUE(TreeOf(d).empty());
}

TEST(RemoveInstallation, AFileInUseIsSkippedAndProgressStillAdvances) {
  Installation inst(false);
  HeldFile dll(inst.d() + "\\bin\\game.dll");
  RecordingObserver observer;
  uninst::RemoveInstallation(RemovalJob(win32::FromAnsi(inst.d()), L"", "", ""), observer);
  EXPECT_EQ(inst.Tree(), (Tree{"bin\\", "bin\\game.dll"}));
  // The finish page names what stayed, and why.
  EXPECT_NE(observer.leftovers().find(win32::FromAnsi(inst.d()) + L"\\bin\\game.dll（正在被使用）"),
            std::wstring::npos)
      << win32::ToUtf8(observer.leftovers());
  EXPECT_EQ(observer.Count("value 100"), 1u);
  EXPECT_EQ(observer.events().back(), "finish remove-dir");
}

std::string ProfileFolder() {
  char path[MAX_PATH] = {};
  SHGetFolderPathA(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

std::string WindowsFolder() {
  char path[MAX_PATH] = {};
  GetWindowsDirectoryA(path, MAX_PATH);
  return path;
}

TEST(RemovalGuard, RefusesDriveRootsAndSystemAndProfileFolders) {
  TempDir safe("guard");
  const std::string cases[] = {
      "C:\\",
      "C:",
      ProfileFolder(),
      ProfileFolder() + "\\",
      WindowsFolder(),
      WindowsFolder() + "\\System32\\..",
      safe.path() + "\\..\\..\\..",  // resolves above the profile
      "relative\\dir",
      "",
  };
  for (const std::string& installDir : cases) {
    SCOPED_TRACE(installDir);
    RecordingFiles files;
    RecordingObserver observer;
    const auto outcome = uninst::RemoveInstallation(
        RemovalJob(win32::FromAnsi(installDir), L"", "", ""), observer, files);
    EXPECT_TRUE(outcome.refused);
    EXPECT_FALSE(outcome.removeInstallDir);
    EXPECT_TRUE(files.calls.empty());
    EXPECT_EQ(observer.Count("notice"), 1u);
    EXPECT_EQ(observer.Count("progress-page"), 0u);
    // Not the finish page: nothing was removed.
    EXPECT_EQ(observer.Count("finish"), 0u);
    EXPECT_EQ(observer.events().back().rfind("error ", 0), 0u);
  }
}

TEST(RemovalGuard, PlainInstallDirectoriesPass) {
  TempDir dir("plain");
  EXPECT_EQ(uninst::AcquireRoot(dir.wide(), uninst::RootContext{}).state, uninst::RootState::Present);
  EXPECT_EQ(uninst::AcquireRoot(dir.wide() + L"\\not yet there", uninst::RootContext{}).state,
            uninst::RootState::Missing);
}

// The reinstall clean-up reads the older installation's "installer.ini" in the folder it is
// given, which must name that very folder.
class OldInstallation : public ::testing::Test {
 protected:
  void WriteSettings(const std::string& folder, const std::string& instdir) {
    WriteBytes(folder + "\\installer.ini",
               "[Settings]\nINSTDIR=" + instdir + "\nREGISTER_KEY=" + key_.path() + "\n");
  }
  TempDir ini_{"oldini"};
  TempRegistryKey key_{"old"};
};

TEST_F(OldInstallation, RefusesWithoutInstallerSettings) {
  Installation inst(true);
  const Tree before = inst.Tree();
  RecordingObserver observer;
  EXPECT_EQ(uninst::RemoveOldInstallation(win32::FromAnsi(inst.d()), observer),
            uninst::CleanupResult::NoSettings);
  EXPECT_EQ(observer.events(),
            std::vector<std::string>{"notice 卸载提示: 卸载程序损坏，为避免误删文件，请手动卸载游戏"});
  EXPECT_EQ(inst.Tree(), before);
}

TEST_F(OldInstallation, RefusesAnEmptyOrProtectedInstallDirectory) {
  struct Case {
    std::string instdir;
    uninst::CleanupResult result;
    std::string notice;  // start of the notice
  } cases[] = {
      // A file that names no directory is as damaged as a missing one.
      {"", uninst::CleanupResult::NoSettings,
       "notice 卸载提示: 卸载程序损坏，为避免误删文件，请手动卸载游戏"},
      // (A backslash at the end would continue the line in an INI file.)
      {"C:/", uninst::CleanupResult::Refused, "notice 卸载提示: 目录“C:/”是磁盘根目录"},
      {"relative\\old", uninst::CleanupResult::Refused, "notice 卸载提示: 目录“relative\\old”不是完整路径"},
      {ProfileFolder(), uninst::CleanupResult::Refused, "notice 卸载提示: 目录“"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instdir);
    WriteSettings(ini_.path(), c.instdir);
    RecordingFiles files;
    RecordingObserver observer;
    EXPECT_EQ(uninst::RemoveOldInstallation(ini_.wide(), observer, files), c.result);
    EXPECT_TRUE(files.calls.empty());
    ASSERT_EQ(observer.events().size(), 1u);
    EXPECT_EQ(observer.events()[0].rfind(c.notice, 0), 0u) << observer.events()[0];
  }
}

// "installer.ini" in the folder given names another folder: a clean-up never reaches further
// than the folder it was given, and that folder stays too.
TEST_F(OldInstallation, RefusesWhenInstallerSettingsNameAnotherFolder) {
  Installation other(true);
  const Tree before = other.Tree();
  WriteBytes(ini_.path() + "\\keep.txt", "k");
  WriteSettings(ini_.path(), other.d());
  RecordingObserver observer;
  EXPECT_EQ(uninst::RemoveOldInstallation(ini_.wide(), observer), uninst::CleanupResult::Refused);
  EXPECT_EQ(other.Tree(), before);
  EXPECT_EQ(TreeOf(ini_.path()), (Tree{"installer.ini", "keep.txt"}));
  ASSERT_EQ(observer.events().size(), 1u);
  EXPECT_NE(observer.events()[0].find("不是 installer.ini 中记录的安装目录"), std::string::npos)
      << observer.events()[0];
}

TEST_F(OldInstallation, RemovesTheWholeDirectoryOrKeepsTheResources) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "keep" : "delete");
    Installation inst(true);
    WriteSettings(inst.d(), inst.d());
    RecordingObserver observer(keep);
    EXPECT_EQ(uninst::RemoveOldInstallation(win32::FromAnsi(inst.d()), observer),
              uninst::CleanupResult::Removed);
    EXPECT_TRUE(observer.Asked());
    EXPECT_EQ(observer.Count("show"), 0u);  // nothing visible
    if (keep) {
      Tree expected = kKeptDefaultResources;
      expected.pop_back();  // no running program here
      EXPECT_EQ(inst.Tree(), expected);
    } else {
      EXPECT_FALSE(PathExists(inst.d()));
    }
    EXPECT_TRUE(inst.NeighbourUntouched());
  }
}

TEST_F(OldInstallation, SaysWhenSomethingStayed) {
  Installation inst(false);
  WriteSettings(inst.d(), inst.d());
  HeldFile dll(inst.d() + "\\bin\\game.dll");
  RecordingObserver observer;
  std::vector<uninst::Leftover> leftovers;
  EXPECT_EQ(uninst::RemoveOldInstallation(win32::FromAnsi(inst.d()), observer, uninst::CurrentFileUtil(),
                                          uninst::RemovalLog(), &leftovers),
            uninst::CleanupResult::Incomplete);
  ASSERT_FALSE(leftovers.empty());
  EXPECT_EQ(leftovers[0].reason, uninst::LeftReason::InUse);
  EXPECT_EQ(std::wstring(uninst::CleanupResultWord(uninst::CleanupResult::Incomplete)), L"incomplete");
}

TEST_F(OldInstallation, RemovesOutsideResourcesAndTheirRecord) {
  Installation inst(false);
  WriteSettings(inst.d(), inst.d());
  key_.SetText("AppData", win32::FromAnsi(inst.outside()));
  RecordingObserver observer(false);
  EXPECT_EQ(uninst::RemoveOldInstallation(win32::FromAnsi(inst.d()), observer),
            uninst::CleanupResult::Removed);
  EXPECT_FALSE(PathExists(inst.d()));
  EXPECT_FALSE(PathExists(inst.outside()));
  EXPECT_EQ(uninst::ReadRegistryText(key_.path(), "AppData"), "");
  EXPECT_TRUE(inst.NeighbourUntouched());
}

// An "AppData" value stored with variables in it names the folder they expand to.
TEST_F(OldInstallation, AnExpandableAppDataValueNamesTheFolderItExpandsTo) {
  Installation inst(false);
  WriteSettings(inst.d(), inst.d());
  char temp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathA(MAX_PATH + 1, temp);
  ASSERT_EQ(inst.outside().compare(0, n, temp), 0) << "the fixture lies in the temporary folder";
  key_.SetText("AppData", L"%TEMP%\\" + win32::FromAnsi(inst.outside().substr(n)), REG_EXPAND_SZ);
  RecordingObserver observer(false);
  EXPECT_EQ(uninst::RemoveOldInstallation(win32::FromAnsi(inst.d()), observer),
            uninst::CleanupResult::Removed);
  EXPECT_TRUE(observer.Asked());
  EXPECT_FALSE(PathExists(inst.outside()));
  EXPECT_TRUE(inst.NeighbourUntouched());
}

// Another uninstaller of the same installation runs (its lock is the last element of the key):
// the clean-up touches nothing.
TEST_F(OldInstallation, RefusesWhileAnotherUninstallerOfItRuns) {
  Installation inst(true);
  WriteSettings(inst.d(), inst.d());
  const Tree before = inst.Tree();
  const std::string name = key_.path().substr(key_.path().rfind('\\') + 1);
  HANDLE other = CreateMutexA(nullptr, FALSE, name.c_str());
  ASSERT_NE(other, nullptr);
  RecordingObserver observer;
  EXPECT_EQ(uninst::RemoveOldInstallation(win32::FromAnsi(inst.d()), observer), uninst::CleanupResult::Busy);
  CloseHandle(other);
  EXPECT_EQ(inst.Tree(), before);
  EXPECT_EQ(observer.events(), std::vector<std::string>{"notice 卸载提示: 卸载程序已经运行中"});
}

// The same resource folder written in the ways an installer or a user may have written it: kept
// as the folder it is.
TEST(RemoveInstallation, KeptResourcesInsideAreKnownWhateverTheSpelling) {
  const std::vector<std::function<std::wstring(const std::wstring&)>> spellings = {
      [](const std::wstring& r) {
        std::wstring s = r;
        for (wchar_t& c : s) c = c == L'\\' ? L'/' : c;
        return s;
      },
      [](const std::wstring& r) {
        std::wstring s = r;
        CharUpperBuffW(&s[0], static_cast<DWORD>(s.size()));
        return s;
      },
      [](const std::wstring& r) { return r.substr(0, r.rfind(L'\\')) + L"\\.\\bin\\..\\assetbundleres\\"; },
      [](const std::wstring& r) { return L"\\\\?\\" + r; },
      [](const std::wstring& r) {
        wchar_t shortPath[MAX_PATH * 2] = {};
        GetShortPathNameW(r.c_str(), shortPath, MAX_PATH * 2);
        return std::wstring(shortPath);
      },
  };
  for (const auto& spell : spellings) {
    Installation inst(true);
    const std::wstring appData = spell(win32::FromAnsi(inst.d()) + L"\\assetbundleres");
    SCOPED_TRACE(win32::ToUtf8(appData));
    TempRegistryKey key("spelledinside");
    key.SetText("AppData", appData);
    HeldFile running(inst.d() + "\\uninstaller.exe");
    RecordingObserver observer(true);
    const auto outcome = uninst::RemoveInstallation(
        RemovalJob(win32::FromAnsi(inst.d()), appData, key.path(), ""), observer);
    EXPECT_TRUE(observer.Asked());
    EXPECT_FALSE(outcome.removeInstallDir);
    EXPECT_EQ(inst.Tree(), kKeptDefaultResources);
  }
}

TEST(RemoveInstallation, KeptResourcesSurviveWhateverSpellingTheRegistryHolds) {
  Installation inst(false);
  std::string appData = inst.d() + "/data/./res/";
  for (char& c : appData) c = c == '\\' ? '/' : c;
  TempRegistryKey key("spelled");
  key.SetText("AppData", win32::FromAnsi(appData));
  RecordingObserver observer(true);
  const auto outcome = uninst::RemoveInstallation(
      RemovalJob(win32::FromAnsi(inst.d()), win32::FromAnsi(appData), key.path(), ""), observer);
  EXPECT_TRUE(observer.Asked());
  EXPECT_FALSE(outcome.removeInstallDir);
  EXPECT_EQ(inst.Tree(), (Tree{"data\\", "data\\res\\", "data\\res\\deep\\",
                               "data\\res\\deep\\r2.bundle", "data\\res\\r1.bundle"}));
}

TEST(ResourceFilter, ProgressInWholePercents) {
  EXPECT_EQ(uninst::ProgressPercent(1, 3), 33);
  EXPECT_EQ(uninst::ProgressPercent(2, 3), 66);
  EXPECT_EQ(uninst::ProgressPercent(3, 3), 100);
  EXPECT_EQ(uninst::ProgressPercent(2, 7), 28);
}

}  // namespace
