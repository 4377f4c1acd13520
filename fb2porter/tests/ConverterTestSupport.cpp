/*
 * Runs whole conversions for the tests and hands back the result as XML that can be queried.
 * ConvertText saves a book's text in a test's temporary folder and passes it to Convert, which
 * calls the converter with the template archive and loads the main document through LoadPart.
 * Count and Text then query it with XPath, relying on the namespace prefixes that LoadPart
 * declares. The document can be null after a refused conversion, so check the result code before
 * using it.
 */
#include "fb2porter/tests/ConverterTestSupport.h"

#include "platform/text/Text.h"
#include "services/zipextractor/ZipExtract.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fb2test {

using namespace MSXML2;

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    // The process id separates test programs running at the same time, the counter separates
    // folders within one: process 4211 gets fb2t_4211_0, then fb2t_4211_1.
    path_ = fs::temp_directory_path() /
            ("fb2t_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // Process ids are reused, so a folder left by an earlier run could carry the same name.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Takes the error code form because an exception leaving a destructor would end the whole test
    // program.
    fs::remove_all(path_, ec);
}

fs::path Fixture(const std::string& name) {
    return fs::path(FB2PORTER_FIXTURES_DIR) / name;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path& path, const std::string& data) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a caller reads it.
    std::ofstream(path, std::ios::binary) << data;
}

std::string Book(const std::string& description, const std::string& bodies,
                 const std::string& binaries) {
    // The l prefix is declared on the root, so fragments can use l:href without declaring it.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<FictionBook xmlns:l=\"http://www.w3.org/1999/xlink\">" +
           description + bodies + binaries + "</FictionBook>";
}

std::span<const uint8_t> TemplateArchive() {
    // Read once and kept for the life of the program, because the returned span only points into
    // this string.
    static const std::string bytes = ReadFile(FB2PORTER_TEMPLATE_ZIP);
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

void UnpackTemplate(const fs::path& folder) {
    fs::create_directories(folder);
    auto bytes = TemplateArchive();
    fs::path archive = folder / "t.zip";
    WriteFile(archive, std::string(bytes.begin(), bytes.end()));
    // A failed assertion returns from this function only; the calling test runs on with the folder
    // incomplete.
    ASSERT_EQ(zipextractor::ExtractArchive(archive.string(), folder.string()), S_OK);
    fs::remove(archive);
    fs::create_directories(folder / "word/media");
}

IXMLDOMDocumentPtr LoadPart(const fs::path& package, const std::string& part) {
    IXMLDOMDocumentPtr doc;
    CreateDOMDocument(std::string_view("Msxml2.DOMDocument.6.0"), doc);
    if (!doc->load((package / part).string()))
        return nullptr;
    doc->setProperty(std::string_view("SelectionLanguage"), std::string_view("XPath"));
    doc->setProperty(
        std::string_view("SelectionNamespaces"),
        std::string_view(
            "xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main' "
            "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships' "
            "xmlns:wp='http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing' "
            "xmlns:a='http://schemas.openxmlformats.org/drawingml/2006/main' "
            "xmlns:pic='http://schemas.openxmlformats.org/drawingml/2006/picture' "
            "xmlns:rel='http://schemas.openxmlformats.org/package/2006/relationships' "
            "xmlns:ct='http://schemas.openxmlformats.org/package/2006/content-types'"));
    return doc;
}

long Count(IXMLDOMNode* node, const std::string& xpath) {
    return node->selectNodes(std::string_view(xpath))->length();
}

std::u16string Text(IXMLDOMNode* node, const std::string& xpath) {
    IXMLDOMNodePtr n = node->selectSingleNode(std::string_view(xpath));
    // The marker tells a missing node from one whose text is empty.
    return n ? n->text() : u"<none>";
}

std::string Utf8(const std::u16string& s) {
    return text::Utf16ToUtf8(s);
}

std::u16string ContentsOptions(bool on) {
    return on ? u"<Options><FB2Options><GenerateContent val=\"1\"/></FB2Options></Options>"
              : u"<Options/>";
}

Result Convert(const fs::path& book, const fs::path& destination, bool contents) {
    Result r;
    r.hr = FB2Converter::ConvertBook(book.string(), destination.string(), ContentsOptions(contents),
                                     TemplateArchive(), zipextractor::ExtractArchive, r.metadata);
    // The file's presence decides, not the result code, so a document left by an earlier
    // conversion into the same destination is loaded too. Use a fresh folder to check that nothing
    // was written.
    if (fs::exists(destination / "word/document.xml"))
        r.document = LoadPart(destination, "word/document.xml");
    return r;
}

Result ConvertText(const std::string& bookText, const TempDir& work, bool contents) {
    WriteFile(work.Path() / "book.fb2", bookText);
    return Convert(work.Path() / "book.fb2", work.Path() / "out", contents);
}

} // namespace fb2test
