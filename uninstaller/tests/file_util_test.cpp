#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file_util.h"
#include "test_support.h"
#include "text_util.h"

using namespace testing_support;
using uninst::file_util;

namespace {

std::vector<std::string> Relative(const std::string& root, std::vector<std::string> list) {
  for (auto& p : list) p = p.substr(root.size() + 1);
  return list;
}

class FileUtilTree : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDirs(dir_.path() + "\\a\\b");
    MakeDirs(dir_.path() + "\\c");
    WriteBytes(dir_.path() + "\\top.txt", "top");
    WriteBytes(dir_.path() + "\\a\\one.bin", "1");
    WriteBytes(dir_.path() + "\\a\\b\\two.bin", "22");
  }
  TempDir dir_{"tree"};
  file_util files_;
};

TEST_F(FileUtilTree, ListsFilesAndDirectoriesWithOrWithoutLevels) {
  std::vector<std::string> list{"already"};
  EXPECT_EQ(files_.ListFiles(dir_.path(), list, false), 2);
  EXPECT_EQ(list[1], dir_.path() + "\\top.txt");

  list.clear();
  EXPECT_EQ(files_.ListFiles(dir_.path(), list, true), 3);
  auto rel = Relative(dir_.path(), list);
  std::sort(rel.begin(), rel.end());
  EXPECT_EQ(rel, (std::vector<std::string>{"a\\b\\two.bin", "a\\one.bin", "top.txt"}));

  list.clear();
  EXPECT_EQ(files_.ListDirectories(dir_.path(), list, false), 2);
  list.clear();
  EXPECT_EQ(files_.ListDirectories(dir_.path(), list, true), 3);
  rel = Relative(dir_.path(), list);
  // Parents come before their contents.
  const auto a = std::find(rel.begin(), rel.end(), "a");
  const auto ab = std::find(rel.begin(), rel.end(), "a\\b");
  ASSERT_NE(a, rel.end());
  ASSERT_NE(ab, rel.end());
  EXPECT_LT(a, ab);
}

TEST_F(FileUtilTree, ListingAMissingPathOrAFile) {
  std::vector<std::string> list{"kept"};
  EXPECT_EQ(files_.ListFiles(dir_.path() + "\\missing", list, true), -1);
  EXPECT_EQ(files_.ListDirectories(dir_.path() + "\\missing", list, true), -1);
  EXPECT_EQ(files_.ListFiles(dir_.path() + "\\top.txt", list, true), -2);
  EXPECT_EQ(files_.ListDirectories(dir_.path() + "\\top.txt", list, false), -2);
  EXPECT_EQ(list, std::vector<std::string>{"kept"});
}

