// Runs the real tolk.exe under Wine against the stand-in launcher, in a throw-away game folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Win32Base/TextConvert.h"
#include "WindowScreenshot.h"

namespace {

std::wstring Env(const wchar_t* name) {
  wchar_t buffer[4096];
  const DWORD n = GetEnvironmentVariableW(name, buffer, ARRAYSIZE(buffer));
  return (n > 0 && n < ARRAYSIZE(buffer)) ? std::wstring(buffer, n) : std::wstring();
}

using win32::FromUtf8;

struct Record {
  bool present = false;
  std::wstring cwd;
  std::vector<std::wstring> args;
};

Record ReadRecord(const std::wstring& path) {
  Record record;
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) return record;
  record.present = true;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("cwd:", 0) == 0) record.cwd = FromUtf8(line.substr(4));
    if (line.rfind("arg:", 0) == 0) record.args.push_back(FromUtf8(line.substr(4)));
  }
  return record;
}

struct Outcome {
  DWORD exit_code = 0;
  Record record;
};

class StarterRun : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    game_ = std::wstring(temp) + L"tolk-starter-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(counter_++);
    ASSERT_TRUE(CreateDirectoryW(game_.c_str(), nullptr));
    starter_ = game_ + L"\\tolk.exe";
    ASSERT_TRUE(CopyFileW(Env(L"TOLK_STARTER_EXE").c_str(), starter_.c_str(), FALSE));
    record_ = game_ + L"\\record.txt";
    SetEnvironmentVariableW(L"KORVANE_STANDIN_RECORD", record_.c_str());
    SetEnvironmentVariableW(L"KORVANE_STANDIN_EXIT", nullptr);
    SetEnvironmentVariableW(L"KORVANE_STANDIN_SLEEP_MS", nullptr);
  }

  void TearDown() override {
    for (const wchar_t* f : {L"\\tolk2\\Korvane.exe", L"\\record.txt", L"\\tolk.exe"}) DeleteFileW((game_ + f).c_str());
    RemoveDirectoryW((game_ + L"\\tolk2").c_str());
    RemoveDirectoryW(game_.c_str());
  }

  void InstallLauncher() {
    ASSERT_TRUE(CreateDirectoryW((game_ + L"\\tolk2").c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(Env(L"KORVANE_STANDIN_EXE").c_str(), (game_ + L"\\tolk2\\Korvane.exe").c_str(), FALSE));
  }

  PROCESS_INFORMATION Start(const std::wstring& arguments) {
    std::wstring command_line = L"\"" + starter_ + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // The starter's working directory is left alone: start it from somewhere else on purpose.
    EXPECT_TRUE(CreateProcessW(starter_.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               temp_dir().c_str(), &si, &pi));
    return pi;
  }

  Outcome RunToEnd(const std::wstring& arguments) {
    PROCESS_INFORMATION pi = Start(arguments);
    Outcome run;
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    GetExitCodeProcess(pi.hProcess, &run.exit_code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    run.record = ReadRecord(record_);
    return run;
  }

  static std::wstring temp_dir() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return temp;
  }

  std::wstring game_, starter_, record_;
  static inline int counter_ = 0;
};

TEST_F(StarterRun, LauncherReceivesTheArgumentsAsGiven) {
  InstallLauncher();
  const struct {
    std::wstring command_tail;
    std::vector<std::wstring> expected;
  } cases[] = {
      {L"", {}},
      {L"--a=1 --b=2", {L"--a=1", L"--b=2"}},
      {L"\"--instGamePath=D:\\My Games\\x\" --source=LD", {L"--instGamePath=D:\\My Games\\x", L"--source=LD"}},
      {L"\"--ldext={\\\"k\\\":\\\"v w\\\"}\"", {L"--ldext={\"k\":\"v w\"}"}},
      {L"--a=1 \t  --b=2", {L"--a=1", L"--b=2"}},
      {L"\"--instGamePath=D:\\游戏\\雾岭行动\" --token=令牌", {L"--instGamePath=D:\\游戏\\雾岭行动", L"--token=令牌"}},
      {L"\"C:\\dir with blank\\\\\"", {L"C:\\dir with blank\\"}},
  };
  for (const auto& c : cases) {
    const Outcome run = RunToEnd(c.command_tail);
    EXPECT_EQ(run.exit_code, 0u);
    ASSERT_TRUE(run.record.present);
    EXPECT_EQ(run.record.args, c.expected) << "command tail: " << ::testing::PrintToString(c.command_tail);
    EXPECT_EQ(run.record.cwd, game_ + L"\\tolk2");
    DeleteFileW(record_.c_str());
  }
}

TEST_F(StarterRun, LaunchersExitCodeBecomesTheStarters) {
  InstallLauncher();
  for (const wchar_t* code : {L"0", L"1", L"42", L"0x80000005", L"0xFFFFFFFE"}) {
    SetEnvironmentVariableW(L"KORVANE_STANDIN_EXIT", code);
    const Outcome run = RunToEnd(L"--source=LD");
    EXPECT_EQ(run.exit_code, std::wcstoul(code, nullptr, 0)) << code;
    EXPECT_TRUE(run.record.present);
  }
}

TEST_F(StarterRun, StarterWaitsWhileTheLauncherRuns) {
  InstallLauncher();
  SetEnvironmentVariableW(L"KORVANE_STANDIN_SLEEP_MS", L"3000");
  SetEnvironmentVariableW(L"KORVANE_STANDIN_EXIT", L"7");
  PROCESS_INFORMATION pi = Start(L"--x=1");
  // Once the launcher has written its record it is running; the starter must still be there.
  for (int i = 0; i < 200 && !ReadRecord(record_).present; ++i) Sleep(50);
  ASSERT_TRUE(ReadRecord(record_).present);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 1000), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 7u);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

struct BoxSearch {
  DWORD pid;
  std::vector<HWND> boxes;
};

BOOL CALLBACK CollectBoxes(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<BoxSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == search->pid && IsWindowVisible(window)) search->boxes.push_back(window);
  return TRUE;
}

std::wstring WindowText(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, ARRAYSIZE(text));
  return text;
}

BOOL CALLBACK CollectStaticText(HWND child, LPARAM param) {
  wchar_t cls[64] = {};
  GetClassNameW(child, cls, ARRAYSIZE(cls));
  const std::wstring text = WindowText(child);
  if (_wcsicmp(cls, L"Static") == 0 && !text.empty()) *reinterpret_cast<std::wstring*>(param) += text;
  return TRUE;
}

TEST_F(StarterRun, MissingLauncherShowsOneBoxAndEndsWithOne) {
  PROCESS_INFORMATION pi = Start(L"--a=1");
  BoxSearch search{pi.dwProcessId, {}};
  for (int i = 0; i < 200 && search.boxes.empty(); ++i) {
    Sleep(50);
    EnumWindows(CollectBoxes, reinterpret_cast<LPARAM>(&search));
  }
  ASSERT_EQ(search.boxes.size(), 1u);
  HWND box = search.boxes.front();
  EXPECT_EQ(WindowText(box), L"Error");
  std::wstring message;
  EnumChildWindows(box, CollectStaticText, reinterpret_cast<LPARAM>(&message));
  EXPECT_EQ(message, L"cannot find Korvane.exe");
  EXPECT_TRUE(tolk_test::SaveWindowScreenshot(box, L"starter-missing-launcher"));
  // The only button is OK, and the starter waits for it.
  EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
  EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 500), static_cast<DWORD>(WAIT_TIMEOUT));
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 1u);
  EXPECT_FALSE(ReadRecord(record_).present);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

}  // namespace
