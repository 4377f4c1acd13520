// Page-based sources (PDF, XPS through PDF, DjVu, TIFF, presentations through PDF) turned into
// one flowing HTML page with its pictures: text-bearing pages give paragraphs, with headings
// where the type is clearly larger than the body text; pictures are kept where they stand;
// a page without text becomes its page picture. No character recognition.
#pragma once

#include "services/conversion/EngineProcess.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace conversion {

struct PageBlock {
    enum Kind { Paragraph, Heading1, Heading2, Picture } kind = Paragraph;
    std::string text;    // UTF-8
    std::string picture; // a file to copy into the page (Picture)
};

struct SourcePage {
    std::vector<PageBlock> blocks;
};

struct ImportLimits {
    int maxPages = 5000;
    int maxPictures = 20000;
    std::chrono::milliseconds timeLimit{300000}; // every engine call of one source
};

enum class ImportStatus { Ok, NoEngine, Failed, Locked, TooLarge, TimedOut, Stopped, WriteFailed };

struct ImportJob {
    std::string source;
    std::string workDir; // private scratch folder; the page goes to workDir/page/index.html
    std::string title;
    const std::atomic<bool>* stop = nullptr;
    ImportLimits limits;
    bool slides = false; // every page keeps its picture beside its text (presentations)
};

// Writes the pages as workDir/page/index.html with pictures under res/.
ImportStatus WritePageHtml(const std::vector<SourcePage>& pages, const std::string& title,
                           const std::string& folder, std::string& htmlPath);

ImportStatus PdfToPage(const ImportJob& job, std::string& htmlPath);
ImportStatus DjvuToPage(const ImportJob& job, std::string& htmlPath);
ImportStatus PicturesToPage(const ImportJob& job, std::string& htmlPath);

// A DjVu document's pages as one multi-page TIFF (drawn by djvulibre).
ImportStatus DjvuToTiff(const std::string& djvu, const std::string& tiff,
                        const std::atomic<bool>* stop, std::chrono::milliseconds limit);

// The hidden text of every page; the engine's answers go through files in `workDir`.
ImportStatus DjvuText(const std::string& djvu, const std::string& workDir,
                      std::vector<std::string>& pages, const std::atomic<bool>* stop,
                      const ImportLimits& limits);

// A piece of a page's hidden text and its box, in the page's pixels, origin bottom left.
struct TextBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string text; // UTF-8
};
struct PageText {
    double width = 0, height = 0; // the page's size in pixels
    std::vector<TextBox> boxes;
};

// Every page's hidden text with its boxes (the smallest zones that hold text: words, or
// lines where the document has no words), for a text layer over the page pictures.
ImportStatus DjvuTextBoxes(const std::string& djvu, const std::string& workDir,
                           std::vector<PageText>& pages, const std::atomic<bool>* stop,
                           const ImportLimits& limits);

// djvused's answer to "size; print-txt" for each page cut into pages (exposed for the fuzz
// target). Zones nest at most 32 deep; text past that is dropped.
std::vector<PageText> ParseDjvuBoxes(const std::string& answer);

// Turns pdftohtml's XML description of pages into blocks (exposed for the fuzz target).
// `pictureDir` is where the XML's picture names are looked up (only plain names inside it).
// TooLarge past the limits on pages or pictures; Failed for XML that describes no page.
ImportStatus ParsePdfXml(const std::string& xml, const std::string& pictureDir,
                         std::vector<SourcePage>& pages, const ImportLimits& limits);

// djvused's text of `count` pages, each ended by a form feed, cut into the pages' texts (exposed
// for the fuzz target). A missing end gives empty pages; text past the last page is dropped.
std::vector<std::string> SplitDjvuPages(const std::string& all, int count);

// One page's hidden text as paragraphs: split at empty lines, the lines of one joined.
std::vector<PageBlock> DjvuTextBlocks(const std::string& text);

// Where a page is only pictures, or always for slides, its drawn picture (from `render`, which
// answers a file or "" when it fails) stands in; slides keep their text above it. Pages past
// `drawable` (described, but not in the document) are left as they are.
ImportStatus PlacePagePictures(std::vector<SourcePage>& pages, size_t drawable, bool slides,
                               const std::atomic<bool>* stop,
                               const std::function<std::string(size_t page)>& render);

ImportStatus FromEngine(EngineStatus status);

// False for a TIFF file whose chain of frames or whose picture data runs past its end or
// loops (a file cut short, say), which picture readers would read in part without a word.
// True for any other file, and for TIFF forms this does not walk (BigTIFF).
bool TiffIntact(const std::string& path);

} // namespace conversion
