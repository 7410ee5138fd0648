// Stands in for the browser in the tests: a program that the https handler names, so that the
// tests see who started it and with what. It writes, as UTF-8 lines,
//   parent=<id of the process that started it>
//   parent_image=<that process's executable name>
//   command=<its own command line>
// to the file its first argument names (whole or not at all), then stays until the event its
// second argument names is set, so that the test still finds it among the processes. A cap
// guards against a test that never sets it.
#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include "Win32Base/TextConvert.h"
#include "Win32Base/UniqueHandle.h"

namespace {

constexpr DWORD kLongestStay = 120 * 1000;

// This process's parent and the parent's executable name, from one snapshot.
void FindParent(DWORD& parent, std::wstring& image) {
  const win32::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  const DWORD self = GetCurrentProcessId();
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  }
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (parent && entry.th32ProcessID == parent) image = entry.szExeFile;
  }
}

bool WriteWhole(const std::wstring& path, const std::string& bytes) {
  const std::wstring partial = path + L".partial";
  {
    const win32::UniqueHandle file(CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr,
                                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file || !WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
      return false;
    }
  }
  return MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  const win32::LocalMemory arguments(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!arguments || count < 3) return 2;
  wchar_t** argv = static_cast<wchar_t**>(arguments.get());
  DWORD parent = 0;
  std::wstring image;
  FindParent(parent, image);
  const std::string record = "parent=" + std::to_string(parent) + "\nparent_image=" +
                             win32::Narrow(CP_UTF8, image) + "\ncommand=" +
                             win32::Narrow(CP_UTF8, GetCommandLineW()) + "\n";
  if (!WriteWhole(argv[1], record)) return 3;
  const win32::UniqueHandle release(OpenEventW(SYNCHRONIZE, FALSE, argv[2]));
  if (release) WaitForSingleObject(release.get(), kLongestStay);
  return 0;
}
