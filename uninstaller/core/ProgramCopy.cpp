#include "ProgramCopy.h"

#include <winternl.h>

#include <atomic>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "ElevatedPlaces.h"
#include "FileHandles.h"
#include "FileIdentity.h"
#include "SelfRemoval.h"
#include "Win32Base/ModulePath.h"

namespace uninst {
namespace {

const wchar_t kHandOverSwitch[] = L"/handover";
const wchar_t kCopyName[] = L"uninstaller.exe";
// How long the copy waits for the program that started it to end: it ends right after the start.
constexpr DWORD kProgramEndWaitMs = 60000;

std::wstring g_copyFolder;

HANDLE AsHandle(uint64_t value) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value)); }
uint64_t AsNumber(HANDLE handle) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)); }

}  // namespace

// The system tells whether two views come from one file (the file's own section pointers, not its
// name or bytes); a name would only tell what is called so now. A plain data view of the file is
// enough and maps no image (Wine also gives a program named like one of its own an image that
// compares unlike its file).
bool IsRunningProgramFile(HANDLE image) {
  using SameFiles = NTSTATUS(NTAPI*)(PVOID, PVOID);
  const auto same = reinterpret_cast<SameFiles>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtAreMappedFilesTheSame")));
  if (!same) return false;
  win32::UniqueHandle mapping(CreateFileMappingW(image, nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return false;
  void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
  if (!view) return false;
  const NTSTATUS status = same(GetModuleHandleW(nullptr), view);
  UnmapViewOfFile(view);
  SetLastError(RtlNtStatusToDosError(status));
  return status >= 0;
}

namespace {

bool CopyBytes(HANDLE from, HANDLE to) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return false;
    if (read == 0) return true;
    DWORD written = 0;
    if (!WriteFile(to, buffer.data(), read, &written, nullptr) || written != read) return false;
  }
}

win32::UniqueHandle Inheritable(HANDLE handle, DWORD access, DWORD options) {
  HANDLE duplicate = nullptr;
  if (!handle || handle == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &duplicate, access, TRUE, options)) {
    return win32::UniqueHandle();
  }
  return win32::UniqueHandle(duplicate);
}

bool ReadNumber(const std::wstring& text, size_t& at, uint64_t& value) {
  while (at < text.size() && text[at] == L' ') ++at;
  const size_t start = at;
  value = 0;
  while (at < text.size() && text[at] >= L'0' && text[at] <= L'9' && at - start < 20) {
    value = value * 10 + static_cast<uint64_t>(text[at] - L'0');
    ++at;
  }
  return at > start && (at == text.size() || text[at] == L' ');
}

}  // namespace

std::wstring CopyCommandLine(const std::wstring& copy, const CopyHandOver& handOver) {
  return L"\"" + copy + L"\" " + kHandOverSwitch + L" " + std::to_wstring(handOver.parent) + L" " +
         std::to_wstring(handOver.lock) + L" " + std::to_wstring(handOver.folder) + L" \"" +
         handOver.installDir + L"\"";
}

bool ParseCopyCommandLine(const std::wstring& commandLine, CopyHandOver& handOver) {
  // The program's own name first, quoted or not; a path holds no quotation mark.
  size_t at = 0;
  while (at < commandLine.size() && commandLine[at] == L' ') ++at;
  if (at < commandLine.size() && commandLine[at] == L'"') {
    at = commandLine.find(L'"', at + 1);
    if (at == std::wstring::npos) return false;
    ++at;
  } else {
    at = commandLine.find(L' ', at);
    if (at == std::wstring::npos) return false;
  }
  while (at < commandLine.size() && commandLine[at] == L' ') ++at;
  const std::wstring word = kHandOverSwitch;
  if (commandLine.compare(at, word.size(), word) != 0) return false;
  at += word.size();
  if (at >= commandLine.size() || commandLine[at] != L' ') return false;
  CopyHandOver read;
  if (!ReadNumber(commandLine, at, read.parent) || !ReadNumber(commandLine, at, read.lock) ||
      !ReadNumber(commandLine, at, read.folder)) {
    return false;
  }
  while (at < commandLine.size() && commandLine[at] == L' ') ++at;
  // The folder, quoted, and nothing after it.
  if (at >= commandLine.size() || commandLine[at] != L'"') return false;
  const size_t close = commandLine.find(L'"', at + 1);
  if (close == std::wstring::npos || close == at + 1) return false;
  for (size_t rest = close + 1; rest < commandLine.size(); ++rest) {
    if (commandLine[rest] != L' ') return false;
  }
  read.installDir = commandLine.substr(at + 1, close - at - 1);
  if (read.parent == 0 || read.lock == 0 || read.folder == 0) return false;
  handOver = std::move(read);
  return true;
}

