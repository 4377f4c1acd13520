// The conversion matrix: small sources of all 17 kinds the window takes, made here by Qt, the
// office engine and djvulibre, converted through runtask (the registered service's Start with
// a task XML) to every target the window offers for them; each output is read back by a
// reader of its kind and must hold a known sentence and 95 in 100 of its source's words (a
// table and a second page included), every picture of the source inside the output (never a
// link to a file outside it), and drawn pages as many as the source has (pictures: about
// 1,600 pixels high and not blank). Damaged, empty and locked sources fail alone with their
// codes.
#include "services/conversion/OfficeRunner.h"
#include "services/interfaces/FormatTable.h"
#include "services/interfaces/OfficeConverter.h"
#include "services/officefile/tests/XpsSamples.h"
#include "services/webdoc/MobiBook.h"
#include "services/webdoc/WebDoc.h"
#include "services/webdoc/tests/MobiSamples.h"
#include "services/webdoc/tests/Samples.h"

#include "ChildRun.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QXmlStreamReader>
#include <poppler-qt6.h>
#include <zip.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using runtask_tests::ReadFile;
using runtask_tests::RunCommand;
using namespace formats;

// Expected word for word in the readers' text, so it carries no full stop (the writers add one).
// Each of its five words has three letters or more, so Words counts them all in the share too.
const char kSentence[] = "Quiet harbour lamps glow softly";
// Child tools run without the sanitizer's exit-time leak scan (they are leak-checked by
// their own tests).
const std::string kChildEnv = "ASAN_OPTIONS=detect_leaks=0 ";

// The folders are made first because an ofstream does not create them. Writing a std::string puts
// out its whole length, so zero bytes in a PNG or TIFF survive, and the temporary stream is closed
// by the end of the statement, so a child process can read the file at once.
void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}
// Escapes text for an XML attribute in double quotes. It goes through the input once, character by
// character, so the ampersands it adds are never escaped again. Apostrophes and closing angle
// brackets stay as they are, which such an attribute allows.
std::string Esc(const std::string& s) {
    std::string o;
    for (char c : s)
        o += c == '&' ? "&amp;" : c == '"' ? "&quot;" : c == '<' ? "&lt;" : std::string(1, c);
    return o;
}

// Its 48 by 32 pixels match the width and height PageHtml gives the img element. The one colour is
// enough, since the document checks count pictures and do not compare their pixels.
QByteArray PngPicture(QColor colour) {
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Words past the first page and in a table, which every target holding text must keep.
const char kMoreWords[] = "Anchor chain rattles beside weathered timber";
// These three stand in three separate table cells in PageHtml, so no output need hold them as one
// phrase. They are checked only word by word through WordShare.
const char kCellWords[] = "Lantern Compass Rudder";

// Only pages made with a note hold these words. MakeSources therefore adds them to the expected
// words of the office text documents alone, not to those of the HTML and MHT sources.
const char kNoteWords[] = "Footnote about tides";

// With `note`, the first paragraph has a footnote (as the office engine's HTML marks one).
std::string PageHtml(const std::string& picture, bool note = false) {
    // The anchor and the note point at each other by name, sdfootnote1anc and sdfootnote1sym. Both
    // strings are empty without a note, so the rest of the page is the same for every source built
    // from it.
    const std::string anchor =
        note ? "<a class=\"sdfootnoteanc\" name=\"sdfootnote1anc\" href=\"#sdfootnote1sym\">"
               "<sup>1</sup></a>"
             : "";
    const std::string notes =
        note ? std::string("<div id=\"sdfootnote1\"><p class=\"sdfootnote\"><a "
                           "class=\"sdfootnotesym\" name=\"sdfootnote1sym\" "
                           "href=\"#sdfootnote1anc\">1</a>") +
                   kNoteWords + ".</p></div>"
             : "";
    // The author here is what MetadataKept later looks for in FB2 outputs. The second image has an
    // address under the reserved invalid domain, which never resolves, so it is not among the
    // pictures a target must keep; only the one passed in is counted. One table cell is left empty
    // on purpose of the layout, and the page break puts kMoreWords on a second page.
    return "<html><head><meta charset=\"utf-8\"><title>Matrix</title>"
           "<meta name=\"author\" content=\"Ada Lovelace\"></head><body>"
           "<h1>Harbour</h1><p>" +
           std::string(kSentence) + "." + anchor + "</p><p><img src=\"" + picture +
           "\" width=\"48\" height=\"32\"></p><p>"
           "<img src=\"http://example.invalid/remote.png\"></p>"
           "<table border=\"1\"><tr><td>Lantern</td><td>Compass</td></tr><tr><td>Rudder</td>"
           "<td></td></tr></table><p style=\"page-break-before: always\">" +
           kMoreWords + ".</p>" + notes + "</body></html>";
}

// The words of a text, lower case, of three letters or more.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string w;
    // The added space ends the last word, which would otherwise stay in w and be lost. The casts
    // to unsigned char are needed because isalpha and tolower are undefined for negative values,
    // which bytes of UTF-8 text have where char is signed.
    for (char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            // Short runs are dropped, which also removes most scraps of tag names and entities.
            // With "Lamp is on" only "lamp" remains.
            if (w.size() >= 3)
                words.push_back(w);
            w.clear();
        }
    }
    return words;
}

// The share of the source's words an output's text holds.
double WordShare(const std::string& source, const std::string& output) {
    // The source's words stay a list with repeats while the output's become a set, so a lost word
    // weighs as often as the source uses it. For the HTML page the list has 15 words, "harbour"
    // twice: losing "timber" gives 14/15, about 0.93, and losing "harbour" gives 13/15, about
    // 0.87. Both are under the 0.95 the matrix asks for.
    const std::vector<std::string> want = Words(source);
    const std::vector<std::string> got = Words(output);
    const std::set<std::string> have(got.begin(), got.end());
    // A source of pictures only has no words to lose. Returning 1 lets it pass the share test and
    // avoids dividing by zero.
    if (want.empty())
        return 1;
    size_t found = 0;
    for (const std::string& w : want)
        found += have.count(w);
    return double(found) / double(want.size());
}

