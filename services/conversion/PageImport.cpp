/*
 * Turns a PDF, a DjVu document or a picture file into one HTML file with its pictures in a "res"
 * folder beside it. Each of the three routes fills a vector of SourcePage, one entry per source
 * page with its blocks in reading order, and hands it to one shared writer. PDF goes through
 * pdftohtml and Poppler, DjVu through djvused and ddjvu, and pictures through QImageReader, with
 * intermediate files kept in the job's working folder. A route ends at the first status other than
 * Ok and returns it. The stop flag is polled between pages and also passed to the external
 * programs. DjVu text can be read separately too, plain or with the box of each piece.
 */
#include "services/conversion/PageImport.h"

#include "platform/xml/XmlEscape.h"

#include <QImage>
#include <QImageReader>
#include <QXmlStreamReader>
#include <poppler-qt6.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace conversion {

namespace {

// Text from the source for the page: control characters (which the engines' HTML import
// stumbles on) left out, the rest escaped.
std::string Escape(std::string_view s) {
    std::string plain;
    plain.reserve(s.size());
    // The cast matters for UTF-8: where char is signed, bytes from 0x80 up are negative and would
    // fail the comparison with 0x20. A carriage return goes the way of the other control
    // characters.
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t')
            plain += c;
    return xml::EscapeAttribute(plain);
}

// A null `stop` means the work cannot be stopped, so callers need not test for it.
bool Stopped(const std::atomic<bool>* stop) {
    return stop && stop->load();
}

// One positioned piece of a PDF page, in the units of pdftohtml's XML, with `top` growing
// downwards. A piece holds either text or a picture, and the code tells them apart only by whether
// `picture` is empty.
struct Item {
    double top = 0, left = 0, height = 0, width = 0;
    double size = 0;     // font size; 0 for a picture
    std::string text;    // text line
    std::string picture; // picture file
};

// Lines to paragraphs and headings, given the body text size of the document.
void BuildBlocks(std::vector<Item>& items, double bodySize, SourcePage& page) {
    // Sorts the caller's vector in place. Everything below compares a piece only with the last
    // line or block, so it depends on this order.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    // Pieces of one line (same top within half a line) join first.
    std::vector<Item> lines;
    for (Item& it : items) {
        if (!it.picture.empty()) {
            lines.push_back(it);
            continue;
        }
        // The comparison is with the first piece's top, which stays as it was when others join, so
        // a row of slightly shifted pieces cannot drift down the page. With a height of 16 the
        // tolerance is 8: tops 100 and 106 share a line, 109 starts a new one. A picture in
        // between also ends the line.
        if (!lines.empty() && lines.back().picture.empty() &&
            std::abs(lines.back().top - it.top) < std::max(2.0, it.height / 2)) {
            lines.back().text += " " + it.text;
            // The largest size on the line decides its kind, so a heading stays one when a smaller
            // piece stands beside it.
            lines.back().size = std::max(lines.back().size, it.size);
            continue;
        }
        lines.push_back(it);
    }
    // With a body size of 12 the bounds are 16.8 and 13.8: a line of 18 is a first-level heading,
    // 14 a second-level one and 13 plain text. A body size of 0, when no size is known, makes
    // everything a paragraph.
    auto kindOf = [&](double size) {
        if (bodySize > 0 && size >= bodySize * 1.4)
            return PageBlock::Heading1;
        if (bodySize > 0 && size >= bodySize * 1.15)
            return PageBlock::Heading2;
        return PageBlock::Paragraph;
    };
    // A negative `lastBottom` means there is no text line to continue, as at the start of the page
    // and after a picture.
    double lastBottom = -1, lastHeight = 0;
    for (const Item& line : lines) {
        if (!line.picture.empty()) {
            page.blocks.push_back({PageBlock::Picture, {}, line.picture});
            lastBottom = -1;
            continue;
        }
        const PageBlock::Kind kind = kindOf(line.size);
        const double gap = line.top - lastBottom;
        // A line continues the last block when the kind is the same and the gap is under 0.8 of
        // the taller line. After a line at top 100 with height 16, one at 120 leaves a gap of 4,
        // below 12.8, and joins; one at 132 leaves 16 and starts a new block. Overlapping lines
        // give a negative gap and join too.
        const bool joins = !page.blocks.empty() && page.blocks.back().kind == kind &&
                           lastBottom >= 0 && gap < std::max(lastHeight, line.height) * 0.8;
        if (joins) {
            std::string& text = page.blocks.back().text;
            // "exam-" followed by "ple" becomes "example". The hyphen goes only after a letter, so
            // "1990-" followed by "1995" keeps it and gets a space.
            if (!text.empty() && text.back() == '-' && text.size() > 1 &&
                std::isalpha(static_cast<unsigned char>(text[text.size() - 2])))
                text.pop_back(); // a word broken over two lines
            else
                text += ' ';
            text += line.text;
        } else {
            page.blocks.push_back({kind, line.text, {}});
        }
        lastBottom = line.top + line.height;
        lastHeight = line.height;
    }
}

// A picture of one PDF page, about 1,600 pixels high for a page of ordinary size.
bool RenderPdfPage(Poppler::Page* page, const std::string& file) {
    // Page sizes are in points, 72 to the inch, so a height of 842 gives about 137 dpi. The clamp
    // takes hold below 384 points, where small pages stop at 300 dpi, and above 5,760 points,
    // where 20 dpi keeps the picture from shrinking further. A page without a height is drawn at
    // 150.
    const QSizeF points = page->pageSizeF();
    const double dpi =
        points.height() > 0 ? std::clamp(1600.0 * 72.0 / points.height(), 20.0, 300.0) : 150.0;
    QImage image = page->renderToImage(dpi, dpi);
    return !image.isNull() && image.save(QString::fromStdString(file), "PNG");
}

} // namespace

