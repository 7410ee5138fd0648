// The value syntax of layout attributes.
#include <gtest/gtest.h>

#include "WindowKit/LayoutValues.h"

using namespace WindowKit;

// Pins how attribute text turns into rectangles, sizes, lengths, booleans, colours, image
// descriptions and text alignment flags. The tests share no state and open no window: each passes
// literal text to a parser and compares the result. Odd input has its own expected outcome, such
// as zero for a missing number, the nearest limit for a number out of range, and an empty optional
// for a malformed colour.
TEST(LayoutValues, RectanglesSizesAndBooleans) {
    RECT r = ParseRect(L"902,6, 926 ,30");
    EXPECT_EQ(r.left, 902); EXPECT_EQ(r.top, 6); EXPECT_EQ(r.right, 926); EXPECT_EQ(r.bottom, 30);
    RECT caption = ParseRect(L"0,0,0,-1");
    EXPECT_EQ(caption.bottom, -1);
    RECT partial = ParseRect(L"5,5");
    EXPECT_EQ(partial.left, 5); EXPECT_EQ(partial.right, 0);
    SIZE s = ParseSize(L"960,620");
    EXPECT_EQ(s.cx, 960); EXPECT_EQ(s.cy, 620);
    // Numbers out at the ends of 32 bits are held within the layout's range, so that the width
    // of such a rectangle is a number too.
    const struct { const wchar_t* text; RECT want; } held[] = {
        {L"-2147483648,0,2147483647,0", {-kMaxLayoutNumber, 0, kMaxLayoutNumber, 0}},
        {L"0,-99999999999,1000001,1000000", {0, -kMaxLayoutNumber, kMaxLayoutNumber, kMaxLayoutNumber}},
        {L"-1000000,5,999999,-5", {-1000000, 5, 999999, -5}},
    };
    // The table fixes the limit at 1000000: both 1000000 and 1000001 must give kMaxLayoutNumber,
    // while 999999 and -1000000 come back unchanged. -99999999999 does not fit in 32 bits and
    // still has to end at the negative limit.
    for (const auto& c : held) {
        const RECT r2 = ParseRect(c.text);
        EXPECT_TRUE(r2.left == c.want.left && r2.top == c.want.top && r2.right == c.want.right && r2.bottom == c.want.bottom)
            << r2.left << "," << r2.top << "," << r2.right << "," << r2.bottom << " from " << testing::PrintToString(std::wstring(c.text));
        // The same four-number text goes to ParseSize, which must take the first two numbers and
        // hold them to the same limits.
        const SIZE s2 = ParseSize(c.text);
        EXPECT_TRUE(s2.cx == c.want.left && s2.cy == c.want.top);
    }
    EXPECT_EQ(ParseLength(L"2147483647"), kMaxLayoutNumber);
    EXPECT_EQ(ParseLength(L"-2147483648"), -kMaxLayoutNumber);
    EXPECT_EQ(ParseLength(L"42"), 42);
    EXPECT_TRUE(ParseBool(L"true"));
    EXPECT_TRUE(ParseBool(L"TRUE"));
    EXPECT_FALSE(ParseBool(L"1"));
    EXPECT_FALSE(ParseBool(L""));
}

TEST(LayoutValues, Colours) {
    // Six digits mean an opaque colour, so #008AFF becomes 0xFF008AFF; eight digits carry their
    // own alpha first.
    struct Case { const wchar_t* text; bool ok; DWORD value; } cases[] = {
        {L"#FFFFFFFF", true, 0xFFFFFFFF}, {L"#FFEEE8D9", true, 0xFFEEE8D9}, {L"#444444", true, 0xFF444444},
        {L"#008AFF", true, 0xFF008AFF},   {L"0xffebeaea", true, 0xFFEBEAEA}, {L"#FF000000", true, 0xFF000000},
        {L"red", false, 0},               {L"#12345", false, 0},            {L"#GG0000", false, 0}};
    for (const Case& c : cases) {
        auto v = ParseColor(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        // EXPECT_EQ lets the loop go on after a failure, so an empty optional must not be
        // dereferenced here.
        if (v) {
            EXPECT_EQ(*v, c.value) << c.text;
        }
    }
}

TEST(LayoutValues, ImageDescriptions) {
    ImageDescription bare = ParseImageDescription(L"gmin_normal.png");
    EXPECT_EQ(bare.file, L"gmin_normal.png");
    EXPECT_FALSE(bare.source);
    ImageDescription full = ParseImageDescription(L"file='gprogress_fore.png' corner='3,3,3,3' source='0,0,10,13' dest='1,2,3,4' fade='128'");
    EXPECT_EQ(full.file, L"gprogress_fore.png");
    EXPECT_EQ(full.corner.left, 3); EXPECT_EQ(full.corner.bottom, 3);
    // ASSERT_TRUE leaves the test when the optional is empty, before the arrow reads through it.
    ASSERT_TRUE(full.source); EXPECT_EQ(full.source->right, 10);
    ASSERT_TRUE(full.dest); EXPECT_EQ(full.dest->bottom, 4);
    EXPECT_EQ(full.fade, 128);
}

TEST(LayoutValues, Alignment) {
    const UINT base = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    // DT_LEFT is 0 and cannot be tested as a bit, so the mask covers both other horizontal flags
    // and shows that exactly one is set.
    EXPECT_EQ(ApplyAlign(base, L"center") & (DT_CENTER | DT_RIGHT), UINT(DT_CENTER));
    EXPECT_EQ(ApplyAlign(base, L"right") & (DT_CENTER | DT_RIGHT), UINT(DT_RIGHT));
    UINT top = ApplyAlign(base, L"top");
    EXPECT_EQ(top & (DT_VCENTER | DT_BOTTOM), 0u);  // DT_TOP is 0
    UINT vcenter = ApplyAlign(DT_LEFT, L"vcenter");
    EXPECT_EQ(vcenter & DT_VCENTER, UINT(DT_VCENTER));
    EXPECT_EQ(vcenter & DT_CENTER, 0u);  // "vcenter" is not horizontal centring
}
