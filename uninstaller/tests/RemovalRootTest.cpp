// Folders judged by what they are, whatever spells them: the same folder under every spelling
// Windows accepts gets one answer, network, device and stream forms are refused, an uninstaller
// lying in a protected folder removes nothing, and a folder that a user's value names goes with
// that user's rights only.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FileUtil.h"
#include "OtherProfile.h"
#include "RecordingFiles.h"
#include "RecordingObserver.h"
#include "RegistryPath.h"
#include "RemovalEngine.h"
#include "RemovalRoot.h"
#include "TestSupport.h"
#include "UserRights.h"
#include "Win32Base/TextConvert.h"

using namespace testing_support;

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Touch(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << win32::ToUtf8(path);
  CloseHandle(file);
}

std::wstring ShortName(const std::wstring& path) {
  wchar_t buffer[MAX_PATH * 2] = {};
  const DWORD n = GetShortPathNameW(path.c_str(), buffer, MAX_PATH * 2);
  return n > 0 && n < MAX_PATH * 2 ? std::wstring(buffer, n) : path;
}

// The same folder as a share of the machine itself reaches it: "C:\x" as "\\localhost\C$\x".
std::wstring AsAdminShare(const std::wstring& path, const std::wstring& server) {
  return L"\\\\" + server + L"\\" + path.substr(0, 1) + L"$" + path.substr(2);
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::wstring result;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path) result = path;
  CoTaskMemFree(path);
  return result;
}

// The test's own view of whether the calling thread acts with an unelevated user's rights.
bool ActingAsLimitedUser() {
  HANDLE token = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return false;
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  DWORD size = 0;
  const bool limited = GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size) &&
                       type == TokenElevationTypeLimited;
  CloseHandle(token);
  return limited;
}

bool ProcessHasLinkedToken() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  DWORD size = 0;
  const bool full = GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size) &&
                    type == TokenElevationTypeFull;
  CloseHandle(token);
  return full;
}

TEST(AcquireRoot, EverySpellingOfAFolderIsThatFolder) {
  TempDir root("spellings");
  const std::wstring game = root.wide() + L"\\Game Folder";
  CreateDirectoryW(game.c_str(), nullptr);
  CreateDirectoryW((game + L"\\sub").c_str(), nullptr);
  std::wstring slashes = game;
  for (wchar_t& c : slashes) c = c == L'\\' ? L'/' : c;
  std::wstring upper = game;
  CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
  const std::wstring spellings[] = {game,
                                    game + L"\\",
                                    slashes,
                                    upper,
                                    root.wide() + L"\\.\\Game Folder",
                                    game + L"\\sub\\..",
                                    L"\\\\?\\" + game,
                                    ShortName(game),
                                    ShortName(game) + L"\\sub\\..",
                                    game + L".",
                                    game + L". .",
                                    root.wide() + L".\\Game Folder",
                                    game + L"\\sub.\\.."};
  const uninst::AcquiredRoot first = uninst::AcquireRoot(game, uninst::RootContext{});
  ASSERT_EQ(first.state, uninst::RootState::Present) << uninst::RefusalLogWords(first.verdict);
  EXPECT_EQ(first.path, game);
  EXPECT_NE(ShortName(game), game) << "this system gives the folder no short name";
  for (const std::wstring& spelling : spellings) {
    SCOPED_TRACE(win32::ToUtf8(spelling));
    const uninst::AcquiredRoot again = uninst::AcquireRoot(spelling, uninst::RootContext{});
    ASSERT_EQ(again.state, uninst::RootState::Present) << uninst::RefusalLogWords(again.verdict);
    EXPECT_EQ(again.held->identity(), first.held->identity());
    // Named as the folder's parents list it, whatever the text said.
    EXPECT_EQ(again.path, game);
  }
}

