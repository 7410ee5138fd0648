/*
 * Runs the text helpers over tables of input and expected result: cutting a value at its first
 * NUL, reading decimal text as an int or a window handle, and replacing text in place. A failing
 * row prints its input.
 */
#include <gtest/gtest.h>

#include <climits>

#include "LoaderText.h"

TEST(LoaderText, AValueStopsAtItsFirstNul)
{
    // The length is given because the constructor from a bare literal would itself stop at the
    // NUL.
    EXPECT_EQ(TextBeforeNul(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(TextBeforeNul(std::string("\0cd", 3)), "");
    EXPECT_EQ(TextBeforeNul("abc"), "abc");
    EXPECT_EQ(TextBeforeNul(""), "");
}

TEST(LoaderText, DecimalTextReadsLikeTheCLibrary)
{
    // Leading white space is skipped, one sign is taken, and reading stops at the first non-digit,
    // so "1 2" gives 1. Out-of-range numbers clamp to INT_MAX or INT_MIN.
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

TEST(LoaderText, ReplaceAllReplacesEveryOccurrenceOnce)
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
