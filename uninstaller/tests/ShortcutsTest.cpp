#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "Shortcuts.h"
#include "TestSupport.h"

using namespace testing_support;

namespace {

const char kUninstallWord[] = "\xD0\xB6\xD4\xD8";  // 卸载, code page 936 bytes

class ShortcutFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    folders_ = {root_.path() + "\\common programs", root_.path() + "\\user programs",
                root_.path() + "\\common desktop", root_.path() + "\\user desktop"};
    for (const std::string* dir : {&folders_.commonPrograms, &folders_.userPrograms,
                                   &folders_.commonDesktop, &folders_.userDesktop}) {
      MakeDirs(*dir);
      WriteBytes(*dir + "\\Other.lnk", "other");
    }
  }
  void AddMenu(const std::string& programs) {
    MakeDirs(programs + "\\" + name_);
    WriteBytes(programs + "\\" + name_ + "\\" + name_ + ".lnk", "l");
    WriteBytes(programs + "\\" + name_ + "\\" + kUninstallWord + name_ + ".lnk", "u");
    WriteBytes(programs + "\\" + name_ + "\\readme.txt", "r");
  }
  bool Menu(const std::string& programs) { return PathExists(programs + "\\" + name_); }
  bool Desktop(const std::string& desktop) { return PathExists(desktop + "\\" + name_ + ".lnk"); }

  TempDir root_{"shortcuts"};
  uninst::ShortcutFolders folders_;
  std::string name_ = "Game Name";
};

TEST_F(ShortcutFolders, AllUsersFirstTheUsersOwnOnlyWhenThatIsMissing) {
  AddMenu(folders_.commonPrograms);
  AddMenu(folders_.userPrograms);
  WriteBytes(folders_.commonDesktop + "\\" + name_ + ".lnk", "d");
  WriteBytes(folders_.userDesktop + "\\" + name_ + ".lnk", "d");

  EXPECT_TRUE(uninst::RemoveShortcutsIn(folders_, name_));
  EXPECT_FALSE(Menu(folders_.commonPrograms));
  EXPECT_TRUE(Menu(folders_.userPrograms));
  EXPECT_FALSE(Desktop(folders_.commonDesktop));
  EXPECT_TRUE(Desktop(folders_.userDesktop));

  EXPECT_TRUE(uninst::RemoveShortcutsIn(folders_, name_));
  EXPECT_FALSE(Menu(folders_.userPrograms));
  EXPECT_FALSE(Desktop(folders_.userDesktop));
  for (const std::string* dir : {&folders_.commonPrograms, &folders_.userPrograms,
                                 &folders_.commonDesktop, &folders_.userDesktop}) {
    EXPECT_EQ(ReadBytes(*dir + "\\Other.lnk"), "other");
  }
}

TEST_F(ShortcutFolders, NamesThatWouldReachTheFoldersThemselvesTouchNothing) {
  for (const char* name : {"", ".", "..", "a\\..\\..", "C:", "x/y"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(uninst::RemoveShortcutsIn(folders_, name));
    for (const std::string* dir : {&folders_.commonPrograms, &folders_.userPrograms,
                                   &folders_.commonDesktop, &folders_.userDesktop}) {
      EXPECT_EQ(ReadBytes(*dir + "\\Other.lnk"), "other");
    }
  }
}

TEST(RemoveShortcuts, UsesTheShellFolders) {
  const uninst::ShortcutFolders real = uninst::CurrentShortcutFolders();
  ASSERT_FALSE(real.userPrograms.empty());
  ASSERT_FALSE(real.userDesktop.empty());
  const std::string name = UniqueTag("UninstTestShortcut");
  MakeDirs(real.userPrograms + "\\" + name);
  WriteBytes(real.userPrograms + "\\" + name + "\\" + name + ".lnk", "l");
  WriteBytes(real.userDesktop + "\\" + name + ".lnk", "d");
  EXPECT_TRUE(uninst::RemoveShortcuts(name));
  EXPECT_FALSE(PathExists(real.userPrograms + "\\" + name));
  EXPECT_FALSE(PathExists(real.userDesktop + "\\" + name + ".lnk"));
}

}  // namespace
