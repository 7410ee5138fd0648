#pragma once
// The loader's own small text tools: the C-library style number reading that the launch
// parameters use, and replacing every occurrence of a text.
#include <string>

#include <windows.h>

// The text before its first NUL. A JSON string may carry "\u0000", but the Windows calls that the
// loader's values end up in (command lines, the game's record, the settings file) stop there, so
// a value is taken only up to it.
std::string TextBeforeNul(const std::string& text);

// Decimal text to a 32-bit integer the way atoi reads it: leading blanks skipped, optional sign,
// digits up to the first other character, 0 when there are none.
int DecimalTextToInt(const std::wstring& text);

// A window handle given as decimal text; text that is not a number yields a null handle.
HWND WindowFromDecimalText(const std::wstring& text);

// Replaces every occurrence of `from` (not empty) by `to`; an inserted `to` is never searched again.
void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to);
