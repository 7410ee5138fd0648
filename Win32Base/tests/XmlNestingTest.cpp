// The nesting scan that comes before every XML parse, against the way the XML libraries read.
#include "Win32Base/XmlNesting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlNesting, CountsStartTagsAsTheLibraryReadsThem)
{
    const struct {
        const char* xml;
        size_t depth;
    } cases[] = {
        {"", 0},
        {"<a/>", 0},
        {"<a></a>", 1},
        {"<a><b><c/></b></a>", 2},
        {"<a><b></b><b><c></c></b></a>", 3},
        {"<?xml version=\"1.0\"?><!DOCTYPE a><a></a>", 1},
        {"<a><!-- <b><c><d> --></a>", 1},
        {"<a><![CDATA[<b><c>]]></a>", 1},
        {"<a x=\"<b>\" y='/>'><b>", 2},
        {"<a x = \">\"><b></b></a>", 2},
        {"<a><b><c>", 3},
        {"<a></a></a></a><b><c>", 2},
        {"text only", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win32::XmlNestingDepth(c.xml, 100), c.depth) << c.xml;
    // The scan stops once past the limit.
    std::string deep;
    for (int i = 0; i < 3000; ++i)
        deep += "<a>";
    EXPECT_EQ(win32::XmlNestingDepth(deep, 10), 11u);
}

}  // namespace
