// The UTF-8 serialiser against libxml2's own writer: the same bytes for every kind of node,
// escape and namespace declaration it covers, and trees it does not cover left to libxml2.
#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlInternal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace MSXML2;

namespace {

xmlDocPtr Raw(const IXMLDOMDocumentPtr& doc) {
    return DomAccess::StateOf(doc.get()).doc;
}

// Both writers on the same tree; the fast one must take it.
void ExpectSameBytes(const IXMLDOMDocumentPtr& doc, const std::string& label) {
    std::string fast;
    ASSERT_TRUE(xml::detail::SerializeUtf8(Raw(doc), fast)) << label;
    EXPECT_EQ(fast, xml::detail::SerializeDocument(Raw(doc), "UTF-8")) << label;
    EXPECT_EQ(doc->saveToString(), fast) << label;
    std::string pieces;
    doc->saveTo([&pieces](std::string_view piece) {
        pieces += piece;
        return true;
    });
    EXPECT_EQ(pieces, fast) << label;
    // A file gets the same bytes, written in pieces.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("xmlserialize_" + std::to_string(::getpid()) + ".xml");
    doc->save(path.string());
    std::ifstream in(path, std::ios::binary);
    std::string saved((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(path);
    EXPECT_EQ(saved, fast) << label;
}

TEST(XmlSerialize, ParsedDocumentsGiveLibxmlBytes) {
    const char* cases[] = {
        // Declaration, comments and processing instructions around the root.
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- before --><?pi some data?><?bare?>"
        "<r/><!-- after -->",
        // Namespaces: default, prefixed, undeclared, quotes in their names.
        "<r xmlns=\"urn:d\" xmlns:a=\"urn:a\" a:x=\"1\"><a:e xmlns:q='urn:\"q\"' q:y=\"2\"/>"
        "<e xmlns=\"\"/><z xmlns:z=\"urn:&quot;'z\" z:k=\"v\"/></r>",
        // Escapes in text and attributes, characters kept as they are.
        "<r a=\"&lt;&amp;&gt;&quot;'&#10;&#9;&#13; x\" b='\"'>t &amp; &lt; &gt; \" ' "
        "a&#13;b\n\tc</r>",
        // Non-ASCII names, values and text.
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><\xc3\xbc \xc3\xa4=\"\xc3\xb6 \xe2\x82\xac\">"
        "\xf0\x9f\x98\x80 \xd0\xb6</\xc3\xbc>",
        // Sections of character data, split where they would end early, and empty ones.
        "<r><![CDATA[a < b & c]]><![CDATA[x]]]]><![CDATA[>y]]><![CDATA[]]><e><![CDATA[]]]]>"
        "<![CDATA[>]]></e></r>",
        // Nesting, empty elements, xml:space and white space that stays.
        "<a xml:space=\"preserve\"><b><c> </c><d/></b>  <e x=\"\"/></a>",
    };
    for (const char* xml : cases) {
        IXMLDOMDocumentPtr doc = CreateDOMDocument();
        doc->put_preserveWhiteSpace(true);
        ASSERT_TRUE(doc->loadXML(std::string_view(xml))) << xml;
        ExpectSameBytes(doc, xml);
    }
}

TEST(XmlSerialize, BuiltAndMovedNodesGiveLibxmlBytes) {
    IXMLDOMDocumentPtr doc = CreateDOMDocument();
    ASSERT_TRUE(
        doc->loadXML(std::string_view("<w:document xmlns:w=\"urn:w\"><w:body/></w:document>")));
    IXMLDOMNodePtr body = doc->selectSingleNode(std::string_view("w:document/w:body"));
    ASSERT_TRUE(body);
    // Nodes made in another document, bound when they arrive.
    IXMLDOMDocumentPtr other = CreateDOMDocument();
    IXMLDOMElementPtr p = other->createElement(std::string_view("w:p"));
    IXMLDOMElementPtr t = other->createElement(std::string_view("w:t"));
    t->setAttribute(std::string_view("xml:space"), std::string_view("preserve"));
    t->setAttribute(std::string_view("w:odd"), std::string_view("a\"b<c>d&e\nf\tg\rh]]>"));
    t->appendChild(other->createTextNode(std::string_view("x\ry]]>z & <w> \xc3\xa9")));
    p->appendChild(t);
    p->appendChild(other->createComment(std::u16string_view(u" a note ")));
    p->appendChild(
        other->createProcessingInstruction(std::string_view("target"), std::string_view("data")));
    body->appendChild(p);
    IXMLDOMElementPtr plain = doc->createElement(std::string_view("plain"));
    plain->setAttribute(std::string_view("name"), std::string_view(""));
    body->appendChild(plain);
    ExpectSameBytes(doc, "built");
}

TEST(XmlSerialize, TreesItDoesNotCoverAreLeftToLibxml) {
    IXMLDOMDocumentPtr doc = CreateDOMDocument();
    ASSERT_TRUE(doc->loadXML(std::string_view("<!DOCTYPE r><r>x</r>")));
    std::string out = "kept";
    bool failed = true;
    EXPECT_FALSE(xml::detail::SerializeUtf8(Raw(doc), out, {}, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(out, "kept");
    // Saving still gives libxml2's bytes.
    EXPECT_EQ(doc->saveToString(), xml::detail::SerializeDocument(Raw(doc), "UTF-8"));
    std::string pieces;
    doc->saveTo([&pieces](std::string_view piece) {
        pieces += piece;
        return true;
    });
    EXPECT_EQ(pieces, doc->saveToString());
}

TEST(XmlSerialize, FailedWriteIsReported) {
    IXMLDOMDocumentPtr doc = CreateDOMDocument();
    ASSERT_TRUE(doc->loadXML(std::string_view("<r>text</r>")));
    std::string out;
    bool failed = false;
    EXPECT_FALSE(xml::detail::SerializeUtf8(
        Raw(doc), out, [](std::string&) { return false; }, &failed));
    EXPECT_TRUE(failed);
    EXPECT_THROW(doc->saveTo([](std::string_view) { return false; }), xml::XmlError);
}

} // namespace
