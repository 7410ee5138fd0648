/*
 * Parks request texts under rising keys that skip 0 when the counter wraps, and erases a text as
 * it is handed out.
 */
#include "OpenGameRequests.h"

WPARAM OpenGameRequests::Add(std::string request)
{
    if (++m_lastKey == 0)
        ++m_lastKey;
    m_pending[m_lastKey] = std::move(request);
    return m_lastKey;
}

std::optional<std::string> OpenGameRequests::Take(WPARAM key)
{
    auto found = m_pending.find(key);
    if (found == m_pending.end())
        return std::nullopt;
    std::string request = std::move(found->second);
    m_pending.erase(found);
    return request;
}
