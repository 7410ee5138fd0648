// The shipped programs and the plug-in import no system library that Windows would look for in
// their own folder first: only KnownDLLs. Everything else is bound late from the system folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KnownDlls.h"
#include "PeImports.h"
#include "Win32Base/TextConvert.h"

namespace {

// TOLK_IMPORT_CHECKED_FILES: the files of this build tree, separated by '|'.
std::vector<std::wstring> CheckedFiles() {
  wchar_t buffer[4096];
  const DWORD length = GetEnvironmentVariableW(L"TOLK_IMPORT_CHECKED_FILES", buffer, ARRAYSIZE(buffer));
  std::vector<std::wstring> files;
  if (length == 0 || length >= ARRAYSIZE(buffer)) return files;
  std::wstring list(buffer, length);
  for (size_t start = 0; start <= list.size();) {
    const size_t end = std::min(list.find(L'|', start), list.size());
    if (end > start) files.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return files;
}

bool Contains(const std::vector<std::string>& names, const char* name) {
  return std::any_of(names.begin(), names.end(), [name](const std::string& n) { return _stricmp(n.c_str(), name) == 0; });
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

TEST(ImportTable, EveryShippedModuleImportsOnlyKnownDlls) {
  const std::vector<std::wstring> files = CheckedFiles();
  ASSERT_EQ(files.size(), 4u) << "TOLK_IMPORT_CHECKED_FILES names the loader, the starter, the uninstaller and its plug-in";
  for (const std::wstring& file : files) {
    SCOPED_TRACE(win32::ToUtf8(file));
    const tolk_test::PeImports read = tolk_test::ReadPeImports(file);
    ASSERT_EQ(read.error, "");
    // Every program imports kernel32: a reader that found nothing would pass anything.
    ASSERT_TRUE(Contains(read.imports, "kernel32.dll")) << Joined(read.imports);
    std::vector<std::string> searched;
    for (const std::string& name : read.imports)
      if (!tolk_test::IsKnownDll(name)) searched.push_back(name);
    EXPECT_TRUE(searched.empty()) << "imported, and looked for beside the program first: " << Joined(searched)
                                  << "\nall imports: " << Joined(read.imports);
    // The toolchain's delay loading is not used (see cmake/LateImports.cmake); a library bound
    // through it would be searched for in the program's folder too.
    EXPECT_TRUE(read.delayImports.empty()) << "delay-imported: " << Joined(read.delayImports);
  }
}

// The reader on a file whose imports are known, this test program, and on bytes that are no
// program.
TEST(ImportTable, TheReaderFindsThisProgramsImportsAndRefusesOtherBytes) {
  wchar_t self[MAX_PATH];
  ASSERT_NE(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  const tolk_test::PeImports own = tolk_test::ReadPeImports(self);
  ASSERT_EQ(own.error, "");
  for (const char* expected : {"kernel32.dll", "msvcrt.dll"})
    EXPECT_TRUE(Contains(own.imports, expected)) << expected << " in " << Joined(own.imports);

  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"empty", {}},
      {"text", std::vector<unsigned char>(256, 'a')},
      {"DOS header pointing past the end", [] {
         std::vector<unsigned char> b(64, 0);
         b[0] = 'M';
         b[1] = 'Z';
         b[60] = 0xF0;
         return b;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const tolk_test::PeImports read = tolk_test::ReadPeImports(c.bytes);
    EXPECT_NE(read.error, "");
    EXPECT_TRUE(read.imports.empty());
  }
}

}  // namespace
