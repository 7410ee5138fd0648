#pragma once
// A window of the test's own process, served and clicked from the test's thread.
#include <windows.h>

namespace testing_support {

// Serves this thread's messages for a while, the toolkit's first.
void Pump(int milliseconds);
// Press and release of the left button at a client point, served as they arrive.
void PostClick(HWND window, POINT client);

}  // namespace testing_support
