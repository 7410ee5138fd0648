#pragma once
// The keyboard's rules for a skinned window, as plain functions over what the window shows: the
// order Tab walks, the next stop, and what a key does.

#include <windows.h>

#include <vector>

namespace WindowKit {

// The order in which a reader meets the rectangles: rows from the top, each row from the left.
// A rectangle joins a row when its vertical centre lies within the row's first rectangle, so
// controls of one line that differ by a few pixels stay together. Indices into rects.
std::vector<size_t> ReadingOrder(const std::vector<RECT>& rects);

// The next stop of count stops after current (-1: none yet), wrapping around; -1 when there are
// no stops at all.
int StepFocus(int count, int current, bool forward);

enum class KeyAction {
    None,
    FocusNext,      // Tab
    FocusPrevious,  // Shift+Tab
    PressFocused,   // Space
    PressDefault,   // Enter: the focused push button, else the page's default button
    Cancel,         // Escape: the page's cancel button, else what the window's close does
};

// What a key pressed (not repeated) in the window does.
KeyAction KeyActionFor(UINT virtualKey, bool shift, bool ctrlOrAlt);

}  // namespace WindowKit
