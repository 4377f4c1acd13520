/*
 * Checks the exact text xml::EscapeAttribute returns for UTF-8 input, then that the DOM parser
 * turns it back into the same value.
 */
#include "platform/xml/XmlEscape.h"
#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"

#include <gtest/gtest.h>

using namespace MSXML2;

TEST(XmlEscape, AttributeValues) {
    // Tab, newline and carriage return become references because a parser turns literal ones in an
    // attribute into spaces. Input counts as raw text, so "&amp;" is escaped again. The apostrophe
    // stays, so the result suits double-quoted attributes only.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e'f"},
        {"tab\there\nline\rcr", "tab&#9;here&#10;line&#13;cr"},
        {"&amp;", "&amp;amp;"},
        {"\xD0\x9F\xD1\x80\xD0\xB8 \xE2\x82\xAC", "\xD0\x9F\xD1\x80\xD0\xB8 \xE2\x82\xAC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xml::EscapeAttribute(c.in), c.out) << c.in;
}

// What is escaped reads back unchanged, through the parser and through the DOM's own output.
TEST(XmlEscape, RoundTripsThroughTheParser) {
    const std::string value = "a & b < c > d \"q\" 's'\tx\ny\r\nz  \xE2\x82\xAC";
    IXMLDOMDocumentPtr doc = CreateDOMDocument();
    ASSERT_TRUE(doc->loadXML("<r v=\"" + xml::EscapeAttribute(value) + "\"/>"));
    std::optional<std::u16string> read = doc->documentElement()->getAttribute("v");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(text::Utf16ToUtf8(*read), value);

    IXMLDOMDocumentPtr again = CreateDOMDocument();
    ASSERT_TRUE(again->loadXML(doc->xml()));
    EXPECT_EQ(text::Utf16ToUtf8(*again->documentElement()->getAttribute("v")), value);
    // The DOM must choose the same references and quotes as EscapeAttribute here.
    EXPECT_EQ(text::Utf16ToUtf8(doc->documentElement()->getAttributeNode("v")->xml()),
              "v=\"" + xml::EscapeAttribute(value) + "\"");
}
