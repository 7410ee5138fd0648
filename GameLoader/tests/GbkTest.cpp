// Cases that depend on the ANSI code page 936 (simplified Chinese), the platform client's own.
#include <gtest/gtest.h>

#include "LaunchParams.h"
#include "LoaderConstants.h"
#include "Logger.h"
#include "SecretMask.h"
#include "SettingsFile.h"
#include "TestSupport.h"
#include "Win32Base/TextConvert.h"
#include "LoaderText.h"

namespace {
const std::wstring kChinese = L"\u96fe\u5cad\u884c\u52a8";  // 雾岭行动
const std::wstring kTrailBackslash = L"\u4e57";              // 乗: its second GBK byte is a backslash
const std::wstring kThai = L"\u0e01";                        // not in code page 936
}  // namespace

TEST(CodePage936, IsTheAnsiCodePage)
{
    // The byte strings below hold only under code page 936, so a different page ends this test
    // here. Each test in this file that needs the page must run in the same environment, as this
    // check stops no other test.
    ASSERT_EQ(GetACP(), 936u);
    EXPECT_EQ(win32::ToAnsi(kChinese), "\xCE\xED\xC1\xEB\xD0\xD0\xB6\xAF");
    EXPECT_EQ(win32::FromAnsi("\xCE\xED\xC1\xEB\xD0\xD0\xB6\xAF"), kChinese);
    // A character the page lacks becomes a question mark, so the conversion loses it for good.
    EXPECT_EQ(win32::ToAnsi(L"a" + kThai + L"b"), "a?b");
    EXPECT_EQ(DisplayName(), kChinese);
}

TEST(CodePage936, OptionValuesReachTheRecord)
{
    // The two columns differ only in the last row, where the Thai letter comes back as a question
    // mark.
    const struct {
        std::wstring value;
        std::wstring read;
    } cases[] = {
        {kChinese, kChinese},
        {L"D:\\" + kChinese + L"\\tolk", L"D:\\" + kChinese + L"\\tolk"},
        {kTrailBackslash, kTrailBackslash},
        {kTrailBackslash + L"\"x", kTrailBackslash + L"\"x"},
        {L"a" + kThai + L"b", L"a?b"},
    };
    for (const auto& c : cases) {
        std::wstring launchText;
        std::wstring quoted = c.value;
        // Only the first quote is escaped, which suffices because no value holds more than one.
        // The values must also have no blanks, since --source= is passed without surrounding
        // quotes, and must not end in a real backslash, which would escape the quote closing
        // --instGamePath=.
        if (quoted.find(L'"') != std::wstring::npos)
            quoted.replace(quoted.find(L'"'), 1, L"\\\"");
        ASSERT_TRUE(ParseCmdParam(L"tolk_main.exe \"--instGamePath=" + quoted + L"\" --source=" + quoted, launchText));
        LaunchParams params;
        ASSERT_TRUE(ParseCmdJson(launchText, params, L"")) << launchText;
        EXPECT_EQ(params.instGamePath, c.read) << launchText;
        EXPECT_EQ(params.source, c.read) << launchText;
    }
}

TEST(CodePage936, LaunchTextsStayJsonWhenAValueEndsInABackslashByte)
{
    // 運 錦 誠 淺 乗: each one's second GBK byte is 0x5C.
    for (const std::wstring& value : {std::wstring(L"\u904b"), std::wstring(L"D:\\\u9326"), std::wstring(L"\u8aa0"),
                                      std::wstring(L"\u6dfa"), kTrailBackslash}) {
        std::wstring launchText;
        ASSERT_TRUE(ParseCmdParam(L"tolk_main.exe \"--source=" + value + L"\" --token=SECRET", launchText));
        std::wstring escaped = value;
        ReplaceAll(escaped, L"\\", L"\\\\");
        EXPECT_EQ(launchText, L"{\"source\":\"" + escaped + L"\",\"token\":\"SECRET\"}\n");
        // The masked text has no line feed at its end, though the launch text does.
        EXPECT_EQ(MaskToken(launchText), L"{\"source\":\"" + escaped + L"\",\"token\":\"******\"}");
        LaunchParams params;
        ASSERT_TRUE(ParseCmdJson(launchText, params, L""));
        EXPECT_EQ(params.source, value);
        EXPECT_EQ(params.token, L"SECRET");
    }
}

