#pragma once
#include <string>

namespace uninst {

// Folder paths a shortcut removal works in (ANSI).
struct ShortcutFolders {
  std::string commonPrograms, userPrograms, commonDesktop, userDesktop;
};
ShortcutFolders CurrentShortcutFolders();

// Removes the start-menu folder of the name with its two shortcuts and the desktop shortcut:
// the all-users ones, or the user's own only when the all-users one is missing.
bool RemoveShortcuts(const std::string& name);
bool RemoveShortcutsIn(const ShortcutFolders& folders, const std::string& name);

}  // namespace uninst
