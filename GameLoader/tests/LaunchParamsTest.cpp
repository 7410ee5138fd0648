/*
 * Follows launch data from a command line to a filled LaunchParams record. ParseCmdParam turns the
 * command line into a launch text, MakeLaunchText does the same for a list of arguments, and
 * ParseCmdJson reads that text into the record and may store the client window in a settings file.
 * LaunchTextStartsGameAtOnce answers one question from the same text, so it is held against
 * ParseCmdJson's result. The tests take each step alone, then chain them to check that members
 * survive the trip and that tokens stay out of other members.
 */
#include <gtest/gtest.h>

#include "LaunchParams.h"
#include "SettingsFile.h"
#include "TestSupport.h"

namespace {

std::wstring LaunchTextOf(const std::wstring& commandLine)
{
    // If the parser returns without writing the text, this marker shows up in the caller's
    // comparison. A failed parse is reported but does not stop the caller, which still gets the
    // text.
    std::wstring text = L"(unset)";
    EXPECT_TRUE(ParseCmdParam(commandLine, text)) << commandLine;
    return text;
}

}  // namespace

TEST(ParseCmdParam, TurnsCommandLinesIntoLaunchTexts)
{
    // A text built from options ends in a line feed, while a lone argument is passed on unchanged
    // without one. The first option of an argument may start anywhere in it, so xx--token=abc
    // yields token abc; a further option in the same argument counts only after a blank, so
    // "--source=LD x--token=abc" keeps everything after the equals sign as the source. Blanks
    // before the next option are dropped: "--winid=123  --token=S2" gives winid 123. A repeated
    // option keeps its last value.
    const struct {
        const wchar_t* arguments;  // after the program path
        const wchar_t* launchText;
    } cases[] = {
        // no argument: only the program path is looked at
        {L"", L"null\n"},
        // one argument is the launch text itself
        {L"\"{\\\"winid\\\":\\\"12\\\",\\\"token\\\":\\\"t\\\"}\"", L"{\"winid\":\"12\",\"token\":\"t\"}"},
        {L"{type:1}", L"{type:1}"},
        {L"--token=abc", L"--token=abc"},
        {L"--source=LD", L"--source=LD"},
        // ... unless it holds --installed=
        {L"--installed=1", L"{\"installed\":\"1\"}\n"},
        {L"\"x--installed=7 --token=t\"", L"{\"installed\":\"7\"}\n"},
        // several arguments: the recognised options, members in name order
        {L"--winid=1234 --source=LD --token=T", L"{\"source\":\"LD\",\"token\":\"T\",\"winid\":\"1234\"}\n"},
        {L"--source=A --source=B", L"{\"source\":\"B\"}\n"},
        {L"--source=LD xx--token=abc", L"{\"source\":\"LD\",\"token\":\"abc\"}\n"},
        {L"--tokenLogin=1 --source=LD", L"{\"source\":\"LD\",\"tokenLogin\":\"1\"}\n"},
        // options quoted together are each read; a value ends where the next option begins
        {L"\"--source=LD --token=abc\" --winid=1", L"{\"source\":\"LD\",\"token\":\"abc\",\"winid\":\"1\"}\n"},
        {L"\"--winid=123  --token=S2\" --source=LD", L"{\"source\":\"LD\",\"token\":\"S2\",\"winid\":\"123\"}\n"},
        {L"\"--source=LD x--token=abc\" --winid=1", L"{\"source\":\"LD x--token=abc\",\"winid\":\"1\"}\n"},
        {L"--ldext= --source=LD", L"{\"ldext\":\"\",\"source\":\"LD\"}\n"},
        {L"unknown --other=1", L"null\n"},
        {L"--instGamePath=\"C:\\Program Files\\G\" --typeMode=1",
         L"{\"instGamePath\":\"C:\\\\Program Files\\\\G\",\"typeMode\":\"1\"}\n"},
        {L"--source=\"say \\\"hi\\\"\" --winid=2", L"{\"source\":\"say \\\"hi\\\"\",\"winid\":\"2\"}\n"},
        {L"--gameMgrId=424 --cacheGamePath=D:\\c --installed=1",
         L"{\"cacheGamePath\":\"D:\\\\c\",\"gameMgrId\":\"424\",\"installed\":\"1\"}\n"},
    };
    for (const auto& c : cases) {
        std::wstring commandLine = L"C:\\Games\\tolk\\tolk_main.exe";
        // Without arguments nothing is appended, not even a blank, so the first row is the bare
        // program path. That path has no blanks and so needs no quotes.
        if (*c.arguments != L'\0')
            commandLine += std::wstring(L" ") + c.arguments;
        EXPECT_EQ(LaunchTextOf(commandLine), c.launchText) << commandLine;
    }
}