TEST(AcquireRoot, NetworkDeviceAndStreamFormsAreRefusedBeforeAnythingIsOpened) {
  TempDir root("forms");
  const std::wstring game = root.wide() + L"\\Game";
  CreateDirectoryW(game.c_str(), nullptr);
  using R = uninst::RootRefusal;
  const struct {
    std::wstring text;
    R refusal;
  } cases[] = {
      {AsAdminShare(game, L"localhost"), R::NetworkPath},
      {L"\\\\?\\UNC\\127.0.0.1\\" + game.substr(0, 1) + L"$" + game.substr(2), R::NetworkPath},
      {game + L"::$INDEX_ALLOCATION", R::StreamName},
      {L"\\\\.\\" + game, R::DevicePath},
      {game + L"\\CON", R::DevicePath},
      {L"Game", R::NotAFullPath},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(win32::ToUtf8(c.text));
    const uninst::AcquiredRoot acquired = uninst::AcquireRoot(c.text, uninst::RootContext{});
    EXPECT_EQ(acquired.state, uninst::RootState::Refused);
    EXPECT_EQ(acquired.verdict.refusal, c.refusal);
    EXPECT_FALSE(acquired.held);
  }
}

// An outside resource folder that the "AppData" value spells in a way that hides what it is: it
// is left alone with its value, nobody is asked about it, and the finish page says why.
TEST(RemoveInstallation, AResourceFolderIsJudgedAsTheFolderItIsWhateverItsSpelling) {
  const std::wstring documents = OtherProfile() + L"\\Documents";
  TempDir shared("sharedres");
  const std::wstring outside = shared.wide() + L"\\Res";
  const struct {
    const char* what;
    std::wstring appData;
    std::wstring contents;  // what must survive
    const wchar_t* why;     // in the finish page's words
  } cases[] = {
      {"another user's documents by short name", ShortName(documents), documents, L"是系统或用户文件夹"},
      {"another user's profile by short name", ShortName(OtherProfile()), OtherProfile(), L"是系统或用户文件夹"},
      {"a local folder as a network share", AsAdminShare(outside, L"localhost"), outside, L"是网络路径"},
      {"the same through the long form", L"\\\\?\\UNC\\127.0.0.1\\" + outside.substr(0, 1) + L"$" + outside.substr(2),
       outside, L"是网络路径"},
      {"a folder's index stream", outside + L"::$INDEX_ALLOCATION", outside, L"含有数据流名称"},
  };
  ASSERT_NE(ShortName(documents), documents) << "this system gives the folder no short name";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case on a whole fixture, whatever an earlier one did.
    for (const std::wstring& folder : {OtherProfile(), documents, outside}) CreateDirectoryW(folder.c_str(), nullptr);
    Touch(outside + L"\\r.bundle");
    Touch(documents + L"\\letter.txt");
    TempDir root("spelledres");
    const std::wstring d = root.wide() + L"\\Game";
    CreateDirectoryW(d.c_str(), nullptr);
    Touch(d + L"\\game.dll");
    TempRegistryKey key("spelledres");
    key.SetText("AppData", c.appData);

    RecordingObserver observer(false);
    const auto outcome =
        uninst::RemoveInstallation(uninst::RemovalJob(d, c.appData, key.path(), ""), observer);
    EXPECT_FALSE(outcome.refused);
    EXPECT_FALSE(observer.Asked());
    EXPECT_FALSE(Exists(d + L"\\game.dll"));
    EXPECT_TRUE(Exists(documents + L"\\letter.txt"));
    EXPECT_TRUE(Exists(outside + L"\\r.bundle"));
    EXPECT_EQ(uninst::ReadRegistryWide(key.path(), "AppData"), c.appData);
    EXPECT_NE(observer.leftovers().find(c.why), std::wstring::npos) << win32::ToUtf8(observer.leftovers());
  }
}

