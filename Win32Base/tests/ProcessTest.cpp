#include "Win32Base/ModulePath.h"
#include "Win32Base/ProcessLookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::wstring FileName(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

TEST(ModulePathTest, NamesTheRunningProgramAndItsFolder) {
  const std::wstring path = win32::ModulePath();
  const std::wstring folder = win32::ModuleDirectory();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(folder + L"\\" + FileName(path), path);
  EXPECT_NE(folder.back(), L'\\');
  EXPECT_NE(path.find(L"win32base_tests"), std::wstring::npos);
  // A module of the system lies elsewhere.
  EXPECT_NE(win32::ModuleDirectory(GetModuleHandleW(L"kernel32.dll")), folder);
}

TEST(ProcessLookupTest, FindsARunningProgramByItsExactName) {
  const std::wstring self = FileName(win32::ModulePath());
  std::vector<std::wstring> seen;
  const auto id = win32::FindProcessByName(self, [&](std::wstring_view name) {
    seen.emplace_back(name);
  });
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(*id, GetCurrentProcessId());
  EXPECT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), self);

  std::wstring upper = self;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
  EXPECT_FALSE(win32::FindProcessByName(upper).has_value()) << "letter case counts";
  EXPECT_FALSE(win32::FindProcessByName(self.substr(0, self.size() - 4)).has_value());
  EXPECT_FALSE(win32::FindProcessByName(L"").has_value());
}

}  // namespace
