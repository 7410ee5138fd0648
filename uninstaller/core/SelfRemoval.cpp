#include "SelfRemoval.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cwchar>
#include <vector>

#include "ElevatedPlaces.h"
#include "Win32Base/ModulePath.h"
#include "Win32Base/TextConvert.h"

namespace uninst {

const wchar_t kSelfRemovalProgramVariable[] = L"TOLK_UNINSTALL_PROGRAM";
const wchar_t kSelfRemovalFolderVariable[] = L"TOLK_UNINSTALL_FOLDER";

namespace {

const wchar_t kProgramName[] = L"uninstaller.exe";
// cmd's longest line, the expanded path included, with room for the rest of the line.
constexpr size_t kCmdLineLimit = 8000;

std::wstring WithoutTrailingSeparator(std::wstring dir) {
  while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  return dir;
}

std::wstring ProgramOf(const std::wstring& dir) {
  return WithoutTrailingSeparator(dir) + L"\\" + kProgramName;
}

std::wstring CmdPath() {
  const std::wstring system = SystemFolder();
  return system.empty() ? system : system + L"\\cmd.exe";
}

// This process's environment with the two variables set.
std::vector<wchar_t> HelperEnvironment(const std::wstring& program, const std::wstring& dir) {
  std::vector<wchar_t> block;
  const auto named = [](const wchar_t* entry, const wchar_t* name) {
    const size_t length = wcslen(name);
    return wcslen(entry) > length && entry[length] == L'=' &&
           CompareStringOrdinal(entry, static_cast<int>(length), name, static_cast<int>(length), TRUE) ==
               CSTR_EQUAL;
  };
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
      if (named(entry, kSelfRemovalProgramVariable) || named(entry, kSelfRemovalFolderVariable)) continue;
      block.insert(block.end(), entry, entry + wcslen(entry) + 1);
    }
    FreeEnvironmentStringsW(strings);
  }
  for (const std::wstring& entry : {std::wstring(kSelfRemovalProgramVariable) + L"=" + program,
                                    std::wstring(kSelfRemovalFolderVariable) + L"=" + dir}) {
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

// A new file only, in the system's temporary folder: an existing one (even of our own name) may
// have been put there by someone else. Only SYSTEM and the administrators may touch the batch: it
// runs with administrator rights, so a file that the user's other programs could rewrite would run
// their commands with those rights.
std::wstring WriteFreshBatch(bool removeDirectory) {
  HeldPlace temp;
  if (!HoldSystemFolder(SelfRemovalFolder(), temp)) return std::wstring();
  const std::string text = SelfRemovalBatchText(removeDirectory);
  std::wstring batch;
  win32::UniqueHandle file = MakeFreshFile(temp, L"DeleteBat", L".bat", GENERIC_WRITE | DELETE, kAdministratorsOnly, batch);
  if (!file) return std::wstring();
  DWORD written = 0;
  if (WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
      written == text.size()) {
    return batch;
  }
  DeleteThroughHandle(file.get());
  return std::wstring();
}

bool StartHelper(const std::wstring& dir, bool removeDirectory, win32::UniqueHandle* helper) {
  const std::wstring batch = WriteFreshBatch(removeDirectory);
  if (batch.empty()) return false;
  const std::wstring cmd = CmdPath();
  // Without AutoRun, with the command extensions the batch uses and without delayed expansion,
  // whatever the user's settings for cmd say.
  std::wstring line = L"\"" + cmd + L"\" /d /e:on /v:off /c \"" + batch + L"\"";
  std::vector<wchar_t> environment = HelperEnvironment(ProgramOf(dir), WithoutTrailingSeparator(dir));
  const std::wstring system = SystemFolder();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  // Started directly, never through a file type's verb: nothing of the user's settings decides
  // what runs with the administrator's rights. Its working folder is the system's, so that it
  // holds nothing of the folder it removes.
  if (!CreateProcessW(cmd.c_str(), &line[0], nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(), system.c_str(),
                      &startup, &process)) {
    DeleteFileW(batch.c_str());
    return false;
  }
  CloseHandle(process.hThread);
  win32::UniqueHandle owned(process.hProcess);
  if (helper) *helper = std::move(owned);
  return true;
}

bool ScheduleAtRestart(const std::wstring& dir, bool removeDirectory) {
  const std::wstring program = L"\\\\?\\" + ProgramOf(dir);
  if (!MoveFileExW(program.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return false;
  // The system removes the folder at its start only if it is empty by then.
  if (removeDirectory) {
    MoveFileExW((L"\\\\?\\" + WithoutTrailingSeparator(dir)).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
  return true;
}

}  // namespace

std::string SelfRemovalBatchText(bool removeDirectory) {
  const std::string program = "\"%TOLK_UNINSTALL_PROGRAM%\"";
  std::string text = "@echo off\r\n";
  text += "set tries=0\r\n";
  text += ":again\r\n";
  text += "if not exist " + program + " goto gone\r\n";
  text += "del /f /q " + program + " >nul 2>nul\r\n";
  text += "if not exist " + program + " goto gone\r\n";
  text += "set /a tries+=1\r\n";
  text += "if %tries% geq 60 goto gone\r\n";
  text += "ping -n 2 127.0.0.1 >nul\r\n";
  text += "goto again\r\n";
  text += ":gone\r\n";
  if (removeDirectory) text += "rmdir \"%TOLK_UNINSTALL_FOLDER%\" >nul 2>nul\r\n";
  // The batch's own full path, quoted: the folder may hold blanks.
  text += "del \"%~f0\"\r\n";
  return text;
}

std::wstring SelfRemovalFolder() { return SystemTempFolder(); }

SelfRemovalPlan PlanSelfRemoval(const std::wstring& dir, bool cmdAvailable, bool mayScheduleAtRestart) {
  SelfRemovalPlan plan;
  const std::wstring program = ProgramOf(dir);
  // A percent sign in a variable's value is expanded once more by some command processors (Wine's
  // cmd does): such a path could name another file, so it goes at the next start instead.
  if (cmdAvailable && program.size() < kCmdLineLimit && program.find(L'%') == std::wstring::npos) {
    plan.way = SelfRemovalWay::Helper;
  } else if (mayScheduleAtRestart) {
    plan.way = SelfRemovalWay::AtRestart;
    plan.note = L"卸载程序“" + program + L"”将在电脑重新启动后删除。";
  } else {
    plan.note = L"卸载程序“" + program + L"”无法自动删除，请在卸载程序关闭后手动删除。";
  }
  return plan;
}

SelfRemovalPlan PlanSelfRemovalHere(const std::wstring& dir) {
  const std::wstring cmd = CmdPath();
  const DWORD attributes = cmd.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(cmd.c_str());
  const bool cmdAvailable = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  return PlanSelfRemoval(dir, cmdAvailable && !SelfRemovalFolder().empty(), IsUserAnAdmin() != FALSE);
}

bool ScheduleSelfRemoval(const std::wstring& dir, bool removeDirectory, win32::UniqueHandle* helper,
                         SelfRemovalWay* used) {
  SelfRemovalWay ignored = SelfRemovalWay::None;
  SelfRemovalWay& way = used ? *used : ignored;
  way = SelfRemovalWay::None;
  if (dir.empty()) return false;
  const SelfRemovalPlan plan = PlanSelfRemovalHere(dir);
  if (plan.way == SelfRemovalWay::None) return false;

  // The helper waits for the program's file itself; a higher priority only lets it go sooner.
  SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  const std::wstring self = win32::ModulePath();
  if (!self.empty()) SHChangeNotify(SHCNE_DELETE, SHCNF_PATHW, self.c_str(), nullptr);

  if (plan.way == SelfRemovalWay::Helper && StartHelper(dir, removeDirectory, helper)) {
    way = SelfRemovalWay::Helper;
    return true;
  }
  if (!ScheduleAtRestart(dir, removeDirectory)) return false;
  way = SelfRemovalWay::AtRestart;
  return true;
}

std::string SelfRemovalLogLine(const std::wstring& dir, bool removeDirectory, SelfRemovalWay way) {
  const std::string program = win32::ToUtf8(dir + L"\\uninstaller.exe");
  const std::string what = removeDirectory ? program + " and then its folder, if empty," : program;
  switch (way) {
    case SelfRemovalWay::Helper:
      return "self-removal started: " + what +
             " removed by cmd within a minute of this program's end (not logged; see whether it is gone)";
    case SelfRemovalWay::AtRestart:
      return "self-removal scheduled: " + what + " removed at the next start of Windows";
    case SelfRemovalWay::None:
      break;
  }
  return "self-removal not possible: " + program + " stays; remove it by hand";
}

}  // namespace uninst
