// The removal log of a program that runs with administrator rights: in a folder only
// administrators write, reached through a handle on it, never written through anything someone put
// at its name or its folder's, and one of its own per removal.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "RemovalLog.h"
#include "TestSupport.h"
#include "Win32Base/TextConvert.h"
#include "Win32Base/UniqueHandle.h"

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

std::wstring EnvironmentWide(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(value, n) : std::wstring();
}

// The logs stay in the system's folder from run to run, and process numbers repeat under Wine: a
// line is told apart by the time it was written too.
std::string TagOfThisRun(const std::string& stem) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return UniqueTag(stem) + "-" + std::to_string((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

size_t LogsWith(const std::wstring& folder, const std::string& line) {
  size_t n = 0;
  for (const std::string& log : Logs(folder)) n += log.find(line) != std::string::npos;
  return n;
}

TEST(RemovalLog, TwoRemovalsAtOnceEachKeepTheirLog) {
  const std::string tag = TagOfThisRun("twologs");
  {
    const uninst::RemovalLog first = uninst::StandardRemovalLog();
    const uninst::RemovalLog second = uninst::StandardRemovalLog();
    first.Note("from the first " + tag);
    second.Note("from the second " + tag);
    EXPECT_NE(first.file(), second.file());
  }
  EXPECT_EQ(LogsWith(uninst::RemovalLogFolder(), "uninstall: from the first " + tag + "\r\n"), 1u);
  EXPECT_EQ(LogsWith(uninst::RemovalLogFolder(), "uninstall: from the second " + tag + "\r\n"), 1u);
}

// The user's temporary folder is the user's to point anywhere (HKCU\Environment): the log of the
// administrator's process goes to the system's log folder, whatever it says.
TEST(RemovalLog, TheUsersTemporaryFolderDecidesNothing) {
  TempDir folder("usertemp");
  TemporaryFolder temp(folder.wide());
  const std::string line = "where am I " + TagOfThisRun("usertemp");
  std::wstring file;
  {
    const uninst::RemovalLog log = uninst::StandardRemovalLog();
    log.Note(line);
    file = log.file();
  }
  wchar_t windows[MAX_PATH] = {};
  ASSERT_GT(GetSystemWindowsDirectoryW(windows, MAX_PATH), 0u);
  const std::wstring expected = std::wstring(windows) + L"\\Logs\\tolk2\\";
  EXPECT_EQ(CompareStringOrdinal(file.c_str(), static_cast<int>(expected.size()), expected.c_str(), -1, TRUE),
            CSTR_EQUAL)
      << win32::ToUtf8(file);
  EXPECT_TRUE(Logs(folder.wide()).empty());
  EXPECT_EQ(LogsWith(uninst::RemovalLogFolder(), "uninstall: " + line + "\r\n"), 1u);
}

// Whatever bears the name the log would take (here a second name of another file) is never
// opened: the log takes the next name.
TEST(RemovalLog, NeverWritesThroughAFileAtItsName) {
  TempDir folder("logname");
  const std::wstring victim = folder.wide() + L"\\victim.txt";
  WriteBytes(win32::ToAnsi(victim), "victim");
  // The names this second and the next would give, planted before the log is made.
  for (int ahead = 0; ahead < 2; ++ahead) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{};
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart += ahead * 10000000ull;
    now.dwLowDateTime = t.LowPart;
    now.dwHighDateTime = t.HighPart;
    FILETIME local{};
    SYSTEMTIME at{};
    FileTimeToLocalFileTime(&now, &local);
    FileTimeToSystemTime(&local, &at);
    wchar_t name[96];
    swprintf(name, 96, L"\\tolk2_uninstall-%04u%02u%02u-%02u%02u%02u-%lu.log", at.wYear, at.wMonth, at.wDay,
             at.wHour, at.wMinute, at.wSecond, GetCurrentProcessId());
    ASSERT_TRUE(CreateHardLinkW((folder.wide() + name).c_str(), victim.c_str(), nullptr)) << GetLastError();
  }
  std::wstring path;
  {
    win32::UniqueHandle file = uninst::CreateRemovalLogFile(folder.wide(), path);
    ASSERT_TRUE(file);
    DWORD written = 0;
    WriteFile(file.get(), "line", 4, &written, nullptr);
  }
  EXPECT_EQ(ReadBytes(win32::ToAnsi(victim)), "victim");
  EXPECT_EQ(ReadBytes(win32::ToAnsi(path)), "line");
}

// The log's folder is a link to a folder elsewhere (made by the test's shell step,
// make_links.sh): no log is made through it.
TEST(RemovalLog, ALinkAsItsFolderIsRefused) {
  const std::wstring base = EnvironmentWide(L"TOLK_LINKS_DIR");
  ASSERT_FALSE(base.empty()) << "TOLK_LINKS_DIR names the layouts of make_links.sh";
  const std::wstring folder = base + L"\\log-link\\logs";
  ASSERT_NE(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  std::wstring path;
  EXPECT_FALSE(uninst::CreateRemovalLogFile(folder, path));
  EXPECT_TRUE(path.empty());
  EXPECT_TRUE(TreeOf(win32::ToAnsi(base) + "\\log-link\\elsewhere").empty());
}

}  // namespace
