/*
 * Builds a throwaway web page on disk for tests. A TempDir gives each test its own folder and
 * removes it again when the object goes away, so the page lasts only as long as that object.
 * WritePage puts the HTML, the style sheet and two pictures there through WriteFile, which creates
 * missing folders first. The pictures are encoded in memory on first use and shared by later
 * calls.
 */
#include "services/ebookwriters/tests/Fixture.h"

#include <QBuffer>
#include <QImage>

#include <atomic>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace ebooktest {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    // The process id keeps parallel test processes apart and the counter keeps objects of one
    // process apart, giving names such as ebookw_4242_0 and ebookw_4242_1.
    path_ = fs::temp_directory_path() /
            ("ebookw_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // Process ids are reused, so a folder left by an earlier run could otherwise lend its files to
    // this test.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    // With an error_code the removal reports failure instead of throwing; an exception leaving a
    // destructor would end the test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    // A missing or empty file gives an empty string, so a caller can't tell the two apart from the
    // result.
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

namespace {
std::string Encode(QColor colour, const char* format) {
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    // The explicit length keeps the zero bytes inside the encoded picture; a bare char pointer
    // would end the string at the first one.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
} // namespace

const Pictures& FixturePictures() {
    static const Pictures pictures{Encode(Qt::red, "PNG"), Encode(Qt::blue, "JPEG")};
    return pictures;
}

fs::path WritePage(const fs::path& folder, const std::string& extraBody) {
    WriteFile(folder / "images/red.png", FixturePictures().png);
    WriteFile(folder / "images/blue.jpg", FixturePictures().jpeg);
    WriteFile(folder / "style.css", "p { margin: 0 }\nbody { background: url(images/red.png) }\n");
    // The footnote's two anchors refer to each other, sdfootnote1anc in the text and
    // sdfootnote1sym in the note. extraBody lands just before the note's div.
    const std::string html =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n"
        "<html lang=\"en-GB\"><head><meta http-equiv=\"content-type\" "
        "content=\"text/html; charset=utf-8\"/><title>Fox Stories</title>"
        "<link rel=\"stylesheet\" href=\"style.css\"/></head><body>\n"
        "<h1 id=\"start\">Chapter One</h1>\n"
        "<p>" +
        std::string(kSentence) +
        "<a class=\"sdfootnoteanc\" name=\"sdfootnote1anc\" "
        "href=\"#sdfootnote1sym\"><sup>1</sup></a></p>\n"
        "<p>Some <b>bold</b> and <i>italic</i> words, a <a href=\"https://example.org/\">site</a>"
        " and a <a href=\"#table\">link to the table</a>.</p>\n"
        "<p><img src=\"images/red.png\" width=\"24\" height=\"16\"/></p>\n"
        "<h2>Section Two</h2>\n"
        "<table id=\"table\" border=\"1\"><tr><th>Head alpha</th><th>Head two</th></tr>"
        "<tr><td>Cell alpha</td><td>" +
        std::string(kCellText) +
        "</td></tr></table>\n"
        "<p>Before <img src=\"images/blue.jpg\"/> after.</p>\n" +
        extraBody +
        "<div id=\"sdfootnote1\"><p class=\"sdfootnote\"><a class=\"sdfootnotesym\" "
        "name=\"sdfootnote1sym\" href=\"#sdfootnote1anc\">1</a>" +
        std::string(kNoteText) + "</p></div>\n</body></html>\n";
    WriteFile(folder / "index.html", html);
    return folder / "index.html";
}

} // namespace ebooktest