TEST(ParseCmdParam, ReadsTheProcessCommandLine)
{
    std::wstring text;
    ASSERT_TRUE(ParseCmdParam(text));
    // The test runner's own arguments vary, so only emptiness can be checked; even a start without
    // arguments gives the text null and a line feed.
    EXPECT_FALSE(text.empty());
}

TEST(ParseCmdJson, FillsTheRecordFromStringMembers)
{
    LaunchParams params;
    // The paths pass through two layers of escaping: four backslashes in the source are two in the
    // JSON and one in the record. All members are JSON strings, including installed, which ends up
    // as the number 1.
    ASSERT_TRUE(ParseCmdJson(
        L"{\"winid\":\"12\",\"source\":\"LD\",\"tokenLogin\":\"1\",\"token\":\"T\",\"ldext\":\"E\","
        L"\"installed\":\"1\",\"gameMgrId\":\"424\",\"typeMode\":\"1\",\"instGamePath\":\"D:\\\\G\","
        L"\"cacheGamePath\":\"D:\\\\C\"}",
        params, L""));
    EXPECT_EQ(params.winId, L"12");
    EXPECT_EQ(params.source, L"LD");
    EXPECT_EQ(params.tokenLogin, L"1");
    EXPECT_EQ(params.token, L"T");
    EXPECT_EQ(params.ldExt, L"E");
    EXPECT_EQ(params.gameInstalled, 1);
    EXPECT_EQ(params.gameMgrId, L"424");
    EXPECT_EQ(params.typeMode, L"1");
    EXPECT_EQ(params.instGamePath, L"D:\\G");
    EXPECT_EQ(params.cacheGamePath, L"D:\\C");
}

TEST(ParseCmdJson, LeavesMembersOfOtherTypesAndOtherRootsAlone)
{
    // The result tells whether the text could be read as JSON, not whether anything was taken from
    // it: an array or a bare 5 gives true with an empty record. The installed string is read as a
    // leading number, so " 7x" gives 7 and "abc" gives 0, while a JSON number 1 is ignored because
    // it is no string.
    const struct {
        const wchar_t* launchText;
        bool result;
        const wchar_t* source;
        const wchar_t* token;
        int installed;
    } cases[] = {
        {L"null\n", true, L"", L"", 0},
        {L"", false, L"", L"", 0},
        // jsoncpp's reader takes the leading "-" for a number; the record stays empty all the same
        {L"--token=abc", true, L"", L"", 0},
        {L"{type:1}", false, L"", L"", 0},
        {L"[\"LD\",\"T\"]", true, L"", L"", 0},
        {L"\"LD\"", true, L"", L"", 0},
        {L"5", true, L"", L"", 0},
        {L"true", true, L"", L"", 0},
        {L"{\"installed\":1}", true, L"", L"", 0},
        {L"{\"installed\":\" 7x\"}", true, L"", L"", 7},
        {L"{\"installed\":\"abc\"}", true, L"", L"", 0},
        {L"{\"token\":5,\"source\":\"LD\"}", true, L"LD", L"", 0},
        {L"{\"token\":null,\"source\":[\"LD\"]}", true, L"", L"", 0},
        {L"{\"token\":{\"a\":\"b\"},\"source\":true}", true, L"", L"", 0},
        {L"// comment\n{\"source\":\"LD\" /* c */}", true, L"LD", L"", 0},
        {L"{\"source\":\"LD\",\"source\":\"X\"}", true, L"X", L"", 0},
    };
    for (const auto& c : cases) {
        // A fresh record for each row matters, since members without a usable string are left as
        // they were and would otherwise carry over from the row before.
        LaunchParams params;
        EXPECT_EQ(ParseCmdJson(c.launchText, params, L""), c.result) << c.launchText;
        EXPECT_EQ(params.source, c.source) << c.launchText;
        EXPECT_EQ(params.token, c.token) << c.launchText;
        EXPECT_EQ(params.gameInstalled, c.installed) << c.launchText;
        EXPECT_EQ(params.winId, L"") << c.launchText;
    }
}