// Walks the chain of image directories and checks that each one, and the strip or tile data it
// points to, lies inside the file; the pixels are not decoded. False means a broken structure. A
// file too short for the header or without either TIFF signature returns true, so other picture
// formats pass through unjudged.
bool TiffIntact(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[8];
    if (!in.read(head, 8))
        return true;
    // The length of 4 is given because the signature contains a zero byte, at which a plain C
    // string would end.
    const bool little = std::string_view(head, 4) == std::string_view("II*\0", 4);
    const bool big = std::string_view(head, 4) == std::string_view("MM\0*", 4);
    if (!little && !big)
        return true;
    in.seekg(0, std::ios::end);
    const uint64_t size = static_cast<uint64_t>(in.tellg());
    // Reads an unsigned number in the file's own byte order: the bytes 01 02 give 513 in a
    // little-endian file and 258 in a big-endian one.
    auto number = [&](const unsigned char* p, int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = little ? v | (uint64_t(p[i]) << (8 * i)) : (v << 8) | p[i];
        return v;
    };
    // Reads `n` bytes at `at`, or returns false when they do not fit in the file. Subtracting
    // after the first test avoids the overflow that `at + n` could bring, and the bounds are
    // checked before the buffer grows. clear() lets the stream seek again after an earlier failed
    // read.
    auto read = [&](uint64_t at, size_t n, std::vector<unsigned char>& out) {
        if (at > size || n > size - at)
            return false;
        out.resize(n);
        in.clear();
        in.seekg(static_cast<std::streamoff>(at));
        return n == 0 || static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()),
                                                   static_cast<std::streamsize>(n)));
    };
    std::vector<unsigned char> buf;
    std::set<uint64_t> seen;
    uint64_t ifd = number(reinterpret_cast<const unsigned char*>(head) + 4, 4);
    while (ifd != 0) {
        // A directory offset met twice means the chain loops, which would otherwise never end; the
        // count bounds a very long chain as well.
        if (!seen.insert(ifd).second || seen.size() > 100000 || !read(ifd, 2, buf))
            return false;
        const uint64_t entries = number(buf.data(), 2);
        std::vector<unsigned char> table;
        // The directory is a 2-byte entry count, 12 bytes per entry and the 4-byte offset of the
        // next directory. The count is at most 65,535, so the table stays under 1 MB.
        if (!read(ifd + 2, entries * 12 + 4, table))
            return false;
        // Offsets and byte counts of strips or tiles, paired by kind.
        std::map<int, std::vector<uint64_t>> arrays;
        for (uint64_t e = 0; e < entries; ++e) {
            const unsigned char* entry = table.data() + e * 12;
            const int tag = static_cast<int>(number(entry, 2));
            if (tag != 273 && tag != 279 && tag != 324 && tag != 325)
                continue;
            const uint64_t type = number(entry + 2, 2), count = number(entry + 4, 4);
            // Type 3 has 2-byte values and type 4 has 4-byte values; any other type for these tags
            // counts as damage. Bounding `count` by the file size keeps the multiplication below
            // small.
            const int width = type == 3 ? 2 : type == 4 ? 4 : 0;
            if (width == 0 || count > size)
                return false;
            const uint64_t bytes = count * static_cast<uint64_t>(width);
            // Values that fit into 4 bytes stand in the entry itself; otherwise the entry holds
            // their offset. Two 2-byte values are read in place, while two 4-byte values take 8
            // bytes and are fetched from elsewhere in the file.
            std::vector<unsigned char> values(entry + 8, entry + 12);
            if (bytes > 4 && !read(number(entry + 8, 4), bytes, values))
                return false;
            auto& list = arrays[tag];
            for (uint64_t i = 0; i < count; ++i)
                list.push_back(number(values.data() + i * width, width));
        }
        // Offsets pair with byte counts by position. A tag the directory lacks gives an empty list
        // here, so its pair is passed over, and so are entries beyond the shorter list.
        for (const auto& [offsets, counts] : {std::pair{273, 279}, std::pair{324, 325}}) {
            const auto& at = arrays[offsets];
            const auto& n = arrays[counts];
            for (size_t i = 0; i < at.size() && i < n.size(); ++i)
                if (at[i] > size || n[i] > size - at[i])
                    return false;
        }
        // The offset after the last entry leads to the next directory; 0 ends the chain.
        ifd = number(table.data() + entries * 12, 4);
    }
    return true;
}

