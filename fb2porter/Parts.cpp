/*
 * Gives a media file placed in the package a content type entry, unless the part already covers
 * it. The first AddMedia indexes the existing entries in lower case, and each new entry joins that
 * index, so a repeated name adds nothing. Without a loaded part the call does nothing.
 */
#include "fb2porter/Parts.h"

#include "platform/text/Text.h"

namespace FB2Converter {

namespace {
const char kContentTypesNs[] = "http://schemas.openxmlformats.org/package/2006/content-types";
}

void ContentTypes::AddMedia(const std::string& uriName, const std::string& contentType) {
    if (!loaded_)
        return;
    IXMLDOMElementPtr root = loaded_->documentElement();
    if (!root)
        return;
    if (!indexed_) {
        // One pass over the part; later media consult the index, not the elements.
        indexed_ = true;
        for (const IXMLDOMNodePtr& node : Nodes(root->childNodes())) {
            IXMLDOMElementPtr el = node;
            if (!el)
                continue;
            std::u16string name = el->baseName();
            if (name == u"Default") {
                if (auto e = el->getAttribute(u"Extension"))
                    extensions_.insert(text::Utf16ToUtf8(text::AsciiLower(*e)));
            } else if (name == u"Override") {
                if (auto p = el->getAttribute(u"PartName"))
                    partNames_.insert(text::Utf16ToUtf8(text::AsciiLower(*p)));
            }
        }
    }
    std::string partName = "/word/media/" + uriName;
    size_t dot = uriName.rfind('.');
    // Lower case, because part names compare without regard to ASCII case: "pic.PNG" is covered by
    // a Default for "png". A name without a dot has no extension and is matched by part name
    // alone.
    std::string ext = dot == std::string::npos ? "" : text::AsciiLower(uriName.substr(dot + 1));
    if ((!ext.empty() && extensions_.count(ext)) || partNames_.count(text::AsciiLower(partName)))
        return;
    // Created in the part's own namespace; otherwise the saved element would carry an empty xmlns
    // and not count as an Override.
    IXMLDOMElementPtr over = loaded_->createNode(NODE_ELEMENT, std::string_view("Override"),
                                                 std::string_view(kContentTypesNs));
    over->setAttribute(std::string_view("PartName"), std::string_view(partName));
    over->setAttribute(std::string_view("ContentType"), std::string_view(contentType));
    root->appendChild(over);
    partNames_.insert(text::AsciiLower(partName));
}

} // namespace FB2Converter
