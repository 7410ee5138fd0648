/*
 * Checks how a LaunchParams record becomes the game's option line and how an open_game request
 * changes such a record. Option lines are compared as text and also split again with
 * CommandLineToArgvW, so quoting is judged by the arguments a receiving program would get.
 */
#include <gtest/gtest.h>

#include <vector>

#include <windows.h>
#include <shellapi.h>

#include "GameLaunch.h"

namespace {

// How the game program's C runtime and CommandLineToArgvW split the option line.
std::vector<std::wstring> ArgumentsOf(const std::wstring& optionLine)
{
    // CommandLineToArgvW reads the first item as a program path, without backslash escapes, so a
    // name is put in front and the loop starts at 1 to drop it. The strings are copied before
    // LocalFree releases the list that holds them.
    int count = 0;
    LPWSTR* list = CommandLineToArgvW((L"tolk.exe " + optionLine).c_str(), &count);
    std::vector<std::wstring> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(list[i]);
    LocalFree(list);
    return arguments;
}

}  // namespace

TEST(GameOptionLine, FollowsTheOrderAndLeavesOutEmptyValues)
{
    LaunchParams params;
    EXPECT_EQ(BuildGameOptionLine(params), L"--source=");

    params.source = L"LD";
    params.token = L"T";
    EXPECT_EQ(BuildGameOptionLine(params), L"--source=LD --token=T");

    // With both ids set, gameMgrId wins: the line carries --winid=424 and 1234 appears nowhere.
    // gameInstalled adds no option.
    params.winId = L"1234";
    params.gameMgrId = L"424";
    params.tokenLogin = L"1";
    params.ldExt = L"E";
    params.typeMode = L"1";
    params.instGamePath = L"D:\\G";
    params.cacheGamePath = L"D:\\C";
    params.gameInstalled = 1;
    EXPECT_EQ(BuildGameOptionLine(params),
              L"--source=LD --tokenLogin=1 --token=T --ldext=E --winid=424 --typeMode=1 "
              L"--instGamePath=D:\\G --cacheGamePath=D:\\C");
}

TEST(GameOptionLine, ValuesWithBlanksOrQuotesArriveAsOneArgument)
{
    const std::wstring values[] = {
        L"C:\\Program Files\\G", L"C:\\Program Files\\G\\", L"say \"hi\"", L"tab\there", L"back\\\\\"quote",
        L"\\\\server\\share dir\\\\", L"\"", L"D:\\plain\\path\\", L"a\\b",
    };
    for (const std::wstring& value : values) {
        LaunchParams params;
        params.source = L"LD";
        params.token = L"T";
        params.instGamePath = value;
        params.ldExt = value;
        const std::vector<std::wstring> expected = {L"--source=LD", L"--token=T", L"--ldext=" + value,
                                                    L"--instGamePath=" + value};
        EXPECT_EQ(ArgumentsOf(BuildGameOptionLine(params)), expected) << BuildGameOptionLine(params);
    }
    EXPECT_EQ(QuoteCommandLineArgument(L"--instGamePath=C:\\Program Files\\G"), L"\"--instGamePath=C:\\Program Files\\G\"");
    EXPECT_EQ(QuoteCommandLineArgument(L"--instGamePath=D:\\G\\"), L"--instGamePath=D:\\G\\");
    // An empty argument needs its pair of quotes, or it would vanish when the line is split.
    EXPECT_EQ(QuoteCommandLineArgument(L""), L"\"\"");
}

TEST(OpenGameRequest, TakesTokenAndLdextWhenTheyAreStrings)
{
    const struct {
        const char* request;
        bool start;
        const wchar_t* token;
        const wchar_t* ldExt;
    } cases[] = {
        {R"({"funcation_name":"open_game","token":"N","ldext":"E"})", true, L"N", L"E"},
        {R"({"funcation_name":"open_game","token":"N"})", true, L"N", L"old-e"},
        {R"({"funcation_name":"open_game","token":5,"ldext":null})", true, L"old-t", L"old-e"},
        {R"({"funcation_name":"open_game"})", true, L"old-t", L"old-e"},
        {R"(["N","E"])", true, L"old-t", L"old-e"},
        {R"("N")", true, L"old-t", L"old-e"},
        {"open_game token=N", false, L"old-t", L"old-e"},
        {"", false, L"old-t", L"old-e"},
    };
    // The old values tell a member left alone from one cleared: token 5 and ldext null return true
    // yet keep old-t and old-e. Only text that is no JSON returns false.
    for (const auto& c : cases) {
        LaunchParams params;
        params.token = L"old-t";
        params.ldExt = L"old-e";
        EXPECT_EQ(ReadOpenGameRequest(c.request, params), c.start) << c.request;
        EXPECT_EQ(params.token, c.token) << c.request;
        EXPECT_EQ(params.ldExt, c.ldExt) << c.request;
    }
}
