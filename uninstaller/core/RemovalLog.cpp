#include "RemovalLog.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <mutex>

#include "ElevatedPlaces.h"
#include "FileHandles.h"
#include "TextUtil.h"
#include "Win32Base/TextConvert.h"
#include "Win32Base/UniqueHandle.h"

namespace uninst {

LeftReason LeftReasonFor(RemoveStatus status) {
  switch (status) {
    case RemoveStatus::InUse: return LeftReason::InUse;
    case RemoveStatus::AccessDenied: return LeftReason::AccessDenied;
    case RemoveStatus::NotEmpty: return LeftReason::NotEmpty;
    case RemoveStatus::LinkKept: return LeftReason::Link;
    case RemoveStatus::Outside: return LeftReason::Outside;
    default: return LeftReason::Failed;
  }
}

const char* LogWord(LeftReason reason) {
  switch (reason) {
    case LeftReason::InUse: return "in use";
    case LeftReason::AccessDenied: return "access denied";
    case LeftReason::NotEmpty: return "not empty";
    case LeftReason::Link: return "a link, its target left untouched";
    case LeftReason::Outside: return "leads outside the folder being removed";
    case LeftReason::Failed: return "could not be removed";
    case LeftReason::ResourcesKept: return "resources kept at the user's request";
    case LeftReason::ResourcesRefused: return "resource folder not removed";
    case LeftReason::OwnProgram: return "the running uninstaller, which can't remove its own file";
  }
  return "";
}

std::wstring UserWording(LeftReason reason) {
  switch (reason) {
    case LeftReason::InUse: return L"正在被使用";
    case LeftReason::AccessDenied: return L"没有删除权限";
    case LeftReason::NotEmpty: return L"文件夹中仍有文件";
    case LeftReason::Link: return L"是链接，未删除其指向的内容";
    case LeftReason::Outside: return L"指向安装目录之外";
    case LeftReason::Failed: return L"无法删除";
    case LeftReason::ResourcesKept: return L"按您的选择保留";
    case LeftReason::ResourcesRefused: return L"不是可以删除的资源目录";
    case LeftReason::OwnProgram: return L"卸载程序正在运行，无法删除自身";
  }
  return std::wstring();
}

void RemovalLog::Removed(const std::wstring& path) const {
  if (sink_) sink_("removed " + win32::ToUtf8(path));
}

void RemovalLog::Gone(const std::wstring& path) const {
  if (sink_) sink_("gone before removal " + win32::ToUtf8(path));
}

void RemovalLog::Kept(const Leftover& leftover) const {
  if (!sink_) return;
  std::string line = "kept " + win32::ToUtf8(leftover.path) + ": " + LogWord(leftover.reason);
  if (!leftover.detail.empty()) line += " (" + win32::ToUtf8(leftover.detail) + ")";
  sink_(line);
}

void RemovalLog::Note(const std::string& line) const {
  if (sink_) sink_(line);
}

std::wstring RemovalLogFolder() { return RemovalLogFolderPath(); }

win32::UniqueHandle CreateRemovalLogFile(const std::wstring& folder, std::wstring& path) {
  path.clear();
  // The folder is held as itself: the file is made through its handle, so no link put in its
  // place (or on the way to it) decides where the administrator's file lands.
  HeldPlace place;
  if (!OpenOrMakeFolder(folder, kAdministratorsWriteUsersRead, place)) return win32::UniqueHandle();
  SYSTEMTIME now{};
  GetLocalTime(&now);
  wchar_t stem[96];
  swprintf(stem, sizeof stem / sizeof *stem, L"tolk2_uninstall-%04u%02u%02u-%02u%02u%02u-%lu",
           now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, GetCurrentProcessId());
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const std::wstring name = stem + (attempt == 1 ? std::wstring() : L"-" + std::to_wstring(attempt)) + L".log";
    // A new file only: whatever already bears the name (a link to a file of the system, a hard
    // link) is never opened, let alone written.
    DWORD error = 0;
    win32::UniqueHandle file = MakeNewFile(place, name, FILE_APPEND_DATA, nullptr, error);
    if (!file) {
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) continue;
      return win32::UniqueHandle();
    }
    path = place.path + L"\\" + name;
    return file;
  }
  return win32::UniqueHandle();
}

RemovalLog StandardRemovalLog() {
  // Lines of removed files are many and tell little each: they are written in blocks. Anything
  // else is written at once, so that a removal cut short still tells why things stayed.
  struct Target {
    std::mutex mutex;
    win32::UniqueHandle file;
    std::string pending;
    void Flush() {
      if (pending.empty()) return;
      std::fwrite(pending.data(), 1, pending.size(), stderr);
      std::fflush(stderr);
      if (file) {
        DWORD written = 0;
        WriteFile(file.get(), pending.data(), static_cast<DWORD>(pending.size()), &written, nullptr);
      }
      pending.clear();
    }
    ~Target() { Flush(); }
  };
  auto target = std::make_shared<Target>();
  std::wstring path;
  target->file = CreateRemovalLogFile(RemovalLogFolder(), path);
  return RemovalLog(
      [target](const std::string& line) {
        std::lock_guard<std::mutex> lock(target->mutex);
        target->pending += "uninstall: " + line + "\r\n";
        if (line.compare(0, 8, "removed ") != 0 || target->pending.size() > 64 * 1024) target->Flush();
      },
      path);
}

std::wstring LeftoverText(const std::vector<Leftover>& leftovers, const std::wstring& logFile,
                          size_t shown) {
  if (leftovers.empty()) return std::wstring();
  std::wstring text = L"以下内容未删除：";
  for (size_t i = 0; i < leftovers.size() && i < shown; ++i) {
    text += L"\n" + leftovers[i].path + L"（" + UserWording(leftovers[i].reason);
    if (!leftovers[i].detail.empty()) text += L"：" + leftovers[i].detail;
    text += L"）";
  }
  if (leftovers.size() > shown) {
    text += L"\n等共 " + std::to_wstring(leftovers.size()) + L" 项";
    if (!logFile.empty()) text += L"，详见 " + logFile;
  }
  return text;
}

}  // namespace uninst