// Writes a two-slide deck as one flat XML file, so no package has to be zipped. The office engine
// turns it into the three presentation formats. The second slide's words show up in the expected
// words, so an output holding only the first slide fails on its share.
std::string FlatPresentation() {
    auto slide = [](const std::string& name, const std::string& words) {
        return "<draw:page draw:name=\"" + name +
               "\"><draw:frame svg:x=\"2cm\" svg:y=\"2cm\" svg:width=\"22cm\" svg:height=\"3cm\">"
               "<draw:text-box><text:p>" +
               words + "</text:p></draw:text-box></draw:frame></draw:page>";
    };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
           "office:version=\"1.2\" "
           "office:mimetype=\"application/vnd.oasis.opendocument.presentation\">"
           "<office:body><office:presentation>" +
           slide("one", kSentence) + slide("two", "Second slide") +
           "</office:presentation></office:body></office:document>";
}

// One input of the matrix with what its outputs are measured against. The sentence must appear
// whole and unbroken, while the words may be spread anywhere, so text from tables, notes and later
// pages goes into the words only.
struct Source {
    int code;
    fs::path file;
    std::string sentence; // empty: a source of pictures only
    std::string words;    // all the text the source holds, for the share of words kept
    int pictures = 0;     // pictures (or picture pages) a target holding pictures must keep
};

// Holds what both tests share: one Qt application, one scratch folder and one registration of the
// service, all set up once for the suite. Files under the root stay until the suite ends, so tests
// must write to different names below it.
class ConversionMatrix : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static because QGuiApplication keeps a reference to argc and the argv pointers for its
        // whole life. Locals of this function would be gone when the first test runs.
        static int argc = 1;
        static char name[] = "conversion_matrix_tests";
        static char* argv[] = {name, nullptr};
        app = new QGuiApplication(argc, argv);
        // The process id keeps two runs at the same time apart. A leftover folder of an earlier
        // process with the same id is removed first, so no old output can pass for a new one.
        root = fs::temp_directory_path() / ("matrix-" + std::to_string(::getpid()));
        fs::remove_all(root);
        // This folder is made before the registry variable names it. The variable is set in this
        // process's environment and inherited by the children, so registration and the later
        // runtask runs use the same private store.
        fs::create_directories(root / "store");
        ::setenv("FOLIOPORT_REGISTRY", (root / "store").c_str(), 1);
        // Only modules that were built are passed on, so a missing one does not by itself fail the
        // registration. Each name is preceded by a space because the list is appended straight to
        // the program's path.
        std::string modules;
        for (const char* m : {"officeconverter.so", "fb2porter.so", "zipextractor.so"})
            if (fs::exists(fs::path(MODULES_DIR) / m))
                modules += " " + (fs::path(MODULES_DIR) / m).string();
        int status = 0;
        const std::string out = RunCommand(kChildEnv + std::string(REGSVR_PATH) + modules, &status);
        ASSERT_EQ(status, 0) << out;
    }
    static void TearDownTestSuite() {
        // With an error code, a folder that cannot be removed does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(root, ec);
        delete app;
    }
    static QGuiApplication* app;
    static fs::path root;
};
QGuiApplication* ConversionMatrix::app = nullptr;
fs::path ConversionMatrix::root;

// Two frames of 400 x 560 grey pixels, uncompressed, each frame's directory after its data
// (Qt writes only one frame).
std::string TwoFrameTiff() {
    const uint32_t w = 400, h = 560;
    // The length is given explicitly because the header contains a zero byte, which would end a
    // plain C string. The four zeros after it are the place of the first directory, filled in once
    // that place is known.
    std::string out = std::string("II*\0", 4) + std::string(4, '\0');
    // The bytes are appended in the machine's own order, which must be little-endian to agree with
    // the II mark in the header.
    auto put16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    auto put32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    // A directory's place is known only after its pixels are written, so each round patches the
    // slot left open before it. The first frame's 224,000 bytes start at 8, so 224,008 goes into
    // the slot at 4. Its directory takes 2 + 9 x 12 bytes, which leaves the next slot at 224,118.
    size_t next = 4; // where the next directory's place goes
    for (int f = 0; f < 2; ++f) {
        // Taken before the pixels are added, since it is the offset the directory gives for them.
        // The dark square that follows is grey 20 in the first frame and 80 in the second on a
        // ground of 245, so the frames differ and neither is blank.
        const uint32_t strip = static_cast<uint32_t>(out.size());
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                out +=
                    static_cast<char>(x > 40 && x < 240 && y > 40 && y < 240 ? 60 * f + 20 : 245);
        const uint32_t ifd = static_cast<uint32_t>(out.size());
        std::memcpy(out.data() + next, &ifd, 4);
        put16(9);
        // Each row is tag, type and value. TIFF wants the tags in rising order. The whole frame is
        // one strip, so rows per strip is the full height and the strip's byte count is w x h at
        // one byte a pixel.
        const uint32_t entries[][3] = {{256, 4, w}, {257, 4, h}, {258, 3, 8},
                                       {259, 3, 1}, {262, 3, 1}, {273, 4, strip},
                                       {277, 3, 1}, {278, 4, h}, {279, 4, w * h}};
        for (const auto& e : entries) {
            // Every entry holds one value in a four-byte field. A type 3 value has two bytes and
            // comes first in the field, so it is followed by two bytes of padding; without them
            // all later entries would be shifted.
            put16(static_cast<uint16_t>(e[0])), put16(static_cast<uint16_t>(e[1])), put32(1);
            if (e[1] == 3)
                put16(static_cast<uint16_t>(e[2])), put16(0);
            else
                put32(e[2]);
        }
        // The zero ends the chain of directories. The next round overwrites it with the following
        // directory's place, so only the last frame keeps it.
        next = out.size();
        put32(0);
    }
    return out;
}

