/*
 * Collects the relationships that a book adds to the main document and hands out the Ids by which
 * drawings and links refer to them. Pictures are remembered by target, so a drawing can look up
 * its Id later; a hyperlink's Id is returned at once. Writing first drops pictures whose file did
 * not reach the package, then lets HolderPart move the rest under the template's root. The media
 * files must therefore be in the output before Write runs.
 */
#include "fb2porter/DocumentRels.h"

#include "fb2porter/Attributes.h"
#include "fb2porter/MediaHelpers.h"
#include "platform/text/Text.h"

namespace FB2Converter {

namespace {
const char kRelsNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
const char kImageType[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const char kLinkType[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
} // namespace

// Pictures and links share one counter, so the first gets rId10 and the next rId11. Ids must be
// unique within the part, so the template's own have to stay clear of that range.
IXMLDOMElementPtr DocumentRels::NewRelationship(const char* type, const std::u16string& target) {
    // The holder's child count, kept as a number so many links stay linear.
    std::string id = "rId" + std::to_string(pending_++ + 10);
    IXMLDOMElementPtr rel =
        dom_->createNode(NODE_ELEMENT, std::string_view("Relationship"), std::string_view(kRelsNs));
    rel->setAttribute(std::string_view("Id"), std::string_view(id));
    rel->setAttribute(std::string_view("Type"), std::string_view(type));
    rel->setAttribute(u"Target", target);
    return rel;
}

void DocumentRels::AddImage(const std::u16string& fileName) {
    std::u16string target = u"media/" + text::Utf8ToUtf16(MediaUriName(fileName));
    IXMLDOMElementPtr rel = NewRelationship(kImageType, target);
    holder_->appendChild(rel);
    // The target holds the URI form of the name, while the value keeps the plain name under which
    // the file is stored; Write needs the latter. For a repeated name both maps keep the first
    // entry.
    imageFiles_.emplace(target, text::Utf16ToUtf8(fileName));
    imageIds_.emplace(target, GetAttributeByLocalName(rel, u"Id"));
}

std::string DocumentRels::AddHyperlink(const std::u16string& target) {
    IXMLDOMElementPtr rel = NewRelationship(kLinkType, target);
    // External marks the target as an address outside the package instead of a part in it.
    rel->setAttribute(std::string_view("TargetMode"), std::string_view("External"));
    holder_->appendChild(rel);
    return text::Utf16ToUtf8(GetAttributeByLocalName(rel, u"Id"));
}

std::u16string DocumentRels::FindIdByTarget(const std::u16string& fileName) const {
    // The key must be built just as in AddImage, or the lookup misses.
    auto it = imageIds_.find(u"media/" + text::Utf8ToUtf16(MediaUriName(fileName)));
    return it == imageIds_.end() ? std::u16string() : it->second;
}

bool DocumentRels::Write(PackageOutput& out) {
    std::u16string imageType = text::Utf8ToUtf16(kImageType);
    for (const IXMLDOMNodePtr& rel : Nodes(holder_->childNodes())) {
        if (GetAttributeByLocalName(rel, u"Type") != imageType)
            continue;
        auto it = imageFiles_.find(GetAttributeByLocalName(rel, u"Target"));
        // Only new relationships sit in the holder, so the template's own pictures are not checked
        // here.
        if (it == imageFiles_.end() || !out.Holds("/word/media/" + it->second))
            holder_->removeChild(rel);
    }
    return HolderPart::Write(out);
}

} // namespace FB2Converter
