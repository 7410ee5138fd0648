#pragma once
// The loader's text conversions between UTF-16 and a Windows code page, and the C-library style
// number reading that the launch parameters use.
#include <string>

#include <windows.h>

// ANSI code page text (up to its first NUL) to UTF-16. Empty in, empty out.
std::wstring AnsiToWide(const std::string& text);

// UTF-16 text (up to its first NUL) to the given code page (CP_ACP, CP_THREAD_ACP, CP_UTF8).
// Characters the code page cannot hold become its default character; a failed conversion gives
// an empty result.
std::string WideToCodePage(UINT codePage, const std::wstring& text);

// UTF-8 text (up to its first NUL) to UTF-16.
std::wstring Utf8ToWide(const std::string& text);

// Decimal text to a 32-bit integer the way atoi reads it: leading blanks skipped, optional sign,
// digits up to the first other character, 0 when there are none.
int DecimalTextToInt(const std::wstring& text);

// A window handle given as decimal text; text that is not a number yields a null handle.
HWND WindowFromDecimalText(const std::wstring& text);

// Replaces every occurrence of `from` (not empty) by `to`; an inserted `to` is never searched again.
void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to);