// Writes every source below dir/src and returns what each must yield. A source that could not be
// made, because a tool or the engine failed, is left out of the list rather than reported here;
// the caller notices by the count of 17.
std::vector<Source> MakeSources(const fs::path& dir) {
    std::vector<Source> s;
    const QByteArray png = PngPicture(QColor(30, 90, 200));
    const std::string pngBytes(png.constData(), static_cast<size_t>(png.size()));
    // Text, HTML with a local picture, and the office formats made from the page.
    const std::string pageWords =
        "Harbour " + std::string(kSentence) + " " + kCellWords + " " + kMoreWords;
    WriteFile(dir / "src/text.txt", std::string("Harbour\n\n") + kSentence + ".\n");
    s.push_back({Txt, dir / "src/text.txt", kSentence, std::string("Harbour ") + kSentence});
    WriteFile(dir / "src/page/pic.png", pngBytes);
    WriteFile(dir / "src/page/page.html", PageHtml("pic.png"));
    s.push_back({Html, dir / "src/page/page.html", kSentence, pageWords, 1});
    // The office documents hold the picture itself, as documents that travel do.
    WriteFile(dir / "src/inline/page.html",
              PageHtml("data:image/png;base64," + png.toBase64().toStdString(), true));
    // This deck and the inline page above must be complete before the threads below start, as the
    // engine reads them from there.
    WriteFile(dir / "src/slides.fodp", FlatPresentation());
    // The part of each filter before the colon is also the extension of the file the engine
    // writes, which the loop at the end relies on to find it. The slides flag chooses the deck or
    // the page as input.
    const struct {
        int code;
        const char* filter;
        bool slides;
    } office[] = {{Docx, "docx:MS Word 2007 XML", false},
                  {Doc, "doc:MS Word 97", false},
                  {Odt, "odt:writer8", false},
                  {Rtf, "rtf:Rich Text Format", false},
                  {Pptx, "pptx:Impress MS PowerPoint 2007 XML", true},
                  {Ppt, "ppt:MS PowerPoint 97", true},
                  {Odp, "odp:impress8", true}};
    // The seven office conversions run side by side while this thread writes the other sources.
    // The threads hold a reference to dir, so they must be joined before the function returns, and
    // each gets a folder of its own for its output.
    std::vector<std::thread> makers;
    for (const auto& o : office)
        makers.emplace_back([&, o] {
            std::string made;
            const fs::path in = o.slides ? dir / "src/slides.fodp" : dir / "src/inline/page.html";
            conversion::RunOffice(in.string(), o.filter, o.slides ? "" : "HTML (StarWriter)",
                                  (dir / "src/office" / Name(o.code)).string(),
                                  std::chrono::seconds(120), nullptr, made);
        });
    // MHT, EPUB, FB2, MOBI written here.
    WriteFile(dir / "src/page.mht",
              "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b1\"\r\n\r\n"
              "--b1\r\nContent-Type: text/html; charset=utf-8\r\nContent-Location: "
              "http://site.invalid/page.html\r\n\r\n" +
                  PageHtml("pic.png") +
                  "\r\n--b1\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
                  "Content-Location: http://site.invalid/pic.png\r\n\r\n" +
                  png.toBase64().toStdString() + "\r\n--b1--\r\n");
    // The page asks for pic.png, which resolved against the first part's Content-Location gives
    // exactly that of the second part. If the two addresses stop matching, the picture is no
    // longer found.
    s.push_back({Mht, dir / "src/page.mht", kSentence, pageWords, 1});
    // The mimetype entry comes first, as EPUB requires. The chapters lie in OEBPS/text, hence the
    // step up in the picture's path. The second chapter tests that all chapters are read: without
    // it the sentence is still there, but only 6 of 12 words are.
    WriteFile(dir / "src/book.epub",
              webdoc_samples::MakeZip(
                  {{"mimetype", "application/epub+zip"},
                   {"META-INF/container.xml", webdoc_samples::kContainer},
                   {"OEBPS/content.opf", webdoc_samples::Opf()},
                   {"OEBPS/text/ch1.xhtml",
                    webdoc_samples::Chapter("", "<h1>Harbour</h1><p>" + std::string(kSentence) +
                                                    ".</p><p><img src=\"../images/pic.png\" "
                                                    "alt=\"\"/></p>")},
                   {"OEBPS/text/ch2.xhtml",
                    webdoc_samples::Chapter("", "<p>" + std::string(kMoreWords) + ".</p>")},
                   {"OEBPS/style/book.css", "p{margin:0}"},
                   {"OEBPS/images/pic.png", pngBytes}}));
    s.push_back({Epub, dir / "src/book.epub", kSentence,
                 "Harbour " + std::string(kSentence) + " " + kMoreWords, 1});
    // The image's reference and the binary's id must both be pic, since that is how FB2 ties a
    // picture in the text to its data.
    WriteFile(dir / "src/book.fb2",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook "
              "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
              "xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info>"
              "<book-title>Harbour</book-title></title-info></description><body><section>"
              "<title><p>Harbour</p></title><p>" +
                  std::string(kSentence) +
                  ".</p><image l:href=\"#pic\"/></section></body>"
                  "<binary id=\"pic\" content-type=\"image/png\">" +
                  png.toBase64().toStdString() + "</binary></FictionBook>");
    s.push_back({Fb2, dir / "src/book.fb2", kSentence, "Harbour " + std::string(kSentence), 1});
    // The recindex in the text counts pictures from 1, so 00001 is the first element of
    // mobi.pictures.
    mobi_samples::Spec mobi;
    mobi.text = "<html><body><h1>Harbour</h1><p>" + std::string(kSentence) +
                ".</p><p><img recindex=\"00001\"></p></body></html>";
    mobi.pictures = {pngBytes};
    WriteFile(dir / "src/book.mobi", mobi_samples::MakeMobi(mobi));
    s.push_back({Mobi, dir / "src/book.mobi", kSentence, "Harbour " + std::string(kSentence), 1});
    // PDF: a text page and a page holding only a picture.
    {
        // The block matters: leaving it destroys the painter first and the writer after it, which
        // finishes the file. Until then the PDF is incomplete, and the test later encrypts a copy
        // of it. Positions are in the writer's units, 1,200 to the inch by default, so the picture
        // is about 1.7 by 1 inch.
        QPdfWriter writer(QString::fromStdString((dir / "src/doc.pdf").string()));
        writer.setPageSize(QPageSize(QPageSize::A5));
        QPainter painter(&writer);
        QFont title(QStringLiteral("DejaVu Sans"), 20);
        painter.setFont(title);
        painter.drawText(QPointF(300, 600), QStringLiteral("Harbour"));
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        painter.drawText(QPointF(300, 1100), QString::fromLatin1(kSentence) + ".");
        writer.newPage();
        QImage picture(200, 120, QImage::Format_RGB32);
        picture.fill(QColor(200, 40, 40));
        painter.drawImage(QRect(300, 300, 2000, 1200), picture);
    }
    s.push_back({Pdf, dir / "src/doc.pdf", kSentence, "Harbour " + std::string(kSentence), 1});
    // The sample brings its own text, so this source has its own sentence in place of kSentence.
    const std::string xps = xps_samples::MakeXps();
    if (!xps.empty()) {
        WriteFile(dir / "src/doc.xps", xps);
        s.push_back({Xps, dir / "src/doc.xps", "Hello XPS", "Hello XPS"});
    }
    // TIFF: two frames, each a page of its own.
    WriteFile(dir / "src/scan.tiff", TwoFrameTiff());
    // With no sentence and no words the text checks pass by themselves, so a scan is judged by its
    // pictures, one for each frame, and for PDF by its drawn pages.
    s.push_back({Tiff, dir / "src/scan.tiff", "", "", 2});
    // DjVu: a picture page with a hidden text layer, then one without.
    {
        QImage page(850, 1100, QImage::Format_RGB32);
        page.fill(QColor(240, 240, 240));
        // The temporary painter ends with this statement, so the image is no longer being painted
        // on when it is saved.
        QPainter(&page).fillRect(100, 100, 400, 300, QColor(60, 60, 60));
        page.save(QString::fromStdString((dir / "src/page.ppm").string()), "PPM");
        // DjVu measures from the bottom left, so a line from 900 to 950 on a page 1,100 high lies
        // near the top, 150 to 200 below the edge.
        WriteFile(dir / "src/text.dsed", "(page 0 0 850 1100 (line 100 900 800 950 \"" +
                                             std::string(kSentence) + ".\"))\n");
        // Both pages are encoded from the same picture and bundled, then the text is set on page 1
        // only and saved in place. The commands are joined so that the first failure stops the
        // rest, and st is 0 only when the whole chain worked.
        const std::string d = (dir / "src").string();
        int st = 0;
        RunCommand("c44 " + d + "/page.ppm " + d + "/p1.djvu && c44 " + d + "/page.ppm " + d +
                       "/p2.djvu && djvm -c " + d + "/doc.djvu " + d + "/p1.djvu " + d +
                       "/p2.djvu && djvused " + d + "/doc.djvu -e 'select 1; set-txt " + d +
                       "/text.dsed' -s",
                   &st);
        if (st == 0)
            s.push_back({Djvu, dir / "src/doc.djvu", kSentence, kSentence, 1});
    }
    for (auto& t : makers)
        t.join();
    // Runs after the join, since a file looked for earlier might still be in the making. For
    // "docx:MS Word 2007 XML" the part before the colon gives page.docx in the folder named for
    // that kind. The file's existence decides whether the source counts, not the engine's answer.
    for (const auto& o : office) {
        const fs::path made =
            dir / "src/office" / Name(o.code) /
            ((o.slides ? "slides." : "page.") + std::string(std::string_view(o.filter).substr(
                                                    0, std::string_view(o.filter).find(':'))));
        if (fs::exists(made))
            s.push_back(
                {o.code, made, kSentence,
                 o.slides ? std::string(kSentence) + " Second slide" : pageWords + " " + kNoteWords,
                 o.slides ? 0 : 1});
    }
    return s;
}

