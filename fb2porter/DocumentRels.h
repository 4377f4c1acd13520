// The main document's relationships part: the template's relationships plus one per
// picture and one per external hyperlink of the book.
#pragma once

#include "fb2porter/File.h"

#include <map>
#include <string>

namespace FB2Converter {

class DocumentRels : public HolderPart {
public:
    explicit DocumentRels(std::string origin)
        : HolderPart(std::move(origin), "/word/_rels/document.xml.rels", "w:body", "Relationships",
                     "Relationship") {}

    // `fileName` is a media file name without folder.
    void AddImage(const std::u16string& fileName);
    std::string AddHyperlink(const std::u16string& target);
    // The Id of the image relationship whose target is exactly this media file; empty when
    // the book has no such binary.
    std::u16string FindIdByTarget(const std::u16string& fileName) const;
    // Image relationships whose media file is not in the written package are left out, so
    // no relationship points at a missing part.
    using File::Write;
    bool Write(PackageOutput& out) override;

private:
    IXMLDOMElementPtr NewRelationship(const char* type, const std::u16string& target);
    std::map<std::u16string, std::string> imageFiles_;  // target -> media file name (UTF-8)
    std::map<std::u16string, std::u16string> imageIds_; // target -> Id, first added wins
    long pending_ = 0;
};

} // namespace FB2Converter
