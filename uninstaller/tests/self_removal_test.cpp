#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "self_removal.h"
#include "test_support.h"
#include "text_util.h"

using namespace testing_support;

namespace {

std::vector<std::string> BatchesOfThisProcess() {
  std::vector<std::string> found;
  const std::string pattern = uninst::ToAnsi(uninst::SelfRemovalFolder()) + "\\DeleteBat-" +
                              std::to_string(GetCurrentProcessId()) + "-*.bat";
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return found;
  do found.push_back(data.cFileName);
  while (FindNextFileA(find, &data));
  FindClose(find);
  return found;
}

TEST(SelfRemovalBatch, QuotedTextForAPathWithBlanks) {
  EXPECT_EQ(uninst::SelfRemovalBatchText(L"C:\\Program Data\\My Game", true),
            L"@ echo off\r\n"
            L"del \"C:\\Program Data\\My Game\\uninstaller.exe\"\r\n"
            L"rmdir /s/q \"C:\\Program Data\\My Game\"\r\n"
            L"del \"%~f0\"");
  EXPECT_EQ(uninst::SelfRemovalBatchText(L"D:\\Games\\100% Fun\\", false),
            L"@ echo off\r\n"
            L"del \"D:\\Games\\100%% Fun\\uninstaller.exe\"\r\n"
            L"\r\n"
            L"del \"%~f0\"");
}

TEST(SelfRemovalBatch, RefusesProtectedDirectories) {
  TempDir dir("refuse");
  const std::wstring batch = dir.wide() + L"\\DeleteBat.bat";
  EXPECT_FALSE(uninst::WriteSelfRemovalBatch(batch, L"C:\\", true));
  EXPECT_FALSE(uninst::WriteSelfRemovalBatch(batch, L"", true));
  EXPECT_FALSE(PathExists(dir.path() + "\\DeleteBat.bat"));
  EXPECT_TRUE(uninst::WriteSelfRemovalBatch(batch, dir.wide() + L"\\Game", true));
  EXPECT_EQ(ReadBytes(dir.path() + "\\DeleteBat.bat"),
            "@ echo off\r\ndel \"" + dir.path() + "\\Game\\uninstaller.exe\"\r\nrmdir /s/q \"" +
                dir.path() + "\\Game\"\r\ndel \"%~f0\"");
}

// A throw-away installation whose path holds a blank, beside folders named like its halves.
class BatchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    x_ = root_.path() + "\\Game Dir";
    MakeDirs(x_ + "\\data");
    WriteBytes(x_ + "\\uninstaller.exe", "MZ");
    WriteBytes(x_ + "\\data\\kept.txt", "k");
    MakeDirs(root_.path() + "\\Game");
    WriteBytes(root_.path() + "\\Game\\uninstaller.exe", "other");
    MakeDirs(root_.path() + "\\Dir");
    WriteBytes(root_.path() + "\\Dir\\d.txt", "d");
    MakeDirs(root_.path() + "\\Temp Folder");
    WriteBytes(root_.path() + "\\Temp Folder\\DeleteBat", "not the batch");
    batch_ = root_.path() + "\\Temp Folder\\DeleteBat.bat";
  }

  // Runs the batch as the shell does, from the folder that holds it.
  void RunBatch() {
    std::string command = "cmd.exe /c \"" + batch_ + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    const std::string cwd = root_.path() + "\\Temp Folder";
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, cwd.c_str(), &si, &pi));
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }

  void ExpectOthersUntouched() {
    EXPECT_EQ(ReadBytes(root_.path() + "\\Game\\uninstaller.exe"), "other");
    EXPECT_EQ(ReadBytes(root_.path() + "\\Dir\\d.txt"), "d");
    EXPECT_EQ(ReadBytes(root_.path() + "\\Temp Folder\\DeleteBat"), "not the batch");
    EXPECT_FALSE(PathExists(batch_));  // the batch deleted itself
  }

  TempDir root_{"batch"};
  std::string x_, batch_;
};

TEST_F(BatchRun, RemovesTheProgramTheDirectoryAndItselfOnly) {
  ASSERT_TRUE(uninst::WriteSelfRemovalBatch(uninst::FromAnsi(batch_), uninst::FromAnsi(x_), true));
  RunBatch();
  EXPECT_FALSE(PathExists(x_));
  ExpectOthersUntouched();
}

TEST_F(BatchRun, WithoutTheFlagOnlyTheProgramGoes) {
  ASSERT_TRUE(uninst::WriteSelfRemovalBatch(uninst::FromAnsi(batch_), uninst::FromAnsi(x_), false));
  RunBatch();
  EXPECT_FALSE(PathExists(x_ + "\\uninstaller.exe"));
  EXPECT_EQ(ReadBytes(x_ + "\\data\\kept.txt"), "k");
  ExpectOthersUntouched();
}

TEST(ScheduleSelfRemoval, TheStartedBatchRemovesTheInstallation) {
  TempDir root("scheduled");
  const std::string x = root.path() + "\\Old Game";
  MakeDirs(x + "\\bin");
  WriteBytes(x + "\\uninstaller.exe", "MZ");
  WriteBytes(x + "\\bin\\left.dll", "l");
  WriteBytes(root.path() + "\\Old", "neighbour");

  uninst::ScheduleSelfRemoval(uninst::FromAnsi(x), true);
  // This process goes on living, unlike the uninstaller: back to ordinary priority.
  SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);

  // The batch runs on its own; wait for its work, with a bound so that a failure ends the test.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (PathExists(x) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(PathExists(x));
  EXPECT_EQ(ReadBytes(root.path() + "\\Old"), "neighbour");
  // The batch deleted itself: none of this process's batches is left.
  while (!BatchesOfThisProcess().empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(BatchesOfThisProcess().empty());
}

TEST(SelfRemovalBatch, AFreshFileUnderANewNameInTheSystemsTemporaryFolder) {
  TempDir root("fresh");
  const std::wstring x = root.wide() + L"\\Game";
  // A user's program can write its own temporary folder, not the system's: the batch runs
  // elevated, so it must not lie where they could swap it.
  char windows[MAX_PATH] = {};
  GetSystemWindowsDirectoryA(windows, MAX_PATH);
  EXPECT_EQ(uninst::ToAnsi(uninst::SelfRemovalFolder()), std::string(windows) + "\\Temp");

  const std::wstring first = uninst::WriteFreshSelfRemovalBatch(x, true);
  const std::wstring second = uninst::WriteFreshSelfRemovalBatch(x, false);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(uninst::SelfRemovalFolder() + L"\\DeleteBat-", 0), 0u);
  EXPECT_EQ(ReadBytes(uninst::ToAnsi(first)),
            "@ echo off\r\ndel \"" + root.path() + "\\Game\\uninstaller.exe\"\r\nrmdir /s/q \"" +
                root.path() + "\\Game\"\r\ndel \"%~f0\"");
  // An existing file is never taken over, whoever put it there.
  EXPECT_FALSE(uninst::WriteSelfRemovalBatch(first, x, true));
  DeleteFileW(first.c_str());
  DeleteFileW(second.c_str());
}

}  // namespace
