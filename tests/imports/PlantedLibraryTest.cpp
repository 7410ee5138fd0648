// The shipped programs in a folder where someone has put libraries named like system libraries
// beside them: none of them runs. Wine knows no KnownDLLs and keeps its own system libraries
// unless told otherwise, so for the program's file name it is told (its per-program
// DllOverrides, "native,builtin") to prefer a library file found by the ordinary search, which
// looks in the program's folder first, as Windows does for a library that is no KnownDLL. (A
// WINEDLLOVERRIDES in the environment handed to a process started inside Wine 8 takes no effect.)
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Win32Base/ProcessLookup.h"
#include "Win32Base/SystemLibraries.h"
#include "Win32Base/TextConvert.h"
#include "Win32Base/UniqueHandle.h"

namespace {

// The late-bound system libraries that are no KnownDLL on every Windows the programs run on
// (TOLK_LATE_SYSTEM_LIBRARIES less ole32 and oleaut32). The uninstaller and its plug-in imported
// bcrypt, crypt32, dxgi, gdiplus, iphlpapi and userenv before they were bound late.
const wchar_t* const kPlantedNames[] = {L"bcrypt",  L"crypt32", L"dxgi",     L"iphlpapi", L"userenv",
                                        L"secur32", L"gdiplus", L"msimg32",  L"wininet",  L"wtsapi32"};

std::wstring Variable(const wchar_t* name) {
  wchar_t value[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A new folder under the temporary folder, removed with what it holds.
class PlantFolder {
 public:
  PlantFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path_ = std::wstring(temp) + L"tolk_planted_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
            std::to_wstring(GetTickCount());
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~PlantFolder() {
    WIN32_FIND_DATAW found;
    win32::FindHandle search(FindFirstFileW((path_ + L"\\*").c_str(), &found));
    if (search) {
      do {
        DeleteFileW((path_ + L"\\" + found.cFileName).c_str());
      } while (FindNextFileW(search.get(), &found));
    }
    search.reset();
    RemoveDirectoryW(path_.c_str());
  }
  PlantFolder(const PlantFolder&) = delete;
  PlantFolder& operator=(const PlantFolder&) = delete;
  const std::wstring& path() const { return path_; }
  std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

// While it lives, Wine prefers library files for the planted names in programs of one file name.
class PreferLibraryFiles {
 public:
  explicit PreferLibraryFiles(const std::wstring& program) : key_(L"Software\\Wine\\AppDefaults\\" + program) {
    win32::RegistryKey overrides;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, (key_ + L"\\DllOverrides").c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        overrides.out(), nullptr) != ERROR_SUCCESS)
      return;
    const wchar_t kOrder[] = L"native,builtin";
    for (const wchar_t* name : kPlantedNames)
      RegSetValueExW(overrides.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(kOrder), sizeof kOrder);
  }
  ~PreferLibraryFiles() {
    RegDeleteKeyW(HKEY_CURRENT_USER, (key_ + L"\\DllOverrides").c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, key_.c_str());
  }
  PreferLibraryFiles(const PreferLibraryFiles&) = delete;
  PreferLibraryFiles& operator=(const PreferLibraryFiles&) = delete;

 private:
  std::wstring key_;
};

struct WindowSearch {
  std::vector<DWORD> processes;
  const std::vector<std::wstring>* classes;
  std::wstring found;
  HWND window = nullptr;
};

BOOL CALLBACK FindClassOf(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<WindowSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  if (std::find(search.processes.begin(), search.processes.end(), owner) == search.processes.end() ||
      !GetClassNameW(window, name, ARRAYSIZE(name))) {
    return TRUE;
  }
  for (const std::wstring& wanted : *search.classes) {
    if (wanted == name) {
      search.found = name;
      search.window = window;
      return FALSE;
    }
  }
  return TRUE;
}

struct ProgramCase {
  const char* what;
  const wchar_t* variable;  // names the program's file
  const wchar_t* file;      // its name in the folder
  const wchar_t* arguments;
  // The program has done its work once it has a top-level window of one of these classes; with
  // none, once it has ended by itself with this exit code.
  std::vector<std::wstring> doneWindowClasses;
  DWORD exitCode;
};

TEST(PlantedLibraries, NoneRunsInTheShippedPrograms) {
  const std::wstring marker = Variable(L"TOLK_PLANTED_MARKER");
  ASSERT_TRUE(Exists(marker)) << "TOLK_PLANTED_MARKER names the marker library";
  const ProgramCase cases[] = {
      // The wizard's window, or a notice box if this bare folder makes it stop earlier: both come
      // after the start, the configuration and the lock.
      {"the uninstaller", L"TOLK_UNINSTALLER_EXE", L"uninstaller.exe", L"", {L"CDlgUninstPage", L"#32770"}, 0},
      // The game at once, with no game program beside it: the loader reads its options, writes its
      // log, looks for the game and ends with the code that says it found none.
      {"the loader", L"TOLK_LOADER_EXE", L"tolk_main.exe", L" --source=LD --tokenLogin=1 --token=T", {}, 1},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.what);
    PlantFolder folder;
    const PreferLibraryFiles preferFiles(c.file);
    const std::wstring program = folder.file(c.file);
    ASSERT_TRUE(CopyFileW(Variable(c.variable).c_str(), program.c_str(), FALSE)) << GetLastError();
    for (const wchar_t* name : kPlantedNames)
      ASSERT_TRUE(CopyFileW(marker.c_str(), folder.file(std::wstring(name) + L".dll").c_str(), FALSE));

    std::wstring command = L"\"" + program + L"\"" + c.arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // No output of the program's own (the loader's log lines) in the test's.
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                               folder.path().c_str(), &startup, &started))
        << GetLastError();
    win32::UniqueHandle process(started.hProcess);
    win32::UniqueHandle thread(started.hThread);