// The text a reader of the output's kind finds in it, or nullopt when it cannot read it.
std::optional<std::string> ReadBack(int target, const fs::path& file,
                                    const std::map<fs::path, std::string>& officeText) {
    // A missing or empty output counts as unreadable for every kind, before a reader is tried on
    // it.
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) == 0)
        return std::nullopt;
    const std::string bytes = ReadFile(file);
    webdoc::Page page;
    switch (target) {
    case Pdf: {
        auto doc = Poppler::Document::load(QString::fromStdString(file.string()));
        if (!doc || doc->numPages() < 1)
            return std::nullopt;
        // The empty rectangle asks Poppler for the text of the whole page. The space after each
        // page keeps the last word of one from joining the first word of the next.
        std::string all;
        for (int i = 0; i < doc->numPages(); ++i)
            all += std::unique_ptr<Poppler::Page>(doc->page(i))->text(QRectF()).toStdString() + " ";
        return QString::fromStdString(all).simplified().toStdString();
    }
    case Txt:
    case Html:
        // The markup stays in the text here, as it does in the html of the parsed books. The
        // sentence must therefore stand in one run: a tag put between two of its words would make
        // the search fail.
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
            .simplified()
            .toStdString();
    case Epub:
        if (webdoc::ParseEpub(bytes, page) != webdoc::Status::Ok)
            return std::nullopt;
        return page.html;
    case Mht:
        if (webdoc::ParseMht(bytes, page) != webdoc::Status::Ok)
            return std::nullopt;
        return page.html;
    case Mobi:
        if (webdoc::ParseMobi(bytes, page) != webdoc::Status::Ok)
            return std::nullopt;
        return page.html;
    case Fb2: {
        // Reading to the end doubles as a check that the file is well-formed, because an error
        // stops the loop and is seen by hasError afterwards.
        QXmlStreamReader xml(QByteArray::fromStdString(bytes));
        std::string text;
        // Elements (table cells, paragraphs) part words as a reader shows them.
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::Characters)
                text += xml.text().toString().toStdString();
            else if (xml.isStartElement() || xml.isEndElement())
                text += ' ';
        if (xml.hasError())
            return std::nullopt;
        return QString::fromStdString(text).simplified().toStdString();
    }
    default: {
        // Office files have no reader here. Their text was extracted beforehand by the engine and
        // is looked up by output path, so a file the engine could not open has no entry and counts
        // as unreadable.
        auto it = officeText.find(file);
        if (it == officeText.end())
            return std::nullopt;
        return QString::fromStdString(it->second).simplified().toStdString();
    }
    }
}

