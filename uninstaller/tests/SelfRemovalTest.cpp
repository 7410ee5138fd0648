// What removes the program's own file once the program has ended: the file, and the folder only
// when nothing else is left in it, for a folder of any name.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "SelfRemoval.h"
#include "TestSupport.h"
#include "Win32Base/ProcessLookup.h"
#include "Win32Base/TextConvert.h"

using namespace testing_support;

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Touch(const std::wstring& path, const char* bytes = "x") {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << win32::ToUtf8(path);
  DWORD written = 0;
  WriteFile(file, bytes, static_cast<DWORD>(strlen(bytes)), &written, nullptr);
  CloseHandle(file);
}

// Schedules as the program does, then waits, as a bystander can, until the program's file is
// gone and the helper has had its time.
void ScheduleAndWait(const std::wstring& dir, bool removeDirectory) {
  uninst::ScheduleSelfRemoval(dir, removeDirectory);
  // This process goes on living, unlike the uninstaller: back to ordinary priority.
  SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Exists(dir + L"\\uninstaller.exe") && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  while (removeDirectory && Exists(dir) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The helper (cmd) has ended: nothing more will go.
  while (win32::FindProcessByName(L"cmd.exe") && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Every "%...%" of a batch text, in order ("%~f0" counts as "~f0").
std::vector<std::string> Expansions(const std::string& text) {
  std::vector<std::string> found;
  for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
    if (text.compare(at, 4, "%~f0") == 0) {
      found.push_back("~f0");
      at += 3;
      continue;
    }
    const size_t end = text.find('%', at + 1);
    if (end == std::string::npos) {
      found.push_back(text.substr(at));
      break;
    }
    found.push_back(text.substr(at + 1, end - at - 1));
    at = end;
  }
  return found;
}

// The batch names the paths only through its two variables, always quoted, so that neither a
// code page nor cmd's syntax can change what a path names; it is plain ASCII; the folder goes
// only when asked; it removes itself last.
TEST(SelfRemoval, TheBatchNamesItsPathsOnlyThroughTwoQuotedVariables) {
  const std::string program = win32::ToUtf8(uninst::kSelfRemovalProgramVariable);
  const std::string folder = win32::ToUtf8(uninst::kSelfRemovalFolderVariable);
  for (const bool removeDirectory : {false, true}) {
    SCOPED_TRACE(removeDirectory ? "with the folder" : "the program alone");
    const std::string text = uninst::SelfRemovalBatchText(removeDirectory);
    for (const char c : text) {
      EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n') << int(static_cast<unsigned char>(c));
    }
    bool folderNamed = false;
    for (const std::string& name : Expansions(text)) {
      EXPECT_TRUE(name == program || name == folder || name == "tries" || name == "~f0") << name;
      folderNamed = folderNamed || name == folder;
    }
    EXPECT_EQ(folderNamed, removeDirectory);
    for (const std::string& name : {program, folder}) {
      const std::string use = "%" + name + "%";
      for (size_t at = text.find(use); at != std::string::npos; at = text.find(use, at + 1)) {
        EXPECT_TRUE(at > 0 && text[at - 1] == '"' && text.compare(at + use.size(), 1, "\"") == 0)
            << name << " unquoted at " << at;
      }
    }
    const std::string last = "del \"%~f0\"\r\n";
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
  }
}

// Folders whose names no code page holds whole, and names that mean something to cmd; each lies
// beside a neighbour whose name a lossy or a re-read spelling would reach.
TEST(SelfRemoval, RemovesTheProgramAndItsFolderWhateverTheFolderIsCalled) {
  ASSERT_EQ(GetACP(), 1252u) << "this test runs under Wine's default locale";
  const struct {
    const char* what;
    std::wstring name;
    std::wstring neighbour;
  } cases[] = {
      {"Chinese", L"\u96fe\u5cad\u884c\u52a8 \u6e38\u620f", L"Game"},
      {"an emoji", L"Game \U0001F3AE", L"Game"},
      {"Polish", L"\u0141\u00f3d\u017a", L"Lodz"},
      {"cmd's own characters", L"Fun & (x) ^!", L"Fun"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root("selfname");
    const std::wstring dir = root.wide() + L"\\" + c.name;
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    Touch(dir + L"\\uninstaller.exe", "MZ");
    const std::wstring neighbour = root.wide() + L"\\" + c.neighbour;
    CreateDirectoryW(neighbour.c_str(), nullptr);
    Touch(neighbour + L"\\uninstaller.exe", "other");
    ScheduleAndWait(dir, true);
    EXPECT_FALSE(Exists(dir));
    EXPECT_TRUE(Exists(neighbour + L"\\uninstaller.exe"));
  }
}

// The removal has emptied the folder but for what stayed: the program's file goes, the folder
// stays with what is in it. Nothing walks the folder after the program has ended.
TEST(SelfRemoval, AFolderThatStillHoldsSomethingStays) {
  for (bool removeDirectory : {true, false}) {
    SCOPED_TRACE(removeDirectory ? "with the folder" : "without the folder");
    TempDir root("selfkeep");
    const std::wstring dir = root.wide() + L"\\Game Dir";
    CreateDirectoryW(dir.c_str(), nullptr);
    CreateDirectoryW((dir + L"\\data").c_str(), nullptr);
    Touch(dir + L"\\uninstaller.exe", "MZ");
    Touch(dir + L"\\data\\kept.txt", "k");
    ScheduleAndWait(dir, removeDirectory);
    EXPECT_FALSE(Exists(dir + L"\\uninstaller.exe"));
    EXPECT_EQ(ReadBytes(win32::ToAnsi(dir + L"\\data\\kept.txt")), "k");
  }
}

// The helper may start before the program has ended: it waits for the program's file to go.
TEST(SelfRemoval, WaitsUntilTheProgramsFileCanGo) {
  TempDir root("selfwait");
  const std::wstring dir = root.wide() + L"\\Game";
  CreateDirectoryW(dir.c_str(), nullptr);
  Touch(dir + L"\\uninstaller.exe", "MZ");
  HANDLE running = CreateFileW((dir + L"\\uninstaller.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(running, INVALID_HANDLE_VALUE);
  std::thread ends([running] {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    CloseHandle(running);
  });
  win32::UniqueHandle helper;
  ASSERT_TRUE(uninst::ScheduleSelfRemoval(dir, true, &helper));
  SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  ASSERT_TRUE(helper);
  EXPECT_EQ(WaitForSingleObject(helper.get(), 90000), WAIT_OBJECT_0);
  ends.join();
  EXPECT_FALSE(Exists(dir));
}

}  // namespace
