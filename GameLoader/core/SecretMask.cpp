#include "SecretMask.h"

#include <cwchar>
#include <cwctype>

#include "JsonText.h"
#include "Win32Base/TextConvert.h"

const wchar_t kTokenMask[] = L"******";

namespace {

const std::wstring kTokenOption = L"--token=";

bool IsJsonBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Index just past the comment ("/* */" or "//" to the line end) that starts at `i`, or `i` when
// none starts there.
size_t CommentEnd(const std::wstring& text, size_t i)
{
    if (i + 1 >= text.size() || text[i] != L'/')
        return i;
    if (text[i + 1] == L'*') {
        const size_t close = text.find(L"*/", i + 2);
        return close == std::wstring::npos ? text.size() : close + 2;
    }
    if (text[i + 1] == L'/') {
        const size_t end = text.find_first_of(L"\r\n", i + 2);
        return end == std::wstring::npos ? text.size() : end;
    }
    return i;
}

// Index of the first character at or after `i` that is neither blank nor (when `comments`) part
// of a comment.
size_t SkipGap(const std::wstring& text, size_t i, bool comments)
{
    while (i < text.size()) {
        if (IsJsonBlank(text[i])) {
            ++i;
            continue;
        }
        const size_t end = comments ? CommentEnd(text, i) : i;
        if (end == i)
            break;
        i = end;
    }
    return i;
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

// A JSON string's content written back as JSON string content.
std::wstring EscapeJsonContent(const std::wstring& text)
{
    std::wstring out;
    for (const wchar_t c : text) {
        if (c == L'"' || c == L'\\') {
            out += L'\\';
            out += c;
        } else if (c < 0x20) {
            wchar_t escape[7];
            swprintf(escape, 7, L"\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += c;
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
size_t ValueEnd(const std::wstring& text, size_t start, bool comments)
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
            const size_t comment = comments ? CommentEnd(text, i) : i;
            if (comment != i) {
                i = comment - 1;
            } else if (c == L'"') {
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
           !IsJsonBlank(text[i]) && !(comments && CommentEnd(text, i) != i))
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

// The content of a JSON string (as it stands in the text, escapes and all): a string may itself
// hold a JSON text or an option line that carries a token, as the client's extension data does.
std::wstring MaskStringContent(const std::wstring& content)
{
    const std::wstring text = Unescape(content);
    const std::wstring masked = MaskToken(text);
    return masked == text ? MaskOptionValue(content) : EscapeJsonContent(masked);
}

// The scanner for texts that are not (wholly) JSON: option values and "token" members as they
// stand in the text. With `comments`, comments between the pieces of JSON are stepped over as
// the reader does.
std::wstring ScanAndMask(const std::wstring& text, bool comments)
{
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const wchar_t c = text[i];
        const size_t comment = comments ? CommentEnd(text, i) : i;
        if (comment != i) {
            out += text.substr(i, comment - i);
            i = comment;
            continue;
        }
        if (c == L'"') {
            const size_t close = StringEnd(text, i);
            const bool closed = close < text.size();
            const std::wstring content = text.substr(i + 1, close - i - 1);
            size_t next = closed ? close + 1 : close;
            const size_t colon = SkipGap(text, next, comments);
            if (closed && colon < text.size() && text[colon] == L':' && Unescape(content) == L"token") {
                const size_t valueStart = SkipGap(text, colon + 1, comments);
                const size_t valueEnd = ValueEnd(text, valueStart, comments);
                out += text.substr(i, valueStart - i);
                out += MaskedValue(text.substr(valueStart, valueEnd - valueStart));
                i = valueEnd;
                continue;
            }
            out += L'"';
            out += MaskStringContent(content);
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

// Replaces the value of every member "token" at any depth, and hides a token inside any string
// (a JSON text or an option line held as text, as the client's extension data may be); true when
// something was replaced.
bool MaskTokenMembers(Json::Value& value)
{
    if (value.isString()) {
        const std::wstring text = win32::FromUtf8(value.asString());
        const std::wstring hidden = MaskToken(text);
        if (hidden == text)
            return false;
        value = win32::ToUtf8(hidden);
        return true;
    }
    bool masked = false;
    if (value.isObject()) {
        for (const std::string& name : value.getMemberNames()) {
            Json::Value& member = value[name];
            if (name != "token") {
                masked = MaskTokenMembers(member) || masked;
            } else if (!member.isNull() && !(member.isString() && member.asString().empty())) {
                member = win32::ToUtf8(kTokenMask);
                masked = true;
            }
        }
    } else if (value.isArray()) {
        for (Json::Value& element : value)
            masked = MaskTokenMembers(element) || masked;
    }
    return masked;
}

}  // namespace

std::wstring MaskToken(const std::wstring& text, const Json::Value* parsed)
{
    if (parsed != nullptr) {
        Json::Value root = *parsed;
        if (MaskTokenMembers(root)) {
            // Whatever comments, escapes or layout hide a member from a scanner, the reader found
            // it; such a text is logged in the writer's form.
            Json::StreamWriterBuilder builder;
            builder["indentation"] = "";
            builder["emitUTF8"] = true;
            builder["commentStyle"] = "None";
            // An option inside another member's text is still masked by the scanner.
            return ScanAndMask(win32::FromUtf8(Json::writeString(builder, root)), false);
        }
    }
    // Both readings of the rest: with comments as the reader sees them, and as plain text.
    return ScanAndMask(ScanAndMask(text, true), false);
}

std::wstring MaskToken(const std::wstring& text)
{
    const std::optional<Json::Value> root = ParseJsonText(win32::ToUtf8(text));
    return MaskToken(text, root ? &*root : nullptr);
}

std::wstring LaunchValue(const char* key, const std::wstring& value)
{
    return std::string(key) == "token" ? value : MaskToken(value);
}
