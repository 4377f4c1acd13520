// The main document part: turns the book's blocks, runs and pictures into WordprocessingML
// while the source walker feeds it, and finishes the body when it is written.
#pragma once

#include "fb2porter/DocumentRels.h"
#include "fb2porter/File.h"
#include "fb2porter/ImageSize.h"
#include "fb2porter/Parts.h"
#include "fb2porter/Styles.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace FB2Converter {

// The book would make more than one conversion may (the grid of its tables' spans).
struct BookTooLarge : std::runtime_error {
    BookTooLarge() : std::runtime_error("the book's tables span too large a grid") {}
};
// The caller asked the conversion to stop.
struct ConversionStopped : std::runtime_error {
    ConversionStopped() : std::runtime_error("conversion stopped") {}
};

class Document : public File {
public:
    // Positions of table grids a book may make beyond kGridPerCell for each cell it has.
    static constexpr int64_t kGridAllowance = 50000;
    static constexpr int64_t kGridPerCell = 4;

    Document(std::string originFolder, bool allowContents, bool generateContents);
    ~Document() override;

    bool Read() override;
    using File::Write;
    bool Write(PackageOutput& out) override;

    // ---- body conversion ----
    bool ConvertBodyNode(IXMLDOMNode* node, const std::u16string& context);
    bool ConvertNode(IXMLDOMNode* node, const std::u16string& context, IXMLDOMNode* parent);
    static std::u16string StyleForElement(std::u16string_view context);
    // With `nodeIsRun` the node itself is the paragraph's one inline piece.
    void WriteParagraph(const std::u16string& context, IXMLDOMNode* node, IXMLDOMNode* parent,
                        bool nodeIsRun = false);
    void WriteTextParagraph(const std::u16string& text, const std::u16string& context,
                            IXMLDOMNode* parent);
    void WriteTable(IXMLDOMNode* node, IXMLDOMNode* parent);
    void WriteSectionWithId(IXMLDOMNode* node, const std::u16string& id, IXMLDOMNode* parent);
    void WritePoem(IXMLDOMNode* node, IXMLDOMNode* parent);
    void WriteStanza(IXMLDOMNode* node, IXMLDOMNode* parent);
    void WriteVerseChild(IXMLDOMNode* child, IXMLDOMNode* parent);
    void WriteEmptyLine(IXMLDOMNode* parent);
    void WritePageBreakParagraph(IXMLDOMNode* parent);
    void WriteImagePlaceholder(IXMLDOMNode* node, IXMLDOMNode* parent);
    void WriteAnnotation(IXMLDOMNode* annotation);
    void AddContentsPlaceholder();
    void FinishNode(IXMLDOMNode* node, IXMLDOMNode* target, PackageOutput& out);

    // ---- inline runs ----
    IXMLDOMNodePtr MakeInlineRun(IXMLDOMNode* node);
    IXMLDOMElementPtr MakeText(std::string_view utf8);
    IXMLDOMElementPtr MakeFieldChar(std::string_view type);
    IXMLDOMElementPtr MakeInstrText(std::string_view instruction);
    IXMLDOMElementPtr MakeTabRun();
    IXMLDOMElementPtr MakePageBreakRun();

    // ---- pictures ----
    bool WriteBinary(IXMLDOMNode* binary, const std::u16string& id);
    IXMLDOMElementPtr MakeDrawing(const std::u16string& href, IXMLDOMNode* image, bool block);

    // ---- table of contents ----
    std::string AddContentsEntry(std::u16string_view level, IXMLDOMNode* heading);
    IXMLDOMElementPtr MakeContentsProperties();

    // Checked between nodes while the book is converted and written; may be null.
    void SetStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }
    // Raises ConversionStopped once the flag is set.
    void CheckStop() const {
        if (stop_ && stop_->load(std::memory_order_relaxed))
            throw ConversionStopped();
    }

    // Flags the source walker sets.
    bool inFirstBody = true;
    bool atBodyChild = true;

    DocumentRels& Rels() { return documentRels_; }
    IXMLDOMElement* BuiltBody() const { return builtBody_; }
    // Media parts placed in the written package, with their content types.
    const std::vector<std::pair<std::string, std::string>>& PlacedMedia() const {
        return placedMedia_;
    }

private:
    IXMLDOMElementPtr El(std::string_view name);
    static void SetAttr(IXMLDOMElement* el, std::string_view name, std::string_view value);
    static void SetAttr(IXMLDOMElement* el, std::string_view name, std::u16string_view value);
    static void MakeWhiteSpacePreserving(IXMLDOMNode* node);
    static bool IsBookImage(IXMLDOMNode* node);
    IXMLDOMElementPtr ImagePlaceholder(IXMLDOMNode* image);
    void ReplaceInlineImages(IXMLDOMNode* node, PackageOutput& out);
    bool CopyMedia(const std::u16string& name, PackageOutput& out);
    IXMLDOMElementPtr MakeInline(const std::u16string& relId, int32_t cx, int32_t cy);
    void AddBookmark(IXMLDOMNode* paragraph, long id, std::u16string_view name, bool afterProps);
    // The paragraph that starts the blocks from `first` on in `container`, made when none does.
    IXMLDOMNodePtr ParagraphForBookmark(IXMLDOMNode* container, IXMLDOMNode* first);

    IXMLDOMElementPtr builtBody_;
    IXMLDOMElementPtr contentsContent_;
    const std::atomic<bool>* stop_ = nullptr;
    // Over all tables of the book: the cells read, and the grid positions their rows cover
    // (continuation cells of row spans and column spans included).
    int64_t tableCells_ = 0;
    int64_t gridPositions_ = 0;
    int32_t bookmarkCounter_ = 0;
    int32_t sectionBookmarkCounter_ = 0;
    int32_t drawingCounter_ = 0;

    Footnotes footnotes_;
    Endnotes endnotes_;
    DocumentRels documentRels_;
    Theme theme_;
    Settings settings_;
    WebSettings webSettings_;
    Styles styles_;
    FontTable fontTable_;

    bool nothingWritten_ = true;
    bool titleJustWritten_ = false;
    bool contentsEntryPending_ = true;
    bool allowContents_;
    bool generateContents_;

    std::set<std::u16string> bookmarkNames_; // of the book's ids
    std::set<std::u16string> placedNames_;
    // The book's pictures by file name: their bytes until a drawing places the file in the
    // package, what they probe as, and whether the file is there already.
    struct MediaFile {
        std::optional<ImageSize> size;
        std::vector<uint8_t> bytes;
        bool placed = false;
    };
    std::map<std::string, MediaFile> mediaFiles_;
    std::optional<ImageSize> ProbeMedia(const std::string& file) const;
    std::vector<std::pair<std::string, std::string>> placedMedia_;
};

} // namespace FB2Converter