// Maps the result of an external program to the import's own status. A status not named here, such
// as a crash, becomes Failed.
ImportStatus FromEngine(EngineStatus status) {
    switch (status) {
    case EngineStatus::Ok:
        return ImportStatus::Ok;
    case EngineStatus::NotFound:
        return ImportStatus::NoEngine;
    case EngineStatus::TimedOut:
        return ImportStatus::TimedOut;
    case EngineStatus::Stopped:
        return ImportStatus::Stopped;
    default:
        return ImportStatus::Failed;
    }
}

// Writes the pages as index.html in `folder`, creating the folder when needed, and copies each
// picture into its "res" subfolder. The source pictures must still exist at this point, since
// blocks carry only their paths. `htmlPath` is set just before the file is written, so it means
// something only when the result is Ok.
ImportStatus WritePageHtml(const std::vector<SourcePage>& pages, const std::string& title,
                           const std::string& folder, std::string& htmlPath) {
    std::error_code ec;
    fs::create_directories(fs::path(folder) / "res", ec);
    if (ec)
        return ImportStatus::WriteFailed;
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                       Escape(title) + "</title></head><body>\n";
    int pictures = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        // Every page but the first asks for a page break before it, which keeps the source's page
        // division without a blank page in front.
        html += p == 0 ? "<div class=\"page\">\n"
                       : "<div class=\"page\" style=\"page-break-before: always\">\n";
        for (const PageBlock& b : pages[p].blocks) {
            switch (b.kind) {
            case PageBlock::Heading1:
                html += "<h1>" + Escape(b.text) + "</h1>\n";
                break;
            case PageBlock::Heading2:
                html += "<h2>" + Escape(b.text) + "</h2>\n";
                break;
            case PageBlock::Paragraph:
                html += "<p>" + Escape(b.text) + "</p>\n";
                break;
            case PageBlock::Picture: {
                std::string ext = fs::path(b.picture).extension().string();
                // Numbering through the whole document keeps pictures with the same file name in
                // different folders from overwriting each other.
                std::string name =
                    "res/" + std::to_string(++pictures) + (ext.empty() ? ".png" : ext);
                fs::copy_file(b.picture, fs::path(folder) / name,
                              fs::copy_options::overwrite_existing, ec);
                if (ec)
                    return ImportStatus::WriteFailed;
                // Asks for the dimensions only, without reading the picture's pixels here. When
                // the format cannot tell them, the image goes out without width and height.
                QImageReader reader(QString::fromStdString(b.picture));
                const QSize size = reader.size();
                html += "<p><img src=\"" + name + "\" alt=\"\"";
                if (size.isValid()) {
                    // At most the width of a text column, keeping the proportions.
                    const int w = std::min(size.width(), 600);
                    // A picture of 1200 by 800 is shown at 600 by 400; one of 300 by 200 keeps its
                    // size. Only the display size changes, not the copied file.
                    const int h = size.width() > 0 ? size.height() * w / size.width() : 0;
                    html +=
                        " width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"";
                }
                html += "></p>\n";
                break;
            }
            }
        }
        html += "</div>\n";
    }
    html += "</body></html>\n";
    htmlPath = (fs::path(folder) / "index.html").string();
    std::ofstream out(htmlPath, std::ios::binary | std::ios::trunc);
    out << html;
    // Closing flushes the buffered text, so a full disk shows up in the stream state tested next.
    out.close();
    return out ? ImportStatus::Ok : ImportStatus::WriteFailed;
}

