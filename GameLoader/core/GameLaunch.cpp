#include "GameLaunch.h"

#include <windows.h>

#include "JsonText.h"
#include "LoaderConstants.h"
#include "Logger.h"
#include "RegistryText.h"
#include "SecretMask.h"
#include "ShellFolders.h"
#include "Win32Base/TextConvert.h"
#include "Win32Base/ModulePath.h"
#include "LoaderText.h"

std::wstring GetRegisteredGameDir(const std::wstring& gameId)
{
    std::wstring icon;
    if (!ReadRegistryText(HKEY_CURRENT_USER, UninstallEntryKeyPath(gameId), L"DisplayIcon", icon))
        return std::wstring();
    ReplaceAll(icon, L"/", L"\\");
    // A value without a folder names no folder: the loader's own is used then, rather than the
    // value glued to the game's file name.
    const size_t slash = icon.rfind(L'\\');
    if (slash == std::wstring::npos)
        return std::wstring();
    icon.erase(slash + 1);
    return icon;
}

std::wstring ComposeGamePath(const std::wstring& registeredDir, const std::wstring& moduleDir,
                             const std::wstring& gameId)
{
    std::wstring path = registeredDir.empty() ? moduleDir + L"\\" : registeredDir;
    return path + gameId + L".exe";
}

std::wstring BuildGamePath(const std::wstring& gameId)
{
    return ComposeGamePath(GetRegisteredGameDir(gameId), win32::ModuleDirectory(), gameId);
}

std::wstring QuoteCommandLineArgument(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them: then each one is doubled and the
        // quote itself is escaped.
        if (c == L'"')
            quoted.append(backslashes * 2 + 1, L'\\');
        else
            quoted.append(backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows, so trailing backslashes are doubled too.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring BuildGameOptionLine(const LaunchParams& params)
{
    std::wstring line = QuoteCommandLineArgument(L"--source=" + params.source);
    auto option = [&line](const wchar_t* prefix, const std::wstring& value) {
        if (value.empty())
            return;
        line += L' ';
        line += QuoteCommandLineArgument(prefix + value);
    };
    option(L"--tokenLogin=", params.tokenLogin);
    option(L"--token=", params.token);
    option(L"--ldext=", params.ldExt);
    option(L"--winid=", params.gameMgrId);
    option(L"--typeMode=", params.typeMode);
    option(L"--instGamePath=", params.instGamePath);
    option(L"--cacheGamePath=", params.cacheGamePath);
    return line;
}

bool ReadOpenGameRequest(const std::string& request, LaunchParams& params)
{
    // A root that is not an object stops the reading; what was read stays, and the game is
    // started all the same.
    const bool parsed = ReadJsonText(request, [&params](const Json::Value& root) {
        if (auto token = StringMember(root, "token"))
            params.token = LaunchValue("token", win32::FromUtf8(TextBeforeNul(*token)));
        if (auto ldExt = StringMember(root, "ldext"))
            params.ldExt = LaunchValue("ldext", win32::FromUtf8(TextBeforeNul(*ldExt)));
    });
    if (!parsed)
        LOADER_LOG(0, "GameLoaderWnd::OnOpenGame", L"reader.parse:" << MaskToken(win32::FromUtf8(TextBeforeNul(request))) << L" false");
    return parsed;
}

int GameStartExitCode(GameStart start)
{
    switch (start) {
    case GameStart::Started: return 0;
    case GameStart::Missing: return 1;
    case GameStart::Failed: return 2;
    }
    return 2;
}
