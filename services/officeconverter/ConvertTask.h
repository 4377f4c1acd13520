// The conversion task XML and the options XML of a destination, read into plain records.
#pragma once

#include "platform/win/WinTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace officeconv {

// Format codes the service knows.
enum FormatCode : LONG {
    kDocx = 65,
    kDoc = 66,
    kOdt = 67,
    kRtf = 68,
    kTxt = 69,
    kHtml = 70,
    kMht = 71,
    kEpub = 72,
    kFb2 = 73,
    kMobi = 74,
    kPptx = 129,
    kPpt = 130,
    kOdp = 131,
    kPdf = 513,
    kXps = 516,
    kImage = 1024,
    kJpeg = 1025,
    kTiff = 1026,
    kGif = 1028,
    kPng = 1029,
    kExtract = 2049,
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

// The extension the format writes, with its dot ("" when none).
std::string FormatExtension(LONG code);

} // namespace officeconv
