#include "WindowKit/DpiScale.h"

#include <algorithm>

namespace WindowKit {

int HeldDpi(int dpi) { return std::clamp(dpi, kMinDpi, kMaxDpi); }

namespace {
// value × numerator / denominator, rounded half away from zero: the one rounding of the toolkit.
long MulDivRounded(long value, long long numerator, long long denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<long>((product >= 0 ? product + half : product - half) / denominator);
}
}  // namespace

long ScaleByDpi(long value, int dpi) { return MulDivRounded(value, dpi, kDesignDpi); }

long ScaleByPercent(long value, int percent) { return MulDivRounded(value, percent, 100); }

RECT ScaleByPercent(const RECT& rc, int percent) {
    return RECT{ScaleByPercent(rc.left, percent), ScaleByPercent(rc.top, percent), ScaleByPercent(rc.right, percent),
                ScaleByPercent(rc.bottom, percent)};
}

RECT ScaleByDpi(const RECT& rc, int dpi) {
    return RECT{ScaleByDpi(rc.left, dpi), ScaleByDpi(rc.top, dpi), ScaleByDpi(rc.right, dpi), ScaleByDpi(rc.bottom, dpi)};
}

SIZE ScaleByDpi(const SIZE& size, int dpi) { return SIZE{ScaleByDpi(size.cx, dpi), ScaleByDpi(size.cy, dpi)}; }

int ScalePercent(int dpi) { return int(ScaleByDpi(100, dpi)); }

std::wstring ImageNameAtScale(const std::wstring& name, int scalePercent) {
    if (scalePercent == 100) return name;
    // The mark goes before the extension; a name without one gets it at the end.
    const size_t slash = name.find_last_of(L"/\\");
    size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) dot = name.size();
    return name.substr(0, dot) + L"@" + std::to_wstring(scalePercent) + name.substr(dot);
}

std::array<int, kImageScales.size()> ImageScalePreference(int scalePercent) {
    std::array<int, kImageScales.size()> order = kImageScales;
    std::stable_sort(order.begin(), order.end(), [scalePercent](int a, int b) {
        const bool aFits = a >= scalePercent, bFits = b >= scalePercent;
        if (aFits != bFits) return aFits;           // the ones at least as large first
        return aFits ? a < b : a > b;               // each group from the nearest outwards
    });
    return order;
}

}  // namespace WindowKit
