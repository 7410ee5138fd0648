// Design pixels in a window's pixels, and which of the skins' image scales a window draws with.
#include <gtest/gtest.h>

#include <vector>

#include "WindowKit/DpiScale.h"
#include "WindowKit/LayoutValues.h"

using namespace WindowKit;

TEST(DpiScale, DesignPixelsRoundHalfAwayFromZero) {
    const struct {
        long value;
        int dpi;
        long expected;
    } cases[] = {
        {100, 96, 100},     {-7, 96, -7},       // the design density changes nothing
        {1, 120, 1},        {2, 120, 3},        // 1.25 down, 2.5 up
        {-2, 120, -3},      {-1, 120, -1},      // away from zero below it too: a caption's -1 stays negative
        {6, 120, 8},        {34, 120, 43},      {333, 120, 416},
        {3, 144, 5},        {-3, 144, -5},      {620, 144, 930},
        {9, 192, 18},       {7, 168, 12},       // 12.25
        {0, 192, 0},
        {kMaxLayoutNumber, kMaxDpi, 10 * kMaxLayoutNumber},  // the largest values stay in range
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScaleByDpi(c.value, c.dpi), c.expected) << c.value << " at " << c.dpi;
    }
    // Each edge of a rectangle on its own: the width follows the edges, not the other way round.
    const RECT r = ScaleByDpi(RECT{928, 4, 956, 34}, 120);
    EXPECT_TRUE(r.left == 1160 && r.top == 5 && r.right == 1195 && r.bottom == 43)
        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    // Design pixels inside an image drawn at a scale, by the same rule.
    const RECT corner = ScaleByPercent(RECT{3, 3, 9, 1}, 125);
    EXPECT_TRUE(corner.left == 4 && corner.top == 4 && corner.right == 11 && corner.bottom == 1);

    const struct { int dpi, percent; } percents[] = {{96, 100}, {120, 125}, {144, 150}, {168, 175}, {192, 200}, {288, 300}};
    for (const auto& c : percents) EXPECT_EQ(ScalePercent(c.dpi), c.percent) << c.dpi;
    EXPECT_EQ(HeldDpi(0), kMinDpi);
    EXPECT_EQ(HeldDpi(65535), kMaxDpi);
    EXPECT_EQ(HeldDpi(144), 144);
}

TEST(DpiScale, TheImageScaleIsTheWindowsOwnElseTheNextLargerElseTheLargest) {
    const std::vector<int> all(kImageScales.begin(), kImageScales.end());
    const struct {
        const char* name;
        int window;
        std::vector<int> available;
        int expected;
    } cases[] = {
        {"100% exactly", 100, all, 100},
        {"125% exactly", 125, all, 125},
        {"150% exactly", 150, all, 150},
        {"200% exactly", 200, all, 200},
        {"between 100 and 125", 110, all, 125},
        {"between 150 and 200", 175, all, 200},
        {"beyond the largest", 250, all, 200},
        {"below the smallest", 75, all, 100},
        {"only the 100% image", 150, {100}, 100},
        {"a scale missing: the next larger", 125, {100, 150, 200}, 150},
        {"none larger: the nearest smaller", 200, {100, 125, 150}, 150},
        {"nothing at all", 125, {}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PickImageScale(c.window, c.available), c.expected) << c.name;
    }
}

TEST(DpiScale, ImageNamesAtAScale) {
    const struct {
        const wchar_t* name;
        int scale;
        const wchar_t* expected;
    } cases[] = {
        {L"bar.png", 100, L"bar.png"},
        {L"bar.png", 125, L"bar@125.png"},
        {L"wexa_download_bk.jpg", 200, L"wexa_download_bk@200.jpg"},
        {L"a.b.png", 150, L"a.b@150.png"},
        {L"skin.v2/bar", 150, L"skin.v2/bar@150"},  // a dot in a folder's name is no extension
    };
    for (const auto& c : cases) EXPECT_EQ(ImageNameAtScale(c.name, c.scale), c.expected);
}