bool IsPictureName(const std::string& name) {
    const std::string ext =
        QString::fromStdString(fs::path(name).extension().string()).toLower().toStdString();
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif" || ext == ".bmp" ||
           ext == ".svg" || ext == ".tif" || ext == ".tiff" || ext == ".wmf" || ext == ".emf";
}

// Counts matches that do not overlap, by moving on a whole needle after each hit. The needle must
// not be empty, as the search would then never advance.
size_t Count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t i = 0; (i = hay.find(needle, i)) != std::string::npos; i += needle.size())
        ++n;
    return n;
}

// A link from a document to a file outside it, in UTF-8 or UTF-16 text.
bool LinksOut(const std::string& bytes) {
    // The last two name the run's scratch folders (runtask's and the service's own).
    for (const char* mark :
         {"file:/", "xlink:href=\"../", "xlink:href=\"/", "runtask-", "kivconv-"}) {
        // Office binaries may store text as UTF-16, so each mark is also searched with a zero byte
        // after every character, which is its little-endian form. Both strings carry their length,
        // so the zeros take part in the search.
        std::string wide;
        for (const char* c = mark; *c; ++c)
            wide += std::string(1, *c) + '\0';
        if (bytes.find(mark) != std::string::npos || bytes.find(wide) != std::string::npos)
            return true;
    }
    return false;
}

// The pictures an output holds, read by a reader of its kind; `linksOut` when it refers to a
// file outside itself (a picture left as a link to a run's scratch, say).
int PicturesIn(int target, const fs::path& file, bool& linksOut) {
    // Set here on every call, so a caller never sees the value of an earlier cell. The Fb2 and Pdf
    // cases only count pictures and leave it false.
    linksOut = false;
    const std::string bytes = ReadFile(file);
    webdoc::Page page;
    switch (target) {
    case Docx:
    case Odt:
    case Epub: {
        int err = 0;
        zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &err);
        if (!zip)
            return 0;
        int pictures = 0;
        for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
            const std::string name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
            // A package's media parts are typed by its content types, not by their names.
            if ((IsPictureName(name) || name.starts_with("word/media/")) &&
                !name.starts_with("Thumbnails/")) {
                // A picture entry is only counted; the remaining entries are read in full and
                // searched for links. The preview image under Thumbnails is not counted, since it
                // would hide the loss of a real picture.
                ++pictures;
                continue;
            }
            zip_stat_t st;
            zip_file_t* entry = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
            if (!entry || zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0) {
                if (entry)
                    zip_fclose(entry);
                continue;
            }
            std::string text(static_cast<size_t>(st.size), '\0');
            zip_fread(entry, text.data(), st.size);
            zip_fclose(entry);
            linksOut |= LinksOut(text);
        }
        zip_close(zip);
        return pictures;
    }
    case Doc:
        linksOut = LinksOut(bytes);
        // The binary format is not parsed: embedded pictures are recognised by the first bytes of
        // a PNG or a JPEG stored as they are.
        return static_cast<int>(Count(bytes, "\x89PNG\r\n") + Count(bytes, "\xFF\xD8\xFF"));
    case Rtf:
        linksOut = LinksOut(bytes);
        return static_cast<int>(Count(bytes, "{\\pict") + Count(bytes, "\\pict"));
    case Html: {
        linksOut = LinksOut(bytes);
        int pictures = 0;
        std::error_code ec;
        // A web page's pictures lie beside it, in result_files for result.html. If the folder does
        // not exist, ec is set, the loop does not run and the count is 0.
        const fs::path folder = file.parent_path() / (file.stem().string() + "_files");
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            pictures += IsPictureName(it->path().string());
        return pictures;
    }
    case Mht:
    case Mobi: {
        // Pictures are counted among the resources the parser returns, so one whose container is
        // damaged is not counted merely because its bytes are there.
        const auto st =
            target == Mht ? webdoc::ParseMht(bytes, page) : webdoc::ParseMobi(bytes, page);
        if (st != webdoc::Status::Ok)
            return 0;
        linksOut = LinksOut(page.html);
        int pictures = 0;
        for (const auto& r : page.resources)
            pictures += IsPictureName(r.name);
        return pictures;
    }
    case Fb2:
        return static_cast<int>(Count(bytes, "<binary"));
    case Pdf: {
        int status = 0;
        // The list begins with two heading lines, so they are taken off the number of lines: four
        // lines mean two pictures. The max keeps an empty list from giving a negative count.
        const std::string list = RunCommand("pdfimages -list " + file.string(), &status);
        return status == 0 ? std::max(0, static_cast<int>(Count(list, "\n")) - 2) : 0;
    }
    default:
        return 0;
    }
}

