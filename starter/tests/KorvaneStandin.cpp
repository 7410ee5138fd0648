// Stands in for the second title's launcher in tests and in the demo: records how it was started
// (raw command line, split arguments, working directory) and ends as asked.
//   KORVANE_STANDIN_RECORD   file to write the record to (UTF-8); default received.txt beside it
//   KORVANE_STANDIN_EXIT     exit code to end with (decimal or 0x hex); default 0
//   KORVANE_STANDIN_SLEEP_MS how long to run before ending; default 0
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>

#include "Win32Base/ModulePath.h"
#include "Win32Base/TextConvert.h"

namespace {

std::wstring Env(const wchar_t* name) {
  wchar_t buffer[4096];
  const DWORD n = GetEnvironmentVariableW(name, buffer, ARRAYSIZE(buffer));
  return (n > 0 && n < ARRAYSIZE(buffer)) ? std::wstring(buffer, n) : std::wstring();
}

using win32::ToUtf8;

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::wstring record_path = Env(L"KORVANE_STANDIN_RECORD");
  if (record_path.empty()) record_path = win32::ModuleDirectory() + L"\\received.txt";

  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  // One item a line: "cmdline:", "cwd:", "argc:", then "arg:" for each argument after the name.
  std::string record = "cmdline:" + ToUtf8(GetCommandLineW()) + "\n";
  record += "cwd:" + ToUtf8(cwd) + "\n";
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  record += "argc:" + std::to_string(argc > 0 ? argc - 1 : 0) + "\n";
  for (int i = 1; i < argc; ++i) record += "arg:" + ToUtf8(argv[i]) + "\n";
  LocalFree(argv);

  HANDLE file = CreateFileW(record_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    CloseHandle(file);
  }

  const std::wstring sleep_ms = Env(L"KORVANE_STANDIN_SLEEP_MS");
  if (!sleep_ms.empty()) Sleep(static_cast<DWORD>(std::wcstoul(sleep_ms.c_str(), nullptr, 0)));
  const std::wstring exit_code = Env(L"KORVANE_STANDIN_EXIT");
  return exit_code.empty() ? 0 : static_cast<int>(std::wcstoul(exit_code.c_str(), nullptr, 0));
}
