// Under the ANSI code page 936 of Chinese Windows: paths, names and registry keys in Chinese.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "FileUtil.h"
#include "InstallConfig.h"
#include "RecordingObserver.h"
#include "RegistryPath.h"
#include "RemovalEngine.h"
#include "SelfRemoval.h"
#include "Shortcuts.h"
#include "TestSupport.h"
#include "TextUtil.h"
#include "Win32Base/TextConvert.h"

using namespace testing_support;

namespace {

const std::wstring kGame = L"雾岭行动2";

bool WideExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteWide(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

TEST(ChineseCodePage, ConversionsUseCodePage936) {
  ASSERT_EQ(GetACP(), 936u);
  EXPECT_EQ(win32::ToAnsi(kGame), "\xCE\xED\xC1\xEB\xD0\xD0\xB6\xAF" "2");
  EXPECT_EQ(win32::FromAnsi("\xD0\xB6\xD4\xD8"), L"卸载");
  EXPECT_EQ(win32::FromAnsi(uninst::ShortcutNameFor("", "HKEY_CURRENT_USER\\Software\\Game\\TOLK2-MATCH")),
            L"雾岭行动2赛事服");
}

TEST(ChineseCodePage, RemovalOfATreeWithChineseNames) {
  TempDir root("gbk");
  const std::wstring d = root.wide() + L"\\" + kGame + L" 客户端";
  CreateDirectoryW(d.c_str(), nullptr);
  CreateDirectoryW((d + L"\\资源").c_str(), nullptr);
  CreateDirectoryW((d + L"\\assetbundleres").c_str(), nullptr);
  WriteWide(d + L"\\说明.txt");
  WriteWide(d + L"\\资源\\地图.dat");
  WriteWide(d + L"\\assetbundleres\\角色.bundle");

  RecordingObserver observer(true);  // keep the resources
  const auto outcome = uninst::RemoveInstallation(uninst::RemovalJob{d, L"", "", ""}, observer);
  EXPECT_FALSE(outcome.refused);
  EXPECT_FALSE(WideExists(d + L"\\说明.txt"));
  EXPECT_FALSE(WideExists(d + L"\\资源"));
  EXPECT_TRUE(WideExists(d + L"\\assetbundleres\\角色.bundle"));
  EXPECT_EQ(observer.Count("show " + win32::ToUtf8(d + L"\\说明.txt")), 1u);
}

TEST(ChineseCodePage, ShortcutsAndUninstallEntryOfAChineseName) {
  TempDir root("gbkshortcuts");
  const uninst::ShortcutFolders folders{root.path() + "\\cp", root.path() + "\\up",
                                        root.path() + "\\cd", root.path() + "\\ud"};
  const std::wstring menu = root.wide() + L"\\up\\" + kGame;
  MakeDirs(root.path() + "\\ud");
  CreateDirectoryW((root.wide() + L"\\up").c_str(), nullptr);
  CreateDirectoryW(menu.c_str(), nullptr);
  WriteWide(menu + L"\\" + kGame + L".lnk");
  WriteWide(menu + L"\\卸载" + kGame + L".lnk");
  WriteWide(root.wide() + L"\\ud\\" + kGame + L".lnk");
  EXPECT_TRUE(uninst::RemoveShortcutsIn(folders, win32::ToAnsi(kGame)));
  EXPECT_FALSE(WideExists(menu));
  EXPECT_FALSE(WideExists(root.wide() + L"\\ud\\" + kGame + L".lnk"));

  const std::wstring entry = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + kGame +
                             L"-" + win32::FromAnsi(UniqueTag("t"));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, entry.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const std::wstring name = entry.substr(entry.rfind(L'\\') + 1);
  EXPECT_TRUE(uninst::DeleteUninstallEntry(win32::ToAnsi(name)));
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, entry.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
}

TEST(ChineseCodePage, SelfRemovalOfAChineseFolder) {
  TempDir root("gbkself");
  const std::wstring x = root.wide() + L"\\" + kGame + L" 游戏";
  CreateDirectoryW(x.c_str(), nullptr);
  WriteWide(x + L"\\uninstaller.exe");
  WriteWide(root.wide() + L"\\" + kGame + L".txt");
  win32::UniqueHandle helper;
  ASSERT_TRUE(uninst::ScheduleSelfRemoval(x, true, &helper));
  SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  ASSERT_TRUE(helper);
  ASSERT_EQ(WaitForSingleObject(helper.get(), 90000), WAIT_OBJECT_0);
  EXPECT_FALSE(WideExists(x));
  EXPECT_TRUE(WideExists(root.wide() + L"\\" + kGame + L".txt"));
}


// "運" is 0xDF 0x5C here: its second byte is a backslash, which the INI library would take for a
// line continued on the next, losing the value and the line after it.
TEST(ChineseCodePage, InstallerSettingsEndingInACharacterWhoseSecondByteIsABackslash) {
  const std::string yun = win32::ToAnsi(L"運");
  ASSERT_EQ(yun, "\xDF\x5C");
  const std::string games = win32::ToAnsi(L"C:\\游戏\\");
  const struct {
    const char* what;
    std::string instdirLine;
    std::wstring instdir;
    std::string registerKey;  // what the next line gives
  } cases[] = {
      {"at the line's end", "INSTDIR=" + games + yun, L"C:\\游戏\\運", "HKEY_CURRENT_USER\\Software\\T"},
      {"before blanks and a carriage return", "INSTDIR = " + games + yun + "  \r", L"C:\\游戏\\運",
       "HKEY_CURRENT_USER\\Software\\T"},
      {"before a comment", "INSTDIR=" + games + "a\"b" + yun + " ; " + yun, L"C:\\游戏\\a\"b運",
       "HKEY_CURRENT_USER\\Software\\T"},
      {"inside the value", "INSTDIR=" + games + yun + "x", L"C:\\游戏\\運x", "HKEY_CURRENT_USER\\Software\\T"},
      // A backslash of its own still continues the line, as the library has always read it.
      {"a backslash of its own", "INSTDIR=C:\\Games\\", L"C:\\GamesREGISTER_KEY=HKEY_CURRENT_USER\\Software\\T", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = "[Settings]\n" + c.instdirLine + "\nREGISTER_KEY=HKEY_CURRENT_USER\\Software\\T\n";
    uninst::InstallConfig fromText;
    ASSERT_TRUE(fromText.LoadInstallerSettingsText(text));
    EXPECT_EQ(fromText.InstallDirWide(), c.instdir) << win32::ToUtf8(fromText.InstallDirWide());
    EXPECT_EQ(fromText.RegisterKey(), c.registerKey);
    // The file on disk reads the same, through either of its readers.
    TempDir dir("gbkini");
    WriteBytes(dir.path() + "\\installer.ini", text);
    uninst::InstallConfig fromAnsiPath, fromWidePath;
    ASSERT_TRUE(fromAnsiPath.LoadInstallerSettings(dir.path()));
    ASSERT_TRUE(fromWidePath.LoadInstallerSettings(dir.wide()));
    EXPECT_EQ(fromAnsiPath.InstallDirWide(), c.instdir);
    EXPECT_EQ(fromWidePath.InstallDirWide(), c.instdir);
  }
}

}  // namespace
