// Attribute lookup by local name, so "href" finds "l:href", "xlink:href" and a plain "href".
#pragma once

#include "platform/xml/XmlDom.h"

#include <string>
#include <string_view>

namespace FB2Converter {

// The value of the first attribute (document order) whose local name is `name` exactly;
// empty when there is none or the node is not an element.
std::u16string GetAttributeByLocalName(MSXML2::IXMLDOMNode* node, std::u16string_view name);

} // namespace FB2Converter
