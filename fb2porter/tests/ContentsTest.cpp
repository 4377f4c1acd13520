// The table of contents.
#include "fb2porter/tests/ConverterTestSupport.h"

#include <gtest/gtest.h>

using namespace fb2test;
using namespace MSXML2;

namespace {

// "TOC1:anchor:text" per entry.
std::vector<std::string> Entries(IXMLDOMDocument* d) {
    std::vector<std::string> out;
    // The predicate keeps only paragraphs with a hyperlink, so the block's heading and the field's
    // start and end stay out of the list. The text is that of the first run alone: a title whose
    // second word is emphasised yields "Chapter ", with its trailing space, and "Two" is checked
    // separately below.
    for (const IXMLDOMNodePtr& p :
         Nodes(d->selectNodes(std::string_view("//w:sdt/w:sdtContent/w:p[w:hyperlink]"))))
        out.push_back(Utf8(Text(p, "w:pPr/w:pStyle/@w:val")) + ":" +
                      Utf8(Text(p, "w:hyperlink/@w:anchor")) + ":" +
                      Utf8(Text(p, "w:hyperlink/w:r[1]/w:t")));
    return out;
}

} // namespace

TEST(ContentsTest, EntriesLevelsAndBookmarks) {
    TempDir work;
    Result r = Convert(Fixture("full.fb2"), work.Path() / "out", true);
    ASSERT_EQ(r.hr, S_OK);
    IXMLDOMDocument* d = r.document;
    std::vector<std::string> expected = {
        "TOC1:heading0:Annotation",     "TOC1:heading1:The Book Title",
        "TOC1:heading2:Chapter One",    "TOC2:heading3:A subtitle",
        "TOC2:heading4:Nested section", "TOC1:heading5:Chapter ",
        "TOC1:heading6:Notes",          "TOC1:heading7:1"};
    // Titles hold their paragraphs' runs; the entries show the first paragraph only.
    EXPECT_EQ(Entries(d), expected);
    // The number in the bookmark's name and its id run together from 0, in document order, so
    // heading5 has id 5. A new title in the fixture shifts both, as well as the expected list
    // above.
    for (int i = 0; i < 8; ++i) {
        std::string name = "heading" + std::to_string(i);
        IXMLDOMNodePtr start =
            d->selectSingleNode(std::string_view("//w:bookmarkStart[@w:name='" + name + "']"));
        // Has to stop the test here, because the sibling checks below go through this node.
        ASSERT_TRUE(start) << name;
        EXPECT_EQ(Utf8(Text(start, "@w:id")), std::to_string(i));
        // Right after the paragraph properties, in front of the runs.
        EXPECT_EQ(Utf8(start->previousSibling()->nodeName()), "w:pPr");
        // The end directly follows the start, so the bookmark encloses none of the heading's text
        // and only marks a place to jump to.
        EXPECT_EQ(Utf8(start->nextSibling()->nodeName()), "w:bookmarkEnd");
    }
    // A title of two paragraphs is one heading: only its first paragraph is a target, in line with
    // the single entry it gets.
    EXPECT_EQ(Count(d, "//w:p[w:r/w:t='Second title line']/w:bookmarkStart"), 0);
    // The entry of a heading with emphasis carries the same run formatting.
    EXPECT_EQ(Utf8(Text(d, "//w:sdtContent/w:p/w:hyperlink[@w:anchor='heading5']/w:r[w:rPr/"
                           "w:rStyle/@w:val='EmphasisStyle']/w:t")),
              "Two");

    // Heading, field start, entries, field end; page breaks around the block after the annotation.
    EXPECT_EQ(Utf8(Text(d, "//w:sdt/w:sdtPr/w:docPartObj/w:docPartGallery/@w:val")),
              "Table of Contents");
    EXPECT_EQ(Utf8(Text(d, "//w:sdt/w:sdtPr/w:id/@w:val")), "15801580");
    // Paragraphs of the block are addressed by position: 1 is the heading, 2 opens the field, 3 is
    // the first entry and the last one closes the field. A paragraph added in between moves the
    // later checks.
    EXPECT_EQ(Utf8(Text(d, "//w:sdtContent/w:p[1]/w:pPr/w:pStyle/@w:val")), "TOCHeading");
    EXPECT_EQ(Utf8(Text(d, "//w:sdtContent/w:p[1]/w:r/w:t")), "Contents");
    EXPECT_EQ(Utf8(Text(d, "//w:sdtContent/w:p[2]/w:r[2]/w:instrText")),
              " TOC \\o \"1-3\" \\h \\z \\u ");
    EXPECT_EQ(Utf8(Text(d, "//w:sdtContent/w:p[last()]/w:r/w:fldChar/@w:fldCharType")), "end");
    // The page reference has to name the same bookmark as the link around it, heading0 for the
    // first entry, or the page number shown would belong to another heading.
    EXPECT_EQ(Utf8(Text(d, "//w:sdtContent/w:p[3]/w:hyperlink/w:r/w:instrText")),
              " PAGEREF heading0 \\h ");
    EXPECT_EQ(Utf8(Text(d, "//w:sdtContent/w:p[3]/w:pPr/w:tabs/w:tab/@w:pos")), "9345");
    // On the preceding-sibling axis positions count backwards from the block, so 1 is the nearest
    // paragraph, the break, and 2 further down is the annotation's last line in front of it.
    EXPECT_EQ(Count(d, "//w:body/w:sdt/preceding-sibling::w:p[1][w:r/w:br/@w:type='page']"), 1);
    EXPECT_EQ(Count(d, "//w:body/w:sdt/following-sibling::w:p[1][w:r/w:br/@w:type='page']"), 1);
    EXPECT_EQ(
        Count(d,
              "//w:body/w:sdt/preceding-sibling::w:p[2][w:r/w:t='Second line of the annotation.']"),
        1);
}

