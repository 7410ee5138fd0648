#pragma once
// The value syntax of layout attributes: numbers lists, rectangles, colours, image descriptions.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace WindowKit {

std::vector<long> ParseNumberList(const std::wstring& text);  // "1, 2,-3" -> {1,2,-3}
// Positions and lengths are held within this many pixels either way: no screen comes near it, and
// sums and differences of a layout's numbers then stay well inside 32 bits.
constexpr long kMaxLayoutNumber = 1000000;
long ParseLength(const std::wstring& text);                   // one number, held within the range
RECT ParseRect(const std::wstring& text);                     // missing numbers are 0
SIZE ParseSize(const std::wstring& text);
bool ParseBool(const std::wstring& text);                      // "true" (any case) is true
// "#AARRGGBB", "#RRGGBB" (opaque), "0xAARRGGBB"; nothing for anything else.
std::optional<DWORD> ParseColor(const std::wstring& text);

// An image attribute is either a bare file name or key='value' pairs:
//   file='bar.png' source='0,0,10,10' dest='2,2,12,12' corner='3,3,3,3' fade='128'
struct ImageDescription {
    std::wstring file;
    std::optional<RECT> source;  // part of the image, in image pixels
    std::optional<RECT> dest;    // where in the control, relative to its top-left corner
    RECT corner{};               // nine-slice borders that keep their size when stretched
    BYTE fade = 255;
};
ImageDescription ParseImageDescription(const std::wstring& text);

// Text placement words of "align"/"valign" ("left", "center", "right", "top", "vcenter",
// "bottom") applied to DT_* flags.
UINT ApplyAlign(UINT style, const std::wstring& text);

}  // namespace WindowKit
