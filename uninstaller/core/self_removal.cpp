#include "self_removal.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "file_util.h"
#include "removal_guard.h"
#include "text_util.h"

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
  std::wstring text = L"@ echo off\r\n";
  text += L"del " + BatchQuoted(x + L"\\uninstaller.exe") + L"\r\n";
  if (removeDirectory) text += L"rmdir /s/q " + BatchQuoted(x);
  // The batch's own full path, quoted: a temporary folder may hold blanks.
  text += L"\r\ndel \"%~f0\"";
  return text;
}

bool WriteSelfRemovalBatch(const std::wstring& batchPath, const std::wstring& dir,
                           bool removeDirectory) {
  if (dir.empty() || IsProtectedDirectory(ToAnsi(dir))) return false;
  const std::wstring text = SelfRemovalBatchText(dir, removeDirectory);
  BOOL lossy = FALSE;
  const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, &lossy);
  if (size <= 0 || lossy) return false;
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size,
                      nullptr, nullptr);
  return CurrentFileUtil().WriteFile(FileSystemText(batchPath), bytes);
}

void ScheduleSelfRemoval(const std::wstring& installDir, bool removeDirectory) {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) return;
  const std::wstring folder(temp, length);
  const std::wstring batch = folder + L"DeleteBat.bat";
  if (!WriteSelfRemovalBatch(batch, installDir, removeDirectory)) return;

  SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);

  std::vector<wchar_t> self(2048);
  const DWORD selfLength = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  if (selfLength > 0 && selfLength < self.size()) {
    SHChangeNotify(SHCNE_DELETE, SHCNF_PATHW, self.data(), nullptr);
  }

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
