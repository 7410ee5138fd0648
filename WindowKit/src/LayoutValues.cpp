/*
 * Turns the text of layout attributes into numbers, rectangles, sizes, colours, image descriptions
 * and text alignment flags. Rectangles and sizes take one path: the text is split at commas,
 * brought to the count of numbers needed, and each number is held within kMaxLayoutNumber either
 * way. Malformed text raises no error; it gives zeros, an empty optional or whatever was read
 * before parsing stopped. Nothing is kept between calls.
 */
#include "WindowKit/LayoutValues.h"

#include <cwctype>

namespace WindowKit {
namespace {

std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = wchar_t(std::towlower(c));
    return s;
}

std::wstring Trim(const std::wstring& s) {
    size_t b = s.find_first_not_of(L" \t\r\n"), e = s.find_last_not_of(L" \t\r\n");
    return b == std::wstring::npos ? std::wstring() : s.substr(b, e - b + 1);
}

}  // namespace

std::vector<long> ParseNumberList(const std::wstring& text) {
    std::vector<long> out;
    size_t pos = 0;
    // pos may equal the text's size: after a trailing comma one more, empty part is read, and that
    // part ends the loop.
    while (pos <= text.size()) {
        size_t comma = text.find(L',', pos);
        std::wstring part = Trim(text.substr(pos, comma == std::wstring::npos ? std::wstring::npos : comma - pos));
        // An empty part before a comma counts as 0 so that later numbers keep their places, while
        // an empty last part adds nothing: "1,,3," gives 1, 0, 3, and blank text gives an empty
        // list.
        if (!part.empty()) out.push_back(std::wcstol(part.c_str(), nullptr, 10));
        else if (comma != std::wstring::npos) out.push_back(0);
        if (comma == std::wstring::npos) break;
        pos = comma + 1;
    }
    return out;
}

namespace {

long HeldInRange(long n) { return n < -kMaxLayoutNumber ? -kMaxLayoutNumber : n > kMaxLayoutNumber ? kMaxLayoutNumber : n; }

std::vector<long> ParseLengths(const std::wstring& text, size_t count) {
    auto n = ParseNumberList(text);
    // Missing numbers become 0 and surplus ones are dropped, so callers can index up to count - 1:
    // "5,6" read as a rectangle gives 5, 6, 0, 0.
    n.resize(count, 0);
    for (long& v : n) v = HeldInRange(v);
    return n;
}

}  // namespace

long ParseLength(const std::wstring& text) { return HeldInRange(std::wcstol(text.c_str(), nullptr, 10)); }

RECT ParseRect(const std::wstring& text) {
    auto n = ParseLengths(text, 4);
    return RECT{n[0], n[1], n[2], n[3]};
}

SIZE ParseSize(const std::wstring& text) {
    auto n = ParseLengths(text, 2);
    return SIZE{n[0], n[1]};
}

bool ParseBool(const std::wstring& text) { return Lower(Trim(text)) == L"true"; }

std::optional<DWORD> ParseColor(const std::wstring& text) {
    std::wstring t = Lower(Trim(text));
    std::wstring hex;
    if (t.size() > 1 && t[0] == L'#') hex = t.substr(1);
    else if (t.size() > 2 && t.compare(0, 2, L"0x") == 0) hex = t.substr(2);
    else return std::nullopt;
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    // wcstoul would stop at the first bad digit and return what came before it, so such text is
    // refused here.
    if (hex.find_first_not_of(L"0123456789abcdef") != std::wstring::npos) return std::nullopt;
    DWORD value = DWORD(std::wcstoul(hex.c_str(), nullptr, 16));
    // Six digits carry no alpha and become opaque: "#336699" gives 0xFF336699, while "#80336699"
    // keeps its alpha of 0x80.
    if (hex.size() == 6) value |= 0xFF000000;
    return value;
}

ImageDescription ParseImageDescription(const std::wstring& text) {
    ImageDescription d;
    // Without an equals sign the whole text is a plain file name.
    if (text.find(L'=') == std::wstring::npos) {
        d.file = Trim(text);
        return d;
    }
    size_t pos = 0;
    // Each pass reads one key='value' pair. A missing equals sign or quote ends the loop but keeps
    // the fields already set, and unknown keys are passed over.
    while (pos < text.size()) {
        size_t eq = text.find(L'=', pos);
        if (eq == std::wstring::npos) break;
        std::wstring key = Lower(Trim(text.substr(pos, eq - pos)));
        size_t open = text.find(L'\'', eq);
        if (open == std::wstring::npos) break;
        size_t close = text.find(L'\'', open + 1);
        if (close == std::wstring::npos) break;
        std::wstring value = text.substr(open + 1, close - open - 1);
        if (key == L"file") d.file = value;
        else if (key == L"source") d.source = ParseRect(value);
        else if (key == L"dest") d.dest = ParseRect(value);
        else if (key == L"corner") d.corner = ParseRect(value);
        else if (key == L"fade") d.fade = BYTE(std::wcstol(value.c_str(), nullptr, 10));
        pos = close + 1;
    }
    return d;
}

UINT ApplyAlign(UINT style, const std::wstring& text) {
    std::wstring t = Lower(text);
    auto has = [&](const wchar_t* w) { return t.find(w) != std::wstring::npos; };
    // Each word clears the other flags of its own axis, so with "left right" the later test wins
    // and the text goes right. DT_LEFT and DT_TOP are 0, so it is the clearing that selects them.
    if (has(L"left")) style = (style & ~UINT(DT_CENTER | DT_RIGHT)) | DT_LEFT;
    if (has(L"right")) style = (style & ~UINT(DT_CENTER | DT_LEFT)) | DT_RIGHT;
    // "vcenter" contains "center": look at the horizontal word alone.
    std::wstring withoutV = t;
    for (size_t p; (p = withoutV.find(L"vcenter")) != std::wstring::npos;) withoutV.erase(p, 7);
    if (withoutV.find(L"center") != std::wstring::npos) style = (style & ~UINT(DT_LEFT | DT_RIGHT)) | DT_CENTER;
    if (has(L"top")) style = (style & ~UINT(DT_BOTTOM | DT_VCENTER)) | DT_TOP;
    if (has(L"bottom")) style = (style & ~UINT(DT_TOP | DT_VCENTER)) | DT_BOTTOM;
    if (has(L"vcenter")) style = (style & ~UINT(DT_TOP | DT_BOTTOM)) | DT_VCENTER;
    return style;
}

}  // namespace WindowKit