// Reads pdftohtml's XML in two passes: first it collects the pieces of each page and how much text
// each font size sets, then it builds the blocks. The second pass has to wait because the body
// size is known only at the end of the document. `pages` is replaced, with one entry per page
// element, also for empty pages.
ImportStatus ParsePdfXml(const std::string& xml, const std::string& pictureDir,
                         std::vector<SourcePage>& pages, const ImportLimits& limits) {
    // fromRawData does not copy the text, so `xml` must stay alive and unchanged while the reader
    // is in use.
    QXmlStreamReader reader(
        QByteArray::fromRawData(xml.data(), static_cast<qsizetype>(xml.size())));
    std::map<QString, double> fontSizes;
    std::vector<std::vector<Item>> itemsPerPage;
    std::map<long, double> sizeChars; // font size (tenths) -> characters set in it
    int pictures = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = reader.name();
        const auto attrs = reader.attributes();
        auto num = [&](const char* a) { return attrs.value(QLatin1String(a)).toDouble(); };
        if (name == QLatin1String("page")) {
            // Tested before a page is added, so a document with exactly maxPages pages passes.
            if (static_cast<int>(itemsPerPage.size()) >= limits.maxPages)
                return ImportStatus::TooLarge;
            itemsPerPage.emplace_back();
        } else if (name == QLatin1String("fontspec")) {
            // Sizes are kept by font id for the whole document, so text on later pages can use a
            // font declared on an earlier one.
            fontSizes[attrs.value(QLatin1String("id")).toString()] = num("size");
        } else if (name == QLatin1String("text") && !itemsPerPage.empty()) {
            Item it;
            it.top = num("top");
            it.left = num("left");
            it.height = num("height");
            it.width = num("width");
            auto f = fontSizes.find(attrs.value(QLatin1String("font")).toString());
            // Without a known font the line's height stands in for its size.
            it.size = f != fontSizes.end() ? f->second : it.height;
            // Child elements such as bold or italic runs add their text, and runs of white space
            // shrink to one space.
            it.text = reader.readElementText(QXmlStreamReader::IncludeChildElements)
                          .simplified()
                          .toStdString();
            if (it.text.empty())
                continue;
            // Sizes are counted in tenths, so 11.96 and 12.04 both fall under 120. The weight is
            // the length in UTF-8 bytes.
            sizeChars[std::lround(it.size * 10)] += static_cast<double>(it.text.size());
            itemsPerPage.back().push_back(std::move(it));
        } else if (name == QLatin1String("image") && !itemsPerPage.empty()) {
            // Only a plain name inside the folder the engine wrote into.
            const std::string src =
                fs::path(attrs.value(QLatin1String("src")).toString().toStdString())
                    .filename()
                    .string();
            const fs::path file = fs::path(pictureDir) / src;
            std::error_code ec;
            if (src.empty() || !fs::is_regular_file(file, ec))
                continue;
            if (++pictures > limits.maxPictures)
                return ImportStatus::TooLarge;
            Item it;
            it.top = num("top");
            it.left = num("left");
            it.height = num("height");
            it.width = num("width");
            // Tiny pieces (rules, bullets drawn as pictures) are not pictures of the text.
            if (it.width < 8 || it.height < 8)
                continue;
            it.picture = file.string();
            itemsPerPage.back().push_back(std::move(it));
        }
    }
    // An error after at least one page is tolerated, and what was read up to it is used. Empty
    // input gives no page and ends here.
    if (reader.hasError() && itemsPerPage.empty())
        return ImportStatus::Failed;
    double body = 0, most = -1;
    // The size that sets the most text is the body size. The map runs upwards and the comparison
    // is strict, so the smaller size wins a tie. Without any text `body` stays 0.
    for (auto& [size, chars] : sizeChars)
        if (chars > most) {
            most = chars;
            body = static_cast<double>(size) / 10.0;
        }
    pages.clear();
    for (auto& items : itemsPerPage) {
        pages.emplace_back();
        // Blocks are built page by page, so a paragraph is not joined across a page break.
        BuildBlocks(items, body, pages.back());
    }
    return ImportStatus::Ok;
}

