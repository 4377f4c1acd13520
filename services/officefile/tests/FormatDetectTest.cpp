/*
 * Checks that the format detector names a document by its bytes, first on buffers in memory and
 * then on files on disk. Small builders make the inputs: byte literals, zip packages written with
 * libzip and a compound file laid out by hand. The buffer tests compare the returned code. The
 * file test compares both the HRESULT and the code left in the output variable, including after a
 * failure.
 */
#include "services/officefile/FormatDetect.h"
#include "services/interfaces/OfficeFile.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// A plain literal picks the array overload below, which needs no conversion. This one serves
// callers that give the length themselves.
Bytes B(std::string_view s) {
    return Bytes(s.begin(), s.end());
}
// Literals keep their embedded NULs.
template <size_t N> Bytes B(const char (&s)[N]) {
    // N counts the closing NUL the language adds, so "ab" has N = 3 and gives two bytes.
    return Bytes(s, s + N - 1);
}

// A zip package holding the given members.
Bytes Zip(const std::vector<std::pair<std::string, std::string>>& members) {
    // The name is the same for each call in a process, so two packages must not be built at once.
    const fs::path p = fs::temp_directory_path() / ("fdzip_" + std::to_string(::getpid()) + ".zip");
    int err = 0;
    zip_t* za = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(za, nullptr);
    for (const auto& [name, data] : members) {
        // libzip reads the buffer as late as zip_close and, given 1 as the last argument, releases
        // it with free(); so it gets a malloc copy. The extra byte keeps the request above zero
        // for an empty member.
        char* copy = static_cast<char*>(malloc(data.size() + 1));
        std::memcpy(copy, data.data(), data.size());
        zip_source_t* src = zip_source_buffer(za, copy, data.size(), 1);
        zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
    }
    // The package is written here, so reading it back has to come afterwards.
    EXPECT_EQ(zip_close(za), 0);
    std::ifstream in(p, std::ios::binary);
    Bytes out((std::istreambuf_iterator<char>(in)), {});
    fs::remove(p);
    return out;
}

