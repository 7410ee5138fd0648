#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FileUtil.h"
#include "InstallConfig.h"
#include "RecordingObserver.h"
#include "RegistryPath.h"
#include "RemovalEngine.h"
#include "RemovalGuard.h"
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

const Tree kKeptDefaultResources = {"assetbundleres\\",        "assetbundleres\\a.bundle",
                                    "assetbundleres\\sub\\",   "assetbundleres\\sub\\b.bundle",
                                    "assetbundleres_old\\",    "assetbundleres_old\\x",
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
        RemovalJob{win32::FromAnsi(inst.d()), win32::FromAnsi(appData), key.path(), ""}, observer);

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
  uninst::RemoveInstallation(RemovalJob{win32::FromAnsi(d), L"", "", ""}, observer);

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
  uninst::RemoveInstallation(RemovalJob{win32::FromAnsi(inst.d()), L"", "", ""}, observer);
  EXPECT_EQ(inst.Tree(), (Tree{"bin\\", "bin\\game.dll"}));
  // The finish page names what stayed, and why.
  EXPECT_NE(observer.leftovers().find(win32::FromAnsi(inst.d()) + L"\\bin\\game.dll（正在被使用）"),
            std::wstring::npos)
      << win32::ToUtf8(observer.leftovers());
  EXPECT_EQ(observer.Count("value 100"), 1u);
  EXPECT_EQ(observer.events().back(), "finish remove-dir");
}

// A file system that lists nothing and removes nothing, but records every call: a broken guard
// shows as a call instead of as an emptied drive.
class RecordingFiles : public uninst::file_util {
 public:
  bool ListTree(const std::wstring& root, std::vector<uninst::TreeEntry>&,
                uninst::ListFailure&) override {
    calls.push_back("tree " + win32::ToUtf8(root));
    return true;
  }
  uninst::RemoveStatus RemoveEntry(const uninst::TreeEntry& entry, const std::wstring&) override {
    calls.push_back("remove " + win32::ToUtf8(entry.path));
    return uninst::RemoveStatus::Failed;
  }
  uninst::RemoveStatus RemoveRoot(const std::wstring& root, const std::wstring&) override {
    calls.push_back("remove root " + win32::ToUtf8(root));
    return uninst::RemoveStatus::Failed;
  }
  int ListFiles(const std::string& dir, std::vector<std::string>&, bool) override {
    calls.push_back("list " + dir);
    return 0;
  }
  int ListDirectories(const std::string& dir, std::vector<std::string>&, bool) override {
    calls.push_back("dirs " + dir);
    return 0;
  }
  bool RemoveAll(const std::string& path) override {
    calls.push_back("remove " + path);
    return false;
  }
  bool Exists(const std::string& path) override {
    calls.push_back("exists " + path);
    return false;
  }
  std::vector<std::string> calls;
};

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
        RemovalJob{win32::FromAnsi(installDir), L"", "", ""}, observer, files);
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
  EXPECT_FALSE(uninst::IsProtectedDirectory(dir.path()));
  EXPECT_FALSE(uninst::IsProtectedDirectory(dir.path() + "\\not yet there"));
}

