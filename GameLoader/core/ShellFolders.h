#pragma once
// Folders of the running program and of the user, and shell shortcuts.
#include <string>

// Special folders, never with a trailing backslash, empty when they cannot be had.
std::wstring GetDesktopDirectory();
std::wstring GetProgramFilesX86Directory();
std::wstring GetLocalAppDataDirectory();

// The working directory a shortcut to `targetPath` gets: the target's folder (cut before its last
// backslash, else its last slash), or the whole target when it has no separator.
std::wstring ShortcutWorkingDirectory(const std::wstring& targetPath);

// Saves a shell link at `shortcutPath` that starts `targetPath` without arguments, in its folder,
// with the first icon of `iconPath`. COM must be initialised on the calling thread.
bool CreateShortcut(const std::wstring& shortcutPath, const std::wstring& targetPath,
                    const std::wstring& iconPath);
