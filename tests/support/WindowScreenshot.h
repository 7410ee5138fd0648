#pragma once
#include <windows.h>

#include <string>

namespace tolk_test {

// Saves what the screen shows of a window (grown by a margin, for a shadow around it) as
// <TOLK_SCREENSHOT_DIR>\<name>.png, so people can look at what users see. Returns false (and saves nothing) when the folder is not set or the capture
// fails; tests treat a failed capture as a failure of their own.
bool SaveWindowScreenshot(HWND window, const std::wstring& name, int margin = 0);

}  // namespace tolk_test
