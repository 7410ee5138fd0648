#include "GameExitNotice.h"

#include "ClientNotice.h"
#include "JsonText.h"
#include "Logger.h"
#include "SecretMask.h"
#include "SettingsFile.h"
#include "Win32Base/TextConvert.h"
#include "LoaderText.h"

namespace {
constexpr const char* kFunction = "IsGameExit";
constexpr int kNotJson = -1;

// The type of a launch text that the reader has read (`root`, null when it refused the text).
int ReadGameExitType(const std::wstring& launchText, const Json::Value* root, bool logged)
{
    if (root != nullptr) {
        int type = 0;
        ReadJsonRoot(*root, [&type](const Json::Value& object) {
            const Json::Value& member = object["type"];
            type = member.isInt() ? member.asInt() : 0;
        });
        return type;
    }
    if (logged)
        LOADER_LOG(0, kFunction, L"reader.parse:" << MaskToken(launchText, nullptr) << L" false");
    if (launchText == L"type:1" || launchText == L"{type:1}") {
        if (logged)
            LOADER_LOG(0, kFunction, L"get type:1");
        return 1;
    }
    return kNotJson;
}

std::optional<Json::Value> ReadLaunchText(const std::wstring& launchText)
{
    return ParseJsonText(win32::ToUtf8(launchText));
}

}  // namespace

int GameExitType(const std::wstring& launchText)
{
    const std::optional<Json::Value> root = ReadLaunchText(launchText);
    return ReadGameExitType(launchText, root ? &*root : nullptr, false);
}

bool IsGameExit(const std::wstring& launchText, const std::wstring& settingsPath)
{
    // One reading serves both the type and the log's mask.
    const std::optional<Json::Value> root = ReadLaunchText(launchText);
    const Json::Value* parsed = root ? &*root : nullptr;
    LOADER_LOG(2, kFunction, L"IsGameExit:" << MaskToken(launchText, parsed));
    if (ReadGameExitType(launchText, parsed, true) != 1)
        return false;
    LOADER_LOG(2, kFunction, L"game exit notify:" << MaskToken(launchText, parsed));
    std::wstring source;
    if (ReadSetting(L"loginsource", settingsPath, source) && !source.empty()) {
        std::wstring windowId;
        if (ReadSetting(L"ldwindowid", settingsPath, windowId)) {
            // The handle as read: whether it still names a window, and what the send came to,
            // is the next line.
            LOADER_LOG(2, kFunction, L"Lumen Dock wnd get:" << windowId);
            NotifyClient(windowId, kFunction);
        } else {
            LOADER_LOG(2, kFunction, L"Lumen Dock wnd not get");
        }
    }
    return true;
}

bool IsGameExit(const std::wstring& launchText)
{
    return IsGameExit(launchText, GetSettingFilePath());
}
