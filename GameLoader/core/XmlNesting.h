#pragma once
// How deeply the elements of an XML text nest, found without building the document: the XML
// library recurses once per level, so a text nested deeply enough would exhaust the stack.
#include <cstddef>
#include <string>

// The deepest nesting of start tags in `xml`, counted the way the XML library reads them
// (comments, CDATA sections, declarations and quoted attribute values hold no tags; every end tag
// closes a level). Never less than the library's own recursion. The scan stops as soon as the
// depth exceeds `limit`, which then is the result's lower bound.
size_t XmlNestingDepth(const std::string& xml, size_t limit);
