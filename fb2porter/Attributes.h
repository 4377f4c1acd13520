// Attribute lookup by local name, so "href" finds "l:href", "xlink:href" and a plain "href".
#pragma once

#include "platform/xml/XmlDom.h"

#include <string>
#include <string_view>

namespace FB2Converter {

// The value of the first attribute (document order) whose local name is `name` exactly;
// empty when there is none or the node is not an element.
std::u16string GetAttributeByLocalName(MSXML2::IXMLDOMNode* node, std::u16string_view name);

// True when `text` holds nothing but XML white space.
bool IsBlank(std::u16string_view text);
// The book's inline formatting elements (strong, emphasis, style, a, strikethrough, sub, sup,
// code).
bool IsInlineElement(std::u16string_view name);
// Drops the white-space-only text nodes of a book loaded with white space preserved, except
// where they separate words (inside paragraphs, verse lines, cells and inline elements), which
// become single spaces.
void DropLayoutWhiteSpace(MSXML2::IXMLDOMNode* node);

} // namespace FB2Converter
