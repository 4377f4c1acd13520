// The conversion task XML and the options XML of a destination, read into plain records.
#pragma once

#include "platform/win/WinTypes.h"
#include "services/interfaces/FormatTable.h"

#include <optional>
#include <string>
#include <vector>

namespace officeconv {

// Format codes the service knows.
enum FormatCode : LONG {
    kDocx = formats::Docx,
    kDoc = formats::Doc,
    kOdt = formats::Odt,
    kRtf = formats::Rtf,
    kTxt = formats::Txt,
    kHtml = formats::Html,
    kMht = formats::Mht,
    kEpub = formats::Epub,
    kFb2 = formats::Fb2,
    kMobi = formats::Mobi,
    kPptx = formats::Pptx,
    kPpt = formats::Ppt,
    kOdp = formats::Odp,
    kPdf = formats::Pdf,
    kXps = formats::Xps,
    kImage = formats::Image,
    kJpeg = formats::Jpeg,
    kTiff = formats::Tiff,
    kGif = formats::Gif,
    kPng = formats::Png,
    kExtract = formats::ExtractImages,
};

enum class TextEncoding { Utf8 = 0, Unicode = 1, Ansi = 2 };
enum class TiffCompression { None = 0, Lzw = 1, Rle = 2, Ccitt3 = 3, Ccitt4 = 4 };

struct PdfSecurity {
    std::string ownerPassword;
    std::string userPassword;
    bool allowPrint = true;
    bool allowModify = true;
    bool allowCopy = true;
};

struct Watermark {
    std::string text;
    std::string fontName = "Arial";
    int fontSize = 96;
    unsigned color = 0; // 0x00BBGGRR
    bool bold = false, italic = false, underline = false, strikeout = false;
    int alpha = 102; // 0..255
    // Direction of the text line in a 10 x 10 box; a diagonal by default.
    double x1 = 0, y1 = 10, x2 = 10, y2 = 0;
};

struct ConvertOptions {
    int jpegQuality = 100;
    TiffCompression tiffCompression = TiffCompression::None;
    TextEncoding textEncoding = TextEncoding::Utf8;
    std::optional<PdfSecurity> security;
    std::optional<Watermark> watermark;
};

struct TaskDestination {
    std::string filename;
    LONG filetype = 0;
    ConvertOptions options;
};

struct TaskDocument {
    std::string filename;
    LONG id = 0;
    LONG filetype = 0;
    std::vector<TaskDestination> destinations;
};

struct ConvertTask {
    std::vector<TaskDocument> documents;
};

// Reads a whole task; nullopt with `error` set when the text is not a usable task.
std::optional<ConvertTask> ParseTask(std::u16string_view xml, std::string* error = nullptr);

// The extension a source of the format is read under, with its dot ("" when none).
std::string FormatExtension(LONG code);

} // namespace officeconv
