// The removal under faults: the file system changes under it, refuses it, or holds names the ANSI
// code page can't. Each ends with everything removable removed, nothing outside the installation
// touched, and a finish page (or an error page) that tells the truth.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "FileUtil.h"
#include "RecordingObserver.h"
#include "RegistryPath.h"
#include "RemovalEngine.h"
#include "RemovalLog.h"
#include "RemovalRoot.h"
#include "TestSupport.h"
#include "TextUtil.h"
#include "Win32Base/TextConvert.h"

using namespace testing_support;

namespace {

bool WideExists(const std::wstring& path) {
  return GetFileAttributesW(uninst::ExtendedPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteWide(const std::wstring& path, const char* bytes = "x") {
  HANDLE file = CreateFileW(uninst::ExtendedPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << win32::ToUtf8(path);
  DWORD written = 0;
  WriteFile(file, bytes, static_cast<DWORD>(strlen(bytes)), &written, nullptr);
  CloseHandle(file);
}

void MakeWideDir(const std::wstring& path) {
  ASSERT_TRUE(CreateDirectoryW(uninst::ExtendedPath(path).c_str(), nullptr)) << win32::ToUtf8(path);
}

// A small installation D beside a neighbour N, in one throw-away folder.
class SmallInstallation {
 public:
  explicit SmallInstallation(const std::wstring& name = L"Game") {
    d = root.wide() + L"\\" + name;
    n = root.wide() + L"\\Neighbour";
    MakeWideDir(d);
    MakeWideDir(d + L"\\sub");
    MakeWideDir(n);
    WriteWide(d + L"\\a.txt");
    WriteWide(d + L"\\b.txt");
    WriteWide(d + L"\\sub\\c.txt");
    WriteWide(n + L"\\keep.txt");
  }
  bool Empty() const { return TreeOf(win32::ToAnsi(d)).empty(); }
  TempDir root{"faults"};
  std::wstring d, n;
};

// A file system that does something to the disk just before it removes a chosen entry, or answers
// for it without touching it.
class FaultyFiles : public uninst::file_util {
 public:
  std::function<bool(const uninst::TreeEntry&, uninst::RemoveStatus&)> before;
  std::function<bool(const std::wstring&, std::vector<uninst::TreeEntry>&, uninst::ListFailure&)> list;
  uninst::RemoveStatus RemoveEntry(uninst::HeldRoot& root, const std::vector<uninst::TreeEntry>& entries,
                                   size_t index) override {
    uninst::RemoveStatus answer = uninst::RemoveStatus::Failed;
    if (before && before(entries[index], answer)) return answer;
    return file_util::RemoveEntry(root, entries, index);
  }
  bool ListTree(uninst::HeldRoot& root, std::vector<uninst::TreeEntry>& entries,
                uninst::ListFailure& failure) override {
    const bool listed = file_util::ListTree(root, entries, failure);
    return list ? list(root.path(), entries, failure) : listed;
  }
};

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(RemovalFaults, AFileThatVanishesBeforeItsTurnIsNoFailure) {
  SmallInstallation inst;
  FaultyFiles files;
  files.before = [](const uninst::TreeEntry& entry, uninst::RemoveStatus&) {
    if (EndsWith(entry.path, L"\\b.txt")) DeleteFileW(entry.path.c_str());
    return false;
  };
  RecordingObserver observer;
  std::vector<std::string> log;
  const auto outcome = uninst::RemoveInstallation(
      uninst::RemovalJob(inst.d, L"", "", ""), observer, files,
      uninst::RemovalLog([&log](const std::string& line) { log.push_back(line); }));
  EXPECT_TRUE(inst.Empty());
  EXPECT_TRUE(outcome.removeInstallDir);
  EXPECT_TRUE(observer.leftovers().empty()) << win32::ToUtf8(observer.leftovers());
  EXPECT_NE(std::find(log.begin(), log.end(), "gone before removal " + win32::ToUtf8(inst.d + L"\\b.txt")),
            log.end());
  EXPECT_TRUE(WideExists(inst.n + L"\\keep.txt"));
}

TEST(RemovalFaults, AFolderReplacedByAFileGoesAsAFile) {
  SmallInstallation inst;
  FaultyFiles files;
  files.before = [](const uninst::TreeEntry& entry, uninst::RemoveStatus&) {
    if (entry.kind == uninst::EntryKind::Directory && EndsWith(entry.path, L"\\sub")) {
      RemoveDirectoryW(entry.path.c_str());
      WriteWide(entry.path, "now a file");
    }
    return false;
  };
  RecordingObserver observer;
  uninst::RemoveInstallation(uninst::RemovalJob(inst.d, L"", "", ""), observer, files);
  EXPECT_TRUE(inst.Empty());
  EXPECT_TRUE(observer.leftovers().empty()) << win32::ToUtf8(observer.leftovers());
  EXPECT_TRUE(WideExists(inst.n + L"\\keep.txt"));
}

// A file whose permissions deny its deletion stays; everything else goes, the finish page and
// the log say which and why, and the folder that holds it stays without a word of its own.
TEST(RemovalFaults, AFileThatMayNotBeDeletedIsNamedWithItsReason) {
  SmallInstallation inst;
  FaultyFiles files;
  files.before = [](const uninst::TreeEntry& entry, uninst::RemoveStatus& answer) {
    answer = uninst::RemoveStatus::AccessDenied;
    return EndsWith(entry.path, L"\\sub\\c.txt");
  };
  RecordingObserver observer;
  std::vector<std::string> log;
  const auto outcome = uninst::RemoveInstallation(
      uninst::RemovalJob(inst.d, L"", "", ""), observer, files,
      uninst::RemovalLog([&log](const std::string& line) { log.push_back(line); }));
  EXPECT_EQ(TreeOf(win32::ToAnsi(inst.d)), (std::vector<std::string>{"sub\\", "sub\\c.txt"}));
  EXPECT_EQ(observer.leftovers(), L"以下内容未删除：\n" + inst.d + L"\\sub\\c.txt（没有删除权限）");
  ASSERT_EQ(outcome.leftovers.size(), 1u);
  EXPECT_EQ(outcome.leftovers[0].reason, uninst::LeftReason::AccessDenied);
  const std::string d = win32::ToUtf8(inst.d);
  EXPECT_NE(std::find(log.begin(), log.end(), "kept " + d + "\\sub\\c.txt: access denied"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "kept " + d + "\\sub: not empty"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "removed " + d + "\\a.txt"), log.end());
}

// Where the system honours a file's permissions, a real one that denies deletion.
TEST(RemovalFaults, AFileWhosePermissionsDenyDeletionStays) {
  SmallInstallation inst;
  const std::wstring guarded = inst.d + L"\\sub\\c.txt";
  // Everyone may do anything but delete it.
  SECURITY_DESCRIPTOR sd;
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  char aclBuffer[256];
  ACL* acl = reinterpret_cast<ACL*>(aclBuffer);
  InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION);
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
  AddAccessDeniedAce(acl, ACL_REVISION, DELETE, everyone);
  AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL & ~DELETE, everyone);
  SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
  const bool set = SetFileSecurityW(guarded.c_str(), DACL_SECURITY_INFORMATION, &sd) != 0;
  FreeSid(everyone);
  HANDLE probe = CreateFileW(guarded.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
  if (!set || probe != INVALID_HANDLE_VALUE) GTEST_SKIP() << "this system doesn't enforce file permissions";
  RecordingObserver observer;
  uninst::RemoveInstallation(uninst::RemovalJob(inst.d, L"", "", ""), observer);
  EXPECT_TRUE(WideExists(guarded));
  EXPECT_FALSE(WideExists(inst.d + L"\\a.txt"));
  EXPECT_NE(observer.leftovers().find(guarded + L"（没有删除权限）"), std::wstring::npos);
}

// A folder moved out of the installation while its files go, before its first file or between
// two of them. Where the move is made, nothing that left the installation is deleted; where the
// removal holds the folder, the move is refused and the folder goes whole, in place.
TEST(RemovalFaults, AFolderMovedOutMidwayKeepsWhatLeftWithIt) {
  const struct {
    int movedBefore;  // the folder's file number before which the move is tried
    bool held;        // the removal holds the folder by then: the move is refused
  } cases[] = {{1, false}, {2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("moved before the folder's file number " + std::to_string(c.movedBefore));
    SmallInstallation inst;
    WriteWide(inst.d + L"\\sub\\d.txt");
    const std::wstring moved = inst.n + L"\\sub";
    FaultyFiles files;
    int seen = 0;
    bool tried = false, movedOut = false;
    files.before = [&](const uninst::TreeEntry& entry, uninst::RemoveStatus&) {
      if (entry.kind == uninst::EntryKind::File && EndsWith(entry.path.substr(0, entry.path.rfind(L'\\')), L"\\sub") &&
          ++seen == c.movedBefore) {
        tried = true;
        movedOut = MoveFileW(uninst::ExtendedPath(inst.d + L"\\sub").c_str(), uninst::ExtendedPath(moved).c_str()) != 0;
      }
      return false;
    };
    RecordingObserver observer;
    uninst::RemoveInstallation(uninst::RemovalJob(inst.d, L"", "", ""), observer, files);
    ASSERT_TRUE(tried);
    EXPECT_EQ(movedOut, !c.held);
    EXPECT_FALSE(WideExists(inst.d + L"\\a.txt"));
    EXPECT_TRUE(WideExists(inst.n + L"\\keep.txt"));
    EXPECT_EQ(WideExists(moved), movedOut);
    if (movedOut) {
      // What the move took out is whole, but for a file that had gone before it.
      const int left = int(WideExists(moved + L"\\c.txt")) + int(WideExists(moved + L"\\d.txt"));
      EXPECT_EQ(left, 3 - c.movedBefore);
    } else {
      EXPECT_TRUE(inst.Empty()) << "the held folder did not go whole";
    }
  }
}

TEST(RemovalFaults, PathsLongerThanTwoHundredSixtyCharacters) {
  SmallInstallation inst;
  std::wstring deep = inst.d;
  for (int level = 0; level < 8; ++level) {
    deep += L"\\" + std::wstring(40, static_cast<wchar_t>(L'a' + level));
    MakeWideDir(deep);
  }
  ASSERT_GT(deep.size(), 300u);
  WriteWide(deep + L"\\far.txt");
  RecordingObserver observer;
  const auto outcome = uninst::RemoveInstallation(uninst::RemovalJob(inst.d, L"", "", ""), observer);
  EXPECT_FALSE(WideExists(deep + L"\\far.txt"));
  EXPECT_TRUE(inst.Empty());
  EXPECT_TRUE(outcome.leftovers.empty());
  EXPECT_TRUE(WideExists(inst.n + L"\\keep.txt"));
}

// Under code page 1252 "Tołk" has no ANSI form; a best fit would make it its neighbour "Tolk".
TEST(RemovalFaults, NamesOutsideTheAnsiCodePageNeverMeetTheirLookAlikes) {
  ASSERT_EQ(GetACP(), 1252u) << "this test runs under Wine's default locale";
  TempDir root("cp1252");
  const std::wstring games = root.wide() + L"\\Games";
  MakeWideDir(games);
  const std::wstring tolk = games + L"\\Tolk";
  MakeWideDir(tolk);
  WriteWide(tolk + L"\\neighbour.txt");
  MakeWideDir(tolk + L"\\assetbundleres");
  WriteWide(tolk + L"\\assetbundleres\\n.bundle");
  for (const std::wstring& name : {std::wstring(L"To\u0142k"), std::wstring(L"Game \U0001F600")}) {
    SCOPED_TRACE(win32::ToUtf8(name));
    const std::wstring d = games + L"\\" + name;
    MakeWideDir(d);
    MakeWideDir(d + L"\\\U0001F3AE data");
    WriteWide(d + L"\\own.txt");
    WriteWide(d + L"\\\U0001F3AE data\\\u0142.bin");
    RecordingObserver observer(false);
    const auto outcome = uninst::RemoveInstallation(uninst::RemovalJob(d, L"", "", ""), observer);
    EXPECT_FALSE(outcome.refused);
    EXPECT_TRUE(TreeOf(win32::ToAnsi(tolk)).size() == 3u);
    EXPECT_TRUE(WideExists(tolk + L"\\neighbour.txt"));
    EXPECT_TRUE(WideExists(tolk + L"\\assetbundleres\\n.bundle"));
    EXPECT_FALSE(WideExists(d + L"\\own.txt"));
    EXPECT_FALSE(WideExists(d + L"\\\U0001F3AE data"));
    EXPECT_EQ(observer.events().back(), "finish remove-dir");
    EXPECT_EQ(observer.Count("show " + win32::ToUtf8(d + L"\\own.txt")), 1u);
  }
  EXPECT_FALSE(win32::ToAnsiExact(L"D:\\Games\\To\u0142k").has_value());
  EXPECT_EQ(win32::ToAnsi(L"To\u0142k"), "To?k");
}

// A folder that can't be listed: nothing is removed, the error page says why, and the shortcuts,
// the uninstall entry and the "AppData" value all stay.
TEST(RemovalFaults, AListingThatFailsLeavesEverythingInPlace) {
  SmallInstallation inst;
  const std::wstring resources = inst.root.wide() + L"\\Res";
  MakeWideDir(resources);
  WriteWide(resources + L"\\r.bundle");
  TempRegistryKey key("listfail");
  key.SetText("AppData", resources);
  const std::string name = UniqueTag("UninstListFail");
  const std::wstring entry =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + win32::FromAnsi(name);
  HKEY created = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, entry.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                  nullptr, &created, nullptr);
  ASSERT_NE(created, nullptr);
  RegCloseKey(created);

  FaultyFiles files;
  files.list = [&inst](const std::wstring& root, std::vector<uninst::TreeEntry>&,
                       uninst::ListFailure& failure) {
    if (root != inst.d) return true;
    failure = uninst::ListFailure{inst.d + L"\\sub", ERROR_ACCESS_DENIED};
    return false;
  };
  RecordingObserver observer(false);
  const auto outcome = uninst::RemoveInstallation(
      uninst::RemovalJob(inst.d, resources, key.path(), name), observer, files);
  EXPECT_TRUE(outcome.refused);
  EXPECT_EQ(observer.Count("finish"), 0u);
  ASSERT_EQ(observer.events().back().rfind("error ", 0), 0u);
  EXPECT_NE(observer.events().back().find(win32::ToUtf8(inst.d + L"\\sub")), std::string::npos);
  EXPECT_TRUE(WideExists(inst.d + L"\\a.txt"));
  EXPECT_TRUE(WideExists(resources + L"\\r.bundle"));
  EXPECT_EQ(uninst::ReadRegistryWide(key.path(), "AppData"), resources);
  HKEY still = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, entry.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &still),
            ERROR_SUCCESS);
  if (still) RegCloseKey(still);
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, entry.c_str(), KEY_WOW64_32KEY, 0);
}

}  // namespace
