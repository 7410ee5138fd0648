#pragma once
// Layouts are written for a 96-DPI screen ("design pixels"); a window on a denser screen turns
// them into its own pixels here, by one rounding rule, and picks the image drawn for its scale.

#include <windows.h>

#include <array>
#include <string>

namespace WindowKit {

// The density layouts are written for.
constexpr int kDesignDpi = 96;
// Densities a window accepts; anything outside is held at the nearer end. No screen comes near
// either, and the layout's numbers scaled by the highest still fit in 32 bits.
constexpr int kMinDpi = 24;
constexpr int kMaxDpi = 960;
int HeldDpi(int dpi);

// value × dpi / 96, rounded half away from zero, as MulDiv rounds.
long ScaleByDpi(long value, int dpi);
RECT ScaleByDpi(const RECT& rc, int dpi);  // each edge on its own, so neighbours stay neighbours
SIZE ScaleByDpi(const SIZE& size, int dpi);

// The window's scale in percent (96 DPI is 100).
int ScalePercent(int dpi);
// value × percent / 100 by the same rounding: design pixels in an image drawn at that scale.
long ScaleByPercent(long value, int percent);
RECT ScaleByPercent(const RECT& rc, int percent);

// The scales the skins' images are drawn at, in percent. An image "name.png" drawn at 125% is
// "name@125.png" beside it; the 100% one keeps the plain name.
constexpr std::array<int, 4> kImageScales = {100, 125, 150, 200};
// The file name of an image at a scale: the plain name at 100%.
std::wstring ImageNameAtScale(const std::wstring& name, int scalePercent);
// The order in which a window at scalePercent tries the images' scales: its own scale, then the
// larger ones from the nearest up (shrinking an image loses less than enlarging one), then the
// smaller ones from the nearest down.
std::array<int, kImageScales.size()> ImageScalePreference(int scalePercent);
// The first of the available scales in that order; 0 when none is available.
template <class Available>
int PickImageScale(int scalePercent, const Available& available) {
    for (int scale : ImageScalePreference(scalePercent)) {
        for (int a : available) {
            if (a == scale) return scale;
        }
    }
    return 0;
}

}  // namespace WindowKit
