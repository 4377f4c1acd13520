#include "services/conversion/PageImport.h"

#include <gtest/gtest.h>

namespace {

using conversion::PageBlock;

// Lines of one paragraph flow together; a larger type makes a heading; a broken word joins.
TEST(PageImport, PdfXmlBecomesParagraphsAndHeadings) {
    const std::string xml = R"(<?xml version="1.0"?><!DOCTYPE pdf2xml SYSTEM "pdf2xml.dtd">
<pdf2xml><page number="1" height="1262" width="892">
<fontspec id="0" size="15" family="A" color="#000"/><fontspec id="1" size="30" family="A" color="#000"/>
<text top="80" left="85" width="300" height="36" font="1"><b>Chapter One</b></text>
<text top="140" left="85" width="600" height="20" font="0">The first line of a para-</text>
<text top="160" left="85" width="600" height="20" font="0">graph goes on here.</text>
<text top="240" left="85" width="600" height="20" font="0">A second paragraph.</text>
<image top="300" left="85" width="4" height="4" src="/etc/passwd"/>
</page><page number="2"></page></pdf2xml>)";
    std::vector<conversion::SourcePage> pages;
    ASSERT_TRUE(conversion::ParsePdfXml(xml, "/nonexistent", pages, {}));
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[0].blocks.size(), 3u);
    EXPECT_EQ(pages[0].blocks[0].kind, PageBlock::Heading1);
    EXPECT_EQ(pages[0].blocks[0].text, "Chapter One");
    EXPECT_EQ(pages[0].blocks[1].text, "The first line of a paragraph goes on here.");
    EXPECT_EQ(pages[0].blocks[2].kind, PageBlock::Paragraph);
    EXPECT_TRUE(pages[1].blocks.empty());
}

TEST(PageImport, PageCountIsBounded) {
    std::string xml = "<pdf2xml>";
    for (int i = 0; i < 20; ++i)
        xml += "<page/>";
    xml += "</pdf2xml>";
    conversion::ImportLimits limits;
    limits.maxPages = 10;
    std::vector<conversion::SourcePage> pages;
    EXPECT_FALSE(conversion::ParsePdfXml(xml, "/nonexistent", pages, limits));
}

} // namespace