TEST(ParseCmdJson, ReadsWhatParseCmdParamMade)
{
    LaunchParams params;
    // The names ParseCmdParam writes must be those ParseCmdJson looks up; a name changed on one
    // side only would leave its member empty here.
    ASSERT_TRUE(ParseCmdJson(LaunchTextOf(L"tolk_main.exe --winid=1234 --source=LD --token=T --installed=1"),
                             params, L""));
    EXPECT_EQ(params.winId, L"1234");
    EXPECT_EQ(params.source, L"LD");
    EXPECT_EQ(params.token, L"T");
    EXPECT_EQ(params.gameInstalled, 1);
}

TEST(ParseCmdJson, StoresTheClientWindowInTheSettingsFile)
{
    TempDir dir;
    const std::wstring settings = dir.file(L"setting.xml");
    LaunchParams params;
    ASSERT_TRUE(ParseCmdJson(L"{\"source\":\"LD\"}", params, settings));
    // The directory is new, so a file at this point could only come from the call above. The
    // second call then creates it, storing winid 668 under the name ldwindowid.
    EXPECT_FALSE(FileExists(settings)) << "nothing to store without a winid";

    ASSERT_TRUE(ParseCmdJson(L"{\"winid\":\"668\",\"source\":\"LD\"}", params, settings));
    std::wstring stored;
    ASSERT_TRUE(ReadSetting(L"ldwindowid", settings, stored));
    EXPECT_EQ(stored, L"668");
}

TEST(MakeLaunchText, LooksAtTheProgramPathToo)
{
    // The path counts as a source of options only when at least two arguments follow it: here it
    // gives the source odd\tolk_main.exe, cut at the first option and escaped in the JSON. With a
    // single argument after it, that argument is returned as it stands and the path is ignored.
    EXPECT_EQ(MakeLaunchText({L"D:\\--source=odd\\tolk_main.exe", L"--winid=1", L"--token=t"}),
              L"{\"source\":\"odd\\\\tolk_main.exe\",\"token\":\"t\",\"winid\":\"1\"}\n");
    EXPECT_EQ(MakeLaunchText({L"D:\\--source=odd\\tolk_main.exe", L"--winid=1"}), L"--winid=1");
    // An empty list is accepted and gives the same text as a start without arguments.
    EXPECT_EQ(MakeLaunchText({}), L"null\n");
}

