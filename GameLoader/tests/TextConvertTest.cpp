#include <gtest/gtest.h>

#include <climits>

#include "TextConvert.h"

// These run under the ANSI code page 1252; the code page 936 cases are in the GBK test program.

TEST(TextConvert, RoundTripsThroughTheAnsiCodePage)
{
    ASSERT_EQ(GetACP(), 1252u);
    EXPECT_EQ(WideToCodePage(CP_ACP, L"caf\u00e9 LD 1234"), "caf\xe9 LD 1234");
    EXPECT_EQ(AnsiToWide("caf\xe9 LD 1234"), L"caf\u00e9 LD 1234");
    EXPECT_EQ(AnsiToWide(""), L"");
    EXPECT_EQ(WideToCodePage(CP_ACP, L""), "");
}

TEST(TextConvert, CharactersOutsideTheCodePageBecomeItsDefaultCharacter)
{
    EXPECT_EQ(WideToCodePage(CP_ACP, L"a\u96fe\u5cadb"), "a??b");
    EXPECT_EQ(WideToCodePage(CP_UTF8, L"a\u96fe\u5cadb"), "a\xe9\x9b\xbe\xe5\xb2\xad" "b");
    EXPECT_EQ(Utf8ToWide("a\xe9\x9b\xbe\xe5\xb2\xad" "b"), L"a\u96fe\u5cadb");
}

TEST(TextConvert, LongTextsGiveTheSameResultAsShortOnes)
{
    for (const size_t length : {258u, 259u, 260u, 261u, 5000u}) {
        const std::wstring wide(length, L'\u00e9');
        const std::string narrow(length, '\xe9');
        EXPECT_EQ(WideToCodePage(CP_ACP, wide), narrow) << length;
        EXPECT_EQ(AnsiToWide(narrow), wide) << length;
        const std::string utf8 = WideToCodePage(CP_UTF8, wide);
        EXPECT_EQ(utf8.size(), length * 2) << length;
        EXPECT_EQ(Utf8ToWide(utf8), wide) << length;
    }
}

TEST(TextConvert, ConversionsStopAtTheFirstNul)
{
    EXPECT_EQ(WideToCodePage(CP_ACP, std::wstring(L"ab\0cd", 5)), "ab");
    EXPECT_EQ(AnsiToWide(std::string("ab\0cd", 5)), L"ab");
}

TEST(TextConvert, DecimalTextReadsLikeTheCLibrary)
{
    const struct {
        const wchar_t* text;
        int value;
    } cases[] = {
        {L"1", 1},         {L"  42abc", 42},      {L"-7", -7},       {L"+3", 3},
        {L"abc", 0},       {L"", 0},              {L"\t\n 12", 12},  {L"1 2", 1},
        {L"2147483647", INT_MAX}, {L"99999999999", INT_MAX}, {L"-99999999999", INT_MIN}, {L"--1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecimalTextToInt(c.text), c.value) << c.text;
    EXPECT_EQ(WindowFromDecimalText(L"668"), reinterpret_cast<HWND>(668));
    EXPECT_EQ(WindowFromDecimalText(L"not a number"), nullptr);
}

TEST(TextConvert, ReplaceAllReplacesEveryOccurrenceOnce)
{
    const struct {
        const wchar_t* text;
        const wchar_t* from;
        const wchar_t* to;
        const wchar_t* result;
    } cases[] = {
        {L"D:/Games/tolk/tolk_main.exe", L"/", L"\\", L"D:\\Games\\tolk\\tolk_main.exe"},
        {L"aaa", L"a", L"aa", L"aaaaaa"},  // the replacement is never searched again
        {L"no match", L"/", L"\\", L"no match"},
        {L"abab", L"ab", L"", L""},
        {L"x", L"", L"y", L"x"},
    };
    for (const auto& c : cases) {
        std::wstring text = c.text;
        ReplaceAll(text, c.from, c.to);
        EXPECT_EQ(text, c.result) << c.text;
    }
}
