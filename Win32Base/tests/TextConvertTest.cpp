#include "Win32Base/TextConvert.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct NarrowCase {
  const char* what;
  UINT codePage;
  std::wstring text;
  std::string bytes;
  bool lossy;
};

class NarrowTest : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(NarrowTest, GivesTheCodePagesBytesAndSaysWhenACharacterWasLost) {
  const NarrowCase& c = GetParam();
  bool lossy = !c.lossy;
  EXPECT_EQ(win32::Narrow(c.codePage, c.text, &lossy), c.bytes) << c.what;
  EXPECT_EQ(lossy, c.lossy) << c.what;
  const auto exact = win32::NarrowExact(c.codePage, c.text);
  EXPECT_EQ(exact.has_value(), !c.lossy) << c.what;
  if (!c.lossy) {
    // What converts exactly comes back as it was.
    bool back = true;
    EXPECT_EQ(win32::Widen(c.codePage, c.bytes, &back), c.text) << c.what;
    EXPECT_FALSE(back) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, NarrowTest,
    ::testing::Values(
        NarrowCase{"empty", 1252, L"", "", false},
        NarrowCase{"accents in 1252", 1252, L"Café Noël", "Caf\xE9 No\xEBl", false},
        // Best fit would give "Tolk", the name of another folder.
        NarrowCase{"no best fit in 1252", 1252, L"To\x0142k", "To?k", true},
        NarrowCase{"fullwidth letters don't become ASCII", 1252, L"\xFF21\xFF22", "??", true},
        NarrowCase{"embedded NUL kept", 1252, L"a\0b"s, "a\0b"s, false},
        NarrowCase{"Chinese in 936", 936, L"\x6D4B\x8BD5", "\xB2\xE2\xCA\xD4", false},
        // A second byte equal to a backslash must survive as part of its character.
        NarrowCase{"trail byte 0x5C in 936", 936, L"\x904B", "\xDF\x5C", false},
        NarrowCase{"no best fit in 936", 936, L"To\x0142k", "To?k", true},
        NarrowCase{"UTF-8 holds everything", CP_UTF8, L"To\x0142k \x6D4B\xD83D\xDE00",
                   "To\xC5\x82k \xE6\xB5\x8B\xF0\x9F\x98\x80", false},
        NarrowCase{"a lone surrogate is no UTF-8", CP_UTF8, L"a\xD800z", "a\xEF\xBF\xBDz", true}),
    [](const ::testing::TestParamInfo<NarrowCase>& info) { return std::to_string(info.index); });

struct WidenCase {
  const char* what;
  UINT codePage;
  std::string bytes;
  std::wstring text;
  bool lossy;
};

class WidenTest : public ::testing::TestWithParam<WidenCase> {};

TEST_P(WidenTest, ReadsTheCodePageAndSaysWhenBytesWereNotText) {
  const WidenCase& c = GetParam();
  bool lossy = !c.lossy;
  EXPECT_EQ(win32::Widen(c.codePage, c.bytes, &lossy), c.text) << c.what;
  EXPECT_EQ(lossy, c.lossy) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, WidenTest,
    ::testing::Values(
        WidenCase{"empty", 936, "", L"", false},
        WidenCase{"euro sign in 1252", 1252, "\x80 5", L"\x20AC 5", false},
        WidenCase{"Chinese in 936", 936, "\xB2\xE2\xCA\xD4", L"\x6D4B\x8BD5", false},
        WidenCase{"trail byte 0x5C in 936", 936, "\xDF\x5C\\", L"\x904B\\", false},
        WidenCase{"UTF-8", CP_UTF8, "\xE6\xB5\x8B\xF0\x9F\x98\x80", L"\x6D4B\xD83D\xDE00", false},
        WidenCase{"broken UTF-8", CP_UTF8, "a\xC3(", L"a\xFFFD(", true},
        WidenCase{"embedded NUL kept", CP_UTF8, "a\0b"s, L"a\0b"s, false}),
    [](const ::testing::TestParamInfo<WidenCase>& info) { return std::to_string(info.index); });

// Characters outside the Basic Multilingual Plane have no form in either code page; how many
// replacement characters stand for one differs between Windows versions.
TEST(NarrowTest, AnEmojiIsLostWhole) {
  for (const UINT codePage : {1252u, 936u}) {
    bool lossy = false;
    const std::string bytes = win32::Narrow(codePage, L"a\xD83D\xDE00z", &lossy);
    EXPECT_TRUE(lossy) << codePage;
    ASSERT_GE(bytes.size(), 3u) << codePage;
    EXPECT_EQ(bytes.front(), 'a');
    EXPECT_EQ(bytes.back(), 'z');
    EXPECT_EQ(bytes.find_first_not_of('?', 1), bytes.size() - 1) << codePage;
  }
}

TEST(WidenTest, ALeadByteWithoutItsTrailIsReportedIn936) {
  bool lossy = false;
  const std::wstring text = win32::Widen(936, "ab\x81", &lossy);
  EXPECT_TRUE(lossy);
  EXPECT_EQ(text.substr(0, 2), L"ab");
}

TEST(WidenTest, LongTextsConvertWhole) {
  for (const size_t length : {259u, 260u, 261u, 5000u, 70000u}) {
    const std::wstring wide(length, L'\x00E9');
    const std::string cp1252(length, '\xE9');
    EXPECT_EQ(win32::Narrow(1252, wide), cp1252) << length;
    EXPECT_EQ(win32::Widen(1252, cp1252), wide) << length;
    const std::string utf8 = win32::ToUtf8(wide);
    EXPECT_EQ(utf8.size(), length * 2) << length;
    EXPECT_EQ(win32::FromUtf8(utf8), wide) << length;
  }
}

// The ANSI forms follow the code page the program runs under: 936 in the product's market, 1252
// where Wine's default locale is set.
TEST(AnsiTest, FollowsTheProgramsCodePageWithoutBestFit) {
  const UINT acp = GetACP();
  ASSERT_TRUE(acp == 936 || acp == 1252) << acp;
  const std::wstring chinese = L"\x6D4B\x8BD5";
  bool lossy = false;
  const std::string ansi = win32::ToAnsi(chinese, &lossy);
  if (acp == 936) {
    EXPECT_EQ(ansi, "\xB2\xE2\xCA\xD4");
    EXPECT_FALSE(lossy);
    EXPECT_EQ(win32::FromAnsi(ansi), chinese);
  } else {
    EXPECT_EQ(ansi, "??");
    EXPECT_TRUE(lossy);
    EXPECT_FALSE(win32::ToAnsiExact(chinese).has_value());
  }
  EXPECT_FALSE(win32::ToAnsiExact(L"To\x0142k").has_value());
  EXPECT_EQ(win32::ToAnsiExact(L"Tolk").value_or("-"), "Tolk");
  EXPECT_EQ(win32::FromUtf8(win32::ToUtf8(L"To\x0142k \x6D4B")), L"To\x0142k \x6D4B");
}

}  // namespace
