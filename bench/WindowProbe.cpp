// Probes the thread of a program's window while the window is shown (StallProbe.h), for the
// loader's window: waits for the window (hidden, as the loader makes it), starts probing, posts
// the message that shows it (the page's "loaded", 1128), keeps probing while it is shown, then
// closes it.
//   window_probe <window class> <seconds shown> [<message that shows it>]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "StallProbe.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_probe <window class> <seconds shown> [<message that shows it>]\n");
        return 2;
    }
    const wchar_t* windowClass = argv[1];
    const double seconds = _wtof(argv[2]);
    const UINT showMessage = argc > 3 ? UINT(_wtoi(argv[3])) : 0;

    HWND window = nullptr;
    for (int i = 0; i < 1200 && !window; ++i) {
        window = ::FindWindowW(windowClass, nullptr);
        if (!window) ::Sleep(50);
    }
    if (!window) {
        std::printf("no window of the class appeared\n");
        return 1;
    }
    StallProbe probe(window);
    ::Sleep(300);
    const double shownFrom = probe.Now();
    if (showMessage) ::PostMessageW(window, showMessage, 0, 0);
    double visibleAt = -1;
    for (int i = 0; i < 1000 && visibleAt < 0; ++i) {
        if (::IsWindowVisible(window)) visibleAt = probe.Now() - shownFrom;
        else ::Sleep(5);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    probe.Stop();
    const StallProbe::Figures before = probe.Summary(0, shownFrom);
    const StallProbe::Figures shown = probe.Summary(shownFrom);
    ::PostMessageW(window, WM_CLOSE, 0, 0);

    if (visibleAt < 0) std::printf("the window did not show\n");
    else std::printf("visible %.0f ms after the show message\n", visibleAt);
    std::printf("hidden: longest stall %.1f ms over %d probes\n", before.longestMs, before.probes);
    std::printf("shown: longest stall %.1f ms (%.0f ms after the show message), median %.1f ms, "
                "%d of %d probes every 20 ms answered after more than 50 ms, %d unanswered (goal: longest < 50 ms)\n",
                shown.longestMs, shown.longestAtMs - shownFrom, shown.medianMs, shown.over50, shown.probes,
                shown.unanswered);
    return visibleAt < 0 ? 1 : 0;
}