TEST(CodePage936, JsonLaunchTextWithChineseIsReadDirectly)
{
    std::wstring launchText;
    // A lone argument is passed on as the launch text, so this JSON reaches ParseCmdJson without
    // being rebuilt from options.
    ASSERT_TRUE(ParseCmdParam(L"tolk_main.exe \"{\\\"source\\\":\\\"" + kChinese + L"\\\",\\\"winid\\\":\\\"12\\\"}\"",
                              launchText));
    LaunchParams params;
    ASSERT_TRUE(ParseCmdJson(launchText, params, L""));
    EXPECT_EQ(params.source, kChinese);
    EXPECT_EQ(params.winId, L"12");
}

TEST(CodePage936, LogLinesAreWrittenInTheCodePage)
{
    TempDir dir;
    std::string fileName;
    {
        // The logger lives only in this block, so the file is read after its destructor has run;
        // the name is copied out because the logger is gone by then.
        Logger logger(win32::ToUtf8(dir.path() + L"\\"));
        fileName = logger.fileName();
        logger.log(2, "Main.cpp", 1, "wWinMain", L"FindWindow:" + kChinese + L" " + kThai);
    }
    const std::string bytes = ReadFileBytes(win32::FromUtf8(fileName));
    EXPECT_NE(bytes.find("] : FindWindow:\xCE\xED\xC1\xEB\xD0\xD0\xB6\xAF ?\r\n"), std::string::npos) << bytes;
}

TEST(CodePage936, SettingsKeepChineseValues)
{
    TempDir dir;
    const std::wstring path = dir.file(L"setting.xml");
    ASSERT_TRUE(WriteSetting(L"loginsource", kChinese, path));
    std::wstring read;
    ASSERT_TRUE(ReadSetting(L"loginsource", path, read));
    EXPECT_EQ(read, kChinese);
    // The settings file holds the value as UTF-8, unlike the log, which is written in the code
    // page.
    EXPECT_NE(ReadFileBytes(path).find(win32::ToUtf8(kChinese)), std::string::npos);
}

// The loader takes a token option's value to the end of its argument, whatever JSON the argument
// also holds: none of it reaches the log, in the bytes of this code page either.
TEST(CodePage936, TokenTakenFromAJsonArgumentStaysOutOfTheLog)
{
    const std::wstring secret = L"S3cret" + kChinese + L"T0ken";
    const std::wstring rows[] = {
        L"tolk_main.exe \"{\\\"a\\\":\\\"--token=x\\\",\\\"b\\\":\\\"" + secret + L"\\\"}\" --winid=5",
        L"tolk_main.exe \"{\\\"a\\\":\\\"" + kTrailBackslash + L"--token=" + kTrailBackslash + L"\\\"," + secret +
            L"}\" --winid=5",
    };
    for (const std::wstring& commandLine : rows) {
        std::wstring launchText;
        // The launch text itself is not examined; the call matters for what it logs through the
        // shared Logger instance.
        ASSERT_TRUE(ParseCmdParam(commandLine, launchText));
    }
    const std::string log = ReadFileBytes(win32::FromUtf8(Logger::instance().fileName()));
    EXPECT_EQ(log.find(win32::ToAnsi(secret)), std::string::npos) << log;
    // The plain ASCII tail is searched for as well, so a token masked only in part, or written
    // with its Chinese characters in another encoding, is still found.
    EXPECT_EQ(log.find("T0ken"), std::string::npos) << log;
}
