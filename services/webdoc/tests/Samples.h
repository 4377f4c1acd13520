// Small books and saved pages made in memory, for the tests of every layer that reads them.
#pragma once

#include <zip.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace webdoc_samples {

// The literal is split where a hex escape is followed by c or B: both are hex digits and would
// otherwise become part of the escape.
inline const char kPngBytes[] =
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89"
    "\0\0\0\rIDATx\x9c"
    "c\xf8\xcf\xc0\xf0\x1f\0\x05\0\x01\xff\x89\x99=\x1d\0\0\0\0IEND\xae"
    "B`\x82";
// The picture contains zero bytes, so its length is given; the - 1 leaves out the literal's own
// terminator.
inline const std::string kPng(kPngBytes, sizeof kPngBytes - 1);

struct Entry {
    std::string name, bytes;
    // Stores the entry as a Unix symbolic link, with bytes as the path it points to.
    bool link = false;
};

// An EPUB in memory, entries as given.
inline std::string MakeZip(const std::vector<Entry>& entries) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
    // zip_close writes the archive and lets go of its hold on the source. The extra reference
    // keeps the finished bytes readable below and is given back by zip_source_free.
    zip_source_keep(out);
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &err);
    for (const Entry& e : entries) {
        // libzip does not copy this buffer and reads it only in zip_close, so entries must stay
        // alive and unchanged until then.
        zip_source_t* s = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
        zip_int64_t i = zip_file_add(za, e.name.c_str(), s, ZIP_FL_ENC_UTF_8);
        // The Unix file mode sits in the upper 16 bits of the external attributes.
        if (e.link)
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    zip_close(za);
    zip_source_open(out);
    zip_source_seek(out, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(out);
    zip_source_seek(out, 0, SEEK_SET);
    std::string bytes(static_cast<size_t>(size), '\0');
    zip_source_read(out, bytes.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(out);
    zip_source_free(out);
    return bytes;
}

// A book using this container must hold its package at OEBPS/content.opf.
inline const char* kContainer = R"(<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>)";

// The manifest lists chapter two first and the spine chapter one, so a reader going by the wrong
// list shows up. manifestExtra goes in as raw markup after the last item.
inline std::string Opf(const std::string& manifestExtra = {}) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Two Rivers</dc:title></metadata>
  <manifest>
    <item id="c2" href="text/ch2.xhtml" media-type="application/xhtml+xml"/>
    <item id="c1" href="text/ch1.xhtml" media-type="application/xhtml+xml"/>
    <item id="css" href="style/book.css" media-type="text/css"/>
    <item id="pic" href="images/dot.png" media-type="image/png"/>)" +
           manifestExtra + R"(
  </manifest>
  <spine><itemref idref="c1"/><itemref idref="c2"/></spine>
</package>)";
}

inline std::string Chapter(const std::string& head, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title>" +
           head + "</head><body>" + body + "</body></html>";
}

// The chapters and the sheet reach their resources through links with .. in them, and chapter two
// also has a remote picture. WebDocTest.cpp replaces chapter one as entry 3, so the order of the
// first four entries matters.
inline std::vector<Entry> Book() {
    return {
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml", kContainer},
        {"OEBPS/content.opf", Opf()},
        {"OEBPS/text/ch1.xhtml",
         Chapter("<link rel=\"stylesheet\" type=\"text/css\" href=\"../style/book.css\"/>",
                 "<h1>Chapter One</h1><p>Alpha river <img src=\"../images/dot.png\" alt=\"dot\"/>"
                 " <a href=\"ch2.xhtml#end\">next</a></p>")},
        {"OEBPS/text/ch2.xhtml", Chapter("", "<h1>Chapter Two</h1><p id=\"end\">Omega river "
                                             "<img src=\"http://example.invalid/far.png\"/></p>")},
        {"OEBPS/style/book.css", "p { background: url(../images/dot.png) }"},
        {"OEBPS/images/dot.png", kPng}};
}

// Four parts that are linked in different ways: the PNG and the style sheet by address relative to
// the page's Content-Location, the GIF by cid to its Content-ID. The heading is windows-1251 in
// quoted-printable, and the lone = after it joins two lines. The base64 PNG decodes to the bytes
// of kPng, and a test compares them.
inline const char* kMht =
    "From: <Saved by a browser>\r\n"
    "Subject: Letter\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/related;\r\n"
    "\ttype=\"text/html\";\r\n"
    "\tboundary=\"----=_NextPart_000\"\r\n"
    "\r\n"
    "This is a multi-part message in MIME format.\r\n"
    "\r\n"
    "------=_NextPart_000\r\n"
    "Content-Type: text/html; charset=\"windows-1251\"\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "Content-Location: http://example.invalid/docs/letter.html\r\n"
    "\r\n"
    "<html><head><style>h1 { color: red }</style>\r\n"
    "<link rel=3Dstylesheet href=3D\"site.css\"></head><body><h1>=CF=F0=E8=E2=E5=F2</h1>=\r\n"
    "<p>long line <img src=3D\"img/dot.png\"> <img src=3D\"cid:logo@x\"></p></body></html>\r\n"
    "\r\n"
    "------=_NextPart_000\r\n"
    "Content-Type: image/png\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "Content-Location: http://example.invalid/docs/img/dot.png\r\n"
    "\r\n"
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/"
    "iZk9HQAAAABJRU5ErkJggg==\r\n"
    "\r\n"
    "------=_NextPart_000\r\n"
    "Content-Type: image/gif\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "Content-ID: <logo@x>\r\n"
    "\r\n"
    "R0lGODlhAQABAAAAACw=\r\n"
    "\r\n"
    "------=_NextPart_000\r\n"
    "Content-Type: text/css\r\n"
    "Content-Location: http://example.invalid/docs/site.css\r\n"
    "\r\n"
    "body { background: url(img/dot.png) }\r\n"
    "------=_NextPart_000--\r\n";

} // namespace webdoc_samples
