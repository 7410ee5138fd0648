#pragma once
// How deeply the elements of an XML text nest, found without building the document: the XML
// libraries recurse once per level, so a text nested deeply enough would exhaust the stack. The
// loader's settings file, the toolkit's layouts and the uninstaller's platform file are all
// checked with this one scan before they are parsed.
#include <cstddef>
#include <string_view>

namespace win32 {

// The deepest nesting of start tags in `xml`, counted the way the XML library reads them
// (comments, CDATA sections, declarations and quoted attribute values hold no tags; every end tag
// closes a level). Never less than the library's own recursion. The scan stops as soon as the
// depth exceeds `limit`, which then is the result's lower bound.
size_t XmlNestingDepth(std::string_view xml, size_t limit);

}  // namespace win32
