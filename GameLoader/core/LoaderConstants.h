#pragma once
// Names that the loader shares with the platform client, the game and the registry.
#include <string>

// The game id: registry key, game program name and page address.
constexpr wchar_t kGameId[] = L"tolk";

// The game's display name "雾岭行动" in the GBK code page; it becomes UTF-16 through the ANSI code
// page wherever it is used (window title, registry display name, shortcut name).
constexpr char kDisplayNameGbk[] = "\xCE\xED\xC1\xEB\xD0\xD0\xB6\xAF";

// Name of the named mutex that keeps one loader per session, converted the same way.
constexpr char kInstanceMutexName[] = "tolk_main.exe";

// Version registered as "DisplayVersion" (the program's own version).
constexpr wchar_t kDisplayVersion[] = L"3.4.5.2";

// Parent of the game's per-user uninstall entry, under HKEY_CURRENT_USER.
constexpr wchar_t kUninstallKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The display name as UTF-16 (through the ANSI code page).
std::wstring DisplayName();

// The log's line when a second start finds the running loader's window: "FindWindow:" and the
// display name as the text it is ("雾岭行动", read as GBK whatever the system's code page). The log
// converts it to the system's code page like every other line, so that one encoding holds the
// whole file; outside code page 936 the name reads "????".
std::wstring FindWindowLogText();

// "<uninstall key path>\<gameId>".
std::wstring UninstallEntryKeyPath(const std::wstring& gameId);