// Little-endian: 0xFFFFFFFE is stored as FE FF FF FF. The caller keeps at + 4 inside the buffer.
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A compound file of 512-byte sectors: header, one allocation sector, one directory sector
// with the root and one stream of the given name.
Bytes CompoundFile(const std::u16string& stream) {
    // Sector n starts at 512 * (n + 1): the allocation table is sector 0 at 512, the directory
    // sector 1 at 1024.
    Bytes b(512 * 3, 0);
    std::memcpy(b.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    b[0x1A] = 0x3E, b[0x1C] = 0xFE, b[0x1D] = 0xFF, b[0x1E] = 9, b[0x20] = 6;
    Put32(b, 0x2C, 1);          // one allocation sector
    Put32(b, 0x30, 1);          // directory at sector 1
    Put32(b, 0x3C, 0xFFFFFFFE); // no mini allocation
    Put32(b, 0x44, 0xFFFFFFFE); // no more allocation sectors
    // The header's list of allocation sectors: the first slot names sector 0, the others are free.
    // 0x4C + 109 * 4 = 512, just the end of the header.
    for (int i = 0; i < 109; ++i)
        Put32(b, 0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
    // Entry 0 marks the allocation sector itself, entry 1 ends the directory's chain, and the rest
    // are free.
    for (int i = 0; i < 128; ++i)
        Put32(b, 512 + 4 * i, i == 0 ? 0xFFFFFFFD : i == 1 ? 0xFFFFFFFE : 0xFFFFFFFF);
    auto entry = [&](size_t at, const std::u16string& name, uint8_t type) {
        for (size_t i = 0; i < name.size(); ++i)
            b[at + 2 * i] = static_cast<uint8_t>(name[i]);
        // The length is in bytes and includes the terminator: "Root Entry" has 10 characters, so
        // 22. The name field is 64 bytes, which limits a name to 31 characters.
        b[at + 0x40] = static_cast<uint8_t>(2 * (name.size() + 1));
        b[at + 0x42] = type;
    };
    entry(1024, u"Root Entry", 5);
    entry(1024 + 128, stream, 2);
    return b;
}

Bytes Tiff() {
    // The explicit 8 matters: without it the view would end at the first NUL, after three bytes.
    return B(std::string_view("II*\0\x08\0\0\0", 8));
}

} // namespace

TEST(FormatDetect, EachCodeFromContent) {
    const std::string ct = "<Types/>";
    const std::vector<std::pair<LONG, Bytes>> cases = {
        {KIV_FMT_PDF, B("%PDF-1.7\n%\xE2\xE3\n1 0 obj\n")},
        {KIV_FMT_PDF, B("junk before the header %PDF-1.4\n")},
        {KIV_FMT_DOCX, Zip({{"[Content_Types].xml", ct}, {"word/document.xml", "<w:document/>"}})},
        {KIV_FMT_PPTX, Zip({{"[Content_Types].xml", ct}, {"ppt/presentation.xml", "<p/>"}})},
        {KIV_FMT_XLSX, Zip({{"[Content_Types].xml", ct}, {"xl/workbook.xml", "<w/>"}})},
        {KIV_FMT_ODT,
         Zip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<c/>"}})},
        {KIV_FMT_ODP, Zip({{"mimetype", "application/vnd.oasis.opendocument.presentation"},
                           {"content.xml", "<c/>"}})},
        {KIV_FMT_EPUB,
         Zip({{"mimetype", "application/epub+zip"}, {"META-INF/container.xml", "<c/>"}})},
        {KIV_FMT_XPS, Zip({{"[Content_Types].xml", ct}, {"FixedDocSeq.fdseq", "<f/>"}})},
        {KIV_FMT_DOC, CompoundFile(u"WordDocument")},
        {KIV_FMT_PPT, CompoundFile(u"PowerPoint Document")},
        {KIV_FMT_XLS, CompoundFile(u"Workbook")},
        {KIV_FMT_RTF, B("{\\rtf1\\ansi Hello}")},
        {KIV_FMT_TXT, B("Just some words.\nAnd a second line.\n")},
        {KIV_FMT_TXT, B("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82")},
        {KIV_FMT_HTML, B("<!DOCTYPE html><html><body>x</body></html>")},
        {KIV_FMT_HTML, B("\xEF\xBB\xBF  <HTML><Body>x</Body></HTML>")},
        {KIV_FMT_MHT, B("From: <Saved>\r\nMIME-Version: 1.0\r\nContent-Type: multipart/related; "
                        "boundary=\"b\"\r\n\r\n--b\r\n")},
        {KIV_FMT_FB2, B("<?xml version=\"1.0\"?>\n<FictionBook xmlns=\"http://www.gribuser.ru/"
                        "xml/fictionbook/2.0\"><body/></FictionBook>")},
        {KIV_FMT_DJVU, B("AT&TFORM\0\0\0\x10"
                         "DJVUINFO")},
        {KIV_FMT_JPEG, B("\xFF\xD8\xFF\xE0\0\x10JFIF")},
        {KIV_FMT_TIFF, Tiff()},
        {KIV_FMT_TIFF, B(std::string_view("MM\0*\0\0\0\x08", 8))},
        {KIV_FMT_GIF, B("GIF89a\x01\0\x01\0")},
        {KIV_FMT_PNG, B("\x89PNG\r\n\x1A\n\0\0\0\rIHDR")},
        {KIV_FMT_IMAGE, B("RIFF\x10\0\0\0WEBPVP8 ")},
    };
    for (const auto& [code, bytes] : cases)
        EXPECT_EQ(officefile::DetectFormatOfBytes(bytes), code) << "expected " << code;

    // The signature sits at offset 60 behind zeros, so looking at the first bytes alone would miss
    // it.
    Bytes mobi(80, 0);
    std::memcpy(mobi.data() + 60, "BOOKMOBI", 8);
    EXPECT_EQ(officefile::DetectFormatOfBytes(mobi), KIV_FMT_MOBI);
    Bytes bmp(64, 0);
    // Pixel data at 54 follows a 14-byte file header and a 40-byte info header.
    bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40;
    EXPECT_EQ(officefile::DetectFormatOfBytes(bmp), KIV_FMT_IMAGE);
}

TEST(FormatDetect, UnknownContent) {
    // Near misses: sound containers with unfamiliar contents, and container signatures with
    // nothing usable behind them.
    const std::vector<Bytes> cases = {
        {},
        B(std::string_view("\0\x01\x02\x03\xFE\xFF\x10\x11garbage\0", 16)),
        Zip({{"readme.txt", "a plain archive"}}),
        CompoundFile(u"SomethingElse"),
        B("PK\x03\x04 truncated zip"),
        B("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 truncated compound file"),
    };
    for (const auto& bytes : cases)
        EXPECT_EQ(officefile::DetectFormatOfBytes(bytes), KIV_FMT_UNKNOWN);
}

// A compound file whose directory chain loops on itself ends.
TEST(FormatDetect, LoopingCompoundFileEnds) {
    Bytes b = CompoundFile(u"Other");
    // The entry at 512 + 4 normally holds the end mark. With 1 there, a reader that just follows
    // the chain would never finish.
    Put32(b, 512 + 4, 1); // directory sector 1 points at itself
    EXPECT_EQ(officefile::DetectFormatOfBytes(b), KIV_FMT_UNKNOWN);
}

TEST(FormatDetect, FilesByContentNotName) {
    const fs::path dir = fs::temp_directory_path() / ("fdfiles_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto write = [&](const char* name, const Bytes& b) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return (dir / name).string();
    };
    LONG code = -1;
    // A document under a misleading name.
    EXPECT_EQ(officefile::DetectFormatOfFile(
                  write("report.pdf", Zip({{"word/document.xml", "<w:document/>"}})), &code),
              S_OK);
    // This package has no [Content_Types].xml; the word/document.xml member is enough.
    EXPECT_EQ(code, KIV_FMT_DOCX);
    EXPECT_EQ(officefile::DetectFormatOfFile(write("scan.txt", Tiff()), &code), S_OK);
    EXPECT_EQ(code, KIV_FMT_TIFF);

    // The variable still holds KIV_FMT_TIFF here, so KIV_FMT_UNKNOWN afterwards shows that a
    // failing call resets it.
    EXPECT_EQ(officefile::DetectFormatOfFile(write("empty.docx", {}), &code), KIV_E_UNSUPPORTED);
    EXPECT_EQ(code, KIV_FMT_UNKNOWN);
    EXPECT_EQ(officefile::DetectFormatOfFile(
                  write("noise.doc", B(std::string_view("\x01\0\x02\0", 4))), &code),
              KIV_E_UNSUPPORTED);
    EXPECT_EQ(code, KIV_FMT_UNKNOWN);
    EXPECT_EQ(officefile::DetectFormatOfFile((dir / "missing.pdf").string(), &code),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(code, KIV_FMT_UNKNOWN);
    // A folder exists but cannot be read as a file, so its error differs from that of a missing
    // path.
    EXPECT_EQ(officefile::DetectFormatOfFile(dir.string(), &code),
              HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    fs::remove_all(dir);
}
