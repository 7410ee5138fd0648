#include "WindowKit/KeyboardNavigation.h"

#include <algorithm>
#include <numeric>

namespace WindowKit {

std::vector<size_t> ReadingOrder(const std::vector<RECT>& rects) {
    std::vector<size_t> byTop(rects.size());
    std::iota(byTop.begin(), byTop.end(), size_t(0));
    std::stable_sort(byTop.begin(), byTop.end(), [&](size_t a, size_t b) {
        if (rects[a].top != rects[b].top) return rects[a].top < rects[b].top;
        return rects[a].left < rects[b].left;
    });
    std::vector<size_t> order;
    order.reserve(rects.size());
    size_t rowStart = 0;
    RECT row{};
    auto closeRow = [&] {
        std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(rowStart), order.end(),
                         [&](size_t a, size_t b) { return rects[a].left < rects[b].left; });
        rowStart = order.size();
    };
    for (size_t index : byTop) {
        const RECT& rc = rects[index];
        const LONG centre = rc.top + (rc.bottom - rc.top) / 2;
        const bool sameRow = order.size() > rowStart && centre >= row.top && centre < row.bottom;
        if (!sameRow) {
            closeRow();
            row = rc;
        }
        order.push_back(index);
    }
    closeRow();
    return order;
}

int StepFocus(int count, int current, bool forward) {
    if (count <= 0) return -1;
    if (current < 0 || current >= count) return forward ? 0 : count - 1;
    return forward ? (current + 1) % count : (current + count - 1) % count;
}

KeyAction KeyActionFor(UINT virtualKey, bool shift, bool ctrlOrAlt) {
    if (ctrlOrAlt) return KeyAction::None;  // the system's and the menus' keys
    switch (virtualKey) {
    case VK_TAB: return shift ? KeyAction::FocusPrevious : KeyAction::FocusNext;
    case VK_SPACE: return shift ? KeyAction::None : KeyAction::PressFocused;
    case VK_RETURN: return KeyAction::PressDefault;
    case VK_ESCAPE: return KeyAction::Cancel;
    default: return KeyAction::None;
    }
}

}  // namespace WindowKit
