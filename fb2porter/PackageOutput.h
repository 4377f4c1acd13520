// Where a conversion puts the parts of its package: a folder, as ConvertBook writes it, or
// anything else that takes the parts one by one (a caller that zips them in memory).
#pragma once

#include "platform/xml/XmlDom.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace FB2Converter {

class PackageOutput {
public:
    virtual ~PackageOutput() = default;
    // Called once before the first part is put.
    virtual void Begin() {}
    // The part `name` ("/word/document.xml") as `doc` saves it; raises when it cannot be
    // stored.
    virtual void PutXml(const std::string& name, const MSXML2::IXMLDOMDocument& doc) = 0;
    // A picture (a part below "/word/media/"), written fresh; false when it cannot be stored.
    virtual bool PutMedia(const std::string& name, std::span<const uint8_t> bytes) = 0;
    // A part as the file `from` holds it; false when it cannot be stored. Pictures are
    // written fresh, as by PutMedia.
    virtual bool CopyPart(const std::string& name, const std::string& from) = 0;
    // Whether a part of this name was stored.
    virtual bool Holds(const std::string& name) const = 0;
};

// The package as files below a folder.
class FolderOutput : public PackageOutput {
public:
    explicit FolderOutput(std::string folder) : folder_(std::move(folder)) {}
    void Begin() override;
    void PutXml(const std::string& name, const MSXML2::IXMLDOMDocument& doc) override;
    bool PutMedia(const std::string& name, std::span<const uint8_t> bytes) override;
    bool CopyPart(const std::string& name, const std::string& from) override;
    bool Holds(const std::string& name) const override;

private:
    std::string folder_;
};

// The package's parts in memory, in the order they were put; a part put again replaces its
// bytes where it stands.
class MemoryOutput : public PackageOutput {
public:
    void PutXml(const std::string& name, const MSXML2::IXMLDOMDocument& doc) override;
    bool PutMedia(const std::string& name, std::span<const uint8_t> bytes) override;
    bool CopyPart(const std::string& name, const std::string& from) override;
    bool Holds(const std::string& name) const override;
    // Names without the leading "/", as they stand in an archive.
    std::vector<std::pair<std::string, std::string>>& Parts() { return parts_; }

private:
    void Put(const std::string& name, std::string bytes);
    std::vector<std::pair<std::string, std::string>> parts_;
    std::map<std::string, size_t> index_; // name as put -> place in parts_
};

} // namespace FB2Converter
