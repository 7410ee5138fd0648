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

// One option found in an argument: which, and its value.
struct FoundOption {
    const OptionKey* option;
    size_t valueStart;  // in the argument
    std::wstring value;
};

bool IsArgumentBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// The option whose prefix begins at `at`, if any.
const OptionKey* OptionAt(const std::wstring& argument, size_t at)
{
    for (const OptionKey& option : kOptions) {
        if (argument.compare(at, std::wcslen(option.prefix), option.prefix) == 0)
            return &option;
    }
    return nullptr;
}

// Where an option begins in its own right: at the argument's start or after a blank.
bool StartsOption(const std::wstring& argument, size_t at)
{
    return (at == 0 || IsArgumentBlank(argument[at - 1])) && OptionAt(argument, at) != nullptr;
}

// The value that begins at `valueStart`: up to the next option of its own (blanks before it
// dropped), or to the argument's end.
FoundOption ValueFrom(const std::wstring& argument, const OptionKey* option, size_t valueStart)
{
    size_t end = argument.size();
    for (size_t i = valueStart; i < argument.size(); ++i) {
        if (i > valueStart && StartsOption(argument, i)) {
            end = i;
            while (end > valueStart && IsArgumentBlank(argument[end - 1]))
                --end;
            break;
        }
    }
    return {option, valueStart, argument.substr(valueStart, end - valueStart)};
}

// The options of one argument. An option begins where a prefix begins the argument or follows a
// blank, and its value runs to the next such option: a client that quotes several options as one
// argument ("--source=LD --token=T") gets each of them, and no value carries another option's
// text (a token above all) into the settings file or the page address. An argument in which no
// option begins that way is read the old way: the first prefix of the table found anywhere.
std::vector<FoundOption> ReadOptions(const std::wstring& argument)
{
    std::vector<FoundOption> found;
    for (size_t i = 0; i < argument.size(); ++i) {
        if (StartsOption(argument, i)) {
            const OptionKey* option = OptionAt(argument, i);
            found.push_back(ValueFrom(argument, option, i + std::wcslen(option->prefix)));
        }
    }
    if (!found.empty())
        return found;
    for (const OptionKey& option : kOptions) {
        const size_t at = argument.find(option.prefix);
        if (at != std::wstring::npos) {
            found.push_back(ValueFrom(argument, &option, at + std::wcslen(option.prefix)));
            break;
        }
    }
    return found;
}

// The launch text is built and read in UTF-8, whose bytes of non-ASCII characters are never a
// quote or a backslash: built from ANSI bytes, a Chinese character whose second byte is 0x5C
// would escape the quote after it.
void StoreOption(const FoundOption& found, Json::Value& root)
{
    root[found.option->key] = win32::ToUtf8(found.value);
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

// The argument as the log shows it. When the loader takes a token from it, everything from the
// token's value on is hidden (whatever JSON or options the argument also holds), not only what a
// scan of the text would see as the value.
std::wstring MaskedArgument(const std::wstring& argument, const std::vector<FoundOption>& found)
{
    for (const FoundOption& option : found) {
        if (std::string(option.option->key) == "token" && !option.value.empty())
            return MaskToken(argument.substr(0, option.valueStart)) + kTokenMask;
    }
    return MaskToken(argument);
}

}  // namespace

std::wstring MakeLaunchText(const std::vector<std::wstring>& args)
{
    if (args.size() == 2) {
        const std::wstring& argument = args[1];
        if (argument.find(L"--installed=") == std::wstring::npos)
            return argument;
        // Only that option is read, wherever it stands.
        const OptionKey& installed = kOptions[5];
        Json::Value root;
        StoreOption(ValueFrom(argument, &installed, argument.find(installed.prefix) + std::wcslen(installed.prefix)),
                    root);
        return SerialiseLaunchText(root);
    }
    Json::Value root;
    for (size_t index = 0; index < args.size(); ++index) {
        const std::wstring& argument = args[index];
        const std::vector<FoundOption> found = ReadOptions(argument);
        LOADER_LOG(2, "ParseCmdParam",
                   L"CommandLineToArgvW argCount:" << index << L" szArgList:" << MaskedArgument(argument, found));
        for (const FoundOption& option : found)
            StoreOption(option, root);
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
                member = LaunchValue(key, ThroughAnsiCodePage(win32::FromUtf8(TextBeforeNul(*value))));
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
