#include <gtest/gtest.h>

#include "GameExitNotice.h"
#include "GameLaunch.h"
#include "LaunchParams.h"
#include "Logger.h"
#include "SecretMask.h"
#include "TestSupport.h"
#include "Win32Base/TextConvert.h"

// Every place that logs a whole argument, launch text or request is fed a token; the log must
// show the mask where the token was and never the token itself.
TEST(TokenInLog, NeverAppearsInClear)
{
    const std::string secret = "S3cretT0ken";
    const std::wstring token = L"S3cretT0ken";
    TempDir dir;

    std::wstring launchText;
    ASSERT_TRUE(ParseCmdParam(L"tolk_main.exe --source=LD --token=" + token + L" --winid=5", launchText));
    ASSERT_TRUE(ParseCmdParam(L"tolk_main.exe \"{\\\"token\\\":\\\"" + token + L"\\\"}\" --source=LD", launchText));
    ASSERT_TRUE(ParseCmdParam(L"tolk_main.exe \"--source=LD --token=" + token + L"\" --winid=5", launchText));
    // The option inside a JSON string: the loader takes the token to the argument's end.
    ASSERT_TRUE(ParseCmdParam(L"tolk_main.exe \"{\\\"a\\\":\\\"--token=x\\\",\\\"b\\\":\\\"" + token +
                                  L"\\\"}\" --winid=5", launchText));

    LaunchParams params;
    ParseCmdJson(L"{\"source\":\"LD\",\"token\":\"" + token + L"\"}\n", params, L"");
    EXPECT_EQ(params.token, token);
    ParseCmdJson(L"--token=" + token, params, L"");
    ParseCmdJson(L"{\"token\" : \"" + token + L"\", broken", params, L"");

    IsGameExit(L"{\"type\":2,\"token\":\"" + token + L"\"}", dir.file(L"setting.xml"));
    IsGameExit(L"{\"type\":1,\"token\":\"" + token + L"\"}", dir.file(L"setting.xml"));
    IsGameExit(L"type:1 --token=" + token, dir.file(L"setting.xml"));

    ReadOpenGameRequest("{\"funcation_name\":\"open_game\",\"token\":\"" + secret + "\"", params);
    // Comments that a scanner would take for strings.
    ParseCmdJson(L"{/*\"*/\"token\":\"" + token + L"\"}", params, L"");
    ParseCmdJson(L"{\"token\"/**/:\"" + token + L"\"}", params, L"");

    const std::string log = ReadFileBytes(win32::FromUtf8(Logger::instance().fileName()));
    EXPECT_EQ(log.find(secret), std::string::npos) << log;
    const std::string mask = win32::ToAnsi(kTokenMask);
    for (const std::string& masked : {
             "szArgList:--token=" + mask,
             "szArgList:{\"token\":\"" + mask + "\"}",
             "szArgList:--source=LD --token=" + mask,
             "m_strCmdJson is:{\"source\":\"LD\",\"token\":\"" + mask + "\"}",
             "m_strCmdJson is:--token=" + mask,
             "IsGameExit:{\"token\":\"" + mask + "\",\"type\":2}",
             "game exit notify:{\"token\":\"" + mask + "\",\"type\":1}",
             "reader.parse:type:1 --token=" + mask + " false",
             "reader.parse:{\"funcation_name\":\"open_game\",\"token\":\"" + mask + "\" false",
         })
        EXPECT_NE(log.find(masked), std::string::npos) << masked;
}
