/*
 * Checks which nodes selectNodes and selectSingleNode return under two query languages: XPath,
 * where prefixes are bound through SelectionNamespaces, and the default one, where a name matches
 * as it is written. The tests parse a constant document, run a table of expressions over it and
 * compare joined texts or node counts. SCOPED_TRACE puts the expression or program id into a
 * failure message. Malformed input has to raise XmlError, whereas a well-formed expression that
 * matches nothing gives an empty result.
 */
#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"

#include <gtest/gtest.h>

using namespace MSXML2;

namespace {

std::string U8(const std::u16string& s) {
    return text::Utf16ToUtf8(s);
}

const char* const kRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://x/styles\" Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId8\" Type=\"http://x/footer\" Target=\"footer1.xml\"/>"
    "<Relationship Id=\"rId9\" Type=\"http://x/footer\" Target=\"footer2.xml\"/>"
    "</Relationships>";

const char* const kWord =
    "<w:document xmlns:w='urn:w' xmlns:r='urn:r'><w:body>"
    "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r></w:p>"
    "<w:p><w:hyperlink r:id='rId3'><w:r><w:t>c</w:t></w:r></w:hyperlink></w:p>"
    "</w:body></w:document>";

// The comma is added once out holds something, so three nodes a, b and c give "a,b,c". An empty
// list gives "", which is how the table below expresses no match.
std::string Joined(const IXMLDOMNodeListPtr& list) {
    std::string out;
    for (const auto& n : list)
        out += (out.empty() ? "" : ",") + U8(n->text());
    return out;
}

} // namespace

TEST(XmlSelect, XPathWithSelectionNamespaces) {
    IXMLDOMDocumentPtr doc;
    ASSERT_EQ(CreateDOMDocument(u"Msxml2.DOMDocument.6.0", doc), S_OK);
    ASSERT_TRUE(doc->loadXML(kWord));
    // The document calls urn:r by the prefix r, the query calls it rel. The attribute is still
    // found, because prefixes are compared by the URI they stand for. Both quote styles and the
    // double space must parse too.
    doc->setProperty("SelectionNamespaces", "xmlns:w='urn:w'  xmlns:rel=\"urn:r\"");
    struct Case {
        const char* expr;
        const char* texts;
    } cases[] = {
        {"//w:t", "a,b,c"},
        {"/w:document/w:body/w:p[1]//w:t", "a,b"},
        {"//w:hyperlink/@rel:id", "rId3"},
        {"//w:p[count(w:r) = 2]/w:r[last()]", "b"},
        {"//w:t[. = 'c']/ancestor::w:p/preceding-sibling::w:p/w:r[2]/w:t", "b"},
        {"//w:r[following::w:hyperlink]/w:t", "a,b"},
        {"//p", ""}, // unprefixed names are in no namespace under XPath
    };
    // In the count case the first paragraph has two w:r children and yields its last, "b". The
    // second paragraph's run sits inside w:hyperlink, so its count is 0 and it drops out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(Joined(doc->selectNodes(c.expr)), c.texts);
    }
    EXPECT_THROW(doc->selectNodes("//x:t"), xml::XmlError); // unbound prefix
    EXPECT_THROW(doc->selectNodes("//w:t["), xml::XmlError);
    EXPECT_THROW(doc->setProperty("SelectionNamespaces", "w='urn:w'"), xml::XmlError);
}

TEST(XmlSelect, RelationshipTargetsByType) {
    // The star matches elements in whatever namespace and the attributes have no prefix, so both
    // program ids must give the same targets despite the default namespace.
    for (const char* progId : {"Msxml2.DOMDocument.6.0", "Msxml2.DOMDocument"}) {
        SCOPED_TRACE(progId);
        IXMLDOMDocumentPtr doc;
        ASSERT_EQ(CreateDOMDocument(progId, doc), S_OK);
        ASSERT_TRUE(doc->loadXML(kRels));
        EXPECT_EQ(Joined(doc->selectNodes("//*[@Type='http://x/footer']/@Target")),
                  "footer1.xml,footer2.xml");
    }
}

TEST(XmlSelect, DefaultLanguageMatchesNamesAsWritten) {
    IXMLDOMDocumentPtr doc = CreateDOMDocument();
    ASSERT_TRUE(doc->loadXML(kRels));
    struct Case {
        const char* expr;
        long count;
    } cases[] = {
        {"Relationships/Relationship", 3},
        {"Relationships/Relationship[@Id = 'rId8']", 1},
        {"Relationships/Relationship[2]", 1},
        {"//Relationship[@Target and @Id != 'rId1']", 2},
        {"Relationships/*", 3},
        {"Relationships/child::Relationship", 3},
        {"Relationships/Relationship/@Id", 3},
        {"Relationships/Relationship[position() mod 2 = 1]", 2},
        {"Relationships/Relationship[count(@*) * 2 = 6]", 3},
        {"Relationships/Relationship[contains(@Target, 'footer')]", 2},
        {"/Relationships", 1},
        {"Relationships/relationship", 0}, // case matters
    };
    // Two cases worked out: positions 1 and 3 satisfy position() mod 2 = 1, giving 2. Each
    // Relationship has three attributes, and 3 * 2 = 6 keeps all 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(doc->selectNodes(c.expr)->length(), c.count);
    }
    // Relative to a node.
    IXMLDOMNodePtr root = doc->documentElement();
    EXPECT_EQ(U8(root->selectSingleNode("Relationship[last()]/@Target")->text()), "footer2.xml");
    EXPECT_EQ(U8(root->selectSingleNode("..")->nodeName()), "#document");
    EXPECT_FALSE(root->selectSingleNode("Nothing"));
    // Switching to XPath changes how unprefixed names match in a default namespace.
    doc->setProperty("SelectionLanguage", "XPath");
    EXPECT_EQ(doc->selectNodes("Relationships/Relationship")->length(), 0);
}

TEST(XmlSelect, SelectionOnDetachedNodes) {
    IXMLDOMDocumentPtr doc = CreateDOMDocument();
    ASSERT_TRUE(doc->loadXML("<r/>"));
    // The holder is not inserted into the tree, and no declaration binds its w prefix.
    IXMLDOMElementPtr holder = doc->createElement("w:body");
    holder->appendChild(doc->createElement("w:style"));
    holder->appendChild(doc->createElement("w:style"));
    EXPECT_EQ(holder->selectNodes("w:style")->length(), 2);
    EXPECT_EQ(holder->childNodes()->length(), 2);
    // A search from the document walks its own tree, which holds just r, so the detached children
    // must not show up.
    EXPECT_EQ(doc->getElementsByTagName("w:style")->length(), 0);
}