TEST(LaunchTextStartsGameAtOnce, AgreesWithTheStartUpsOwnReading)
{
    // The entry leaves COM alone exactly when the start-up will start the game without a window,
    // so both readings of tokenLogin must agree on every text.
    const struct {
        const wchar_t* launchText;
        bool atOnce;
    } cases[] = {
        {L"{\"source\":\"LD\",\"token\":\"T\",\"tokenLogin\":\"1\"}\n", true},
        {L"{\"tokenLogin\":\"1\"}", true},
        {L"{\"tokenLogin\":\"0\",\"token\":\"T\"}", false},
        {L"{\"tokenLogin\":\"11\"}", false},
        {L"{\"tokenLogin\":\" 1\"}", false},
        {L"{\"tokenLogin\":1}", false},           // a number is no string member
        {L"{\"tokenlogin\":\"1\"}", false},       // names are compared exactly
        {L"{\"source\":\"LD\",\"token\":\"T\"}", false},
        {L"{\"tokenLogin\":\"1\\u0000x\"}", true},  // a value ends at its first NUL
        {L"[\"tokenLogin\",\"1\"]", false},       // a root that is no object
        {L"{type:1}", false},
        {L"--tokenLogin=1", false},               // a lone argument that is no JSON
        {L"null\n", false},
        {L"", false},
    };
    for (const auto& c : cases) {
        const std::wstring text = c.launchText;
        EXPECT_EQ(LaunchTextStartsGameAtOnce(text), c.atOnce) << text;
        LaunchParams params;
        // The result is dropped on purpose, as some rows are no JSON. Their record keeps an empty
        // tokenLogin, which must match a false answer from LaunchTextStartsGameAtOnce.
        ParseCmdJson(text, params, std::wstring());
        EXPECT_EQ(params.tokenLogin == L"1", c.atOnce) << text;
    }
}

TEST(ParseCmdJson, NoMemberButTheTokenHoldsAToken)
{
    // However the client packs the token (options quoted together, a token inside another
    // option's JSON or option text), it reaches the token member only; every other member, and
    // so the settings file and the page address, holds it masked or not at all.
    const struct {
        // A token quoted together with other options is still an option and fills the token
        // member. One nested in another member's value is not lifted out: the winid "1
        // --token=SECRET" becomes "1 --token=******" and the token member stays empty.
        const wchar_t* arguments;
        const wchar_t* token;
        const wchar_t* winId;
        const wchar_t* source;
        const wchar_t* ldExt;
    } cases[] = {
        {L"\"--winid=123 --token=SECRET\" --source=LD", L"SECRET", L"123", L"LD", L""},
        {L"\"--source=LD --token=SECRET\" --winid=7", L"SECRET", L"7", L"LD", L""},
        {L"--ldext={\\\"token\\\":\\\"SECRET\\\"} --source=LD", L"", L"", L"LD", L"{\"token\":\"******\"}"},
        {L"\"{\\\"winid\\\":\\\"1 --token=SECRET\\\",\\\"source\\\":\\\"LD\\\"}\"", L"", L"1 --token=******", L"LD", L""},
        {L"\"{\\\"source\\\":\\\"{\\\\\\\"token\\\\\\\":\\\\\\\"SECRET\\\\\\\"}\\\",\\\"winid\\\":\\\"2\\\"}\"", L"", L"2",
         L"{\"token\":\"******\"}", L""},
    };
    for (const auto& c : cases) {
        // Each row gets its own directory, so the settings file searched below can hold only what
        // that row stored.
        TempDir dir;
        const std::wstring settings = dir.file(L"setting.xml");
        const std::wstring launchText = LaunchTextOf(std::wstring(L"tolk_main.exe ") + c.arguments);
        LaunchParams params;
        ParseCmdJson(launchText, params, settings);
        EXPECT_EQ(params.token, c.token) << c.arguments << "\n" << launchText;
        EXPECT_EQ(params.winId, c.winId) << c.arguments;
        EXPECT_EQ(params.source, c.source) << c.arguments;
        EXPECT_EQ(params.ldExt, c.ldExt) << c.arguments;
        // The raw bytes are searched rather than one setting, so the token is found under whatever
        // name it was stored. Rows with a winid are the telling ones, because that value is
        // written to the file.
        EXPECT_EQ(ReadFileBytes(settings).find("SECRET"), std::string::npos) << c.arguments;
    }
}
