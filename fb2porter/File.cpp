/*
 * Carries package parts from the template folder into the finished package. A File loads its XML
 * into loaded_, while new nodes are made in dom_ and moved over before saving; HolderPart does
 * this for parts that grow by a list of children. Output goes through PackageOutput, either to a
 * folder on disk or to named byte strings in memory. Reading has to come before writing, because
 * saving a part that was not loaded raises an error.
 */
#include "fb2porter/File.h"

#include "platform/text/Text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace FB2Converter {

namespace fs = std::filesystem;

namespace {
bool IsMedia(const std::string& name) {
    // A search allowed to match only at position 0 is a test for the prefix.
    return name.rfind("/word/media/", 0) == 0;
}
} // namespace

void FolderOutput::Begin() {
    // mkdir makes one level at a time, so /word comes before its subfolders. Results are ignored,
    // which lets folders that already exist pass.
    for (const char* sub :
         {"/word", "/docProps", "/_rels", "/word/_rels", "/word/theme", "/word/media"})
        ::mkdir((folder_ + sub).c_str(), 0755);
}

void FolderOutput::PutXml(const std::string& name, const IXMLDOMDocument& doc) {
    doc.save(folder_ + name);
}

bool FolderOutput::PutMedia(const std::string& name, std::span<const uint8_t> bytes) {
    std::string to = folder_ + name;
    std::error_code ec;
    fs::create_directories(folder_ + "/word/media", ec);
    fs::remove(to, ec); // never write through a link someone left there
    FILE* f = std::fopen(to.c_str(), "wb");
    if (!f)
        return false;
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // too, since buffered bytes may fail to reach the disk only at that point.
    return std::fclose(f) == 0 && written;
}

bool FolderOutput::CopyPart(const std::string& name, const std::string& from) {
    std::string to = folder_ + name;
    std::error_code ec;
    // Media files have any old entry removed before the copy; other parts are overwritten in
    // place.
    if (IsMedia(name)) {
        fs::create_directories(folder_ + "/word/media", ec);
        fs::remove(to, ec);
    }
    // With an error code passed in, a missing source or a failed copy returns false instead of
    // throwing.
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

// Asks the disk, not a record of what was written, so a file left by an earlier run counts as
// well.
bool FolderOutput::Holds(const std::string& name) const {
    std::error_code ec;
    return fs::is_regular_file(folder_ + name, ec);
}

void MemoryOutput::Put(const std::string& name, std::string bytes) {
    // parts_.size() is the position a new part will take. If the name is already known, emplace
    // changes nothing and the old position is used, so the bytes are replaced and the order of
    // parts is kept.
    auto [it, added] = index_.emplace(name, parts_.size());
    if (added)
        parts_.emplace_back(name.substr(name.rfind('/', 0) == 0 ? 1 : 0), std::move(bytes));
    else
        parts_[it->second].second = std::move(bytes);
}

void MemoryOutput::PutXml(const std::string& name, const IXMLDOMDocument& doc) {
    Put(name, doc.saveToString());
}

bool MemoryOutput::PutMedia(const std::string& name, std::span<const uint8_t> bytes) {
    Put(name, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return true;
}

bool MemoryOutput::CopyPart(const std::string& name, const std::string& from) {
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad())
        return false;
    // The part is stored only after the whole file has been read, so a failed copy leaves the
    // package unchanged.
    Put(name, std::move(bytes));
    return true;
}

bool MemoryOutput::Holds(const std::string& name) const {
    return index_.count(name) != 0;
}

IXMLDOMDocumentPtr NewDocument() {
    IXMLDOMDocumentPtr doc;
    HRESULT hr = CreateDOMDocument(std::string_view("Msxml2.DOMDocument"), doc);
    // A success code with a null document is treated as a failure too, so callers need not test
    // the result.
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

bool File::Write(const std::string& folder) {
    FolderOutput out(folder);
    // Calls the virtual overload, so a derived part adds its own content first.
    return Write(out);
}

bool File::Save(PackageOutput& out) {
    if (!loaded_)
        xml::ThrowXmlError(E_POINTER, "part " + partPath_ + " was not read");
    out.PutXml(partPath_, *loaded_);
    return true;
}

// The holder is only a container in dom_, and its name need not match the root: DocumentRels holds
// its relationships in a w:body. The holder itself is not written.
HolderPart::HolderPart(std::string originFolder, std::string_view partPath,
                       std::string_view holderName, std::string_view rootName,
                       std::string_view childName)
    : File(std::move(originFolder), partPath), holder_(dom_->createElement(holderName)),
      rootName_(rootName), childName_(childName) {}

bool HolderPart::Write(PackageOutput& out) {
    // With nothing collected, the root is not even looked up and the part is saved as loaded.
    if (holder_->hasChildNodes()) {
        if (!loaded_)
            xml::ThrowXmlError(E_POINTER, "part " + partPath_ + " was not read");
        IXMLDOMNodePtr root = loaded_->selectSingleNode(rootName_);
        if (!root)
            xml::ThrowXmlError(E_POINTER, "part " + partPath_ + " lacks its root " + rootName_);
        std::u16string childName = text::Utf8ToUtf16(childName_);
        // The list is copied first because appendChild takes each node out of the holder. Children
        // with another name stay behind and are not written. Moved nodes are gone from the holder,
        // so a second Write does not add them again.
        for (const IXMLDOMNodePtr& child : Nodes(holder_->childNodes()))
            if (child->nodeName() == childName)
                root->appendChild(child);
    }
    return Save(out);
}

} // namespace FB2Converter
