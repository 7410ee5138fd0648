#pragma once
// Windows looked at in every scale users set: the system's scale is taken by a program when it
// starts, so a test sees another scale only in a process started after the setting changed.
#include <windows.h>

#include <string>

#include "Win32Base/DpiAwareness.h"

namespace tolk_test {

// 100%, 125%, 150% and 200%, in dots per inch.
constexpr UINT kScreenScales[] = {96, 120, 144, 192};

// The scale the system gave this process.
using win32::SystemDpi;
// A length of a 96-DPI layout at a scale, rounded as Windows rounds (MulDiv).
int AtDpi(int length, UINT dpi);
// "_dpi144": the end of a screenshot's name taken at that scale.
std::wstring ScaleSuffix(UINT dpi);

// Runs the calling test again in a process of its own at each of kScreenScales, with the system's
// scale (HKCU\Control Panel\Desktop\LogPixels) set for it and put back afterwards; a run that
// fails fails this test. True in the test that started the runs (it then returns); false inside
// a run at one scale, which goes on with the test's body. The runs' scale is checked: a system
// that did not take it fails the run rather than look at 96 DPI four times.
bool RunAtEveryScreenScale();

}  // namespace tolk_test