// An uninstaller that lies directly in a folder of the system or of a user (its own or another's)
// empties nothing there, and says which folder it met.
TEST(RemoveInstallation, AnUninstallerLyingInAProtectedFolderRemovesNothing) {
  const std::wstring other = OtherProfile();
  const std::wstring real[] = {other,
                               other + L"\\Documents",
                               ShortName(other + L"\\Documents"),
                               other + L"\\Saved Games",
                               other + L"\\AppData\\Local\\Programs",
                               other + L"\\AppData\\Local\\Temp"};
  for (const std::wstring& d : real) {
    SCOPED_TRACE(win32::ToUtf8(d));
    uninst::file_util().CreateDirectories(d);
    Touch(d + L"\\letter.txt");
    Touch(d + L"\\uninstaller.exe");
    RecordingObserver observer(false);
    const auto outcome = uninst::RemoveInstallation(uninst::RemovalJob(d, L"", "", ""), observer);
    EXPECT_TRUE(outcome.refused);
    EXPECT_TRUE(Exists(d + L"\\letter.txt"));
    EXPECT_EQ(observer.Count("progress-page"), 0u);
    ASSERT_FALSE(observer.events().empty());
    EXPECT_EQ(observer.events().back().rfind("error ", 0), 0u);
    EXPECT_NE(observer.events().back().find("是系统或用户文件夹"), std::string::npos) << observer.events().back();
  }
}

// The folders of the system and of this user that an uninstaller could lie in, checked with a
// file system that only records: nothing may even be listed.
TEST(RemoveInstallation, SystemFoldersAndThisUsersOwnAreRefusedBeforeAnyListing) {
  wchar_t windows[MAX_PATH] = {}, system[MAX_PATH] = {}, temp[MAX_PATH + 1] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  GetSystemDirectoryW(system, MAX_PATH);
  GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring dirs[] = {std::wstring(windows) + L"\\Fonts", std::wstring(windows) + L"\\Temp",
                               std::wstring(system) + L"\\drivers", temp,
                               KnownFolder(FOLDERID_Documents), KnownFolder(FOLDERID_LocalAppData),
                               KnownFolder(FOLDERID_Profile), KnownFolder(FOLDERID_ProgramFiles),
                               ShortName(KnownFolder(FOLDERID_ProgramFiles)),
                               std::wstring(windows) + L"\\Fonts\\..",
                               std::wstring(system) + L".",
                               KnownFolder(FOLDERID_Documents) + L". .",
                               KnownFolder(FOLDERID_Profile) + L"\\nothere\\..",
                               ShortName(KnownFolder(FOLDERID_Profile)),
                               std::wstring(temp) + L"."};
  for (const std::wstring& d : dirs) {
    SCOPED_TRACE(win32::ToUtf8(d));
    if (!Exists(d)) continue;
    RecordingFiles files;
    RecordingObserver observer(false);
    const auto outcome = uninst::RemoveInstallation(uninst::RemovalJob(d, L"", "", ""), observer, files);
    EXPECT_TRUE(outcome.refused);
    EXPECT_TRUE(files.calls.empty());
    EXPECT_EQ(observer.Count("notice"), 1u);
  }
}

// Resources outside the installation, named by a value the user can write: their removal acts
// with the rights of the user who started the elevation, the installation's with the program's.
TEST(RemoveInstallation, OutsideResourcesGoWithTheRightsOfTheUserWhoNamedThem) {
  if (!ProcessHasLinkedToken()) GTEST_SKIP() << "this process runs without an elevated token pair";
  TempDir root("rights");
  const std::wstring d = root.wide() + L"\\Game";
  const std::wstring r = root.wide() + L"\\Res";
  CreateDirectoryW(d.c_str(), nullptr);
  CreateDirectoryW(r.c_str(), nullptr);
  Touch(d + L"\\game.dll");
  Touch(r + L"\\r.bundle");
  class RightsObserver : public RecordingObserver {
   public:
    void ShowCurrentFile(const std::wstring& path) override {
      RecordingObserver::ShowCurrentFile(path);
      (ActingAsLimitedUser() ? asUser : asProgram).push_back(path);
    }
    std::vector<std::wstring> asUser, asProgram;
  } observer;
  uninst::RemoveInstallation(uninst::RemovalJob(d, r, "", ""), observer);
  EXPECT_FALSE(Exists(r));
  EXPECT_EQ(observer.asUser, std::vector<std::wstring>{r + L"\\r.bundle"});
  EXPECT_EQ(observer.asProgram, (std::vector<std::wstring>{d + L"\\game.dll", r}));
  EXPECT_FALSE(ActingAsLimitedUser());
}

