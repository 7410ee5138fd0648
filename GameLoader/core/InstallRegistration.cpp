/*
 * Composes the installed game's paths and records them in a desktop shortcut and a per-user
 * uninstall entry. RegisterInstallation is the entry point: it clears what an earlier registration
 * left, then writes both anew from the same folder, id and display name. The DisplayIcon written
 * here is also what GetRegisteredGameDir later reads to find the game's folder, so its path must
 * stay inside that folder.
 */
#include "InstallRegistration.h"

#include <cwctype>

#include <windows.h>
#include <shlwapi.h>

#include "LoaderConstants.h"
#include "ShellFolders.h"
#include "Win32Base/UniqueHandle.h"

std::wstring ComposeGameDir(const std::wstring& instGamePath, const std::wstring& programFilesX86,
                            const std::wstring& gameId)
{
    return (instGamePath.empty() ? programFilesX86 : instGamePath) + L"\\" + gameId;
}

std::wstring LoaderPathInGameDir(const std::wstring& gameDir, const std::wstring& gameId)
{
    return gameDir + L"\\" + gameId + L"_main.exe";
}

std::wstring DesktopShortcutPath(const std::wstring& desktopDir, const std::wstring& displayName)
{
    return desktopDir + L"\\" + displayName + L".lnk";
}

void DeleteDesktopShortcut(const std::wstring& shortcutPath)
{
    // The result is ignored because on a first registration there is no shortcut to delete.
    DeleteFileW(shortcutPath.c_str());
}

bool CreateDesktopShortcut(const std::wstring& source, const std::wstring& shortcutPath,
                           const std::wstring& loaderPath)
{
    // The comparison is exact, case included. False here means skipped, not failed.
    if (source == L"LD")
        return false;
    return CreateShortcut(shortcutPath, loaderPath, loaderPath);
}

void DeleteUninstallKey(const std::wstring& gameId)
{
    HKEY rawKey = nullptr;
    // Opens the parent key, or creates it when absent; the game id then picks the one child to
    // delete. SHDeleteKeyW also removes subkeys, which a plain key deletion would refuse.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kUninstallKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &rawKey, nullptr) != ERROR_SUCCESS)
        return;
    win32::RegistryKey key(rawKey);
    SHDeleteKeyW(key.get(), gameId.c_str());
}

std::vector<RegistryTextValue> UninstallEntryValues(const std::wstring& gameDir,
                                                    const std::wstring& gameId,
                                                    const std::wstring& displayName)
{
    // Only the uninstaller's name takes the capital: id "abc" in "D:\G\abc" gives
    // "D:\G\abc\AbcHarrowset.exe", while the icon stays "abc_main.exe".
    std::wstring capitalised = gameId;
    if (!capitalised.empty())
        capitalised[0] = static_cast<wchar_t>(std::towupper(capitalised[0]));
    return {
        {L"DisplayVersion", kDisplayVersion},
        {L"DisplayIcon", LoaderPathInGameDir(gameDir, gameId)},
        {L"DisplayName", displayName},
        {L"Publisher", L""},
        // Quoted: a folder with blanks must not leave the system guessing which part is the program.
        {L"UninstallString", L"\"" + gameDir + L"\\" + capitalised + L"Harrowset.exe\""},
    };
}

bool WriteValuesInOrder(const std::vector<RegistryTextValue>& values,
                        const std::function<bool(const RegistryTextValue&)>& write)
{
    for (size_t i = 0; i < values.size(); ++i) {
        // The write runs before the position is looked at, so the last value is still attempted.
        // With five values a failure at index 3 stops (4 < 5), one at index 4 does not (5 < 5 is
        // false). An empty list gives true.
        if (!write(values[i]) && i + 1 < values.size())
            return false;
    }
    return true;
}

bool WriteUninstallEntry(const std::wstring& gameId, const std::vector<RegistryTextValue>& values)
{
    HKEY rawKey = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, UninstallEntryKeyPath(gameId).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &rawKey, nullptr) != ERROR_SUCCESS)
        return false;
    win32::RegistryKey key(rawKey);
    return WriteValuesInOrder(values, [&key](const RegistryTextValue& value) {
        // The registry counts bytes, not characters: "abc" is 6, and the empty Publisher is 0.
        const auto bytes = static_cast<DWORD>(value.data.size() * sizeof(wchar_t));
        return RegSetValueExW(key.get(), value.name.c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(value.data.c_str()), bytes) == ERROR_SUCCESS;
    });
}

void RegisterInstallation(const std::wstring& gameDir, const std::wstring& gameId,
                          const std::wstring& source, const std::wstring& desktopDir,
                          const std::wstring& displayName)
{
    const std::wstring shortcut = DesktopShortcutPath(desktopDir, displayName);
    // Done for the source "LD" too, which then gets no new shortcut in its place.
    DeleteDesktopShortcut(shortcut);
    // Must come before the entry is written: deleting first drops old values that the new list
    // lacks, deleting afterwards would remove the new entry.
    DeleteUninstallKey(gameId);
    CreateDesktopShortcut(source, shortcut, LoaderPathInGameDir(gameDir, gameId));
    WriteUninstallEntry(gameId, UninstallEntryValues(gameDir, gameId, displayName));
}