// Replaces blocks with a drawn picture of the page where needed. A page without text, empty ones
// included, becomes the drawing alone; on slides the text stays and the drawing follows it; other
// pages with text keep the blocks and pictures they had. `render` takes a 0-based page index and
// returns the picture's path, or an empty string on failure, which ends the import. Pages from
// `drawable` on are left alone.
ImportStatus PlacePagePictures(std::vector<SourcePage>& pages, size_t drawable, bool slides,
                               const std::atomic<bool>* stop,
                               const std::function<std::string(size_t page)>& render) {
    for (size_t i = 0; i < pages.size() && i < drawable; ++i) {
        if (Stopped(stop))
            return ImportStatus::Stopped;
        const bool hasText =
            std::any_of(pages[i].blocks.begin(), pages[i].blocks.end(),
                        [](const PageBlock& b) { return b.kind != PageBlock::Picture; });
        if (hasText && !slides)
            continue;
        // A page of pictures only, or a slide: the drawn page stands for its pictures.
        const std::string shot = render(i);
        if (shot.empty())
            return ImportStatus::Failed;
        std::vector<PageBlock> blocks;
        if (slides)
            for (PageBlock& b : pages[i].blocks)
                if (b.kind != PageBlock::Picture)
                    blocks.push_back(std::move(b));
        // The drawing already shows the page's extracted pictures, so these are dropped and do not
        // appear twice.
        blocks.push_back({PageBlock::Picture, {}, shot});
        pages[i].blocks = std::move(blocks);
    }
    return ImportStatus::Ok;
}

