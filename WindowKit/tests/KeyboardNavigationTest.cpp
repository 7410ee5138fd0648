// The keyboard's rules as plain functions: reading order, the next stop, what a key does.
#include <gtest/gtest.h>

#include "WindowKit/KeyboardNavigation.h"

using namespace WindowKit;

namespace {

struct OrderCase {
    const char* what;
    std::vector<RECT> rects;
    std::vector<size_t> order;
};

}  // namespace

TEST(KeyboardNavigation, ReadingOrderGoesByRowsThenFromTheLeft) {
    const OrderCase cases[] = {
        {"empty", {}, {}},
        {"one", {{5, 5, 10, 10}}, {0}},
        {"a row given right to left", {{200, 10, 220, 30}, {100, 10, 120, 30}, {0, 10, 20, 30}}, {2, 1, 0}},
        {"a column given bottom up", {{0, 200, 20, 220}, {0, 100, 20, 120}, {0, 0, 20, 20}}, {2, 1, 0}},
        // The reasons of the wizard: two rows of four boxes, listed out of reading order.
        {"two rows of boxes",
         {{84, 218, 99, 233}, {509, 218, 524, 233}, {84, 251, 99, 266}, {509, 251, 524, 266},
          {259, 218, 274, 233}, {730, 218, 745, 233}, {259, 251, 274, 266}, {730, 251, 745, 266}},
         {0, 4, 1, 5, 2, 6, 3, 7}},
        // Two buttons of one line whose tops differ by a few pixels: the line reads from the left.
        {"one line, tops apart", {{702, 302, 937, 368}, {472, 310, 702, 360}}, {1, 0}},
        // A small control beside a tall one whose centre lies below it: a row of its own first.
        {"small above a tall one's centre", {{100, 0, 300, 200}, {0, 0, 20, 20}}, {1, 0}},
        {"equal rectangles keep their order", {{0, 0, 10, 10}, {0, 0, 10, 10}}, {0, 1}},
    };
    for (const OrderCase& c : cases) EXPECT_EQ(ReadingOrder(c.rects), c.order) << c.what;
}

TEST(KeyboardNavigation, StepFocusWrapsAroundAndStartsAtTheEnds) {
    struct Case { int count, current; bool forward; int next; };
    const Case cases[] = {
        {0, -1, true, -1}, {0, -1, false, -1}, {3, -1, true, 0}, {3, -1, false, 2}, {3, 0, true, 1},
        {3, 2, true, 0},   {3, 0, false, 2},   {3, 1, false, 0}, {1, 0, true, 0},   {3, 7, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepFocus(c.count, c.current, c.forward), c.next)
            << c.count << " stops, at " << c.current << (c.forward ? " forward" : " back");
    }
}

TEST(KeyboardNavigation, KeysAndTheirActions) {
    struct Case { UINT key; bool shift, ctrlOrAlt; KeyAction action; };
    const Case cases[] = {
        {VK_TAB, false, false, KeyAction::FocusNext},    {VK_TAB, true, false, KeyAction::FocusPrevious},
        {VK_TAB, false, true, KeyAction::None},          {VK_SPACE, false, false, KeyAction::PressFocused},
        {VK_RETURN, false, false, KeyAction::PressDefault}, {VK_ESCAPE, false, false, KeyAction::Cancel},
        {VK_ESCAPE, false, true, KeyAction::None},       {'A', false, false, KeyAction::None},
        {VK_F4, false, false, KeyAction::None},
    };
    for (const Case& c : cases) EXPECT_EQ(c.action, KeyActionFor(c.key, c.shift, c.ctrlOrAlt)) << "key " << c.key;
}
