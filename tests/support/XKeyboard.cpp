#include "XKeyboard.h"

#include <cctype>
#include <sstream>
#include <thread>

namespace tolk_test {
namespace {

// Wine starts a Unix program through CreateProcess, but gives no handle to wait on or an exit
// code: the shell that runs xdotool leaves its exit code in a file, which the caller waits for.
std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::string UnixPath(const std::wstring& windowsPath) {
  // Z:\tmp\x -> /tmp/x; the test's temporary folder lies on Wine's Z: drive.
  std::string out;
  for (size_t i = 2; i < windowsPath.size(); ++i) out += windowsPath[i] == L'\\' ? '/' : char(windowsPath[i]);
  return out;
}

// The first line of a small file; empty while it isn't there or holds no whole line yet.
std::string ReadLine(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  char buffer[64] = {};
  DWORD got = 0;
  const BOOL ok = ReadFile(file, buffer, sizeof(buffer) - 1, &got, nullptr);
  CloseHandle(file);
  const std::string text(buffer, ok ? got : 0);
  const size_t end = text.find('\n');
  return end == std::string::npos ? std::string() : text.substr(0, end);
}

bool Plain(const std::string& key) {
  for (char c : key) {
    if (!(isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '_')) return false;
  }
  return !key.empty();
}

}  // namespace

bool TypeOnXKeyboard(HWND window, const std::vector<std::string>& keys, std::string& error,
                     std::chrono::milliseconds limit) {
  // The names go into a shell's command line: only key names, nothing the shell would read.
  for (const std::string& key : keys) {
    if (!Plain(key)) {
      error = "not a key name: " + key;
      return false;
    }
  }
  wchar_t temp[MAX_PATH];
  if (!GetTempPathW(MAX_PATH, temp) || !GetFullPathNameW(temp, MAX_PATH, temp, nullptr)) {
    error = "no temporary folder";
    return false;
  }
  // The Unix side names the file by its Unix path, which Wine gives.
  using WineUnixName = char*(CDECL*)(LPCWSTR);
  const auto toUnix = reinterpret_cast<WineUnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  std::wstring marker = std::wstring(temp) + L"xkeys-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(GetTickCount()) + L".rc";
  std::string unixMarker;
  if (toUnix) {
    if (char* name = toUnix(marker.c_str())) {
      unixMarker = name;
      HeapFree(GetProcessHeap(), 0, name);
    }
  }
  if (unixMarker.empty()) unixMarker = UnixPath(marker);  // a folder on the Z: drive
  DeleteFileW(marker.c_str());

  std::string script = "xdotool";
  // Wine keeps the X window of a top-level window as a property of it.
  const auto xwindow = reinterpret_cast<uintptr_t>(window ? GetPropW(window, L"__wine_x11_whole_window") : nullptr);
  if (xwindow) script += " windowfocus --sync " + std::to_string(xwindow);
  script += " key --delay 150";
  for (const std::string& key : keys) script += " " + key;
  script += "; echo $? > '" + unixMarker + "'";
  std::wstring command = L"Z:\\bin\\sh -c \"" + Widen(script) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(L"Z:\\bin\\sh", &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    error = "cannot start /bin/sh: " + std::to_string(GetLastError());
    return false;
  }
  if (pi.hThread) CloseHandle(pi.hThread);
  if (pi.hProcess) CloseHandle(pi.hProcess);

  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::string code = ReadLine(marker);
    if (!code.empty()) {
      DeleteFileW(marker.c_str());
      if (code == "0") return true;
      error = "xdotool ended with " + code;
      return false;
    }
    if (std::chrono::steady_clock::now() > until) {
      error = "xdotool did not end in time (is it installed? setup/system-packages.sh)";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace tolk_test