// The text of the first entry of a package whose name ends so.
std::string ZipEntry(const fs::path& file, const std::string& suffix) {
    int err = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &err);
    std::string text;
    // Stops at the first matching entry with content. When the package cannot be opened the loop
    // does not run and the result is empty, which the title search in MetadataKept then treats as
    // a missing title.
    for (zip_int64_t i = 0; zip && text.empty() && i < zip_get_num_entries(zip, 0); ++i) {
        const std::string name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
        zip_stat_t st;
        if (!name.ends_with(suffix) || zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st))
            continue;
        zip_file_t* entry = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        text.resize(static_cast<size_t>(st.size));
        if (entry) {
            zip_fread(entry, text.data(), st.size);
            zip_fclose(entry);
        }
    }
    if (zip)
        zip_close(zip);
    return text;
}

// The title and author a source holds reach the targets that hold them.
bool MetadataKept(const Source& source, int target, const fs::path& out, std::string& why) {
    if (target == Epub) {
        const std::string opf = ZipEntry(out, ".opf");
        // The captured title must begin with something other than white space, so an empty or
        // blank element does not match. The placeholder "Unknown Title" is turned down separately,
        // as it means the source's title did not arrive.
        static const std::regex title("<dc:title[^>]*>\\s*([^<\\s][^<]*)</dc:title>");
        std::smatch m;
        if (!std::regex_search(opf, m, title) || m[1] == "Unknown Title") {
            why = "no title in: " + opf.substr(0, 300);
            return false;
        }
    }
    // These are the kinds built from PageHtml, the page that names an author. For other sources an
    // FB2 without this author is no failure.
    const bool authored = source.code == Html || source.code == Mht || source.code == Docx ||
                          source.code == Doc || source.code == Odt || source.code == Rtf;
    if (target == Fb2 && authored &&
        ReadFile(out).find("<first-name>Ada</first-name><last-name>Lovelace</last-name>") ==
            std::string::npos) {
        why = "author lost";
        return false;
    }
    if (target == Mobi && source.code == Epub) {
        webdoc::Page page;
        webdoc::MobiInfo info;
        if (webdoc::ParseMobi(ReadFile(out), page, {}, &info) != webdoc::Status::Ok ||
            info.title != "Two Rivers") {
            why = "title \"" + info.title + "\", not the book's";
            return false;
        }
    }
    return true;
}

bool IsPicture(int target) {
    return target == Jpeg || target == Tiff || target == Gif || target == Png;
}

// A picture output: its first page is about 1,600 pixels high and not of one colour.
bool PictureOk(const fs::path& file, std::string& why) {
    // A target that writes one file for each page numbers them, so when result.png is absent the
    // first page is looked for as result_1.png.
    fs::path first = file;
    if (!fs::exists(first))
        first = file.parent_path() / (file.stem().string() + "_1" + file.extension().string());
    QImage image(QString::fromStdString(first.string()));
    if (image.isNull()) {
        why = "unreadable";
        return false;
    }
    if (image.height() < 1400 || image.height() > 1800) {
        why = "height " + std::to_string(image.height());
        return false;
    }
    // Every seventh pixel in both directions is compared with the corner, and the first that
    // differs ends the search. That is much less work than a full scan, and only marks smaller
    // than the step can slip between the samples.
    const QRgb corner = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixel(x, y) != corner)
                return true;
    why = "blank";
    return false;
}

