// The removal log of a program that runs with administrator rights, in a folder that the user can
// write: never written through anything someone put at its name, and one of its own per removal.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "RemovalLog.h"
#include "TestSupport.h"
#include "Win32Base/TextConvert.h"

using namespace testing_support;

namespace {

// The user's temporary folder, moved for the test's length.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::wstring& folder) {
    for (const wchar_t* name : {L"TMP", L"TEMP"}) {
      wchar_t value[MAX_PATH * 2] = {};
      saved_.push_back(GetEnvironmentVariableW(name, value, MAX_PATH * 2) ? value : L"");
      SetEnvironmentVariableW(name, folder.c_str());
    }
  }
  ~TemporaryFolder() {
    SetEnvironmentVariableW(L"TMP", saved_[0].empty() ? nullptr : saved_[0].c_str());
    SetEnvironmentVariableW(L"TEMP", saved_[1].empty() ? nullptr : saved_[1].c_str());
  }

 private:
  std::vector<std::wstring> saved_;
};

// The text of every removal log in folder.
std::vector<std::string> Logs(const std::wstring& folder) {
  std::vector<std::string> logs;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\tolk2_uninstall*.log").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return logs;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      logs.push_back(ReadBytes(win32::ToAnsi(folder + L"\\" + data.cFileName)));
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return logs;
}

size_t LogsWith(const std::wstring& folder, const std::string& line) {
  size_t n = 0;
  for (const std::string& log : Logs(folder)) n += log.find(line) != std::string::npos;
  return n;
}

TEST(RemovalLog, TwoRemovalsAtOnceEachKeepTheirLog) {
  TempDir folder("twologs");
  TemporaryFolder temp(folder.wide());
  {
    const uninst::RemovalLog first = uninst::StandardRemovalLog();
    const uninst::RemovalLog second = uninst::StandardRemovalLog();
    first.Note("from the first");
    second.Note("from the second");
    EXPECT_NE(first.file(), second.file());
  }
  EXPECT_EQ(LogsWith(folder.wide(), "uninstall: from the first\r\n"), 1u);
  EXPECT_EQ(LogsWith(folder.wide(), "uninstall: from the second\r\n"), 1u);
}

// The log's name in the temporary folder is taken by a link to another file (made by the test's
// shell step, make_links.sh): that file is never written.
TEST(RemovalLog, NeverWritesThroughALinkAtItsName) {
  wchar_t base[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"TOLK_LINKS_DIR", base, MAX_PATH)) {
    GTEST_SKIP() << "TOLK_LINKS_DIR names the layouts of make_links.sh";
  }
  const std::wstring folder = std::wstring(base) + L"\\log-link";
  const std::string victim = win32::ToAnsi(folder) + "\\victim.txt";
  ASSERT_EQ(ReadBytes(victim), "victim\n");
  TemporaryFolder temp(folder);
  {
    const uninst::RemovalLog log = uninst::StandardRemovalLog();
    log.Note("a line of the removal");
  }
  EXPECT_EQ(ReadBytes(victim), "victim\n");
  EXPECT_EQ(LogsWith(folder, "uninstall: a line of the removal\r\n"), 1u);
}

}  // namespace
