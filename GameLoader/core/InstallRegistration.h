#pragma once
// Registering the game for the current user: the entry in the list of installed programs and the
// desktop shortcut.
#include <functional>
#include <string>
#include <vector>

// The game folder: "<instGamePath>\<gameId>" when an installation folder is given, otherwise
// "<programFilesX86>\<gameId>".
std::wstring ComposeGameDir(const std::wstring& instGamePath, const std::wstring& programFilesX86,
                            const std::wstring& gameId);

// The loader program in the game folder: "<gameDir>\<gameId>_main.exe".
std::wstring LoaderPathInGameDir(const std::wstring& gameDir, const std::wstring& gameId);

// "<desktopDir>\<displayName>.lnk".
std::wstring DesktopShortcutPath(const std::wstring& desktopDir, const std::wstring& displayName);

void DeleteDesktopShortcut(const std::wstring& shortcutPath);

// Makes the desktop shortcut to the loader in the game folder, except for the login source "LD"
// (the platform client keeps its own). True when a shortcut was saved. COM must be initialised.
bool CreateDesktopShortcut(const std::wstring& source, const std::wstring& shortcutPath,
                           const std::wstring& loaderPath);

// Deletes the game's per-user uninstall entry with everything under it.
void DeleteUninstallKey(const std::wstring& gameId);

struct RegistryTextValue {
    std::wstring name;
    std::wstring data;
};

// The values of the uninstall entry in the order they are written: "DisplayVersion",
// "DisplayIcon", "DisplayName", "Publisher" (empty), "UninstallString".
std::vector<RegistryTextValue> UninstallEntryValues(const std::wstring& gameDir,
                                                    const std::wstring& gameId,
                                                    const std::wstring& displayName);

// Writes the values in order and stops at the first failure of any but the last value, whose
// result is not looked at. True when no value before the last failed.
bool WriteValuesInOrder(const std::vector<RegistryTextValue>& values,
                        const std::function<bool(const RegistryTextValue&)>& write);

// Creates the game's per-user uninstall entry and writes `values` into it as REG_SZ, each stored
// without its terminating zero. False when the key cannot be made or a value fails.
bool WriteUninstallEntry(const std::wstring& gameId, const std::vector<RegistryTextValue>& values);

// The whole registration after the game files have been released: the old desktop shortcut and
// uninstall entry go, a new shortcut is made (not for the login source "LD") and the entry is
// written again. Failures are not reported; COM must be initialised for the shortcut.
void RegisterInstallation(const std::wstring& gameDir, const std::wstring& gameId,
                          const std::wstring& source, const std::wstring& desktopDir,
                          const std::wstring& displayName);
