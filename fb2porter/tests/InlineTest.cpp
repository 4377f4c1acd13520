// Runs, text and hyperlinks inside paragraphs.
#include "fb2porter/tests/ConverterTestSupport.h"

#include <gtest/gtest.h>

using namespace fb2test;
using namespace MSXML2;

namespace {

// "text" for a plain run, "[style]text" for a styled one, "{b}", "{sup}", "<anchor>text".
std::string Runs(IXMLDOMNode* p) {
    std::string s;
    // Only direct children are selected, so a run inside a hyperlink is not listed a second time.
    // The closing "|" of each entry makes the run boundaries visible in the expected string.
    for (const IXMLDOMNodePtr& c : Nodes(p->selectNodes(std::string_view("w:r|w:hyperlink")))) {
        std::string name = Utf8(c->nodeName());
        if (name == "w:hyperlink") {
            IXMLDOMNodePtr anchor = c->selectSingleNode(std::string_view("@w:anchor"));
            IXMLDOMNodePtr rid = c->selectSingleNode(std::string_view("@r:id"));
            // An internal link carries an anchor and shows as "#name"; any other shows its
            // relationship id.
            s += "<" + (anchor ? "#" + Utf8(anchor->text()) : Utf8(rid->text())) + ">";
            // Only a run in the Hyperlink style is read, so a link that lost its style would show
            // up without its text.
            s += Utf8(Text(c, "w:r[w:rPr/w:rStyle/@w:val='Hyperlink']/w:t")) + "|";
            continue;
        }
        if (IXMLDOMNodePtr st = c->selectSingleNode(std::string_view("w:rPr/w:rStyle/@w:val")))
            s += "[" + Utf8(st->text()) + "]";
        if (c->selectSingleNode(std::string_view("w:rPr/w:b")))
            s += "{b}";
        if (IXMLDOMNodePtr va = c->selectSingleNode(std::string_view("w:rPr/w:vertAlign/@w:val")))
            s += "{" + Utf8(va->text()) + "}";
        s += Utf8(Text(c, "w:t")) + "|";
    }
    return s;
}

} // namespace

// Nested markup is flattened: the strong word inside the emphasis joins its run without becoming
// bold. The newline, tab and blank between two elements shrink to one space, and the title inside
// the paragraph vanishes with its text.
TEST(InlineTest, RunsOfAParagraph) {
    TempDir work;
    Result r = ConvertText(
        Book("", "<body><p>Some <emphasis>em <strong>in</strong> text</emphasis> and "
                 "<strong>bold</strong>\n\t "
                 "<emphasis>it</emphasis> H<sub>2</sub>O x<sup>2</sup><code>mono</code>"
                 "<strikethrough>struck</strikethrough><title><p>t</p></title> end </p></body>"),
        work, false);
    ASSERT_EQ(r.hr, S_OK);
    IXMLDOMNodePtr p = r.document->selectSingleNode(std::string_view("//w:body/w:p[1]"));
    ASSERT_TRUE(p);
    // Blanks are kept verbatim; white space between two elements is one space; formatting
    // without a style of its own keeps its text.
    EXPECT_EQ(Runs(p), "Some |[EmphasisStyle]em in text| and |{b}bold| |[EmphasisStyle]it| "
                       "H|{subscript}2|O x|{superscript}2|mono|struck| end |");
    // Runs() prints no mark for strike-through or the monospaced font, so these two are checked on
    // their own.
    EXPECT_EQ(Count(r.document, "//w:r[w:t='struck']/w:rPr/w:strike"), 1);
    EXPECT_EQ(Count(r.document, "//w:r[w:t='mono']/w:rPr/w:rFonts[@w:ascii='Courier New']"), 1);
    // Comparing the two counts proves that every text carries the attribute; without it Word may
    // drop blanks at the ends of a run.
    EXPECT_EQ(Count(p, "w:r/w:t[@xml:space='preserve']"), Count(p, "w:r/w:t"));
}

TEST(InlineTest, InternalAndExternalLinks) {
    TempDir work;
    // The image inside the external link has no binary and disappears, so the texts around it read
    // as one: "web " and "site" give "web site".
    Result r = ConvertText(Book("", "<body><p>See<a l:href='#n1' type='note'>1</a> and <a "
                                    "l:href='http://example.org/a?b=1&amp;c'>web "
                                    "<image l:href='#x'/>site</a><a>no href</a></p></body>"),
                           work, false);
    ASSERT_EQ(r.hr, S_OK);
    IXMLDOMNodePtr p = r.document->selectSingleNode(std::string_view("//w:body/w:p[1]"));
    // A link without an address keeps its text but makes no empty relationship.
    EXPECT_EQ(Runs(p), "See|<#n1>1| and |<rId10>web site|no href|");
    EXPECT_EQ(Count(p, "w:hyperlink[@w:history='1']"), 2);
    EXPECT_EQ(Count(p, ".//w:drawing"), 0);
    auto rels = LoadPart(work.Path() / "out", "word/_rels/document.xml.rels");
    // The address holds a plain "&", because the parser has already resolved the book's "&amp;".
    EXPECT_EQ(Utf8(Text(rels, "//rel:Relationship[@Id='rId10']/@Target")),
              "http://example.org/a?b=1&c");
    EXPECT_EQ(Utf8(Text(rels, "//rel:Relationship[@Id='rId10']/@TargetMode")), "External");
    EXPECT_EQ(Count(rels, "//rel:Relationship[@Target='']"), 0);
}
