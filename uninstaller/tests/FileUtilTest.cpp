#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "FileUtil.h"
#include "TestSupport.h"
#include "TextUtil.h"
#include "Win32Base/TextConvert.h"
#include "Win32Base/ModulePath.h"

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
  EXPECT_TRUE(files_.Exists(win32::FromAnsi(dir_.path())));
  EXPECT_FALSE(files_.Exists(dir_.path() + "\\nothing"));
  EXPECT_EQ(files_.FileSize(file), 2u);
  EXPECT_EQ(files_.FileSize(dir_.path() + "\\nothing"), 0u);
  char buffer[8] = {};
  EXPECT_EQ(files_.ReadFile(file, buffer, 1), 1u);
  EXPECT_EQ(std::string(buffer), "2");
  EXPECT_EQ(files_.ReadFile(file, buffer, sizeof(buffer)), 2u);
  EXPECT_EQ(files_.ReadFile(dir_.path() + "\\nothing", buffer, sizeof(buffer)), 0u);
}

// Links, where this system can make them: a file symbolic link and a directory junction.
bool MakeFileLink(const std::string& link, const std::string& target) {
  // Some systems answer success without making anything: the link must be there afterwards.
  return CreateSymbolicLinkA(link.c_str(), target.c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0 &&
         (GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeJunction(const std::string& link, const std::string& target) {
  if (!CreateDirectoryA(link.c_str(), nullptr)) return false;
  const std::wstring substitute = L"\\??\\" + win32::FromAnsi(target);
  const std::wstring print = win32::FromAnsi(target);
  std::vector<BYTE> buffer(sizeof(DWORD) + 2 * sizeof(WORD) + 4 * sizeof(WORD) +
                           (substitute.size() + print.size() + 2) * sizeof(wchar_t));
  auto* header = reinterpret_cast<DWORD*>(buffer.data());
  header[0] = IO_REPARSE_TAG_MOUNT_POINT;
  auto* words = reinterpret_cast<WORD*>(buffer.data() + sizeof(DWORD));
  words[0] = static_cast<WORD>(buffer.size() - 8);                    // data length
  words[1] = 0;                                                        // reserved
  words[2] = 0;                                                        // substitute offset
  words[3] = static_cast<WORD>(substitute.size() * sizeof(wchar_t));  // substitute length
  words[4] = static_cast<WORD>((substitute.size() + 1) * sizeof(wchar_t));  // print offset
  words[5] = static_cast<WORD>(print.size() * sizeof(wchar_t));       // print length
  auto* names = reinterpret_cast<wchar_t*>(buffer.data() + 16);
  std::copy(substitute.begin(), substitute.end(), names);
  std::copy(print.begin(), print.end(), names + substitute.size() + 1);
  HANDLE dir = CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  const bool made = DeviceIoControl(dir, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                    static_cast<DWORD>(buffer.size()), nullptr, 0, &returned,
                                    nullptr) != 0;
  CloseHandle(dir);
  if (!made) RemoveDirectoryA(link.c_str());
  return made;
}

// Where this system makes no links itself (Wine), the test's shell step has laid them out
// (make_links.sh, case "fileutil-links"): top.txt, link.txt -> top.txt, dangling.txt -> gone.txt,
// a\elsewhere -> outside (holding precious.txt). Empty when neither is there.
std::string ShellMadeLinks() {
  char base[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("TOLK_LINKS_DIR", base, MAX_PATH)) return std::string();
  return std::string(base) + "\\fileutil-links";
}

TEST_F(FileUtilTree, StatusAndSizeFollowSymbolicLinks) {
  std::string dir = dir_.path();
  if (!MakeFileLink(dir + "\\link.txt", dir + "\\top.txt") ||
      !MakeFileLink(dir + "\\dangling.txt", dir + "\\gone.txt")) {
    dir = ShellMadeLinks();
    ASSERT_FALSE(dir.empty()) << "this system makes no links, and TOLK_LINKS_DIR names no layout";
    ASSERT_TRUE(PathExists(dir + "\\link.txt")) << "the layout is made once per test run: " << dir;
  }
  const std::string link = dir + "\\link.txt";
  EXPECT_TRUE(files_.Exists(link));
  EXPECT_EQ(files_.FileSize(link), 3u);
  EXPECT_FALSE(files_.Exists(dir + "\\dangling.txt"));
  EXPECT_EQ(files_.FileSize(dir + "\\dangling.txt"), 0u);
  // Wine shows a link to a file as the file itself, and deleting it there deletes its target:
  // nothing this object can tell apart, so the removal is only checked where the system shows
  // the link as one.
  if (!(GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)) {
    std::printf("note: this system shows a link to a file as the file; its removal is not checked\n");
    return;
  }
  // Removing the link leaves its target.
  EXPECT_TRUE(files_.RemoveAll(link));
  EXPECT_FALSE(PathExists(link));
  EXPECT_EQ(ReadBytes(dir + "\\top.txt"), "top");
}

TEST_F(FileUtilTree, AJunctionIsRemovedWithoutEnteringIt) {
  TempDir outside("junctiontarget");
  WriteBytes(outside.path() + "\\precious.txt", "p");
  std::string dir = dir_.path();
  std::string precious = outside.path() + "\\precious.txt";
  if (!MakeJunction(dir + "\\a\\elsewhere", outside.path())) {
    dir = ShellMadeLinks();
    ASSERT_FALSE(dir.empty()) << "this system makes no junctions, and TOLK_LINKS_DIR names no layout";
    precious = dir + "\\outside\\precious.txt";
  }
  const std::string junction = dir + "\\a\\elsewhere";
  ASSERT_TRUE(files_.Exists(junction)) << "the layout is made once per test run: " << junction;
  std::vector<std::string> list;
  files_.ListFiles(dir + "\\a", list, true);
  for (const std::string& path : list) EXPECT_EQ(path.find("precious"), std::string::npos) << path;
  // Where the system can't remove a link as a link (Wine), it stays and the answer says so.
  const bool removed = files_.RemoveAll(dir + "\\a");
  EXPECT_EQ(removed, !PathExists(dir + "\\a"));
  EXPECT_EQ(removed, !PathExists(junction));
  EXPECT_EQ(ReadBytes(precious), "p");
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
  const std::wstring dir = win32::ModuleDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_NE(dir.back(), L'\\');
  EXPECT_NE(GetFileAttributesW((dir + L"\\uninstaller_core_tests.exe").c_str()),
            INVALID_FILE_ATTRIBUTES);
}

TEST(TextHelpers, AnsiRoundTrip) {
  EXPECT_EQ(win32::ToAnsi(L"C:\\Games\\X"), "C:\\Games\\X");
  EXPECT_EQ(win32::FromAnsi("C:\\Games\\X"), L"C:\\Games\\X");
  EXPECT_EQ(win32::FromAnsi(""), L"");
  EXPECT_EQ(win32::ToUtf8(L"\x65e0\x6cd5"), "\xE6\x97\xA0\xE6\xB3\x95");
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
