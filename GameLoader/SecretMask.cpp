#include "SecretMask.h"

#include <cwchar>
#include <cwctype>

const wchar_t kTokenMask[] = L"******";

namespace {

const std::wstring kTokenOption = L"--token=";

bool IsJsonBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Index of the closing quote of the JSON string whose opening quote is at `open`, or
// text.size() when the string is not closed.
size_t StringEnd(const std::wstring& text, size_t open)
{
    for (size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == L'\\')
            ++i;
        else if (text[i] == L'"')
            return i;
    }
    return text.size();
}

// The decoded content of a JSON string, enough to recognise a member name written with escapes.
std::wstring Unescape(const std::wstring& raw)
{
    std::wstring out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != L'\\' || i + 1 >= raw.size()) {
            out += raw[i];
            continue;
        }
        const wchar_t e = raw[++i];
        switch (e) {
        case L'b': out += L'\b'; break;
        case L'f': out += L'\f'; break;
        case L'n': out += L'\n'; break;
        case L'r': out += L'\r'; break;
        case L't': out += L'\t'; break;
        case L'u':
            if (i + 4 < raw.size() && std::iswxdigit(raw[i + 1]) && std::iswxdigit(raw[i + 2]) &&
                std::iswxdigit(raw[i + 3]) && std::iswxdigit(raw[i + 4])) {
                out += static_cast<wchar_t>(std::wcstoul(raw.substr(i + 1, 4).c_str(), nullptr, 16));
                i += 4;
            } else {
                out += e;
            }
            break;
        default: out += e; break;
        }
    }
    return out;
}

// An option "--token=" inside a piece of text: its value runs to the end of that piece.
std::wstring MaskOptionValue(const std::wstring& piece)
{
    const size_t at = piece.find(kTokenOption);
    if (at == std::wstring::npos)
        return piece;
    const size_t valueStart = at + kTokenOption.size();
    if (valueStart >= piece.size())
        return piece;
    return piece.substr(0, valueStart) + kTokenMask;
}

// Index just past the JSON value that starts at `start` (a string, an object or array with
// balanced brackets, or a scalar running up to a separator).
size_t ValueEnd(const std::wstring& text, size_t start)
{
    if (start >= text.size())
        return start;
    const wchar_t first = text[start];
    if (first == L'"') {
        const size_t close = StringEnd(text, start);
        return close < text.size() ? close + 1 : close;
    }
    if (first == L'{' || first == L'[') {
        int depth = 0;
        for (size_t i = start; i < text.size(); ++i) {
            const wchar_t c = text[i];
            if (c == L'"') {
                i = StringEnd(text, i);
            } else if (c == L'{' || c == L'[') {
                ++depth;
            } else if (c == L'}' || c == L']') {
                if (--depth == 0)
                    return i + 1;
            }
        }
        return text.size();
    }
    size_t i = start;
    while (i < text.size() && text[i] != L',' && text[i] != L'}' && text[i] != L']' &&
           !IsJsonBlank(text[i]))
        ++i;
    return i;
}

std::wstring MaskedValue(const std::wstring& value)
{
    if (value.empty())
        return value;
    if (value[0] == L'"') {
        const bool closed = value.size() >= 2 && value.back() == L'"';
        if (value.size() == (closed ? 2u : 1u))
            return value;  // an empty string hides nothing
        return std::wstring(L"\"") + kTokenMask + (closed ? L"\"" : L"");
    }
    return kTokenMask;
}

}  // namespace

std::wstring MaskToken(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const wchar_t c = text[i];
        if (c == L'"') {
            const size_t close = StringEnd(text, i);
            const bool closed = close < text.size();
            const std::wstring content = text.substr(i + 1, close - i - 1);
            size_t next = closed ? close + 1 : close;
            size_t colon = next;
            while (colon < text.size() && IsJsonBlank(text[colon]))
                ++colon;
            if (closed && colon < text.size() && text[colon] == L':' && Unescape(content) == L"token") {
                size_t valueStart = colon + 1;
                while (valueStart < text.size() && IsJsonBlank(text[valueStart]))
                    ++valueStart;
                const size_t valueEnd = ValueEnd(text, valueStart);
                out += text.substr(i, valueStart - i);
                out += MaskedValue(text.substr(valueStart, valueEnd - valueStart));
                i = valueEnd;
                continue;
            }
            out += L'"';
            out += MaskOptionValue(content);
            if (closed)
                out += L'"';
            i = next;
            continue;
        }
        if (text.compare(i, kTokenOption.size(), kTokenOption) == 0) {
            // Outside any JSON string the option's value runs to the end of the argument.
            out += MaskOptionValue(text.substr(i));
            break;
        }
        out += c;
        ++i;
    }
    return out;
}
