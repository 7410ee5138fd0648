#include "CommandLine.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "LauncherPath.h"

namespace starter {
namespace {

// What the launcher's own splitting makes of the parameter text the starter hands it.
std::vector<std::wstring> SplitAsLauncher(const std::wstring& parameters) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW((L"Korvane.exe " + parameters).c_str(), &count);
  std::vector<std::wstring> out(argv + 1, argv + count);
  LocalFree(argv);
  return out;
}

TEST(JoinArguments, LauncherSplitsBackExactlyTheStartersArguments) {
  const std::vector<std::vector<std::wstring>> cases = {
      {},
      {L"--a=1", L"--b=2"},
      {L"--instGamePath=D:\\My Games\\x"},
      {L"--ldext={\"k\":\"v w\"}"},
      {L"tab\there", L""},
      {L"ends in backslash\\", L"C:\\dir\\"},
      {L"back\\\\\"quote", L"\\\\server\\share"},
      {L"--instGamePath=D:\\游戏\\雾岭行动", L"--token=ab+/=="},
  };
  for (const auto& arguments : cases) {
    EXPECT_EQ(SplitAsLauncher(JoinArguments(arguments)), arguments);
  }
}

TEST(JoinArguments, PlainArgumentsAreEachFollowedByOneBlank) {
  EXPECT_EQ(JoinArguments({}), L"");
  EXPECT_EQ(JoinArguments({L"--a=1", L"--b=2"}), L"--a=1 --b=2 ");
  EXPECT_EQ(JoinArguments({L"D:\\My Games\\x"}), L"\"D:\\My Games\\x\" ");
  EXPECT_EQ(QuoteArgument(L"say \"hi\""), L"\"say \\\"hi\\\"\"");
}

TEST(LauncherPath, ParentAndAppend) {
  const struct { const wchar_t* path; const wchar_t* parent; } parents[] = {
      {L"D:\\Games\\Tolk\\tolk.exe", L"D:\\Games\\Tolk"},
      {L"D:\\tolk.exe", L"D:\\"},
      {L"D:\\Games\\\\tolk.exe", L"D:\\Games"},
      {L"\\\\server\\share\\tolk.exe", L"\\\\server\\share\\"},
      {L"tolk.exe", L""},
  };
  for (const auto& c : parents) EXPECT_EQ(ParentPath(c.path), c.parent) << c.path;

  EXPECT_EQ(AppendPath(L"D:\\Games\\Tolk", kLauncherRelativePath), L"D:\\Games\\Tolk\\tolk2\\Korvane.exe");
  EXPECT_EQ(AppendPath(L"D:\\", kLauncherRelativePath), L"D:\\tolk2\\Korvane.exe");
  EXPECT_EQ(AppendPath(L"./", kLauncherRelativePath), L"./tolk2\\Korvane.exe");
}

}  // namespace
}  // namespace starter
