#include "fb2porter/Attributes.h"

namespace FB2Converter {

std::u16string GetAttributeByLocalName(MSXML2::IXMLDOMNode* node, std::u16string_view name) {
    if (!node)
        return {};
    MSXML2::IXMLDOMNamedNodeMapPtr attrs = node->attributes();
    if (!attrs)
        return {};
    long count = attrs->length();
    for (long i = 0; i < count; ++i) {
        MSXML2::IXMLDOMNodePtr attr = attrs->item(i);
        if (!attr)
            continue;
        // Namespace declarations are not attributes of the book.
        std::u16string qname = attr->nodeName();
        if (qname == u"xmlns" || qname.starts_with(u"xmlns:"))
            continue;
        if (attr->baseName() == name)
            return attr->nodeValue();
    }
    return {};
}

} // namespace FB2Converter
