// The package of a converted book, file by file and byte by byte, against the package the
// converter wrote before its indexes, text fast paths and single media writes. The reference
// packages under tests/reference were written by that earlier converter; setting
// FB2PORTER_WRITE_REFERENCE=1 writes them anew from the present one. A package handed to a
// MemoryOutput holds the same parts as the folder.
#include "bench/fb2porter/BookMaker.h"
#include "fb2porter/tests/ConverterTestSupport.h"
#include "services/zipextractor/ZipExtract.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

using namespace fb2test;

namespace {

fs::path ReferenceDir(const std::string& name) {
    return fs::path(FB2PORTER_FIXTURES_DIR).parent_path() / "reference" / name;
}

std::map<std::string, std::string> Files(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).generic_string()] = ReadFile(entry.path());
    return files;
}

const std::u16string kWithContents =
    u"<Options><FB2Options><GenerateContent val=\"1\"/></FB2Options></Options>";

// The parts of the package the converter hands to a MemoryOutput, by name.
std::map<std::string, std::string> MemoryPackage(const fs::path& book, bool contents) {
    TempDir dir;
    std::u16string metadata;
    FB2Converter::MemoryOutput output;
    EXPECT_EQ(FB2Converter::ConvertBook(book.string(), dir.Str(), contents ? kWithContents : u"",
                                        TemplateArchive(), zipextractor::ExtractArchive, metadata,
                                        output),
              S_OK);
    // Nothing of the conversion stays in the folder that held its work folder.
    EXPECT_TRUE(fs::is_empty(dir.Path()));
    std::map<std::string, std::string> parts;
    for (auto& [name, bytes] : output.Parts())
        EXPECT_TRUE(parts.emplace(name, std::move(bytes)).second) << name << " put twice";
    return parts;
}

void ExpectSameParts(const std::map<std::string, std::string>& folder,
                     const std::map<std::string, std::string>& memory) {
    for (const auto& [file, bytes] : folder) {
        auto it = memory.find(file);
        ASSERT_NE(it, memory.end()) << file << " missing from memory";
        EXPECT_TRUE(it->second == bytes) << file << " differs in memory";
    }
    EXPECT_EQ(folder.size(), memory.size());
}

// Pictures under many names: extensions the template covers and ones it does not, upper
// case, none at all, a picture used twice, a repeated id (the later one wins), unsafe ids
// and a picture never used.
std::string ManyPicturesBook() {
    const char* names[] = {"a.png", "b.PNG", "c.jpeg", "d",      "e.gif", "f.bmp", "g.tiff",
                           "h.x y", "i.png", "j.Jpg",  "k%.png", "l.png", "m.webp"};
    std::string body = "<body><section><title><p>Pictures</p></title>";
    std::string binaries;
    for (const char* name : names) {
        body += "<p>Picture <image l:href=\"#" + std::string(name) + "\"/> inline</p>";
        body += "<image l:href=\"#" + std::string(name) + "\"/>";
        binaries += "<binary id=\"" + std::string(name) + "\" content-type=\"image/png\">" +
                    kTinyPngBase64 + "</binary>";
    }
    body += "<image l:href=\"#a.png\"/><image l:href=\"#missing.png\"/>";
    body += "</section></body>";
    binaries += std::string("<binary id=\"a.png\" content-type=\"image/png\">") +
                "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7</binary>";
    binaries += std::string("<binary id=\"../up.png\">") + kTinyPngBase64 + "</binary>";
    binaries += std::string("<binary id=\"unused.png\">") + kTinyPngBase64 + "</binary>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
           "xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info>"
           "<book-title>Pictures</book-title><coverpage><image l:href=\"#c.jpeg\"/></coverpage>"
           "</title-info></description>" +
           body + binaries + "</FictionBook>";
}