TEST(ContentsTest, PictureInAHeadingStaysInTheHeading) {
    TempDir work;
    const std::string png = kTinyPngBase64;
    // The picture sits in the middle of the title's text, which splits it into a run before and a
    // run after the drawing.
    Result r = ConvertText(Book("<description><title-info/></description>",
                                "<body><section><title><p>Pic <image l:href='#a.png'/> "
                                "title</p></title></section></body>",
                                "<binary id='a.png'>" + png + "</binary>"),
                           work, true);
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(Count(r.document, "//w:p[w:pPr/w:pStyle/@w:val='Heading1']/w:r/w:drawing"), 1);
    EXPECT_EQ(Count(r.document, "//w:sdt//w:drawing"), 0);
    // With the drawing dropped, the entry's runs close up: "Pic " is the first and " title" the
    // second. An empty run left in the picture's place would push " title" to third.
    EXPECT_EQ(Utf8(Text(r.document, "//w:sdtContent/w:p[3]/w:hyperlink/w:r[1]/w:t")), "Pic ");
    EXPECT_EQ(Utf8(Text(r.document, "//w:sdtContent/w:p[3]/w:hyperlink/w:r[2]/w:t")), " title");
}

TEST(ContentsTest, OffMeansNoBlockNoBookmarks) {
    TempDir work;
    Result r = Convert(Fixture("full.fb2"), work.Path() / "out", false);
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(Count(r.document, "//w:sdt"), 0);
    // The prefix limits the check to bookmarks made for the contents; a count of all bookmarks
    // would also catch those that come from section ids.
    EXPECT_EQ(Count(r.document, "//w:bookmarkStart[starts-with(@w:name, 'heading')]"), 0);
    // Section ids still get bookmarks, so note links land.
    EXPECT_EQ(Count(r.document, "//w:bookmarkStart[@w:name='n1']"), 1);
    // The only page breaks are those in front of section titles of the first body.
    EXPECT_EQ(Count(r.document, "//w:p[w:r/w:br/@w:type='page']"), 4);
}
