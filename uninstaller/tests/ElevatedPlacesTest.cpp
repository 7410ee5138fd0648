// The places outside the installation where the elevated uninstaller acts: who may write them (as
// the descriptors say; Wine keeps descriptors but enforces none, so the rule is read from them),
// and that each is a folder of its own, held as itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <set>
#include <string>

#include "ElevatedPlaces.h"
#include "TestSupport.h"
#include "Win32Base/TextConvert.h"
#include "Win32Base/UniqueHandle.h"

using namespace testing_support;

namespace {

// The accounts (as SDDL names: "SY", "BA", "BU"...) that a descriptor's list lets do any of `rights`.
std::set<std::string> Allowed(PSECURITY_DESCRIPTOR descriptor, ACCESS_MASK rights) {
  std::set<std::string> who;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present) return {"everyone"};
  if (!dacl) return {"everyone"};
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    const auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    GENERIC_MAPPING files{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    ACCESS_MASK mask = allowed->Mask;
    MapGenericMask(&mask, &files);
    if (!(mask & rights)) continue;
    wchar_t* sid = nullptr;
    PSID owner = const_cast<DWORD*>(&allowed->SidStart);
    if (!ConvertSidToStringSidW(owner, &sid)) continue;
    const std::string text = win32::ToUtf8(sid);
    LocalFree(sid);
    if (text == "S-1-5-18") who.insert("SY");
    else if (text == "S-1-5-32-544") who.insert("BA");
    else if (text == "S-1-5-32-545") who.insert("BU");
    else who.insert(text);
  }
  return who;
}

constexpr ACCESS_MASK kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                     FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;
constexpr ACCESS_MASK kReadRights = FILE_READ_DATA;

// Only SYSTEM and the administrators write either place; users read the logs and nothing else;
// nothing of the parent's list (Windows\Temp lets users make files) is inherited.
TEST(ElevatedPlaces, OnlyAdministratorsWriteWhatTheProgramActsOn) {
  const struct {
    const char* what;
    const wchar_t* sddl;
    std::set<std::string> writers, readers;
  } cases[] = {
      {"the copy's folder and the batch", uninst::kAdministratorsOnly, {"SY", "BA"}, {"SY", "BA"}},
      {"the log folder", uninst::kAdministratorsWriteUsersRead, {"SY", "BA"}, {"SY", "BA", "BU"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    win32::LocalMemory descriptor = uninst::DescriptorFromSddl(c.sddl);
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(Allowed(descriptor.get(), kWriteRights), c.writers);
    EXPECT_EQ(Allowed(descriptor.get(), kReadRights), c.readers);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor.get(), &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
  }
}

// The places are found through the system, never through the user's environment.
TEST(ElevatedPlaces, FoundThroughTheSystemNotTheUsersEnvironment) {
  wchar_t windows[MAX_PATH] = {};
  ASSERT_GT(GetSystemWindowsDirectoryW(windows, MAX_PATH), 0u);
  const std::wstring saved = _wgetenv(L"SystemRoot") ? _wgetenv(L"SystemRoot") : L"";
  SetEnvironmentVariableW(L"SystemRoot", L"C:\\Users\\Public\\Fake");
  SetEnvironmentVariableW(L"windir", L"C:\\Users\\Public\\Fake");
  EXPECT_EQ(uninst::SystemTempFolder(), std::wstring(windows) + L"\\Temp");
  EXPECT_EQ(uninst::RemovalLogFolderPath(), std::wstring(windows) + L"\\Logs\\tolk2");
  SetEnvironmentVariableW(L"SystemRoot", saved.c_str());
  SetEnvironmentVariableW(L"windir", saved.c_str());
}

// A fresh folder each time, never one that is there already; a folder opened as itself, made
// when missing, and refused when it is a file.
TEST(ElevatedPlaces, FreshFoldersAndFoldersHeldAsThemselves) {
  TempDir parent("places");
  uninst::HeldPlace first, second;
  ASSERT_TRUE(uninst::MakeFreshFolder(parent.wide(), L"copy", uninst::kAdministratorsOnly, first));
  ASSERT_TRUE(uninst::MakeFreshFolder(parent.wide(), L"copy", uninst::kAdministratorsOnly, second));
  EXPECT_NE(first.path, second.path);
  EXPECT_EQ(first.path.rfind(parent.wide() + L"\\copy-", 0), 0u) << win32::ToUtf8(first.path);
  EXPECT_TRUE(TreeOf(win32::ToAnsi(first.path)).empty());

  WriteBytes(parent.path() + "\\a file", "x");
  const struct {
    const char* what;
    std::wstring path;
    bool held;
  } cases[] = {
      {"missing, so made", parent.wide() + L"\\logs", true},
      {"there already", parent.wide() + L"\\logs", true},
      {"a file", parent.wide() + L"\\a file", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uninst::HeldPlace place;
    EXPECT_EQ(uninst::OpenOrMakeFolder(c.path, uninst::kAdministratorsWriteUsersRead, place), c.held);
    EXPECT_EQ(static_cast<bool>(place.handle), c.held);
  }

  // A new file is made through the held folder, and never over one that is there.
  DWORD error = 0;
  win32::UniqueHandle file = uninst::MakeNewFile(first, L"uninstaller.exe", GENERIC_WRITE, nullptr, error);
  EXPECT_TRUE(file);
  file.reset();
  EXPECT_FALSE(uninst::MakeNewFile(first, L"uninstaller.exe", GENERIC_WRITE, nullptr, error));
  EXPECT_TRUE(error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) << error;
}

}  // namespace