    // Until it has done its work; the cap only guards against a hang.
    WindowSearch search{{started.dwProcessId}, &c.doneWindowClasses, L""};
    bool ended = false;
    DWORD copy = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      ended = ended || WaitForSingleObject(process.get(), 100) == WAIT_OBJECT_0;
      // The uninstaller hands over to a copy of itself (its child of the same name), which shows
      // the window.
      if (!copy) {
        copy = win32::FindChildProcessByName(started.dwProcessId, c.file).value_or(0);
        if (copy) search.processes.push_back(copy);
      }
      if (ended && !copy) break;
      if (!c.doneWindowClasses.empty()) {
        EnumWindows(FindClassOf, reinterpret_cast<LPARAM>(&search));
        if (!search.found.empty()) break;
      }
      if (ended) Sleep(100);
    }
    DWORD code = 0;
    if (ended) GetExitCodeProcess(process.get(), &code);
    // The copy is closed as a user would close it, so that it removes itself.
    if (copy) {
      win32::UniqueHandle copyProcess(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, copy));
      if (search.window) PostMessageW(search.window, WM_CLOSE, 0, 0);
      if (copyProcess && WaitForSingleObject(copyProcess.get(), 30000) != WAIT_OBJECT_0) {
        TerminateProcess(copyProcess.get(), 1);
      }
    }
    if (!ended) {
      TerminateProcess(process.get(), 1);
      WaitForSingleObject(process.get(), 30000);
    }

    std::string loaded;
    for (const wchar_t* name : kPlantedNames)
      if (Exists(folder.file(std::wstring(name) + L".dll.loaded"))) loaded += " " + win32::ToUtf8(name) + ".dll";
    EXPECT_EQ(loaded, "") << "libraries taken from the program's folder";
    if (c.doneWindowClasses.empty()) {
      EXPECT_TRUE(ended) << "still running after a minute";
      EXPECT_EQ(code, c.exitCode);
    } else {
      EXPECT_FALSE(search.found.empty()) << (ended ? "ended with exit code " + std::to_string(code) + " before a window showed"
                                                   : std::string("no window within a minute"));
    }
  }
}

// What the programs' entries call first: afterwards a library beside the program is not found
// by name, which the ordinary search found before. In a process of its own, since it changes the
// whole process.
TEST(PlantedLibraries, TheProgramsFolderIsLeftOutOnceTheSystemFolderIsTheOnlyOne) {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  ASSERT_GT(length, 0u);
  std::wstring beside(self, length);
  beside = beside.substr(0, beside.rfind(L'\\') + 1) + L"tolk_beside_program.dll";
  ASSERT_TRUE(CopyFileW(Variable(L"TOLK_PLANTED_MARKER").c_str(), beside.c_str(), FALSE));
  {
    win32::ModuleHandle found(LoadLibraryW(L"tolk_beside_program.dll"));
    EXPECT_TRUE(found) << "the ordinary search finds the library beside the program";
  }
  EXPECT_EXIT(
      {
        const bool set = win32::LoadLibrariesFromSystemFolderOnly();
        const HMODULE found = LoadLibraryW(L"tolk_beside_program.dll");
        const DWORD error = GetLastError();
        std::fprintf(stderr, "set:%d found:%d error:%lu\n", int(set), int(found != nullptr), error);
        std::fflush(stderr);
        ExitProcess(0);
      },
      ::testing::ExitedWithCode(0), "set:1 found:0 error:126");
  DeleteFileW(beside.c_str());
  DeleteFileW((beside + L".loaded").c_str());
}

}  // namespace
