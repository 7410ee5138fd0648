/*
 * Text helpers that keep no state; window handles are read through the integer reader, so they
 * follow its rules for blanks, signs and saturation.
 */
#include "LoaderText.h"

#include <cwchar>
#include <cwctype>

std::string TextBeforeNul(const std::string& text)
{
    return text.substr(0, text.find('\0'));
}

int DecimalTextToInt(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    // Out-of-range numbers saturate, as the C library conversion does.
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Clamping after each digit keeps the product far from the 64-bit limit however long the
        // text is: "99999999999" stays at 2147483648 and is returned as 2147483647, or as
        // -2147483648 after a minus sign.
        if (value > 2147483648LL)
            value = 2147483648LL;
    }
    if (negative)
        return static_cast<int>(-value);
    return static_cast<int>(value > 2147483647LL ? 2147483647LL : value);
}

HWND WindowFromDecimalText(const std::wstring& text)
{
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(DecimalTextToInt(text)));
}

void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to)
{
    if (from.empty())
        return;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::wstring::npos) {
        text.replace(pos, from.size(), to);
        // Stepping over the inserted text lets the loop end even when `to` contains `from`.
        pos += to.size();
    }
}
