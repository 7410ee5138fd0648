#pragma once
// The page's open-game requests between the script call and the window's handling of them. The
// window message that announces one carries only its key, never an address: the message can be
// posted by any process on the desktop.

#include <map>
#include <optional>
#include <string>

#include <windows.h>

class OpenGameRequests {
public:
    // Keeps the request text and returns its key (never 0).
    WPARAM Add(std::string request);
    // The request under `key`, removed; nothing for an unknown key (or one already taken).
    std::optional<std::string> Take(WPARAM key);
    size_t size() const { return m_pending.size(); }

private:
    std::map<WPARAM, std::string> m_pending;
    WPARAM m_lastKey = 0;
};