bool StartCopy(const std::wstring& installDir, HANDLE lock, std::string& why) {
  const std::wstring self = win32::ModulePath();
  // Held without write or delete sharing while it is copied: nobody changes or renames it now.
  win32::UniqueHandle image(CreateFileW(self.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!image) {
    why = "the program's file could not be opened (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  if (!IsRunningProgramFile(image.get())) {
    why = "the file by the program's name is not the program that runs (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  HeldPlace place;
  if (!MakeFreshFolder(SystemTempFolder(), L"tolk2-uninstall", kAdministratorsOnly, place)) {
    why = "no folder for the copy could be made (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  DWORD error = 0;
  win32::UniqueHandle copy = MakeNewFile(place, kCopyName, GENERIC_WRITE | DELETE, nullptr, error);
  const bool copied = copy && CopyBytes(image.get(), copy.get()) && FlushFileBuffers(copy.get());
  const std::wstring copyPath = place.path + L"\\" + kCopyName;

  // What the copy inherits: this process, to wait for; the lock; the installation's folder, whose
  // identity must be the path's.
  win32::UniqueHandle parent(OpenProcess(SYNCHRONIZE, TRUE, GetCurrentProcessId()));
  win32::UniqueHandle heldLock = Inheritable(lock, 0, DUPLICATE_SAME_ACCESS);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  win32::UniqueHandle folder(CreateFileW(installDir.c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                         nullptr));
  // The error stream goes along (where someone collects the reports' transfer log).
  win32::UniqueHandle input = Inheritable(GetStdHandle(STD_INPUT_HANDLE), 0, DUPLICATE_SAME_ACCESS);
  win32::UniqueHandle output = Inheritable(GetStdHandle(STD_OUTPUT_HANDLE), 0, DUPLICATE_SAME_ACCESS);
  win32::UniqueHandle errors = Inheritable(GetStdHandle(STD_ERROR_HANDLE), 0, DUPLICATE_SAME_ACCESS);

  bool started = false;
  if (!copied) {
    why = "the program could not be copied (error " + std::to_string(copy ? GetLastError() : error) + ")";
  } else if (!parent || !heldLock || !folder) {
    why = std::string("the hand-over's handles could not be made (") + (!parent ? "process" : !heldLock ? "lock" : "folder") +
          ", error " + std::to_string(GetLastError()) + ")";
  } else {
    copy.reset();
    CopyHandOver handOver{AsNumber(parent.get()), AsNumber(heldLock.get()), AsNumber(folder.get()), installDir};
    std::wstring line = CopyCommandLine(copyPath, handOver);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (input || output || errors) {
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = input.get();
      startup.hStdOutput = output.get();
      startup.hStdError = errors.get();
    }
    PROCESS_INFORMATION process{};
    const std::wstring system = SystemFolder();
    // Its working folder is the system's: it holds nothing of the installation open.
    started = CreateProcessW(copyPath.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                             system.empty() ? nullptr : system.c_str(), &startup, &process) != FALSE;
    if (started) {
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    } else {
      why = "the copy could not be started (error " + std::to_string(GetLastError()) + ")";
    }
  }
  if (!started) {
    // Nothing stays behind: the copy and its folder go through the handles that made them.
    if (!copy && copied) {
      DWORD reopenError = 0;
      copy = OpenInFolder(place.handle.get(), kCopyName, DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                          FILE_NON_DIRECTORY_FILE, reopenError);
    }
    if (copy) DeleteThroughHandle(copy.get());
    copy.reset();
    DeleteThroughHandle(place.handle.get());
  }
  return started;
}

bool TakeOverFromProgram(const CopyHandOver& handOver) {
  HANDLE folder = AsHandle(handOver.folder);
  FileIdentity held, named;
  win32::UniqueHandle byPath(CreateFileW(handOver.installDir.c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                         nullptr));
  if (!HandleIdentity(folder, held) || !byPath || !HandleIdentity(byPath.get(), named) || held != named) {
    return false;
  }
  DWORD flags = 0;
  if (!GetHandleInformation(AsHandle(handOver.lock), &flags)) return false;
  // The lock stays open until the process ends: that is what a later start finds.
  CloseHandle(folder);
  const HANDLE parent = AsHandle(handOver.parent);
  WaitForSingleObject(parent, kProgramEndWaitMs);
  CloseHandle(parent);
  g_copyFolder = win32::ModuleDirectory();
  return !g_copyFolder.empty();
}

const std::wstring& RunningCopyFolder() { return g_copyFolder; }

std::wstring ProgramStaysNote(const std::wstring& installDir) {
  if (!g_copyFolder.empty()) return std::wstring();
  const std::wstring here = win32::ModuleDirectory();
  if (here.empty() || CompareStringOrdinal(here.c_str(), -1, installDir.c_str(), -1, TRUE) != CSTR_EQUAL) {
    return std::wstring();
  }
  return PlanSelfRemoval(installDir, false, false).note;
}

std::string LeaveRunningCopy() {
  static std::atomic<bool> left{false};
  if (g_copyFolder.empty() || left.exchange(true)) return std::string();
  SelfRemovalWay way = SelfRemovalWay::None;
  ScheduleSelfRemoval(g_copyFolder, true, nullptr, &way);
  return SelfRemovalLogLine(g_copyFolder, true, way);
}

}  // namespace uninst
