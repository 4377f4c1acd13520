// The one table of format codes: names, extensions and which sources each target of the
// main window takes. The program's format sets, the conversion service's route table and
// its README matrix are all made from it.
#pragma once

#include <algorithm>
#include <span>
#include <string_view>

namespace formats {

enum Code : int {
    Docx = 65,
    Doc = 66,
    Odt = 67,
    Rtf = 68,
    Txt = 69,
    Html = 70,
    Mht = 71,
    Epub = 72,
    Fb2 = 73,
    Mobi = 74,
    Pptx = 129,
    Ppt = 130,
    Odp = 131, // the third presentation code
    Xlsx = 257,
    Xls = 258,
    Pdf = 513,
    Djvu = 515,
    Xps = 516,
    Image = 1024, // the image button's group; written as JPEG
    Jpeg = 1025,
    Tiff = 1026,
    Gif = 1028,
    Png = 1029,
    Skipped = 1030,
    ExtractImages = 2049,
};

struct FormatInfo {
    int code;
    std::string_view name;
    std::string_view extension;       // of an output, lower case with its dot; "" for none
    std::string_view sourceExtension; // the name a file of the format is read under
};

inline constexpr FormatInfo kFormats[] = {
    {Docx, "DOCX", ".docx", ".docx"}, {Doc, "DOC", ".doc", ".doc"},
    {Odt, "ODT", ".odt", ".odt"},     {Rtf, "RTF", ".rtf", ".rtf"},
    {Txt, "TXT", ".txt", ".txt"},     {Html, "HTML", ".html", ".html"},
    {Mht, "MHT", ".mht", ".mht"},     {Epub, "EPUB", ".epub", ".epub"},
    {Fb2, "FB2", ".fb2", ".fb2"},     {Mobi, "MOBI", ".mobi", ".mobi"},
    {Pptx, "PPTX", ".pptx", ".pptx"}, {Ppt, "PPT", ".ppt", ".ppt"},
    {Odp, "ODP", "", ".odp"},         {Xlsx, "XLSX", ".xlsx", ".xlsx"},
    {Xls, "XLS", ".xls", ".xls"},     {Pdf, "PDF", ".pdf", ".pdf"},
    {Djvu, "DJVU", ".djvu", ".djvu"}, {Xps, "XPS", ".xps", ".xps"},
    {Image, "IMAGE", ".jpg", ".jpg"}, {Jpeg, "JPEG", ".jpg", ".jpg"},
    {Tiff, "TIFF", ".tiff", ".tiff"}, {Gif, "GIF", ".gif", ".gif"},
    {Png, "PNG", ".png", ".png"},
};

constexpr const FormatInfo* Find(int code) {
    for (const FormatInfo& f : kFormats)
        if (f.code == code)
            return &f;
    return nullptr;
}
constexpr std::string_view OutputExtension(int code) {
    const FormatInfo* f = Find(code);
    return f ? f->extension : std::string_view();
}
constexpr std::string_view SourceExtension(int code) {
    const FormatInfo* f = Find(code);
    return f ? f->sourceExtension : std::string_view();
}
constexpr std::string_view Name(int code) {
    const FormatInfo* f = Find(code);
    return f ? f->name : std::string_view("?");
}

// Sources the main window accepts per group of targets.
inline constexpr int kDocumentSources[] = {Docx, Doc, Odt,  Rtf, Txt,  Html, Mht,
                                           Epub, Fb2, Mobi, Pdf, Djvu, Xps,  Tiff};
inline constexpr int kTextSources[] = {Docx, Doc, Odt,  Rtf, Txt,  Html, Mht,
                                       Epub, Fb2, Mobi, Pdf, Djvu, Xps};
inline constexpr int kEbookSources[] = {Docx, Doc, Odt,  Rtf, Txt,  Html, Mht, Epub, Fb2,
                                        Mobi, Pdf, Djvu, Xps, Tiff, Pptx, Ppt, Odp};
inline constexpr int kPictureSources[] = {Docx, Doc,  Odt, Rtf,  Txt, Html, Mht, Epub,
                                          Fb2,  Mobi, Pdf, Djvu, Xps, Pptx, Ppt, Odp};

// The targets of the window's format buttons, in the order of its matrix.
inline constexpr int kWindowTargets[] = {Docx, Doc,  Odt, Rtf,  Txt,  Html, Mht, Epub,
                                         Fb2,  Mobi, Pdf, Jpeg, Tiff, Gif,  Png};

// The sources a target accepts; empty for a code without a set (the image group 1024).
constexpr std::span<const int> AcceptedSources(int target) {
    switch (target) {
    case Docx:
    case Doc:
    case Odt:
    case Rtf:
    case Html:
    case Mht:
        return kDocumentSources;
    case Txt:
        return kTextSources;
    case Epub:
    case Fb2:
    case Mobi:
    case Pdf:
        return kEbookSources;
    case Jpeg:
    case Tiff:
    case Gif:
    case Png:
        return kPictureSources;
    default:
        return {};
    }
}

constexpr bool Accepts(int target, int source) {
    auto set = AcceptedSources(target);
    return std::find(set.begin(), set.end(), source) != set.end();
}

// Every source the window opens (the e-book set is the widest).
inline constexpr std::span<const int> kReadableSources = kEbookSources;

} // namespace formats