TEST_F(ConversionMatrix, EveryOfferedPairGivesAReadableFileWithItsSentence) {
    if (conversion::FindOfficeProgram().empty())
        GTEST_SKIP() << "soffice is not installed";
    // The cells below keep pointers to elements of this vector, so it must outlive them and not
    // grow; const ensures the latter.
    const std::vector<Source> sources = MakeSources(root);
    EXPECT_EQ(sources.size(), 17u) << "every source kind made";

    // One task: every source to every target the window offers for it, plus bad sources.
    struct Cell {
        const Source* source;
        int target;
        fs::path out;
        int id;
    };
    // Holds one cell for each pair of source and target. The task groups them differently, with
    // one Document for each source listing all its destinations, so the engine work for a source
    // is asked for once and its error id is shared by its targets.
    std::vector<Cell> cells;
    std::string xml = "<Paperwick>";
    int id = 0;
    for (const Source& s : sources) {
        std::string dests;
        ++id;
        for (int t : kWindowTargets) {
            if (!Accepts(t, s.code))
                continue;
            const fs::path out = root / "out" / std::string(Name(s.code)) /
                                 ("result" + std::string(OutputExtension(t)));
            cells.push_back({&s, t, out, id});
            dests += "<Destination filename=\"" + Esc(out.string()) + "\" filetype=\"" +
                     std::to_string(t) + "\"/>";
        }
        xml += "<Document><Source filename=\"" + Esc(s.file.string()) + "\" id=\"" +
               std::to_string(id) + "\" filetype=\"" + std::to_string(s.code) +
               "\"/><Destinations>" + dests + "</Destinations></Document>";
    }
    // Damaged, empty and locked sources: each fails alone, with its code, writing nothing.
    WriteFile(root / "bad/broken.docx", "PK\x03\x04 this is not a package");
    // An existing file of no bytes, as opposed to a missing one; it is expected to be refused as a
    // bad source.
    WriteFile(root / "bad/empty.pdf", "");
    // The book converter answers S_FALSE for a book it cannot read: a failure, not a package.
    WriteFile(root / "bad/broken.fb2", "<?xml version=\"1.0\"?><FictionBook><body><p>cut");
    {
        // A PDF that needs a password nobody gave.
        WriteFile(root / "bad/locked.pdf", "");
        // qpdf writes over the empty file with an encrypted copy of the PDF source. If it cannot
        // run, the empty file stays and is judged like empty.pdf, so the password code expected
        // below does not come and the test shows it.
        int st = 0;
        RunCommand("qpdf --encrypt user owner 256 -- " + (root / "src/doc.pdf").string() + " " +
                       (root / "bad/locked.pdf").string(),
                   &st);
    }
    const struct {
        const char* file;
        int code;
        int target;
        HRESULT expected;
    } bad[] = {{"broken.docx", Docx, Pdf, KIVCONV_E_ENGINE},
               {"empty.pdf", Pdf, Txt, KIVCONV_E_SOURCE},
               {"locked.pdf", Pdf, Docx, KIVCONV_E_PASSWORD},
               {"broken.fb2", Fb2, Docx, KIVCONV_E_SOURCE}};
    // The ids go on from those of the good sources. They must stay the last in the task and in the
    // order of the table, because the check after the run works them out from the final id.
    for (const auto& b : bad) {
        ++id;
        xml +=
            "<Document><Source filename=\"" + (root / "bad" / b.file).string() + "\" id=\"" +
            std::to_string(id) + "\" filetype=\"" + std::to_string(b.code) +
            "\"/><Destinations><Destination filename=\"" +
            (root / "bad/out" / (std::string(b.file) + OutputExtension(b.target).data())).string() +
            "\" filetype=\"" + std::to_string(b.target) + "\"/></Destinations></Document>";
    }
    xml += "</Paperwick>";
    WriteFile(root / "task.xml", xml);

    // Sources are read, never written beside.
    auto sourceFiles = [&] {
        std::set<fs::path> files;
        for (auto& e : fs::recursive_directory_iterator(root / "src"))
            files.insert(e.path());
        return files;
    };
    // Taken after all sources are made and just before the run. The comparison is by path, so it
    // shows files added or removed beside the sources.
    const std::set<fs::path> before = sourceFiles();
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    const std::string log = RunCommand(
        kChildEnv + std::string(RUNTASK_PATH) + " " + (root / "task.xml").string(), &status);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // One run covers good and bad sources, so the exit code says only that something failed. Which
    // sources failed is read from the log, and OnComplete shows that the run went on to its end in
    // spite of them.
    EXPECT_EQ(status, 1) << "the bad sources fail, so the run reports failure";
    EXPECT_NE(log.find("OnComplete"), std::string::npos) << log;
    EXPECT_EQ(sourceFiles(), before);
    // A set for each id, so the same code reported twice counts once while a second, different
    // code makes the comparison fail. A source with no error line yields an empty set and fails as
    // well.
    std::map<int, std::set<unsigned long>> errorsById;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        unsigned long code = 0;
        int errId = 0;
        if (std::sscanf(line.c_str(), "OnError code=0x%lx id=%d", &code, &errId) == 2)
            errorsById[errId].insert(code);
    }
    for (size_t i = 0; i < std::size(bad); ++i) {
        // With 17 good sources and 4 bad ones the last id is 21, so the bad ones are 21 - 4 + 1 +
        // i, that is 18 to 21.
        const int badId = id - static_cast<int>(std::size(bad)) + 1 + static_cast<int>(i);
        // The code goes through uint32_t first because HRESULT is signed. Widened directly to a
        // 64-bit unsigned long, 0x80004005 would become 0xFFFFFFFF80004005 and never equal the
        // number read from the log.
        EXPECT_EQ(errorsById[badId], (std::set<unsigned long>{static_cast<unsigned long>(
                                         static_cast<uint32_t>(bad[i].expected))}))
            << bad[i].file;
        EXPECT_FALSE(fs::exists(root / "bad/out" /
                                (std::string(bad[i].file) + OutputExtension(bad[i].target).data())))
            << bad[i].file;
    }

    // Office outputs are read back by the office engine itself, all in one batch.
    std::map<fs::path, std::string> officeText;
    {
        conversion::OfficeBatch batch;
        // Leads from a copy's path back to the output it was made from, so the text can be stored
        // under the path ReadBack will ask for.
        std::map<std::string, fs::path> byInput;
        int n = 0;
        for (const Cell& c : cells)
            if ((c.target == Docx || c.target == Doc || c.target == Odt || c.target == Rtf) &&
                fs::exists(c.out)) {
                // All outputs are called result, in folders of their own, and would overwrite each
                // other in the one folder the batch writes to. The copies are numbered r0, r1 and
                // so on, and keep their extension.
                const fs::path copy =
                    root / "readback" / ("r" + std::to_string(n++) + c.out.extension().string());
                fs::create_directories(copy.parent_path());
                fs::copy_file(c.out, copy);
                batch.inputs.push_back(copy.string());
                byInput[copy.string()] = c.out;
            }
        // As a web page, which keeps the notes (the engine's text export drops them).
        batch.filter = "html:HTML (StarWriter)";
        batch.outDir = (root / "readback/html").string();
        // Results are matched to the inputs by position. Outputs that failed are left out of the
        // map and later count as unreadable.
        const auto outputs = conversion::RunOfficeBatch(batch);
        for (size_t i = 0; i < outputs.size(); ++i)
            if (outputs[i].status == conversion::EngineStatus::Ok)
                officeText[byInput[batch.inputs[i]]] = ReadFile(outputs[i].file);
    }

    std::map<std::pair<int, int>, std::string> table;
    int failures = 0;
    for (const Cell& c : cells) {
        std::string why;
        // The checks go from cheap and basic to special, and each runs only while the earlier ones
        // hold, so why names the first thing that went wrong. One bad pair does not stop the loop.
        bool ok = false;
        if (IsPicture(c.target)) {
            ok = PictureOk(c.out, why);
        } else if (auto text = ReadBack(c.target, c.out, officeText)) {
            // Writers and readers may break lines anywhere between words.
            const std::string flat = QString::fromStdString(*text).simplified().toStdString();
            ok = c.source->sentence.empty() || flat.find(c.source->sentence) != std::string::npos;
            if (!ok)
                why = "sentence missing from: " + flat.substr(0, 300);
            // At least 95 in 100 of the source's words.
            if (const double share = WordShare(c.source->words, flat); ok && share < 0.95) {
                ok = false;
                why = "only " + std::to_string(static_cast<int>(share * 100)) +
                      "% of the words in: " + flat.substr(0, 300);
            }
            // Every picture the source holds, inside the output, where the target holds any.
            if (ok && c.target != Txt) {
                // More pictures than the source has are accepted, since a converter may split or
                // repeat one. A link out fails even when the count is right, because such a
                // document breaks once it is moved.
                bool linksOut = false;
                const int pictures = PicturesIn(c.target, c.out, linksOut);
                if (linksOut) {
                    ok = false;
                    why = "links to a file outside itself";
                } else if (pictures < c.source->pictures) {
                    ok = false;
                    why = std::to_string(pictures) + " of " + std::to_string(c.source->pictures) +
                          " pictures";
                }
            }
            if (ok)
                ok = MetadataKept(*c.source, c.target, c.out, why);
            // Drawn pages of a DjVu or TIFF: as many as the source has, not blank.
            if (ok && c.target == Pdf && (c.source->code == Djvu || c.source->code == Tiff)) {
                auto doc = Poppler::Document::load(QString::fromStdString(c.out.string()));
                ok = doc && doc->numPages() == 2;
                if (ok) {
                    std::unique_ptr<Poppler::Page> page(doc->page(0));
                    // A small rendering is enough to compare a corner with a point inside the dark
                    // area. On the TIFF's 400 by 560 that point is at 133, 112, within the square
                    // from 41 to 239; on the DjVu's 850 by 1100 it is at 283, 220, within the
                    // filled rectangle.
                    const QImage image = page->renderToImage(40, 40);
                    ok = image.pixel(0, 0) != image.pixel(image.width() / 3, image.height() / 5);
                }
                if (!ok)
                    why = "pages or picture";
            }
        } else {
            why = "unreadable or missing";
        }
        // Kept for the table printed at the end, where a pair with no entry was not offered and
        // appears as a dash.
        table[{c.source->code, c.target}] = ok ? "ok" : "FAIL";
        if (!ok) {
            ++failures;
            ADD_FAILURE() << Name(c.source->code) << " -> " << Name(c.target) << ": " << why;
        }
    }

    std::string printed = "conversion matrix (" + std::to_string(cells.size()) + " pairs, " +
                          std::to_string(static_cast<int>(seconds)) + " s)\n| source |";
    for (int t : kWindowTargets)
        printed += " " + std::string(Name(t)) + " |";
    printed += "\n";
    for (const Source& s : sources) {
        printed += "| " + std::string(Name(s.code)) + " |";
        for (int t : kWindowTargets) {
            auto it = table.find({s.code, t});
            printed += " " + (it == table.end() ? std::string("-") : it->second) + " |";
        }
        printed += "\n";
    }
    // Printed whether or not pairs failed, so a clear run also leaves the table and its time in
    // the log.
    std::printf("%s", printed.c_str());
    EXPECT_EQ(failures, 0);
}

