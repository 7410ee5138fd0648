// The hand-over from the program in the installation to its copy: what the copy's command line
// carries, and what the copy believes of it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ProgramCopy.h"
#include "TestSupport.h"
#include "Win32Base/ModulePath.h"
#include "Win32Base/TextConvert.h"
#include "Win32Base/UniqueHandle.h"

using namespace testing_support;

namespace {

TEST(CopyCommandLine, CarriesTheHandlesAndAnyFolder) {
  for (const std::wstring& folder : {std::wstring(L"C:\\Games\\Korvane Client"), std::wstring(L"D:\\游戏 & (x) ^!%PATH%"),
                                    std::wstring(L"\\\\?\\C:\\a"), std::wstring(L"C:\\x /handover 1 2 3")}) {
    SCOPED_TRACE(win32::ToUtf8(folder));
    const uninst::CopyHandOver sent{0x7ffff123ull, 4, 18446744073709551615ull, folder};
    const std::wstring line = uninst::CopyCommandLine(L"C:\\Windows\\Temp\\tolk2-uninstall-1-2\\uninstaller.exe", sent);
    uninst::CopyHandOver read;
    ASSERT_TRUE(uninst::ParseCopyCommandLine(line, read)) << win32::ToUtf8(line);
    EXPECT_EQ(read.parent, sent.parent);
    EXPECT_EQ(read.lock, sent.lock);
    EXPECT_EQ(read.folder, sent.folder);
    EXPECT_EQ(read.installDir, folder);
  }
}

// The program as people start it, and lines that only look like a hand-over.
TEST(CopyCommandLine, AnythingElseIsNoHandOver) {
  for (const wchar_t* line : {
           L"\"C:\\Game\\uninstaller.exe\"",
           L"C:\\Game\\uninstaller.exe",
           L"\"C:\\Game\\uninstaller.exe\" /S",
           L"\"C:\\Game\\uninstaller.exe\" /handover 1 2 \"C:\\Game\"",
           L"\"C:\\Game\\uninstaller.exe\" /handover 1 2 3 C:\\Game",
           L"\"C:\\Game\\uninstaller.exe\" /handover 1 2 3 \"C:\\Game\" \"D:\\\"",
           L"\"C:\\Game\\uninstaller.exe\" /handover 1 2 3 \"C:\\Game",
           L"\"C:\\Game\\uninstaller.exe\" /handover 1 2 3 \"\"",
           L"\"C:\\Game\\uninstaller.exe\" /handover 0 2 3 \"C:\\Game\"",
           L"\"C:\\Game\\uninstaller.exe\" /handover 1 2 x3 \"C:\\Game\"",
           L"\"C:\\Game\\uninstaller.exe\" /handover1 2 3 4 \"C:\\Game\"",
           L"\"C:\\Game\\uninstaller.exe\" /HANDOVER 1 2 3 \"C:\\Game\"",
           L"\"C:\\Game\\uninstaller.exe\" /handover 1 2 123456789012345678901 \"C:\\Game\"",
       }) {
    uninst::CopyHandOver read;
    EXPECT_FALSE(uninst::ParseCopyCommandLine(line, read)) << win32::ToUtf8(line);
  }
}

// The copy acts for a folder only when the folder handle it inherited holds that very folder.
TEST(TakeOverFromProgram, TheFolderHandleMustHoldTheNamedFolder) {
  TempDir named("named"), other("other");
  const auto open = [](const std::wstring& path) {
    return win32::UniqueHandle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  };
  const auto number = [](HANDLE h) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h)); };
  win32::UniqueHandle lock(CreateMutexW(nullptr, FALSE, nullptr));
  win32::UniqueHandle parent(OpenProcess(SYNCHRONIZE, FALSE, GetCurrentProcessId()));
  const struct {
    const char* what;
    std::wstring folderHeld;
    std::wstring folderNamed;
    bool lockValid;
  } cases[] = {
      {"another folder held", other.wide(), named.wide(), true},
      {"the named folder missing", named.wide(), named.wide() + L"\\gone", true},
      {"no lock handed over", named.wide(), named.wide(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    win32::UniqueHandle folder = open(c.folderHeld);
    ASSERT_TRUE(folder);
    const uninst::CopyHandOver handOver{number(parent.get()), c.lockValid ? number(lock.get()) : 0x7ff0,
                                        number(folder.get()), c.folderNamed};
    EXPECT_FALSE(uninst::TakeOverFromProgram(handOver));
    EXPECT_TRUE(uninst::RunningCopyFolder().empty());
  }
}

// The file the program copies must be the one it runs from: a file with the same bytes, under
// the program's name or any other, is not.
TEST(IsRunningProgramFile, TheFileItselfNotItsBytes) {
  const std::wstring self = win32::ModulePath();
  TempDir folder("image");
  const std::wstring twin = folder.wide() + L"\\twin.exe";
  ASSERT_TRUE(CopyFileW(self.c_str(), twin.c_str(), FALSE));
  for (const auto& [path, expected] : {std::pair<std::wstring, bool>{self, true}, {twin, false}}) {
    SCOPED_TRACE(win32::ToUtf8(path));
    win32::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    EXPECT_EQ(uninst::IsRunningProgramFile(file.get()), expected);
  }
}

}  // namespace
