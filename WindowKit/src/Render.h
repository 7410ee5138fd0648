#pragma once
// Drawing helpers shared by the controls (GDI+ on a premultiplied 32-bit buffer).

#include <windows.h>

#include <gdiplus.h>

#include <string>

namespace WindowKit {

class CPaintManagerUI;

void FillColor(Gdiplus::Graphics& g, const RECT& rc, DWORD argb);
// Draws an image attribute ("file.png" or file='..' source='..' dest='..' corner='..') in the
// control rectangle; false when the image cannot be found.
bool DrawImageDescription(Gdiplus::Graphics& g, CPaintManagerUI* pManager, const RECT& rcControl,
                          const std::wstring& description);
void DrawTextIn(Gdiplus::Graphics& g, CPaintManagerUI* pManager, const RECT& rc, const std::wstring& text,
                DWORD argb, int font, UINT style);
Gdiplus::Rect ToGdiRect(const RECT& rc);

}  // namespace WindowKit
