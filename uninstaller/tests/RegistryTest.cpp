#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <string>

#include "RegistryPath.h"
#include "TestSupport.h"
#include "TextUtil.h"
#include "Win32Base/TextConvert.h"

using namespace testing_support;

namespace {

bool KeyExists(HKEY root, const std::string& subKey) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, win32::FromAnsi(subKey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

void CreateKey(HKEY root, const std::string& subKey) {
  HKEY key = nullptr;
  RegCreateKeyExW(root, win32::FromAnsi(subKey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                  &key, nullptr);
  if (key) RegCloseKey(key);
}

std::string SubKeyOf(const std::string& path) { return path.substr(path.find('\\') + 1); }

TEST(SplitRegistryPath, SplitsAtTheFirstBackslash) {
  uninst::RegistryPath parts;
  ASSERT_TRUE(uninst::SplitRegistryPath("HKEY_CURRENT_USER\\Software\\Game\\TOLK2-KV", parts));
  EXPECT_EQ(parts.root, "HKEY_CURRENT_USER");
  EXPECT_EQ(parts.subKey, "Software\\Game\\TOLK2-KV");
  EXPECT_FALSE(uninst::SplitRegistryPath("HKEY_CURRENT_USER", parts));
}

TEST(RootKeyFromName, OnlyTheTenExactNames) {
  const char* known[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                         "HKEY_USERS", "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                         "HKEY_DYN_DATA", "HKEY_CURRENT_USER_LOCAL_SETTINGS",
                         "HKEY_PERFORMANCE_TEXT", "HKEY_PERFORMANCE_NLSTEXT"};
  for (const char* name : known) EXPECT_NE(uninst::RootKeyFromName(name), nullptr) << name;
  EXPECT_EQ(uninst::RootKeyFromName("HKEY_CURRENT_USER"), HKEY_CURRENT_USER);
  for (const char* name : {"HKLM", "HKCU", "hkey_current_user", "HKEY_CURRENT_USER ", ""}) {
    EXPECT_EQ(uninst::RootKeyFromName(name), nullptr) << name;
  }
}

TEST(ReadRegistryText, TextValuesOnlyUnderExactRootNames) {
  TempRegistryKey key("read");
  key.SetText("GUID", L"{1234-abcd}");
  key.SetText("Expand", L"%TEMP%\\x", REG_EXPAND_SZ);
  key.SetText("Empty", L"");
  const std::string sub = SubKeyOf(key.path());
  struct Case {
    std::string path;
    const char* value;
    const char* expected;
  } cases[] = {
      {key.path(), "GUID", "{1234-abcd}"},
      {key.path(), "Empty", ""},
      {key.path(), "Expand", ""},
      {key.path(), "Missing", ""},
      {"HKCU\\" + sub, "GUID", ""},
      {"hkey_current_user\\" + sub, "GUID", ""},
      {key.path() + "\\NoSuchKey", "GUID", ""},
      {"HKEY_CURRENT_USER", "GUID", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(uninst::ReadRegistryText(c.path, c.value), c.expected) << c.path << " " << c.value;
  }
}

TEST(DeleteRegistryValue, DeletesOnlyUnderAnExactRoot) {
  TempRegistryKey key("value");
  key.SetText("AppData", L"D:\\res");
  EXPECT_TRUE(uninst::DeleteRegistryValue("HKCU\\" + SubKeyOf(key.path()), "AppData"));
  EXPECT_EQ(uninst::ReadRegistryText(key.path(), "AppData"), "D:\\res");
  EXPECT_TRUE(uninst::DeleteRegistryValue(key.path(), "AppData"));
  EXPECT_EQ(uninst::ReadRegistryText(key.path(), "AppData"), "");
  EXPECT_TRUE(uninst::DeleteRegistryValue(key.path(), "AppData"));  // already gone
}

TEST(DeleteRegistryKey, AKeyWithASubKeySurvives) {
  TempRegistryKey key("key");
  const std::string sub = SubKeyOf(key.path());
  CreateKey(HKEY_CURRENT_USER, sub + "\\leaf");
  CreateKey(HKEY_CURRENT_USER, sub + "\\parent\\child");
  EXPECT_TRUE(uninst::DeleteRegistryKey(key.path() + "\\parent"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, sub + "\\parent"));
  EXPECT_TRUE(uninst::DeleteRegistryKey(key.path() + "\\leaf"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, sub + "\\leaf"));
  EXPECT_TRUE(uninst::DeleteRegistryKey("HKEY_CURRENT_USER\\"));  // names the root: nothing
}

TEST(DeleteUninstallEntry, DeletesTheMachineEntryOfTheName) {
  const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  const std::string plain = UniqueTag("UninstTestEntry");
  const std::string nested = UniqueTag("UninstTestNested");
  CreateKey(HKEY_LOCAL_MACHINE, uninstall + plain);
  CreateKey(HKEY_LOCAL_MACHINE, uninstall + nested + "\\sub");
  ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, uninstall + plain));
  EXPECT_TRUE(uninst::DeleteUninstallEntry(plain));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, uninstall + plain));
  EXPECT_TRUE(uninst::DeleteUninstallEntry(nested));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, uninstall + nested));
  EXPECT_TRUE(uninst::DeleteUninstallEntry(""));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, uninstall.substr(0, uninstall.size() - 1)));
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, win32::FromAnsi(uninstall + nested).c_str());
}

