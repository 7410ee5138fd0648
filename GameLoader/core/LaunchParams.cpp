#include "LaunchParams.h"

#include <memory>
#include <sstream>

#include <windows.h>
#include <shellapi.h>
#include <json/json.h>

#include "JsonText.h"
#include "Logger.h"
#include "SecretMask.h"
#include "SettingsFile.h"
#include "TextConvert.h"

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

// Everything after the first occurrence of the prefix, in the ANSI code page.
void ExtractOption(const std::wstring& argument, const OptionKey& option, Json::Value& root)
{
    const std::wstring prefix = option.prefix;
    const size_t at = argument.find(prefix);
    root[option.key] = WideToCodePage(CP_ACP, argument.substr(at + prefix.size()));
}

// Compact JSON (no blanks, members in byte order of their names, a line feed at the end).
// String bytes are written as they are, so text in the ANSI code page comes back unchanged.
std::wstring SerialiseLaunchText(const Json::Value& root)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return AnsiToWide(Json::writeString(builder, root) + "\n");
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
        LOADER_LOG(2, "ParseCmdParam",
                   L"CommandLineToArgvW argCount:" << index << L" szArgList:" << MaskToken(argument));
        for (const OptionKey& option : kOptions) {
            if (argument.find(option.prefix) != std::wstring::npos) {
                ExtractOption(argument, option, root);
                break;
            }
        }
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
    LOADER_LOG(2, kFunction, L"m_strCmdJson is:" << MaskToken(launchText));
    // A root that is not an object stops the reading; what was read stays.
    const bool parsed = ReadJsonText(WideToCodePage(CP_ACP, launchText), [&](const Json::Value& root) {
        auto text = [&root](const char* key, std::wstring& member) {
            auto value = StringMember(root, key);
            if (value)
                member = AnsiToWide(*value);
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
    if (!parsed) {
        LOADER_LOG(0, kFunction, L"reader.parse:" << MaskToken(launchText) << L" false");
        return false;
    }
    return true;
}