// runtask exits 0 when the run completed without an error.
TEST_F(ConversionMatrix, RuntaskExitsZeroOnlyForAClearRun) {
    WriteFile(root / "small/in.txt", std::string(kSentence) + "\n");
    const std::string task = "<Paperwick><Document><Source filename=\"" +
                             (root / "small/in.txt").string() +
                             "\" id=\"5\" filetype=\"69\"/><Destinations><Destination filename=\"" +
                             (root / "small/out.html").string() +
                             "\" filetype=\"70\"/></Destinations></Document></Paperwick>";
    WriteFile(root / "small/task.xml", task);
    int status = 0;
    std::string log = RunCommand(
        kChildEnv + std::string(RUNTASK_PATH) + " " + (root / "small/task.xml").string(), &status);
    // Unlike the matrix, this test also runs without the office engine. The conversion then has to
    // fail and runtask to answer 1, but the start and completion events are still expected.
    const int expected = conversion::FindOfficeProgram().empty() ? 1 : 0;
    EXPECT_EQ(status, expected) << log;
    EXPECT_NE(log.find("OnDestinationFileStart id=5"), std::string::npos) << log;
    EXPECT_NE(log.find("OnComplete"), std::string::npos) << log;

    // Cut off before its closing tags, so the task cannot be parsed. That must give 3, apart from
    // the 1 of a conversion that failed.
    WriteFile(root / "small/bad.xml", "<Paperwick><Document>");
    log = RunCommand(
        kChildEnv + std::string(RUNTASK_PATH) + " " + (root / "small/bad.xml").string(), &status);
    EXPECT_EQ(status, 3) << log;
    // This file is never written. A task that cannot be read has its own exit code, 2, so a caller
    // can tell a wrong path from a damaged task.
    log = RunCommand(
        kChildEnv + std::string(RUNTASK_PATH) + " " + (root / "small/none.xml").string(), &status);
    EXPECT_EQ(status, 2) << log;
}

} // namespace