// Poppler opens the file first, so a broken, locked or too long document is turned away before
// pdftohtml runs. The text and its positions then come from pdftohtml, while Poppler draws the
// pages that need a picture.
ImportStatus PdfToPage(const ImportJob& job, std::string& htmlPath) {
    const fs::path raw = fs::path(job.workDir) / "pdfxml";
    std::error_code ec;
    fs::create_directories(raw, ec);
    std::unique_ptr<Poppler::Document> doc =
        Poppler::Document::load(QString::fromStdString(job.source));
    if (!doc)
        return ImportStatus::Failed;
    if (doc->isLocked())
        return ImportStatus::Locked;
    if (doc->numPages() > job.limits.maxPages)
        return ImportStatus::TooLarge;

    EngineCall call;
    call.program = "pdftohtml";
    call.args = {"-xml",  "-q",  "-nodrm",  "-fmt",     "png",
                 "-zoom", "1.5", "-hidden", job.source, (raw / "doc").string()};
    // The time limit covers this program run, not the whole import; the drawing below answers only
    // to the stop flag.
    call.timeLimit = job.limits.timeLimit;
    call.stop = job.stop;
    call.workDir = raw.string();
    if (ImportStatus st = FromEngine(RunEngine(call).status); st != ImportStatus::Ok)
        return st;
    std::string xml;
    {
        // When doc.xml cannot be opened, `xml` stays empty and ParsePdfXml returns Failed.
        std::ifstream in(raw / "doc.xml", std::ios::binary);
        xml.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<SourcePage> pages;
    if (ImportStatus st = ParsePdfXml(xml, raw.string(), pages, job.limits); st != ImportStatus::Ok)
        return st;
    const fs::path shots = fs::path(job.workDir) / "shots";
    fs::create_directories(shots, ec);
    const ImportStatus placed =
        PlacePagePictures(pages, static_cast<size_t>(doc->numPages()), job.slides, job.stop,
                          [&](size_t i) -> std::string {
                              const std::string shot =
                                  (shots / ("page" + std::to_string(i + 1) + ".png")).string();
                              std::unique_ptr<Poppler::Page> page(doc->page(static_cast<int>(i)));
                              return page && RenderPdfPage(page.get(), shot) ? shot : std::string();
                          });
    if (placed != ImportStatus::Ok)
        return placed;
    return WritePageHtml(pages, job.title, (fs::path(job.workDir) / "page").string(), htmlPath);
}

// Writes the pages of the document into one TIFF, frame by frame in page order. Success needs more
// than an Ok from the program: the output must exist and not be empty.
ImportStatus DjvuToTiff(const std::string& djvu, const std::string& tiff,
                        const std::atomic<bool>* stop, std::chrono::milliseconds limit) {
    EngineCall call;
    call.program = "ddjvu";
    // Pages at 150 dpi at most keep a page picture near 1,600 pixels high.
    call.args = {"-format=tiff", "-quality=85", "-scale=150", djvu, tiff};
    call.timeLimit = limit;
    call.stop = stop;
    ImportStatus st = FromEngine(RunEngine(call).status);
    std::error_code ec;
    if (st == ImportStatus::Ok && (!fs::is_regular_file(tiff, ec) || fs::file_size(tiff, ec) == 0))
        return ImportStatus::Failed;
    return st;
}

namespace {

// Runs djvused's `perPage` commands on every page into one output, read back whole; `count`
// is the page count, within the bounds.
ImportStatus DjvusedEveryPage(const std::string& djvu, const std::string& workDir,
                              const std::string& perPage, std::vector<std::string> options,
                              const std::atomic<bool>* stop, const ImportLimits& limits, int& count,
                              std::string& output) {
    // Never beside the source: that folder is the user's, and other steps read it too.
    std::error_code ec;
    // An error is not looked at here; without the folder, the steps that write to it or read from
    // it fail.
    fs::create_directories(workDir, ec);
    const std::string countFile = (fs::path(workDir) / "pages.txt").string();
    const std::string outFile = (fs::path(workDir) / "djvused-out.txt").string();
    EngineCall call;
    call.program = "djvused";
    call.args = {djvu, "-e", "n"};
    call.timeLimit = limits.timeLimit;
    call.stop = stop;
    call.stdoutFile = countFile;
    // The first run asks only for the page count, which the script of the second run needs. Both
    // share one EngineCall, so each has the full time limit.
    if (ImportStatus st = FromEngine(RunEngine(call).status); st != ImportStatus::Ok)
        return st;
    count = 0;
    {
        std::ifstream in(countFile);
        in >> count;
    }
    // An empty or unreadable count file leaves 0 and fails here.
    if (count <= 0)
        return ImportStatus::Failed;
    if (count > limits.maxPages)
        return ImportStatus::TooLarge;
    std::string script;
    // For two pages and "print-pure-txt;" the script is "select 1; print-pure-txt; select 2;
    // print-pure-txt; ". One program run thus serves the whole document.
    for (int i = 1; i <= count; ++i)
        script += "select " + std::to_string(i) + "; " + perPage + " ";
    options.insert(options.end(), {djvu, "-e", script});
    call.args = std::move(options);
    call.stdoutFile = outFile;
    if (ImportStatus st = FromEngine(RunEngine(call).status); st != ImportStatus::Ok)
        return st;
    std::ifstream in(outFile, std::ios::binary);
    output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return ImportStatus::Ok;
}

} // namespace

// Fills `pages` with the plain text of each page, an empty string where a page has none, so the
// index is the page number less one.
ImportStatus DjvuText(const std::string& djvu, const std::string& workDir,
                      std::vector<std::string>& pages, const std::atomic<bool>* stop,
                      const ImportLimits& limits) {
    // Each page's text ends with a form feed, also when the page has none.
    int count = 0;
    std::string all;
    if (ImportStatus st =
            DjvusedEveryPage(djvu, workDir, "print-pure-txt;", {}, stop, limits, count, all);
        st != ImportStatus::Ok)
        return st;
    pages = SplitDjvuPages(all, count);
    return ImportStatus::Ok;
}

namespace {

// One S-expression of djvused's text zones: (kind x0 y0 x1 y1 child... | "text").
class ZoneReader {
public:
    // Keeps a reference to the text, which must outlive the reader, and stays within `pos` to
    // `end`, the part that belongs to one page.
    ZoneReader(const std::string& s, size_t pos, size_t end) : s_(s), pos_(pos), end_(end) {}

    // Reads the top-level zones one after another and stops at the first thing that is not an
    // opening bracket.
    void Zones(PageText& page) {
        while (Skip() && s_[pos_] == '(')
            Zone(page, 0);
    }

private:
    // Moves past white space; false means the range is used up, so `s_[pos_]` may be read only
    // after true.
    bool Skip() {
        while (pos_ < end_ && std::isspace(static_cast<unsigned char>(s_[pos_])))
            ++pos_;
        return pos_ < end_;
    }
    // Reads up to white space, a bracket or a quote. The result may be empty, which atof turns
    // into 0, so a missing coordinate does no harm to the parsing.
    std::string Atom() {
        const size_t b = pos_;
        while (pos_ < end_ && !std::isspace(static_cast<unsigned char>(s_[pos_])) &&
               s_[pos_] != '(' && s_[pos_] != ')' && s_[pos_] != '"')
            ++pos_;
        return s_.substr(b, pos_ - b);
    }
    // Reads a quoted string and resolves its backslash escapes. An unterminated string leaves
    // `pos_` one past `end_`, which is why the tests here use "less than" rather than "not equal".
    std::string String() {
        std::string out;
        ++pos_; // the opening quote
        while (pos_ < end_ && s_[pos_] != '"') {
            char c = s_[pos_++];
            if (c == '\\' && pos_ < end_) {
                c = s_[pos_++];
                if (c >= '0' && c <= '7') {
                    int v = c - '0';
                    // Up to three octal digits make one byte: \303 is 3*64 + 0*8 + 3 = 195. Bytes
                    // are appended singly, so a UTF-8 letter written as two escapes comes out
                    // whole.
                    for (int i = 0; i < 2 && pos_ < end_ && s_[pos_] >= '0' && s_[pos_] <= '7'; ++i)
                        v = v * 8 + (s_[pos_++] - '0');
                    c = static_cast<char>(v);
                } else if (c == 'n') {
                    c = '\n';
                } else if (c == 't') {
                    c = '\t';
                }
            }
            out += c;
        }
        ++pos_; // the closing quote
        return out;
    }
    // At '(': reads the zone and its children; ends past its ')'.
    void Zone(PageText& page, int depth) {
        ++pos_;
        Skip();
        Atom(); // the zone's kind
        double box[4] = {0, 0, 0, 0};
        for (double& v : box) {
            Skip();
            v = std::atof(Atom().c_str());
        }
        while (Skip() && s_[pos_] != ')') {
            if (s_[pos_] == '(') {
                // The recursion is bounded so that deeply nested input cannot exhaust the stack;
                // zones below that depth are passed over with their text.
                if (depth < 32)
                    Zone(page, depth + 1);
                else
                    SkipZone();
            } else if (s_[pos_] == '"') {
                std::string text = String();
                // Text takes the box of the zone that directly holds it, and text of white space
                // alone is dropped.
                if (!QString::fromStdString(text).trimmed().isEmpty())
                    page.boxes.push_back({box[0], box[1], box[2], box[3], std::move(text)});
            } else if (Atom().empty()) {
                ++pos_; // a stray character
            }
        }
        if (pos_ < end_)
            ++pos_;
    }
    // Starts at the opening bracket and ends past the matching closing one, counting depth in a
    // loop instead of recursing. Brackets inside quoted text do not count, and a backslash hides
    // the character after it, such as a quote.
    void SkipZone() {
        int open = 0;
        bool quoted = false;
        for (; pos_ < end_; ++pos_) {
            const char c = s_[pos_];
            if (quoted) {
                if (c == '\\')
                    ++pos_;
                else if (c == '"')
                    quoted = false;
            } else if (c == '"') {
                quoted = true;
            } else if (c == '(') {
                ++open;
            } else if (c == ')' && --open == 0) {
                ++pos_;
                return;
            }
        }
    }

    const std::string& s_;
    size_t pos_, end_;
};

} // namespace

// Cuts the answer into pages at the size lines and reads the zones between one size line and the
// next. Only a "width=" at the start of a line opens a page; one in the middle of a line is taken
// as text.
std::vector<PageText> ParseDjvuBoxes(const std::string& answer) {
    std::vector<PageText> pages;
    // Each page begins with its size line: "width=W height=H".
    size_t pos = 0;
    while ((pos = answer.find("width=", pos)) != std::string::npos) {
        if (pos > 0 && answer[pos - 1] != '\n') {
            pos += 6;
            continue;
        }
        PageText page;
        const size_t lineEnd = std::min(answer.find('\n', pos), answer.size());
        const std::string line = answer.substr(pos, lineEnd - pos);
        page.width = std::atof(line.c_str() + 6);
        if (const size_t h = line.find("height="); h != std::string::npos)
            page.height = std::atof(line.c_str() + h + 7);
        size_t next = lineEnd;
        // Looks for the next size line by the same rule. `next` starts at the end of the current
        // line, so it is above 0 and `next - 1` is a valid index.
        while ((next = answer.find("width=", next)) != std::string::npos &&
               answer[next - 1] != '\n')
            next += 6;
        const size_t end = next == std::string::npos ? answer.size() : next;
        ZoneReader(answer, lineEnd, end).Zones(page);
        pages.push_back(std::move(page));
        pos = end;
    }
    return pages;
}

// Runs "size" before the text command for each page, which gives ParseDjvuBoxes the line it splits
// at.
ImportStatus DjvuTextBoxes(const std::string& djvu, const std::string& workDir,
                           std::vector<PageText>& pages, const std::atomic<bool>* stop,
                           const ImportLimits& limits) {
    int count = 0;
    std::string boxes;
    if (ImportStatus st =
            DjvusedEveryPage(djvu, workDir, "size; print-txt;", {"-u"}, stop, limits, count, boxes);
        st != ImportStatus::Ok)
        return st;
    pages = ParseDjvuBoxes(boxes);
    // Brings the result to one entry per page; pages missing at the end become empty ones.
    pages.resize(static_cast<size_t>(count));
    return ImportStatus::Ok;
}

// Cuts at form feeds and returns exactly `count` entries, or none for a negative count. "a\fb\f"
// with a count of 3 gives "a", "b" and an empty string; text after the last counted page is left
// out.
std::vector<std::string> SplitDjvuPages(const std::string& all, int count) {
    std::vector<std::string> pages;
    pages.reserve(static_cast<size_t>(std::max(count, 0)));
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        const size_t ff = all.find('\f', pos);
        pages.push_back(all.substr(pos, ff == std::string::npos ? std::string::npos : ff - pos));
        // `pos` never goes beyond the size of the text, so substr cannot throw once the text has
        // run out.
        pos = ff == std::string::npos ? all.size() : ff + 1;
    }
    return pages;
}