void ExpectSamePackage(const std::string& name, const fs::path& book, bool contents) {
    TempDir dir;
    std::u16string metadata;
    std::u16string options = contents ? kWithContents : u"";
    ASSERT_EQ(FB2Converter::ConvertBook(book.string(), (dir.Path() / "out").string(), options,
                                        TemplateArchive(), zipextractor::ExtractArchive, metadata),
              S_OK);
    auto produced = Files(dir.Path() / "out");
    ExpectSameParts(produced, MemoryPackage(book, contents));
    produced["metadata.txt"] = Utf8(metadata);
    fs::path reference = ReferenceDir(name);
    if (const char* write = std::getenv("FB2PORTER_WRITE_REFERENCE"); write && *write == '1') {
        fs::remove_all(reference);
        for (const auto& [file, bytes] : produced) {
            fs::create_directories((reference / file).parent_path());
            WriteFile(reference / file, bytes);
        }
    }
    std::map<std::string, std::string> expected;
    if (fs::is_directory(reference))
        expected = Files(reference);
    ASSERT_FALSE(expected.empty()) << "no reference package " << reference;
    for (const auto& [file, bytes] : expected) {
        auto it = produced.find(file);
        ASSERT_NE(it, produced.end()) << name << ": " << file << " missing";
        EXPECT_TRUE(it->second == bytes) << name << ": " << file << " differs";
    }
    for (const auto& [file, bytes] : produced)
        EXPECT_TRUE(expected.count(file)) << name << ": " << file << " is new";
}

TEST(SameOutput, PackagesStayByteForByte) {
    ExpectSamePackage("full", Fixture("full.fb2"), true);
    ExpectSamePackage("full-nocontents", Fixture("full.fb2"), false);
    ExpectSamePackage("cp1251", Fixture("cp1251.fb2"), true);
    TempDir dir;
    WriteFile(dir.Path() / "pictures.fb2", ManyPicturesBook());
    ExpectSamePackage("pictures", dir.Path() / "pictures.fb2", true);
}

// FNV-1a: a stable digest of a part for the large book's manifest.
uint64_t Digest(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : bytes)
        h = (h ^ c) * 0x100000001b3ULL;
    return h;
}

// The benchmark's large book (400 chapters, 1,200 pictures, a table of contents): too big for
// a reference package, so its reference is a manifest of digest, size and name per part.
TEST(SameOutput, LargeBookStaysByteForByte) {
    TempDir dir;
    fs::path book = dir.Path() / "large.fb2";
    WriteFile(book, bench_book::MakeBook(1200, 400));
    std::u16string metadata;
    ASSERT_EQ(FB2Converter::ConvertBook(book.string(), (dir.Path() / "out").string(), kWithContents,
                                        TemplateArchive(), zipextractor::ExtractArchive, metadata),
              S_OK);
    auto produced = Files(dir.Path() / "out");
    std::ostringstream manifest;
    for (const auto& [file, bytes] : produced) {
        char digest[17];
        std::snprintf(digest, sizeof digest, "%016llx",
                      static_cast<unsigned long long>(Digest(bytes)));
        manifest << digest << ' ' << bytes.size() << ' ' << file << '\n';
    }
    fs::path reference = ReferenceDir("large-book.txt");
    if (const char* write = std::getenv("FB2PORTER_WRITE_REFERENCE"); write && *write == '1')
        WriteFile(reference, manifest.str());
    std::string expected = ReadFile(reference);
    ASSERT_FALSE(expected.empty()) << "no manifest " << reference;
    // Line by line, so that a failure names the part.
    std::istringstream want(expected), got(manifest.str());
    std::string wantLine, gotLine;
    while (std::getline(want, wantLine)) {
        ASSERT_TRUE(std::getline(got, gotLine)) << "missing: " << wantLine;
        EXPECT_EQ(gotLine, wantLine);
    }
    EXPECT_FALSE(std::getline(got, gotLine)) << "new: " << gotLine;
    ExpectSameParts(produced, MemoryPackage(book, true));
}

} // namespace
