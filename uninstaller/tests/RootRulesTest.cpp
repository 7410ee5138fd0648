// The rules on values: what the text of a path decides alone, the verdict on a folder's identity
// and those above it, the entries that stay with kept resources, and how the program's own file
// goes once it has ended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileUtil.h"
#include "RemovalEngine.h"
#include "RootRules.h"
#include "SelfRemoval.h"
#include "Win32Base/TextConvert.h"

namespace {

using uninst::FileIdentity;
using uninst::RootRefusal;

TEST(RootTextRefusal, OnlyAFullDrivePathPasses) {
  const struct {
    const wchar_t* text;
    RootRefusal refusal;
  } cases[] = {
      {L"C:\\Games\\Tolk2", RootRefusal::None},
      {L"c:/Games/Tolk2/", RootRefusal::None},
      {L"\\\\?\\C:\\Games\\Tolk2", RootRefusal::None},
      {L"\\??\\C:\\Games", RootRefusal::None},
      {L"C:\\PROG~FBU", RootRefusal::None},  // a short name is only a spelling: judged when opened
      {L"C:\\Games\\Tolk2.", RootRefusal::None},    // as are trailing dots and blanks,
      {L"C:\\Games\\Tolk2. .", RootRefusal::None},
      {L"C:\\Games.\\Tolk2", RootRefusal::None},
      {L"C:\\Games\\Tolk2\\..", RootRefusal::None},  // and "." and ".." elements
      {L"C:\\Games\\.\\Tolk2\\..\\..", RootRefusal::None},
      {L"\\\\localhost\\C$\\Program Files", RootRefusal::NetworkPath},
      {L"\\\\127.0.0.1\\c$", RootRefusal::NetworkPath},
      {L"//server/share/games", RootRefusal::NetworkPath},
      {L"\\\\?\\UNC\\127.0.0.1\\C$\\Program Files", RootRefusal::NetworkPath},
      {L"\\\\?\\unc\\server\\share", RootRefusal::NetworkPath},
      {L"\\\\.\\C:\\Games", RootRefusal::DevicePath},
      {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\Games", RootRefusal::DevicePath},
      {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\Games", RootRefusal::DevicePath},
      {L"C:\\Program Files::$INDEX_ALLOCATION", RootRefusal::StreamName},
      {L"C:\\Games\\Tolk2:backup", RootRefusal::StreamName},
      {L"\\\\?\\C:\\Games::$DATA", RootRefusal::StreamName},
      {L"Games\\Tolk2", RootRefusal::NotAFullPath},
      {L"C:Games", RootRefusal::NotAFullPath},
      {L"\\Games", RootRefusal::NotAFullPath},
      {L"C:", RootRefusal::NotAFullPath},
      {L"", RootRefusal::NotAFullPath},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(uninst::RootTextRefusal(c.text), c.refusal) << win32::ToUtf8(c.text);
  }
  EXPECT_EQ(uninst::PathElements(L"\\\\?\\C:\\Games\\\\Tolk2\\"),
            (std::vector<std::wstring>{L"Games", L"Tolk2"}));
}

FileIdentity Id(uint64_t n) { return FileIdentity{7, n}; }

uninst::ProtectedFolder Folder(uint64_t id, std::vector<FileIdentity> above, const wchar_t* path) {
  return uninst::ProtectedFolder{Id(id), std::move(above), path};
}

// A machine in identities: volume root 1; Windows 2 (1); Users 3 (1) holding me 4 and bob 5, with
// bob's Documents 6; Program Files 7 (1); Games 8 (1) with Tolk2 9.
TEST(JudgeRoot, ByIdentityAtAboveAndBelow) {
  uninst::ProtectedSet set;
  set.below = {Folder(2, {Id(1)}, L"C:\\Windows")};
  set.atOrAbove = {Folder(1, {}, L"C:\\"), Folder(3, {Id(1)}, L"C:\\Users"),
                   Folder(4, {Id(1), Id(3)}, L"C:\\Users\\me"), Folder(5, {Id(1), Id(3)}, L"C:\\Users\\bob"),
                   Folder(6, {Id(1), Id(3), Id(5)}, L"C:\\Users\\bob\\Documents"),
                   Folder(7, {Id(1)}, L"C:\\Program Files")};
  set.otherProfiles = {Folder(5, {Id(1), Id(3)}, L"C:\\Users\\bob")};
  const std::vector<FileIdentity> install = {Id(1), Id(8), Id(9)};
  using Role = uninst::RootRole;
  const struct {
    const char* what;
    std::vector<FileIdentity> chain;
    Role role;
    RootRefusal refusal;
    const wchar_t* which;
  } cases[] = {
      {"the drive", {Id(1)}, Role::Installation, RootRefusal::VolumeRoot, L""},
      {"Windows", {Id(1), Id(2)}, Role::Installation, RootRefusal::WindowsFolder, L"C:\\Windows"},
      {"below Windows", {Id(1), Id(2), Id(20), Id(21)}, Role::Installation, RootRefusal::WindowsFolder,
       L"C:\\Windows"},
      {"Program Files", {Id(1), Id(7)}, Role::Installation, RootRefusal::ProtectedFolder, L"C:\\Program Files"},
      {"a game in Program Files", {Id(1), Id(7), Id(30)}, Role::Installation, RootRefusal::None, L""},
      {"bob's Documents", {Id(1), Id(3), Id(5), Id(6)}, Role::Installation, RootRefusal::ProtectedFolder,
       L"C:\\Users\\bob\\Documents"},
      {"the folder of the profiles", {Id(1), Id(3)}, Role::Installation, RootRefusal::ProtectedFolder,
       L"C:\\Users"},
      {"above bob's Documents, not itself protected", {Id(1), Id(40)}, Role::Installation,
       RootRefusal::None, L""},
      {"a game in bob's profile", {Id(1), Id(3), Id(5), Id(41)}, Role::Installation, RootRefusal::None, L""},
      {"the same, named by a user's value", {Id(1), Id(3), Id(5), Id(41)}, Role::NamedByUser,
       RootRefusal::OtherProfile, L"C:\\Users\\bob"},
      {"a game in my own profile", {Id(1), Id(3), Id(4), Id(42)}, Role::NamedByUser, RootRefusal::None, L""},
      {"the folder that holds the installation", {Id(1), Id(8)}, Role::NamedByUser,
       RootRefusal::HoldsInstallation, L""},
      {"a folder beside the installation", {Id(1), Id(8), Id(43)}, Role::NamedByUser, RootRefusal::None, L""},
      {"nothing known", {}, Role::Installation, RootRefusal::Unreadable, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const uninst::RootVerdict verdict = uninst::JudgeRoot(c.chain, c.role, set, install);
    EXPECT_EQ(verdict.refusal, c.refusal);
    EXPECT_EQ(verdict.which, c.which);
  }
  // A folder above a protected one is refused whatever lies between: bob's profile, seen from
  // the folder that holds it.
  uninst::ProtectedSet deep;
  deep.atOrAbove = {Folder(6, {Id(1), Id(3), Id(5)}, L"C:\\Users\\bob\\Documents")};
  EXPECT_EQ(uninst::JudgeRoot({Id(1), Id(3), Id(5)}, Role::Installation, deep).which,
            L"C:\\Users\\bob\\Documents");
}

uninst::TreeEntry Entry(const wchar_t* name, size_t parent, uninst::EntryKind kind, uint64_t id) {
  uninst::TreeEntry entry;
  entry.name = name;
  entry.path = name;
  entry.parent = parent;
  entry.kind = kind;
  entry.identity = Id(id);
  return entry;
}

// D (100) holds data (101) with res (102, the kept folder) and other (103), assetbundleres_old
// (104) and a file beside them.
TEST(KeptWithResources, TheFolderByIdentityItsContentsAndTheWayToIt) {
  using K = uninst::EntryKind;
  const size_t none = uninst::kNoParent;
  const std::vector<uninst::TreeEntry> entries = {
      Entry(L"data", none, K::Directory, 101),           // 0
      Entry(L"assetbundleres_old", none, K::Directory, 104),  // 1
      Entry(L"top.dat", none, K::File, 110),             // 2
      Entry(L"res", 0, K::Directory, 102),               // 3
      Entry(L"other", 0, K::Directory, 103),             // 4
      Entry(L"data.dat", 0, K::File, 111),               // 5
      Entry(L"r1.bundle", 3, K::File, 112),              // 6
      Entry(L"deep", 3, K::Directory, 105),              // 7
      Entry(L"r2.bundle", 7, K::File, 113),              // 8
      Entry(L"link", 3, K::Link, 106),                   // 9
      Entry(L"o.txt", 4, K::File, 114),                  // 10
      Entry(L"x", 1, K::File, 115),                      // 11
  };
  const std::vector<FileIdentity> chain = {Id(1), Id(100), Id(101), Id(102)};
  EXPECT_EQ(uninst::KeptWithResources(entries, Id(100), Id(102), chain),
            (std::vector<bool>{true, false, false, true, false, false, true, true, true, true, false, false}));
  // The installation itself as its resource folder: everything stays.
  EXPECT_EQ(uninst::KeptWithResources(entries, Id(100), Id(100), {Id(1), Id(100)}),
            std::vector<bool>(entries.size(), true));
}

TEST(PlanSelfRemoval, TheHelperWhereItFitsElseAtTheNextStartElseTheUserIsTold) {
  const std::wstring dir = L"C:\\Games\\\u6e38\u620f \U0001F3AE";
  const std::wstring longDir = L"C:\\" + std::wstring(9000, L'g');
  using Way = uninst::SelfRemovalWay;
  const struct {
    const char* what;
    std::wstring dir;
    bool cmd, admin;
    Way way;
    bool told;
  } cases[] = {
      {"any letters", dir, true, true, Way::Helper, false},
      {"longer than cmd's line", longDir, true, true, Way::AtRestart, true},
      {"a percent sign, which a command processor may expand", L"C:\\Games\\100%PATH%", true, true,
       Way::AtRestart, true},
      {"no cmd", dir, false, true, Way::AtRestart, true},
      {"no cmd and no rights", dir, false, false, Way::None, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const uninst::SelfRemovalPlan plan = uninst::PlanSelfRemoval(c.dir, c.cmd, c.admin);
    EXPECT_EQ(plan.way, c.way);
    EXPECT_EQ(!plan.note.empty(), c.told);
    if (c.told) {
      EXPECT_NE(plan.note.find(c.dir + L"\\uninstaller.exe"), std::wstring::npos);
    }
  }
}

}  // namespace