// The listing too, and a clean-up, whose folder the script's installer.ini chose, wholly: every
// call of the real file system notes whose rights it acts with.
class RightsRecordingFiles : public uninst::file_util {
 public:
  bool ListTree(uninst::HeldRoot& root, std::vector<uninst::TreeEntry>& entries,
                uninst::ListFailure& failure) override {
    Note("list " + win32::ToUtf8(root.path()));
    return file_util::ListTree(root, entries, failure);
  }
  uninst::RemoveStatus RemoveEntry(uninst::HeldRoot& root, const std::vector<uninst::TreeEntry>& entries,
                                   size_t index) override {
    Note("remove " + win32::ToUtf8(entries[index].path));
    return file_util::RemoveEntry(root, entries, index);
  }
  uninst::RemoveStatus RemoveRoot(uninst::HeldRoot& root) override {
    Note("remove " + win32::ToUtf8(root.path()));
    return file_util::RemoveRoot(root);
  }
  std::vector<std::string> asUser, asProgram;

 private:
  void Note(const std::string& call) { (uninst::ThreadActsWithUserRights() ? asUser : asProgram).push_back(call); }
};

TEST(RemoveInstallation, WhatAUsersValueNamedIsMeantForThatUsersRights) {
  if (!ProcessHasLinkedToken()) GTEST_SKIP() << "this process runs without an elevated token pair";
  TempDir root("meantrights");
  const std::string d = root.path() + "\\Game", r = root.path() + "\\Res";
  for (const std::string& folder : {d, r}) CreateDirectoryA(folder.c_str(), nullptr);
  WriteBytes(d + "\\game.dll", "g");
  WriteBytes(r + "\\r.bundle", "r");
  {
    SCOPED_TRACE("the wizard: the installation as the program, the resources as the user");
    RightsRecordingFiles files;
    RecordingObserver observer(false);
    uninst::RemoveInstallation(uninst::RemovalJob(win32::FromAnsi(d), win32::FromAnsi(r), "", ""), observer, files);
    EXPECT_FALSE(PathExists(r));
    EXPECT_EQ(files.asUser, (std::vector<std::string>{"list " + r, "remove " + r + "\\r.bundle", "remove " + r}));
    EXPECT_EQ(files.asProgram,
              (std::vector<std::string>{"list " + d, "remove " + d + "\\game.dll", "remove " + d}));
    EXPECT_FALSE(ActingAsLimitedUser());
  }
  {
    CreateDirectoryA(d.c_str(), nullptr);
    SCOPED_TRACE("a clean-up: all of the folder its installer.ini names, as the user");
    TempRegistryKey key("meantrights");
    WriteBytes(d + "\\installer.ini", "[Settings]\nINSTDIR=" + d + "\nREGISTER_KEY=" + key.path() + "\n");
    WriteBytes(d + "\\game.dll", "g");
    RightsRecordingFiles files;
    RecordingObserver observer(false);
    EXPECT_EQ(uninst::RemoveOldInstallation(win32::FromAnsi(d), observer, files), uninst::CleanupResult::Removed);
    EXPECT_FALSE(PathExists(d));
    EXPECT_TRUE(files.asProgram.empty()) << files.asProgram.front();
    std::sort(files.asUser.begin(), files.asUser.end());
    EXPECT_EQ(files.asUser, (std::vector<std::string>{"list " + d, "remove " + d, "remove " + d + "\\game.dll",
                                                      "remove " + d + "\\installer.ini"}));
    EXPECT_FALSE(ActingAsLimitedUser());
  }
}

}  // namespace
