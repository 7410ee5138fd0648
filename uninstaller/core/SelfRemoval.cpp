#include "SelfRemoval.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <sddl.h>

#include <cwchar>


#include "FileUtil.h"
#include "RemovalGuard.h"
#include "TextUtil.h"
#include "Win32Base/TextConvert.h"
#include "Win32Base/UniqueHandle.h"
#include "Win32Base/ModulePath.h"

namespace uninst {

namespace {

// In a batch file, "%" starts a variable even inside quotes.
std::wstring BatchQuoted(const std::wstring& path) {
  std::wstring out = L"\"";
  for (wchar_t c : path) {
    out += c;
    if (c == L'%') out += L'%';
  }
  return out + L"\"";
}

std::wstring WithoutTrailingSeparator(std::wstring dir) {
  while (dir.size() > 1 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  return dir;
}

}  // namespace

std::wstring SelfRemovalBatchText(const std::wstring& dir, bool removeDirectory) {
  const std::wstring x = WithoutTrailingSeparator(dir);
  const std::wstring program = BatchQuoted(x + L"\\uninstaller.exe");
  std::wstring text = L"@ echo off\r\n";
  // The program's file goes once the program has ended: tried once a second, for a minute at most.
  text += L"set tries=0\r\n";
  text += L":again\r\n";
  text += L"del " + program + L" >nul 2>nul\r\n";
  text += L"if not exist " + program + L" goto gone\r\n";
  text += L"set /a tries+=1\r\n";
  text += L"if %tries% geq 60 goto gone\r\n";
  text += L"ping -n 2 127.0.0.1 >nul\r\n";
  text += L"goto again\r\n";
  text += L":gone\r\n";
  if (removeDirectory) text += L"rmdir /s/q " + BatchQuoted(x);
  // The batch's own full path, quoted: a temporary folder may hold blanks.
  text += L"\r\ndel \"%~f0\"";
  return text;
}

namespace {

// Only SYSTEM and the administrators may touch the batch: it is started elevated, so a file that
// the user's other programs could rewrite would run their commands with administrator rights.
const wchar_t kAdministratorsOnly[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)";

// A new file only: an existing one (even of our own name) may have been put there by someone else.
win32::UniqueHandle CreateAdministratorsOnlyFile(const std::wstring& path) {
  win32::LocalMemory descriptor;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdministratorsOnly, SDDL_REVISION_1,
                                                            descriptor.out(), nullptr)) {
    return win32::UniqueHandle();
  }
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor.get(), FALSE};
  return win32::UniqueHandle(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &attributes,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool WriteAll(HANDLE file, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(bytes.size() - done);
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

std::wstring FreshBatchName() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  wchar_t name[96];
  swprintf(name, sizeof(name) / sizeof(name[0]), L"DeleteBat-%lu-%llx.bat", GetCurrentProcessId(),
           static_cast<unsigned long long>(now.QuadPart));
  return name;
}

}  // namespace

bool WriteSelfRemovalBatch(const std::wstring& batchPath, const std::wstring& dir,
                           bool removeDirectory) {
  if (dir.empty() || IsProtectedDirectory(dir)) return false;
  // cmd reads a batch file in the OEM code page: written in any other, "Café" would name another
  // folder. A path the OEM code page can't hold exactly gets no batch at all.
  bool lossy = false;
  const std::string bytes = win32::Narrow(CP_OEMCP, SelfRemovalBatchText(dir, removeDirectory), &lossy);
  if (bytes.empty() || lossy) return false;
  win32::UniqueHandle file = CreateAdministratorsOnlyFile(batchPath);
  if (!file) return false;
  if (WriteAll(file.get(), bytes)) return true;
  file.reset();
  DeleteFileW(batchPath.c_str());
  return false;
}

std::wstring SelfRemovalFolder() {
  wchar_t windows[MAX_PATH + 1] = {};
  const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return std::wstring();
  std::wstring folder(windows, length);
  if (folder.back() != L'\\') folder += L'\\';
  return folder + L"Temp";
}

std::wstring WriteFreshSelfRemovalBatch(const std::wstring& dir, bool removeDirectory) {
  const std::wstring folder = SelfRemovalFolder();
  if (folder.empty() || !CurrentFileUtil().IsDirectory(FileSystemText(folder))) return std::wstring();
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::wstring batch = folder + L"\\" + FreshBatchName();
    if (WriteSelfRemovalBatch(batch, dir, removeDirectory)) return batch;
    // Another name only when this one was taken; any other failure would repeat.
    if (GetFileAttributesW(batch.c_str()) == INVALID_FILE_ATTRIBUTES) break;
  }
  return std::wstring();
}

void ScheduleSelfRemoval(const std::wstring& installDir, bool removeDirectory) {
  const std::wstring batch = WriteFreshSelfRemovalBatch(installDir, removeDirectory);
  if (batch.empty()) return;
  const std::wstring folder = SelfRemovalFolder();

  // The batch waits for the program's file itself; a higher priority only helps it go sooner.
  SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);

  const std::wstring self = win32::ModulePath();
  if (!self.empty()) SHChangeNotify(SHCNE_DELETE, SHCNF_PATHW, self.c_str(), nullptr);

  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"runas";
  info.lpFile = batch.c_str();
  info.lpParameters = nullptr;
  info.lpDirectory = folder.c_str();
  info.nShow = SW_HIDE;
  if (ShellExecuteExW(&info) && info.hProcess) CloseHandle(info.hProcess);
}

}  // namespace uninst
