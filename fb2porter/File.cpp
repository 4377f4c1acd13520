#include "fb2porter/File.h"

#include "platform/text/Text.h"

namespace FB2Converter {

IXMLDOMDocumentPtr NewDocument() {
    IXMLDOMDocumentPtr doc;
    HRESULT hr = CreateDOMDocument(std::string_view("Msxml2.DOMDocument"), doc);
    if (FAILED(hr) || !doc)
        xml::ThrowXmlError(FAILED(hr) ? hr : E_POINTER, "cannot create a DOM document");
    return doc;
}

File::File(std::string originFolder, std::string_view partPath)
    : dom_(NewDocument()), originFolder_(std::move(originFolder)), partPath_(partPath) {
    // A body of many thousand paragraphs names a few dozen elements: one copy of each.
    dom_->shareNames();
}

File::~File() = default;

bool File::Load() {
    // A fresh document per load, so nodes made in dom_ never depend on what load replaces.
    loaded_ = NewDocument();
    // Nodes made in dom_ move into the loaded part: with the names in one place, as they are.
    loaded_->shareNamesWith(dom_);
    return loaded_->load(originFolder_ + partPath_);
}

bool File::Save(const std::string& folder) {
    if (!loaded_)
        xml::ThrowXmlError(E_POINTER, "part " + partPath_ + " was not read");
    loaded_->save(folder + partPath_);
    return true;
}

HolderPart::HolderPart(std::string originFolder, std::string_view partPath,
                       std::string_view holderName, std::string_view rootName,
                       std::string_view childName)
    : File(std::move(originFolder), partPath), holder_(dom_->createElement(holderName)),
      rootName_(rootName), childName_(childName) {}

bool HolderPart::Write(const std::string& folder) {
    if (holder_->hasChildNodes()) {
        if (!loaded_)
            xml::ThrowXmlError(E_POINTER, "part " + partPath_ + " was not read");
        IXMLDOMNodePtr root = loaded_->selectSingleNode(rootName_);
        if (!root)
            xml::ThrowXmlError(E_POINTER, "part " + partPath_ + " lacks its root " + rootName_);
        std::u16string childName = text::Utf8ToUtf16(childName_);
        for (const IXMLDOMNodePtr& child : Nodes(holder_->childNodes()))
            if (child->nodeName() == childName)
                root->appendChild(child);
    }
    return Save(folder);
}

} // namespace FB2Converter
