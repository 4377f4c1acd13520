// The book's metadata text.
#include "fb2porter/Metadata.h"
#include "fb2porter/tests/ConverterTestSupport.h"

#include <gtest/gtest.h>

using namespace fb2test;
using FB2Converter::EscapeXmlText;
using FB2Converter::Metadata;

// Order matters here: if the ampersand were escaped after the other characters, the & of a fresh
// &lt; would turn into &amp;lt;. An entity already in the input counts as plain text, so f&amp;
// becomes f&amp;amp;.
TEST(MetadataTest, EscapesAmpersandFirst) {
    EXPECT_EQ(EscapeXmlText(u"a&b'c<d>e\"f&amp;"), u"a&amp;b&apos;c&lt;d&gt;e&quot;f&amp;amp;");
}

// A description with nothing to report is still a success: Build returns true and the text stays
// empty. The author cases fix the format: last name first, then a space that stays even without a
// last name (" Anna"), and the first author only.
TEST(MetadataTest, TextFromTheDescription) {
    struct Case {
        // Printed on failure, because all cases go through the same two assertions.
        const char* what;
        std::string description;
        // The whole text is compared, so element order counts, and an empty string means that not
        // even an empty meta element may appear.
        const char* expected;
    } cases[] = {
        {"first and last name",
         "<title-info><author><first-name>Anna</first-name><last-name>Smith</last-name></author></"
         "title-info>",
         "<meta><author>Smith Anna</author></meta>"},
        {"first name only",
         "<title-info><author><first-name>Anna</first-name></author></title-info>",
         "<meta><author> Anna</author></meta>"},
        {"two authors",
         "<title-info><author><last-name>One</last-name></author><author><last-name>Two</"
         "last-name></author></title-info>",
         "<meta><author>One</author></meta>"},
        {"author without names", "<title-info><author><nickname>n</nickname></author></title-info>",
         ""},
        {"escaped title",
         "<title-info><book-title>Salt &amp; &lt;Pepper&gt;</book-title></title-info>",
         "<meta><name>Salt &amp; &lt;Pepper&gt;</name></meta>"},
        {"annotation text",
         "<title-info><annotation><p>One.</p><p>Two "
         "<emphasis>more</emphasis>.</p></annotation></title-info>",
         "<meta><annotation>One.Two more.</annotation></meta>"},
        {"cover with prefixed href",
         "<title-info><coverpage><image l:href='#c.jpg'/></coverpage></title-info>",
         "<meta><coverpage>1</coverpage></meta>"},
        {"cover with empty href",
         "<title-info><coverpage><image l:href=''/></coverpage></title-info>", ""},
        {"cover without image", "<title-info><coverpage/></title-info>", ""},
        {"publisher only", "<publish-info><publisher>P &amp; Co</publisher></publish-info>",
         "<meta><publisher>P &amp; Co</publisher></meta>"},
        {"source-language info is not read",
         "<src-title-info><book-title>Src</book-title></src-title-info>", ""},
        {"nothing", "<document-info/>", ""},
    };
    TempDir work;
    for (const Case& c : cases) {
        WriteFile(work.Path() / "m.fb2",
                  Book("<description>" + c.description + "</description>", "<body/>"));
        // A new object for each case keeps text from the case before out of the comparison.
        Metadata m;
        EXPECT_TRUE(m.Build((work.Path() / "m.fb2").string())) << c.what;
        EXPECT_EQ(Utf8(m.Text()), c.expected) << c.what;
    }
}

TEST(MetadataTest, FullFixtureAndUnreadableBooks) {
    Metadata m;
    ASSERT_TRUE(m.Build(Fixture("full.fb2").string()));
    EXPECT_EQ(
        Utf8(m.Text()),
        "<meta><author>Testov Ivan P.</author><name>Tales &amp; &lt;Proofs&gt;</name>"
        "<annotation>A book that tests the converter.Second line of the annotation.</annotation>"
        "<coverpage>1</coverpage><publisher>Folio &quot;Press&quot;</publisher></meta>");
    // The object still holds the text of full.fb2 here, so the empty text on the next line shows
    // that a failed Build drops the earlier result.
    EXPECT_FALSE(m.Build(Fixture("malformed.fb2").string()));
    EXPECT_TRUE(m.Text().empty());
    EXPECT_FALSE(m.Build("/nonexistent/book.fb2"));
    EXPECT_TRUE(m.Text().empty());
    // Books are outside input: no DTD entities, no external files.
    TempDir work;
    // The file really exists, so a parser that followed the entity would bring its content into
    // the title. Without it the check below would pass for want of a target.
    WriteFile(work.Path() / "secret.txt", "SECRET");
    WriteFile(work.Path() / "x.fb2",
              "<?xml version='1.0'?><!DOCTYPE FictionBook [<!ENTITY s SYSTEM 'file://" +
                  (work.Path() / "secret.txt").string() +
                  "'>]><FictionBook><description><title-info><book-title>&s;</book-title></"
                  "title-info></description></FictionBook>");
    // The result is left unchecked on purpose of the test's scope: refusing the book and dropping
    // the entity are both acceptable, as long as the file's content stays out.
    m.Build((work.Path() / "x.fb2").string());
    EXPECT_EQ(Utf8(m.Text()).find("SECRET"), std::string::npos);
}