TEST_F(FileUtilTree, RemoveAllGoesOnPastAFileInUse) {
  const std::string locked = dir_.path() + "\\a\\b\\two.bin";
  HANDLE open = CreateFileA(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(files_.RemoveAll(locked));
  EXPECT_FALSE(files_.RemoveAll(dir_.path() + "\\a"));
  EXPECT_TRUE(PathExists(locked));
  EXPECT_FALSE(PathExists(dir_.path() + "\\a\\one.bin"));
  CloseHandle(open);
  EXPECT_TRUE(files_.RemoveAll(dir_.path() + "\\a"));
  EXPECT_FALSE(PathExists(dir_.path() + "\\a"));
  EXPECT_FALSE(files_.RemoveAll(dir_.path() + "\\a"));  // nothing there
}

TEST_F(FileUtilTree, RemoveAllTakesReadOnlyFiles) {
  const std::string file = dir_.path() + "\\c\\ro.txt";
  WriteBytes(file, "x");
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(files_.RemoveAll(dir_.path() + "\\c"));
  EXPECT_FALSE(PathExists(dir_.path() + "\\c"));
}

TEST_F(FileUtilTree, ExistsSizeAndRead) {
  const std::string file = dir_.path() + "\\a\\b\\two.bin";
  EXPECT_TRUE(files_.Exists(file));
  EXPECT_TRUE(files_.Exists(uninst::FromAnsi(dir_.path())));
  EXPECT_FALSE(files_.Exists(dir_.path() + "\\nothing"));
  EXPECT_EQ(files_.FileSize(file), 2u);
  EXPECT_EQ(files_.FileSize(dir_.path() + "\\nothing"), 0u);
  char buffer[8] = {};
  EXPECT_EQ(files_.ReadFile(file, buffer, 1), 1u);
  EXPECT_EQ(std::string(buffer), "2");
  EXPECT_EQ(files_.ReadFile(file, buffer, sizeof(buffer)), 2u);
  EXPECT_EQ(files_.ReadFile(dir_.path() + "\\nothing", buffer, sizeof(buffer)), 0u);
}

TEST_F(FileUtilTree, TheRestOfTheTable) {
  const std::string base = dir_.path();
  EXPECT_TRUE(files_.IsFile(base + "\\top.txt"));
  EXPECT_FALSE(files_.IsFile(base + "\\a"));
  EXPECT_TRUE(files_.IsDirectory(base + "\\a"));
  EXPECT_FALSE(files_.IsDirectory(base + "\\nothing"));
  EXPECT_EQ(files_.FileName(std::string("C:\\x\\archive.tar.gz"), true), "archive.tar.gz");
  EXPECT_EQ(files_.FileName(std::string("C:\\x\\archive.tar.gz"), false), "archive.tar");
  EXPECT_EQ(files_.FileName(std::wstring(L"C:\\x\\.hidden"), false), L".hidden");
  EXPECT_EQ(files_.DirectoryPart("C:\\x\\y.txt"), "C:\\x");
  EXPECT_EQ(files_.DirectoryPart("y.txt"), "");

  EXPECT_TRUE(files_.WriteFile(base + "\\top.txt", "new"));
  EXPECT_EQ(files_.ReadText(base + "\\top.txt"), "new");
  EXPECT_EQ(files_.ReadText(base + "\\nothing"), "");
  EXPECT_TRUE(files_.Rename(base + "\\top.txt", base + "\\moved.txt"));
  EXPECT_EQ(ReadBytes(base + "\\moved.txt"), "new");
  EXPECT_TRUE(files_.CreateDirectories(base + "\\d\\e\\f"));
  EXPECT_TRUE(files_.IsDirectory(base + "\\d\\e\\f"));

  std::vector<std::string> matches;
  WriteBytes(base + "\\one.lnk", "");
  WriteBytes(base + "\\two.lnk", "");
  EXPECT_EQ(files_.ListMatchingFiles(base, "*.lnk", matches), 2);
}

TEST(TextHelpers, TrimCutsBlanksAndQuotes) {
  EXPECT_EQ(uninst::Trim(" \t\"wan\"\r\n\v\f"), "wan");
  EXPECT_EQ(uninst::Trim("a b"), "a b");
  EXPECT_EQ(uninst::Trim(" \" "), "");
}

TEST(TextHelpers, ModuleDirectoryIsTheExecutablesFolder) {
  const std::wstring dir = uninst::ModuleDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_NE(dir.back(), L'\\');
  EXPECT_NE(GetFileAttributesW((dir + L"\\uninstaller_core_tests.exe").c_str()),
            INVALID_FILE_ATTRIBUTES);
}

TEST(TextHelpers, AnsiRoundTrip) {
  EXPECT_EQ(uninst::ToAnsi(L"C:\\Games\\X"), "C:\\Games\\X");
  EXPECT_EQ(uninst::FromAnsi("C:\\Games\\X"), L"C:\\Games\\X");
  EXPECT_EQ(uninst::FromAnsi(""), L"");
  EXPECT_EQ(uninst::ToUtf8(L"\x65e0\x6cd5"), "\xE6\x97\xA0\xE6\xB3\x95");
}

TEST(ProcessRunning, ComparesImageNamesByteForByte) {
  TempDir dir("proc");
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string image = "korvane-" + UniqueTag("t") + ".exe";
  const std::string copy = dir.path() + "\\" + image;
  ASSERT_TRUE(CopyFileA(self, copy.c_str(), FALSE));
  std::string command = "\"" + copy + "\" --idle-seconds=30";
  STARTUPINFOA si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(copy.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &si, &pi));
  std::string upper = image;
  upper[0] = 'K';
  const bool exact = uninst::ProcessRunning(image);
  const bool otherCase = uninst::ProcessRunning(upper);
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_TRUE(exact);
  EXPECT_FALSE(otherCase);
  EXPECT_FALSE(uninst::ProcessRunning("no-such-process-here.exe"));
}

}  // namespace