// A shortcut name comes from the installation's files; with path characters it would reach keys
// below or above the entry.
TEST(DeleteUninstallEntry, ANameWithPathCharactersTouchesNothing) {
  const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  const std::string vendor = UniqueTag("UninstTestVendor");
  CreateKey(HKEY_LOCAL_MACHINE, uninstall + vendor + "\\Game");
  for (const std::string& name : {vendor + "\\Game", vendor + "/Game", std::string(".."),
                                  std::string("..\\Uninstall"), std::string("C:")}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(uninst::DeleteUninstallEntry(name));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, uninstall + vendor + "\\Game"));
  }
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, win32::FromAnsi(uninstall + vendor).c_str());
}

void SetMachineValue(REGSAM view, const std::string& subKey, const wchar_t* value) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, win32::FromAnsi(subKey).c_str(), 0, nullptr, 0,
                  KEY_ALL_ACCESS | view, nullptr, &key, nullptr);
  ASSERT_NE(key, nullptr);
  RegSetValueExW(key, L"GUID", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                 static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// The installer is a 32-bit program: its values under HKEY_LOCAL_MACHINE\Software lie in the
// 32-bit view, which both builds of the uninstaller read.
TEST(ReadRegistryText, TheThirtyTwoBitViewOfTheMachineSoftwareKey) {
  const std::string only64 = "Software\\" + UniqueTag("UninstTestView64");
  const std::string only32 = "Software\\" + UniqueTag("UninstTestView32");
  SetMachineValue(KEY_WOW64_64KEY, only64, L"{in the 64-bit view}");
  SetMachineValue(KEY_WOW64_32KEY, only32, L"{in the 32-bit view}");
  EXPECT_EQ(uninst::ReadRegistryText("HKEY_LOCAL_MACHINE\\" + only64, "GUID"), "");
  EXPECT_EQ(uninst::ReadRegistryText("HKEY_LOCAL_MACHINE\\" + only32, "GUID"), "{in the 32-bit view}");
  EXPECT_TRUE(uninst::DeleteRegistryValue("HKEY_LOCAL_MACHINE\\" + only32, "GUID"));
  EXPECT_EQ(uninst::ReadRegistryText("HKEY_LOCAL_MACHINE\\" + only32, "GUID"), "");
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, win32::FromAnsi(only64).c_str(), KEY_WOW64_64KEY, 0);
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, win32::FromAnsi(only32).c_str(), KEY_WOW64_32KEY, 0);
}

}  // namespace
