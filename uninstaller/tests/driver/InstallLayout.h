#pragma once
// Positions of the layout "install.xml" (client coordinates, centres of the hot areas). Several
// names occur in two views; each view's copy has its own place.
#include <windows.h>

namespace drive::install {

constexpr POINT kMinimise{897, 25};
constexpr POINT kClose{936, 25};
constexpr POINT kReinstallClose{887, 40};
// The default view (from y 440).
constexpr POINT kInstallDefault{476, 488};
constexpr POINT kConsentDefault{57, 554};
constexpr POINT kLicenceDefault{260, 554};
constexpr POINT kPrivacyDefault{400, 554};
constexpr POINT kCustomDefault{862, 554};
// The custom view (from y 440).
constexpr POINT kInstallCustom{476, 491};
constexpr POINT kBrowse{820, 591};
constexpr POINT kConsentCustom{57, 709};
constexpr POINT kLicenceCustom{260, 709};
constexpr POINT kPrivacyCustom{400, 709};
constexpr POINT kBackToDefault{862, 709};
// The finish view and the reinstall view.
constexpr POINT kRun{476, 491};
constexpr POINT kReuseResources{87, 211};
constexpr POINT kRemoveOld{485, 326};

}  // namespace drive::install