// Blank lines separate paragraphs, and single line breaks inside one become spaces:
// "one\ntwo\n\nthree" gives "one two" and "three". Text of white space alone gives no blocks,
// which DjvuToPage takes as a page that needs a picture.
std::vector<PageBlock> DjvuTextBlocks(const std::string& text) {
    std::vector<PageBlock> blocks;
    const QString page = QString::fromStdString(text);
    for (const QString& para : page.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        const QString flowed = para.simplified();
        if (!flowed.isEmpty())
            blocks.push_back({PageBlock::Paragraph, flowed.toStdString(), {}});
    }
    return blocks;
}

// Uses a page's text where it has some and its picture otherwise. DjvuText runs first because it
// shows which pages lack text, and it also creates the working folder used here.
ImportStatus DjvuToPage(const ImportJob& job, std::string& htmlPath) {
    std::vector<std::string> texts;
    if (ImportStatus st = DjvuText(job.source, job.workDir, texts, job.stop, job.limits);
        st != ImportStatus::Ok)
        return st;
    const fs::path dir(job.workDir);
    const std::string tiff = (dir / "pages.tiff").string();
    bool needPictures = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return QString::fromStdString(t).trimmed().isEmpty();
    });
    // The TIFF is made only when some page lacks text. The test trims white space just as
    // DjvuTextBlocks does, so the loop below asks for a frame only when the file was made.
    if (needPictures)
        if (ImportStatus st = DjvuToTiff(job.source, tiff, job.stop, job.limits.timeLimit);
            st != ImportStatus::Ok)
            return st;
    QImageReader frames(QString::fromStdString(tiff));
    std::vector<SourcePage> pages(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        if (Stopped(job.stop))
            return ImportStatus::Stopped;
        pages[i].blocks = DjvuTextBlocks(texts[i]);
        if (!pages[i].blocks.empty())
            continue;
        // The TIFF holds every page, not just those without text, so the page index is also the
        // frame index.
        if (!frames.jumpToImage(static_cast<int>(i)))
            return ImportStatus::Failed;
        const QImage image = frames.read();
        const std::string shot = (dir / ("page" + std::to_string(i + 1) + ".png")).string();
        if (image.isNull() || !image.save(QString::fromStdString(shot), "PNG"))
            return ImportStatus::Failed;
        pages[i].blocks.push_back({PageBlock::Picture, {}, shot});
    }
    return WritePageHtml(pages, job.title, (dir / "page").string(), htmlPath);
}

