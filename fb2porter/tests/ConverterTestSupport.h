// Shared helpers of the converter tests: temporary folders, fixture books and the parts of
// a converted package loaded for XPath checks.
#pragma once

#include "fb2porter/Converter.h"
#include "fb2porter/File.h"
#include "platform/xml/XmlDom.h"

#include <filesystem>
#include <span>
#include <string>

namespace fb2test {

namespace fs = std::filesystem;
using FB2Converter::Nodes;

class TempDir {
public:
    TempDir();
    ~TempDir();
    const fs::path& Path() const { return path_; }
    std::string Str() const { return path_.string(); }

private:
    fs::path path_;
};

fs::path Fixture(const std::string& name);
std::string ReadFile(const fs::path& path);
void WriteFile(const fs::path& path, const std::string& data);

// A small book: `description` and `bodies` are pasted into a FictionBook root without a
// namespace, `binaries` after them.
std::string Book(const std::string& description, const std::string& bodies,
                 const std::string& binaries = "");

// A 2x2 PNG in base64, for a book's binary.
inline constexpr const char* kTinyPngBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGNgYGD4z8DAwMDAwMDA"
    "AAANBAEBWc+DSQAAAABJRU5ErkJggg==";

// The packed template of the build.
std::span<const uint8_t> TemplateArchive();

// The template unpacked with the zip extractor (what the converter's origin folder holds).
void UnpackTemplate(const fs::path& folder);

// A part of a package loaded for XPath with the prefixes w, r, wp, a, pic, rel, ct.
MSXML2::IXMLDOMDocumentPtr LoadPart(const fs::path& package, const std::string& part);
// Number of nodes an XPath expression selects.
long Count(MSXML2::IXMLDOMNode* node, const std::string& xpath);
std::u16string Text(MSXML2::IXMLDOMNode* node, const std::string& xpath);
std::string Utf8(const std::u16string& s);

struct Result {
    HRESULT hr = E_FAIL;
    std::u16string metadata;
    MSXML2::IXMLDOMDocumentPtr document; // word/document.xml, null when missing
};

// Converts a book file into `destination`.
Result Convert(const fs::path& book, const fs::path& destination, bool contents);
// Writes `bookText` into `work` and converts it into work/"out".
Result ConvertText(const std::string& bookText, const TempDir& work, bool contents);

std::u16string ContentsOptions(bool on);

} // namespace fb2test
