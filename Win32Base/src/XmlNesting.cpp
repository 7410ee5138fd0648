#include "Win32Base/XmlNesting.h"

namespace win32 {

namespace {

bool IsXmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Index just past `close` found from `from`, or the end of the text.
size_t PastClosing(std::string_view xml, size_t from, std::string_view close)
{
    const size_t at = xml.find(close, from);
    return at == std::string_view::npos ? xml.size() : at + close.size();
}

}  // namespace

size_t XmlNestingDepth(std::string_view xml, size_t limit)
{
    size_t depth = 0;
    size_t deepest = 0;
    size_t i = 0;
    while (i < xml.size()) {
        const size_t open = xml.find('<', i);
        if (open == std::string_view::npos)
            break;
        if (xml.compare(open, 4, "<!--") == 0) {
            i = PastClosing(xml, open + 4, "-->");
            continue;
        }
        if (xml.compare(open, 9, "<![CDATA[") == 0) {
            i = PastClosing(xml, open + 9, "]]>");
            continue;
        }
        const char next = open + 1 < xml.size() ? xml[open + 1] : '\0';
        if (next == '?' || next == '!' || next == '/') {
            // A declaration, a document type or an end tag: no level opens.
            if (next == '/' && depth > 0)
                --depth;
            i = PastClosing(xml, open + 1, ">");
            continue;
        }
        // A start tag, up to its '>' outside quoted attribute values (a quote opens a value only
        // right after '=', as the library reads it).
        size_t j = open + 1;
        char quote = '\0';
        char lastSignificant = '\0';
        for (; j < xml.size(); ++j) {
            const char c = xml[j];
            if (quote != '\0') {
                if (c == quote)
                    quote = '\0';
                continue;
            }
            if ((c == '"' || c == '\'') && lastSignificant == '=') {
                quote = c;
            } else if (c == '>') {
                break;
            }
            if (!IsXmlBlank(c))
                lastSignificant = c;
        }
        const bool selfClosing = j < xml.size() && xml[j - 1] == '/' && quote == '\0';
        if (!selfClosing && ++depth > deepest) {
            deepest = depth;
            if (deepest > limit)
                return deepest;
        }
        i = j < xml.size() ? j + 1 : xml.size();
    }
    return deepest;
}

}  // namespace win32
