/*
 * Converts text between code pages and UTF-16 and reads decimal numbers from wide text. Both
 * directions of conversion measure with a null buffer first, convert into a stack or heap buffer,
 * then build the result up to its NUL. Failure and empty input both give an empty string, so a
 * caller cannot tell them apart. Reading a window handle goes through the integer reader and
 * shares its saturation.
 */
#include "TextConvert.h"

#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

// Small texts are converted on the stack; longer ones get a heap buffer of their own size.
constexpr int kStackUnits = 260;

std::wstring MultiByteToWideText(UINT codePage, const std::string& text)
{
    const char* source = text.c_str();
    if (*source == '\0')
        return std::wstring();
    // Length -1 makes the API read up to the NUL and count it too, so "abc" needs 4 units.
    const int needed = MultiByteToWideChar(codePage, 0, source, -1, nullptr, 0);
    if (needed <= 0)
        return std::wstring();
    if (needed < kStackUnits) {
        wchar_t buffer[kStackUnits] = {};
        if (MultiByteToWideChar(codePage, 0, source, -1, buffer, kStackUnits) <= 0)
            return std::wstring();
        return std::wstring(buffer);
    }
    std::vector<wchar_t> buffer(static_cast<size_t>(needed) + 1, L'\0');
    if (MultiByteToWideChar(codePage, 0, source, -1, buffer.data(), needed + 1) <= 0)
        return std::wstring();
    return std::wstring(buffer.data());
}

}  // namespace

std::wstring AnsiToWide(const std::string& text)
{
    return MultiByteToWideText(CP_ACP, text);
}

std::wstring Utf8ToWide(const std::string& text)
{
    return MultiByteToWideText(CP_UTF8, text);
}

std::string WideToCodePage(UINT codePage, const std::wstring& text)
{
    const wchar_t* source = text.c_str();
    if (*source == L'\0')
        return std::string();
    const int needed = WideCharToMultiByte(codePage, 0, source, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return std::string();
    if (needed < kStackUnits) {
        char buffer[kStackUnits] = {};
        if (WideCharToMultiByte(codePage, 0, source, -1, buffer, kStackUnits, nullptr, nullptr) <= 0)
            return std::string();
        return std::string(buffer);
    }
    std::vector<char> buffer(static_cast<size_t>(needed) + 1, '\0');
    if (WideCharToMultiByte(codePage, 0, source, -1, buffer.data(), needed + 1, nullptr, nullptr) <= 0)
        return std::string();
    return std::string(buffer.data());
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
        // Capping after each digit keeps value * 10 far inside long long however many digits
        // follow. The cap is one above INT_MAX so that "-2147483648" still gives INT_MIN, while a
        // positive value ends at 2147483647.
        if (value > 2147483648LL)
            value = 2147483648LL;
    }
    if (negative)
        return static_cast<int>(-value);
    return static_cast<int>(value > 2147483647LL ? 2147483647LL : value);
}

HWND WindowFromDecimalText(const std::wstring& text)
{
    // The cast to INT_PTR extends the sign, so in a 64-bit build "-1" gives a handle with all bits
    // set.
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(DecimalTextToInt(text)));
}

void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to)
{
    if (from.empty())
        return;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::wstring::npos) {
        text.replace(pos, from.size(), to);
        // Going on behind the inserted text lets "a" be replaced by "aa" without looping for ever.
        pos += to.size();
    }
}
