// Package part files: each part is loaded from the unpacked template (the origin folder)
// into a DOM of its own and saved into the destination package folder.
#pragma once

#include "fb2porter/PackageOutput.h"
#include "platform/xml/XmlDom.h"

#include <string>
#include <string_view>
#include <vector>

namespace FB2Converter {

using namespace MSXML2;

// A copy of a node list, safe to loop over while the loop moves the nodes.
inline std::vector<IXMLDOMNodePtr> Nodes(const IXMLDOMNodeListPtr& list) {
    return std::vector<IXMLDOMNodePtr>(list->begin(), list->end());
}

// Creates a DOM document of the kind the converter works with; raises on failure.
IXMLDOMDocumentPtr NewDocument();

class File {
public:
    File(std::string originFolder, std::string_view partPath);
    virtual ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    virtual bool Read() = 0;
    virtual bool Write(PackageOutput& out) = 0;
    // Writes the part into the package folder `folder`.
    bool Write(const std::string& folder);

    const std::string& PartPath() const { return partPath_; }
    // The loaded part (empty before Read or after a failed one).
    IXMLDOMDocument* Loaded() const { return loaded_; }
    // The DOM in which the converter creates new nodes for this part.
    IXMLDOMDocument* Dom() const { return dom_; }

protected:
    // Loads origin folder + part path; false for a missing or malformed file.
    bool Load();
    // Puts the loaded part into the package under its part path; raises when that fails.
    bool Save(PackageOutput& out);

    IXMLDOMDocumentPtr dom_;
    IXMLDOMDocumentPtr loaded_;
    std::string originFolder_;
    std::string partPath_;
};

// A part saved as the template holds it.
class PlainPart : public File {
public:
    using File::File;
    using File::Write;
    bool Read() override { return Load(); }
    bool Write(PackageOutput& out) override { return Save(out); }
};

// A part that collects new children in a holder element and moves them under the loaded
// part's root when it is written.
class HolderPart : public File {
public:
    HolderPart(std::string originFolder, std::string_view partPath, std::string_view holderName,
               std::string_view rootName, std::string_view childName);
    using File::Write;
    bool Read() override { return Load(); }
    bool Write(PackageOutput& out) override;
    IXMLDOMElement* Holder() const { return holder_; }

protected:
    IXMLDOMElementPtr holder_;
    std::string rootName_;
    std::string childName_;
};

} // namespace FB2Converter