TEST(RemovalGuard, DangerousTargetsByPath) {
  const std::vector<std::wstring> guarded = {L"C:\\WINDOWS", L"C:\\USERS\\ME",
                                             L"C:\\USERS\\ME\\DESKTOP", L"D:\\PROGRAM FILES"};
  const struct {
    const wchar_t* dir;
    bool dangerous;
  } cases[] = {
      {L"C:", true},          {L"D:", true},
      {L"C:\\WINDOWS", true}, {L"C:\\USERS", true},  // holds a profile
      {L"C:\\USERS\\ME", true}, {L"C:\\USERS\\ME\\DESKTOP", true},
      {L"C:\\USERS\\ME\\DESKTOP\\GAME", false}, {L"C:\\WINDOWSAPPS", false},
      {L"D:\\PROGRAM FILES\\TOLK2", false},   {L"D:\\GAMES\\TOLK2", false},
      {L"\\\\SERVER\\SHARE", true},          {L"\\\\SERVER\\SHARE\\GAMES", false},
      {L"\\\\SERVER", true},                 {L"GAMES\\TOLK2", true},
      {L"C:GAMES", true},                    {L"", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(uninst::IsDangerousRemovalTarget(c.dir, guarded), c.dangerous)
        << win32::ToUtf8(c.dir);
  }
  EXPECT_EQ(uninst::NormaliseGuardPath(L"\\\\?\\c:\\Games\\"), L"C:\\GAMES");
  EXPECT_EQ(uninst::NormaliseGuardPath(L"\\\\?\\UNC\\srv\\share"), L"\\\\SRV\\SHARE");
  EXPECT_EQ(uninst::NormaliseGuardPath(L"c:/"), L"C:");
}

// The reinstall clean-up reads its directory from the older installation's "installer.ini".
class OldInstallation : public ::testing::Test {
 protected:
  void WriteSettings(const std::string& instdir) {
    WriteBytes(ini_.path() + "\\installer.ini",
               "[Settings]\nINSTDIR=" + instdir + "\nREGISTER_KEY=" + key_.path() + "\n");
  }
  TempDir ini_{"oldini"};
  TempRegistryKey key_{"old"};
};

TEST_F(OldInstallation, RefusesWithoutInstallerSettings) {
  Installation inst(true);
  const Tree before = inst.Tree();
  RecordingObserver observer;
  EXPECT_EQ(uninst::RemoveOldInstallation(ini_.wide(), observer),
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
      {"C:\\", uninst::CleanupResult::Refused, "notice 卸载提示: 目录“"},
      {"relative\\old", uninst::CleanupResult::Refused, "notice 卸载提示: 目录“"},
      {ProfileFolder(), uninst::CleanupResult::Refused, "notice 卸载提示: 目录“"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instdir);
    WriteSettings(c.instdir);
    RecordingFiles files;
    RecordingObserver observer;
    EXPECT_EQ(uninst::RemoveOldInstallation(ini_.wide(), observer, files), c.result);
    EXPECT_TRUE(files.calls.empty());
    ASSERT_EQ(observer.events().size(), 1u);
    EXPECT_EQ(observer.events()[0].rfind(c.notice, 0), 0u) << observer.events()[0];
  }
}

TEST_F(OldInstallation, RemovesTheWholeDirectoryOrKeepsTheResources) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "keep" : "delete");
    Installation inst(true);
    WriteSettings(inst.d());
    RecordingObserver observer(keep);
    EXPECT_EQ(uninst::RemoveOldInstallation(ini_.wide(), observer),
              uninst::CleanupResult::Done);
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

TEST_F(OldInstallation, RemovesOutsideResourcesAndTheirRecord) {
  Installation inst(false);
  WriteSettings(inst.d());
  key_.SetText("AppData", win32::FromAnsi(inst.outside()));
  RecordingObserver observer(false);
  EXPECT_EQ(uninst::RemoveOldInstallation(ini_.wide(), observer),
            uninst::CleanupResult::Done);
  EXPECT_FALSE(PathExists(inst.d()));
  EXPECT_FALSE(PathExists(inst.outside()));
  EXPECT_EQ(uninst::ReadRegistryText(key_.path(), "AppData"), "");
  EXPECT_TRUE(inst.NeighbourUntouched());
}

TEST_F(OldInstallation, AnInstallationWithoutFilesIsLeftAlone) {
  TempDir root("nofiles");
  const std::string d = root.path() + "\\D";
  MakeDirs(d + "\\empty\\deeper");
  WriteSettings(d);
  RecordingObserver observer;
  EXPECT_EQ(uninst::RemoveOldInstallation(ini_.wide(), observer),
            uninst::CleanupResult::Done);
  EXPECT_EQ(TreeOf(d), (Tree{"empty\\", "empty\\deeper\\"}));
}