// Makes each frame of a picture file a page of its own. The working folder must already exist,
// since it is not created here and saving a frame would fail without it.
ImportStatus PicturesToPage(const ImportJob& job, std::string& htmlPath) {
    // Structural damage is caught before any frame is decoded; for formats other than TIFF this
    // check passes.
    if (!TiffIntact(job.source))
        return ImportStatus::Failed;
    QImageReader reader(QString::fromStdString(job.source));
    // Counted before the first frame is read: asked only after it, Qt's TIFF reader starts
    // from where the first frame left the file and finds no further frames.
    const int count = reader.imageCount();
    if (count > job.limits.maxPages)
        return ImportStatus::TooLarge;
    const fs::path dir(job.workDir);
    std::vector<SourcePage> pages;
    for (int i = 0;; ++i) {
        if (Stopped(job.stop))
            return ImportStatus::Stopped;
        // The first frame needs no jump. For later ones a failed jump is the normal end of the
        // file.
        if (i > 0 && !reader.jumpToNextImage())
            break;
        // The count may be unknown beforehand, so the limit is checked again here. With a limit of
        // 100, a file of 100 frames ends at the jump above, and only a 101st frame gets this far.
        if (i >= job.limits.maxPages) // a frame past the limit, not the end after the last
            return ImportStatus::TooLarge;
        QImage image = reader.read();
        if (image.isNull())
            break;
        const std::string shot = (dir / ("frame" + std::to_string(i + 1) + ".png")).string();
        if (!image.save(QString::fromStdString(shot), "PNG"))
            return ImportStatus::WriteFailed;
        pages.push_back({{{PageBlock::Picture, {}, shot}}});
    }
    // A frame the reader counted but could not read: the file is damaged, not shorter.
    if (pages.empty() || static_cast<int>(pages.size()) < count)
        return ImportStatus::Failed;
    return WritePageHtml(pages, job.title, (dir / "page").string(), htmlPath);
}

} // namespace conversion
