#include "GameExitNotice.h"

#include "ClientNotice.h"
#include "JsonText.h"
#include "Logger.h"
#include "SecretMask.h"
#include "SettingsFile.h"
#include "TextConvert.h"

namespace {
constexpr const char* kFunction = "IsGameExit";
constexpr int kNotJson = -1;

int ReadGameExitType(const std::wstring& launchText, bool logged)
{
    int type = 0;
    const bool parsed = ReadJsonText(WideToCodePage(CP_ACP, launchText), [&type](const Json::Value& root) {
        const Json::Value& member = root["type"];
        type = member.isInt() ? member.asInt() : 0;
    });
    if (parsed)
        return type;
    if (logged)
        LOADER_LOG(0, kFunction, L"reader.parse:" << MaskToken(launchText) << L" false");
    if (launchText == L"type:1" || launchText == L"{type:1}") {
        if (logged)
            LOADER_LOG(0, kFunction, L"get type:1");
        return 1;
    }
    return kNotJson;
}

}  // namespace

int GameExitType(const std::wstring& launchText)
{
    return ReadGameExitType(launchText, false);
}

bool IsGameExit(const std::wstring& launchText, const std::wstring& settingsPath)
{
    LOADER_LOG(2, kFunction, L"IsGameExit:" << MaskToken(launchText));
    if (ReadGameExitType(launchText, true) != 1)
        return false;
    LOADER_LOG(2, kFunction, L"game exit notify:" << MaskToken(launchText));
    std::wstring source;
    if (ReadSetting(L"loginsource", settingsPath, source) && !source.empty()) {
        std::wstring windowId;
        if (ReadSetting(L"ldwindowid", settingsPath, windowId)) {
            LOADER_LOG(2, kFunction, L"Lumen Dock wnd get");
            SendClientNotice(WindowFromDecimalText(windowId));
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
