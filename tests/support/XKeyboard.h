#pragma once
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

namespace tolk_test {

// Types keys on the X server's keyboard (xdotool through the XTEST extension), so a program under
// Wine receives them exactly as real key presses. The X server's focus goes first to the X window
// that Wine made for window (when given), so the keys can't go to whatever lies under the pointer;
// Wine hands them to the window with the keyboard focus of the foreground thread. keys are xdotool names ("Tab", "shift+Tab", "space", "Return", "Escape", "alt+F4"), typed in
// order with a pause between them. Returns once xdotool has typed them all and ended with success;
// false, with the reason in error, when it can't run, fails or doesn't end within the limit.
bool TypeOnXKeyboard(HWND window, const std::vector<std::string>& keys, std::string& error,
                     std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace tolk_test
