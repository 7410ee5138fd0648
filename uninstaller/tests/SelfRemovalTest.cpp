#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "SelfRemoval.h"
#include "TestSupport.h"
#include "TextUtil.h"
#include "Win32Base/TextConvert.h"

using namespace testing_support;

namespace {

std::vector<std::string> BatchesOfThisProcess() {
  std::vector<std::string> found;
  const std::string pattern = win32::ToAnsi(uninst::SelfRemovalFolder()) + "\\DeleteBat-" +
                              std::to_string(GetCurrentProcessId()) + "-*.bat";
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return found;
  do found.push_back(data.cFileName);
  while (FindNextFileA(find, &data));
  FindClose(find);
  return found;
}

// The batch for a quoted program path and, with the flag, a quoted directory.
std::string ExpectedBatch(const std::string& program, const std::string& dir) {
  return "@ echo off\r\nset tries=0\r\n:again\r\ndel " + program + " >nul 2>nul\r\nif not exist " +
         program + " goto gone\r\nset /a tries+=1\r\nif %tries% geq 60 goto gone\r\n"
         "ping -n 2 127.0.0.1 >nul\r\ngoto again\r\n:gone\r\n" +
         (dir.empty() ? std::string() : "rmdir /s/q " + dir) + "\r\ndel \"%~f0\"";
}

TEST(SelfRemovalBatch, QuotedTextForAPathWithBlanks) {
  EXPECT_EQ(win32::ToUtf8(uninst::SelfRemovalBatchText(L"C:\\Program Data\\My Game", true)),
            ExpectedBatch("\"C:\\Program Data\\My Game\\uninstaller.exe\"",
                          "\"C:\\Program Data\\My Game\""));
  EXPECT_EQ(win32::ToUtf8(uninst::SelfRemovalBatchText(L"D:\\Games\\100% Fun\\", false)),
            ExpectedBatch("\"D:\\Games\\100%% Fun\\uninstaller.exe\"", ""));
}

TEST(SelfRemovalBatch, RefusesProtectedDirectories) {
  TempDir dir("refuse");
  const std::wstring batch = dir.wide() + L"\\DeleteBat.bat";
  EXPECT_FALSE(uninst::WriteSelfRemovalBatch(batch, L"C:\\", true));
  EXPECT_FALSE(uninst::WriteSelfRemovalBatch(batch, L"", true));
  EXPECT_FALSE(PathExists(dir.path() + "\\DeleteBat.bat"));
  EXPECT_TRUE(uninst::WriteSelfRemovalBatch(batch, dir.wide() + L"\\Game", true));
  EXPECT_EQ(ReadBytes(dir.path() + "\\DeleteBat.bat"),
            ExpectedBatch("\"" + dir.path() + "\\Game\\uninstaller.exe\"", "\"" + dir.path() + "\\Game\""));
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
  ASSERT_TRUE(uninst::WriteSelfRemovalBatch(win32::FromAnsi(batch_), win32::FromAnsi(x_), true));
  RunBatch();
  EXPECT_FALSE(PathExists(x_));
  ExpectOthersUntouched();
}

TEST_F(BatchRun, WithoutTheFlagOnlyTheProgramGoes) {
  ASSERT_TRUE(uninst::WriteSelfRemovalBatch(win32::FromAnsi(batch_), win32::FromAnsi(x_), false));
  RunBatch();
  EXPECT_FALSE(PathExists(x_ + "\\uninstaller.exe"));
  EXPECT_EQ(ReadBytes(x_ + "\\data\\kept.txt"), "k");
  ExpectOthersUntouched();
}

// cmd reads a batch in the OEM code page: a path with a letter that the ANSI and the OEM code
// page place differently must still name the installation, and only it.
TEST(SelfRemovalBatchRun, AnAccentedPathNamesTheInstallationAndNothingElse) {
  TempDir root("accent");
  const std::wstring x = root.wide() + L"\\Caf\u00e9 Game";
  const std::wstring neighbour = root.wide() + L"\\Caf\u00c9 Game2";
  CreateDirectoryW(x.c_str(), nullptr);
  CreateDirectoryW((x + L"\\data").c_str(), nullptr);
  CreateDirectoryW(neighbour.c_str(), nullptr);
  for (const std::wstring& file : {x + L"\\uninstaller.exe", x + L"\\data\\d.txt",
                                   neighbour + L"\\uninstaller.exe"}) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
  }
  const std::wstring batch = root.wide() + L"\\DeleteBat.bat";
  ASSERT_TRUE(uninst::WriteSelfRemovalBatch(batch, x, true));
  std::wstring command = L"cmd.exe /c \"" + batch + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                             nullptr, root.wide().c_str(), &si, &pi));
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 120000), WAIT_OBJECT_0);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(GetFileAttributesW(x.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW((neighbour + L"\\uninstaller.exe").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(batch.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The batch may start before the program has ended: it waits for the program's file to go.
TEST_F(BatchRun, WaitsUntilTheProgramsFileCanGo) {
  ASSERT_TRUE(uninst::WriteSelfRemovalBatch(win32::FromAnsi(batch_), win32::FromAnsi(x_), true));
  HANDLE running = CreateFileA((x_ + "\\uninstaller.exe").c_str(), GENERIC_READ, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(running, INVALID_HANDLE_VALUE);
  std::thread ends([running] {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    CloseHandle(running);
  });
  RunBatch();
  ends.join();
  EXPECT_FALSE(PathExists(x_));
  ExpectOthersUntouched();
}

TEST(ScheduleSelfRemoval, TheStartedBatchRemovesTheInstallation) {
  TempDir root("scheduled");
  const std::string x = root.path() + "\\Old Game";
  MakeDirs(x + "\\bin");
  WriteBytes(x + "\\uninstaller.exe", "MZ");
  WriteBytes(x + "\\bin\\left.dll", "l");
  WriteBytes(root.path() + "\\Old", "neighbour");

  uninst::ScheduleSelfRemoval(win32::FromAnsi(x), true);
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
  EXPECT_EQ(win32::ToAnsi(uninst::SelfRemovalFolder()), std::string(windows) + "\\Temp");

  const std::wstring first = uninst::WriteFreshSelfRemovalBatch(x, true);
  const std::wstring second = uninst::WriteFreshSelfRemovalBatch(x, false);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(uninst::SelfRemovalFolder() + L"\\DeleteBat-", 0), 0u);
  EXPECT_EQ(ReadBytes(win32::ToAnsi(first)),
            ExpectedBatch("\"" + root.path() + "\\Game\\uninstaller.exe\"", "\"" + root.path() + "\\Game\""));
  // An existing file is never taken over, whoever put it there.
  EXPECT_FALSE(uninst::WriteSelfRemovalBatch(first, x, true));
  DeleteFileW(first.c_str());
  DeleteFileW(second.c_str());
}

}  // namespace