// The same resource folder written in the ways an installer or a user may have written it.
TEST(ResourcesInside, DecidedOnFullPathsWhateverTheSpelling) {
  TempDir root("spelling");
  const std::wstring d = root.wide() + L"\\Games\\X";
  MakeDirs(win32::ToAnsi(d) + "\\assetbundleres");
  MakeDirs(root.path() + "\\Games\\X2\\res");
  MakeDirs(root.path() + "\\Games\\Xres");
  wchar_t shortPath[MAX_PATH] = {};
  GetShortPathNameW((d + L"\\assetbundleres").c_str(), shortPath, MAX_PATH);
  std::wstring forward = d + L"/assetbundleres";
  for (wchar_t& c : forward) c = c == L'\\' ? L'/' : c;
  struct Case {
    std::wstring resources;
    bool inside;
  } cases[] = {
      {d + L"\\assetbundleres", true},
      {forward, true},
      {d + L"\\AssetBundleRes", true},
      {d + L"\\.\\assetbundleres", true},
      {d + L"\\sub\\..\\assetbundleres", true},
      {d + L"\\assetbundleres\\", true},
      {L"\\\\?\\" + d + L"\\assetbundleres", true},
      {shortPath, true},
      {d, true},  // the installation itself
      {root.wide() + L"\\Games\\X2\\res", false},
      {root.wide() + L"\\Games\\Xres", false},
      {root.wide() + L"\\Games", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(win32::ToUtf8(c.resources));
    const std::wstring listed = uninst::ResourcesInsideAsListed(d, c.resources);
    EXPECT_EQ(!listed.empty(), c.inside);
    if (c.inside) {
      // Spelled as a listing of d spells it, so that the filter recognises the listed files.
      EXPECT_EQ(listed.rfind(d, 0), 0u) << win32::ToUtf8(listed);
      EXPECT_TRUE(uninst::FileKeptWithResources(d + L"\\assetbundleres\\a.bundle", listed) ||
                  c.resources == d);
    }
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
      RemovalJob{win32::FromAnsi(inst.d()), win32::FromAnsi(appData), key.path(), ""}, observer);
  EXPECT_TRUE(observer.Asked());
  EXPECT_FALSE(outcome.removeInstallDir);
  EXPECT_EQ(inst.Tree(), (Tree{"data\\", "data\\res\\", "data\\res\\deep\\",
                               "data\\res\\deep\\r2.bundle", "data\\res\\r1.bundle"}));
}

TEST(ResourceFilter, TextRulesOfTheKeptResources) {
  const std::wstring r = L"D:\\G\\assetbundleres";
  EXPECT_TRUE(uninst::FileKeptWithResources(L"D:\\G\\assetbundleres\\a", r));
  EXPECT_TRUE(uninst::FileKeptWithResources(L"D:\\G\\assetbundleres_old\\x", r));
  EXPECT_TRUE(uninst::FileKeptWithResources(L"d:\\g\\AssetBundleRes\\a", r));
  EXPECT_FALSE(uninst::FileKeptWithResources(L"D:\\G\\bin\\a", r));
  EXPECT_TRUE(uninst::DirectoryKeptWithResources(L"D:\\G\\data", L"D:\\G\\data\\res"));
  EXPECT_FALSE(uninst::DirectoryKeptWithResources(L"D:\\G\\dat", L"D:\\G\\data\\res"));
  EXPECT_EQ(uninst::ProgressPercent(1, 3), 33);
  EXPECT_EQ(uninst::ProgressPercent(2, 3), 66);
  EXPECT_EQ(uninst::ProgressPercent(3, 3), 100);
  EXPECT_EQ(uninst::ProgressPercent(2, 7), 28);
}

}  // namespace
