/*
 * Looks up attributes and tidies white space in a book's XML tree. The name tests decide what
 * DropLayoutWhiteSpace does with a blank text node: under a parent that holds running text it
 * shrinks to one space, elsewhere it is removed. The tree is changed in place.
 */
#include "fb2porter/Attributes.h"

#include <vector>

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
        // The colon in the prefix test matters: an attribute called "xmlnsfoo" is still
        // considered.
        if (qname == u"xmlns" || qname.starts_with(u"xmlns:"))
            continue;
        if (attr->baseName() == name)
            return attr->nodeValue();
    }
    return {};
}

// Empty text counts as blank. A no-break space does not, so text holding one is kept.
bool IsBlank(std::u16string_view text) {
    for (char16_t c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    return true;
}

bool IsInlineElement(std::u16string_view name) {
    for (std::u16string_view n :
         {u"strong", u"emphasis", u"style", u"a", u"strikethrough", u"sub", u"sup", u"code"})
        if (name == n)
            return true;
    return false;
}

namespace {

bool HoldsInlineContent(std::u16string_view name) {
    for (std::u16string_view n : {u"p", u"v", u"subtitle", u"text-author", u"td", u"th"})
        if (name == n)
            return true;
    return IsInlineElement(name);
}

} // namespace

// The node must not be null. Visiting order does not matter, because each node is judged by its
// own name and direct children alone.
void DropLayoutWhiteSpace(MSXML2::IXMLDOMNode* node) {
    // An explicit stack: books nest deeply enough to make recursion a risk.
    std::vector<MSXML2::IXMLDOMNodePtr> pending{node};
    while (!pending.empty()) {
        MSXML2::IXMLDOMNodePtr current = pending.back();
        pending.pop_back();
        // The parent's name decides, not the neighbours: in a "p", a line break between "strong"
        // and "emphasis" becomes " ", while the same break between two "p" elements of a "section"
        // goes.
        bool keep = HoldsInlineContent(current->nodeName());
        for (const MSXML2::IXMLDOMNodePtr& child : current->childNodes()) {
            MSXML2::DOMNodeType type = child->nodeType();
            if (type == MSXML2::NODE_ELEMENT)
                pending.push_back(child);
            else if (type == MSXML2::NODE_TEXT && IsBlank(child->nodeValue())) {
                // Between words, a line break and indent read as the one space they stand for.
                if (keep)
                    child->put_nodeValue(std::u16string_view(u" "));
                else
                    current->removeChild(child);
            }
        }
    }
}

} // namespace FB2Converter
