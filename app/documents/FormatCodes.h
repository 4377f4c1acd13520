// Format codes, 129-byte format sets and the output extension of each code.
#pragma once

#include "platform/win/WinTypes.h"
#include "services/interfaces/FormatTable.h"

#include <array>
#include <string>

// Format codes the program names documents, targets and services by: the format table's,
// under the names the window's code uses.
enum TFormatCode : SHORT {
    fcDOCX = formats::Docx,
    fcDOC = formats::Doc,
    fcODT = formats::Odt,
    fcRTF = formats::Rtf,
    fcTXT = formats::Txt,
    fcHTML = formats::Html,
    fcMHT = formats::Mht,
    fcEPUB = formats::Epub,
    fcFB2 = formats::Fb2,
    fcMOBI = formats::Mobi,
    fcPPTX = formats::Pptx,
    fcPPT = formats::Ppt,
    fcPresentation = formats::Odp,
    fcXLSX = formats::Xlsx,
    fcXLS = formats::Xls,
    fcPDF = formats::Pdf,
    fcDJVU = formats::Djvu,
    fcXPS = formats::Xps,
    fcImage = formats::Image,
    fcJPEG = formats::Jpeg,
    fcTIFF = formats::Tiff,
    fcGIF = formats::Gif,
    fcPNG = formats::Png,
    fcSkipped = formats::Skipped,
};

// Bit set of the codes 0 to 1030: code c is bit (c mod 8) of byte (c div 8).
inline constexpr int kFormatSetSize = 129;
inline constexpr int kMaxFormatCode = 1030;
using TFormatSet = std::array<BYTE, kFormatSetSize>;

// False for a null set and for a code outside 0..1030.
bool FormatSetContains(const TFormatSet* set, int code);
inline bool FormatSetContains(const TFormatSet& set, int code) {
    return FormatSetContains(&set, code);
}
// Codes outside 0..1030 are ignored.
void FormatSetInclude(TFormatSet& set, int code);
void FormatSetExclude(TFormatSet& set, int code);
TFormatSet MakeFormatSet(std::initializer_list<int> codes);

// Lower-case output extension with its dot, "" for a code without one. Stands in for the
// action module's GetFormatExtension until that module exists; it should forward here.
std::string GetFormatExtension(SHORT code);

// The sources the window accepts for a target (empty for a code without a set), from the
// format table the conversion service routes by.
TFormatSet AcceptedSourceSet(SHORT target);

// Language key of the options panel's description of a target ("DescFormatUnknown" for
// codes without one).
const char* GetFormatDescriptionKey(SHORT code);
