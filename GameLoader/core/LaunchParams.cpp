#include "LaunchParams.h"

#include <cwchar>
#include <memory>
#include <sstream>

#include <windows.h>
#include <shellapi.h>
#include <json/json.h>

#include "JsonText.h"
#include "Logger.h"
#include "SecretMask.h"
#include "SettingsFile.h"
#include "Win32Base/TextConvert.h"
#include "LoaderText.h"

namespace {

struct OptionKey {
    const wchar_t* prefix;
    const char* key;
};

// The order in which the prefixes are tried on each argument.
const OptionKey kOptions[] = {
    {L"--winid=", "winid"},
    {L"--source=", "source"},
    {L"--tokenLogin=", "tokenLogin"},
    {L"--token=", "token"},
    {L"--ldext=", "ldext"},
    {L"--installed=", "installed"},
    {L"--gameMgrId=", "gameMgrId"},
    {L"--typeMode=", "typeMode"},
    {L"--instGamePath=", "instGamePath"},
    {L"--cacheGamePath=", "cacheGamePath"},
};

// Everything after the first occurrence of the prefix. The launch text is built and read in
// UTF-8, whose bytes of non-ASCII characters are never a quote or a backslash: built from ANSI
// bytes, a Chinese character whose second byte is 0x5C would escape the quote after it.
void ExtractOption(const std::wstring& argument, const OptionKey& option, Json::Value& root)
{
    const std::wstring prefix = option.prefix;
    const size_t at = argument.find(prefix);
    root[option.key] = win32::ToUtf8(argument.substr(at + prefix.size()));
}

// Compact JSON (no blanks, members in byte order of their names, a line feed at the end).
std::wstring SerialiseLaunchText(const Json::Value& root)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return win32::FromUtf8(Json::writeString(builder, root) + "\n");
}

// What the ANSI code page keeps of a value: the game has always received its options through
// it, characters the code page lacks turned into its default character.
std::wstring ThroughAnsiCodePage(const std::wstring& value)
{
    return win32::FromAnsi(win32::ToAnsi(value));
}

// The argument as the log shows it. When the loader takes the token from it, everything it takes
// (to the argument's end, whatever JSON the argument also holds) is hidden, not only what a scan
// of the text would see as the value.
std::wstring MaskedArgument(const std::wstring& argument, const OptionKey* taken)
{
    if (taken == nullptr || std::string(taken->key) != "token")
        return MaskToken(argument);
    const size_t valueStart = argument.find(taken->prefix) + std::wcslen(taken->prefix);
    if (valueStart >= argument.size())
        return MaskToken(argument);
    return MaskToken(argument.substr(0, valueStart)) + kTokenMask;
}

}  // namespace

std::wstring MakeLaunchText(const std::vector<std::wstring>& args)
{
    if (args.size() == 2) {
        const std::wstring& argument = args[1];
        if (argument.find(L"--installed=") == std::wstring::npos)
            return argument;
        Json::Value root;
        ExtractOption(argument, kOptions[5], root);
        return SerialiseLaunchText(root);
    }
    Json::Value root;
    for (size_t index = 0; index < args.size(); ++index) {
        const std::wstring& argument = args[index];
        const OptionKey* taken = nullptr;
        for (const OptionKey& option : kOptions) {
            if (argument.find(option.prefix) != std::wstring::npos) {
                taken = &option;
                break;
            }
        }
        LOADER_LOG(2, "ParseCmdParam",
                   L"CommandLineToArgvW argCount:" << index << L" szArgList:" << MaskedArgument(argument, taken));
        if (taken != nullptr)
            ExtractOption(argument, *taken, root);
    }
    return SerialiseLaunchText(root);
}

bool ParseCmdParam(const std::wstring& commandLine, std::wstring& launchText)
{
    int count = 0;
    LPWSTR* list = CommandLineToArgvW(commandLine.c_str(), &count);
    if (list == nullptr) {
        LOADER_LOG(0, "ParseCmdParam", L"CommandLineToArgvW szArgList is NULL");
        return false;
    }
    std::unique_ptr<LPWSTR, decltype(&LocalFree)> owner(list, &LocalFree);
    std::vector<std::wstring> args(list, list + count);
    launchText = MakeLaunchText(args);
    return true;
}

bool ParseCmdParam(std::wstring& launchText)
{
    return ParseCmdParam(GetCommandLineW(), launchText);
}

bool ParseCmdJson(const std::wstring& launchText, LaunchParams& params,
                  const std::wstring& settingsPath)
{
    constexpr const char* kFunction = "GameLoaderWnd::ParseCmdJson";
    if (launchText.empty()) {
        LOADER_LOG(2, kFunction, L"m_strCmdJson is empty");
        return false;
    }
    // One reading serves both the record and the log's mask.
    const std::optional<Json::Value> root = ParseJsonText(win32::ToUtf8(launchText));
    LOADER_LOG(2, kFunction, L"m_strCmdJson is:" << MaskToken(launchText, root ? &*root : nullptr));
    if (!root) {
        LOADER_LOG(0, kFunction, L"reader.parse:" << MaskToken(launchText, nullptr) << L" false");
        return false;
    }
    // A root that is not an object stops the reading; what was read stays.
    ReadJsonRoot(*root, [&](const Json::Value& object) {
        auto text = [&object](const char* key, std::wstring& member) {
            auto value = StringMember(object, key);
            if (value)
                member = ThroughAnsiCodePage(win32::FromUtf8(TextBeforeNul(*value)));
            return value.has_value();
        };
        if (text("winid", params.winId) && !settingsPath.empty())
            WriteSetting(L"ldwindowid", params.winId, settingsPath);
        text("source", params.source);
        text("tokenLogin", params.tokenLogin);
        text("token", params.token);
        text("ldext", params.ldExt);
        std::wstring installed;
        if (text("installed", installed))
            params.gameInstalled = DecimalTextToInt(installed);
        text("gameMgrId", params.gameMgrId);
        text("typeMode", params.typeMode);
        text("instGamePath", params.instGamePath);
        text("cacheGamePath", params.cacheGamePath);
    });
    return true;
}

bool LaunchTextStartsGameAtOnce(const std::wstring& launchText)
{
    std::wstring tokenLogin;
    ReadJsonText(win32::ToUtf8(launchText), [&tokenLogin](const Json::Value& object) {
        if (auto value = StringMember(object, "tokenLogin"))
            tokenLogin = ThroughAnsiCodePage(win32::FromUtf8(TextBeforeNul(*value)));
    });
    return tokenLogin == L"1";
}
