#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tolk_test {

// Saves what the screen shows of a window (grown by a margin, for a shadow around it) as
// <TOLK_SCREENSHOT_DIR>\<name>.png, so people can look at what users see. Returns false (and saves nothing) when the folder is not set or the capture
// fails; tests treat a failed capture as a failure of their own.
bool SaveWindowScreenshot(HWND window, const std::wstring& name, int margin = 0);

// What the screen shows inside `area` (screen coordinates), row by row, as 0x00RRGGBB; empty for an
// empty area.
std::vector<uint32_t> ScreenPixels(const RECT& area);
// The same for the whole of a window.
std::vector<uint32_t> WindowPixels(HWND window);

}  // namespace tolk_test
