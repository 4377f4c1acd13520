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
    std::string partName = "/word/media/" + uriName;
    size_t dot = uriName.rfind('.');
    std::u16string ext = dot == std::string::npos
                             ? u""
                             : text::Utf8ToUtf16(text::AsciiLower(uriName.substr(dot + 1)));
    for (const IXMLDOMNodePtr& node : Nodes(root->childNodes())) {
        IXMLDOMElementPtr el = node;
        if (!el)
            continue;
        if (el->baseName() == u"Default" && !ext.empty()) {
            auto e = el->getAttribute(u"Extension");
            if (e && text::AsciiLower(*e) == ext)
                return;
        }
        if (el->baseName() == u"Override") {
            auto p = el->getAttribute(u"PartName");
            if (p && text::EqualsNoCase(*p, text::Utf8ToUtf16(partName)))
                return;
        }
    }
    IXMLDOMElementPtr over = loaded_->createNode(NODE_ELEMENT, std::string_view("Override"),
                                                 std::string_view(kContentTypesNs));
    over->setAttribute(std::string_view("PartName"), std::string_view(partName));
    over->setAttribute(std::string_view("ContentType"), std::string_view(contentType));
    root->appendChild(over);
}

} // namespace FB2Converter
