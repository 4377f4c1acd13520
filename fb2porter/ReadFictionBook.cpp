/*
 * Walks the children of the book's root in document order and sends them to the document part by
 * way of Package. A description yields the cover, the annotations and the contents placeholder, a
 * body is converted block by block, and a binary is stored as media. The walk uses up the parsed
 * document, because converted blocks are emptied: whatever else is needed from a body must be read
 * before it.
 */
#include "fb2porter/ReadFictionBook.h"

#include "fb2porter/Attributes.h"
#include "fb2porter/Metadata.h"
#include "fb2porter/Package.h"

namespace FB2Converter {

bool ReadFictionBook::Walk(Metadata& metadata, Package& package) {
    IXMLDOMNodeListPtr nodes = metadata.Dom()->selectNodes(std::string_view("FictionBook/*"));
    bool firstBody = true;
    for (const IXMLDOMNodePtr& node : *nodes) {
        std::u16string name = node->nodeName();
        if (name == u"description") {
            ReadDescription(node, package);
        } else if (name == u"body") {
            package.GetDocument().inFirstBody = firstBody;
            firstBody = false;
            ReadBody(node, package);
        } else if (name == u"binary") {
            ReadBinary(node, package);
        }
    }
    return true;
}

void ReadFictionBook::ReadDescription(IXMLDOMNode* description, Package& package) {
    for (const IXMLDOMNodePtr& child : Nodes(description->childNodes())) {
        if (child->nodeName() != u"title-info")
            continue;
        if (IXMLDOMElementPtr image =
                child->selectSingleNode(std::string_view("./coverpage/image"))) {
            // Set before the conversion, which receives this same node and so can see the mark.
            image->setAttribute(std::string_view("RuvCover"), std::string_view("true"));
            package.ConvertBodyNode(image);
        }
        FindAnnotations(child, package);
    }
    // Comes after the loop, so that the contents follow the cover and the annotations.
    if (generateContents_)
        package.GetDocument().AddContentsPlaceholder();
}

// Searches at any depth but does not look inside an annotation it has found, so a nested one is
// not handed over a second time.
void ReadFictionBook::FindAnnotations(IXMLDOMNode* element, Package& package) {
    for (const IXMLDOMNodePtr& child : Nodes(element->childNodes())) {
        if (child->nodeName() == u"annotation")
            package.WriteAnnotation(child);
        else
            FindAnnotations(child, package);
    }
}

void ReadFictionBook::ReadBody(IXMLDOMNode* body, Package& package) {
    std::vector<IXMLDOMNodePtr> children = Nodes(body->childNodes());
    for (IXMLDOMNodePtr& child : children) {
        package.GetDocument().atBodyChild = true;
        package.ConvertBodyNode(child);
        // Converted: the block's content goes (emptied in place, which is cheaper than
        // moving it out), so the book and the package never both stand whole in memory.
        if (child->nodeType() == NODE_ELEMENT)
            child->put_text(std::string_view());
        child = nullptr;
    }
}

void ReadFictionBook::ReadBinary(IXMLDOMNode* binary, Package& package) {
    // The content type plays no part: the picture's own bytes tell its kind.
    package.WriteBinary(binary, GetAttributeByLocalName(binary, u"id"));
}

} // namespace FB2Converter
