#include "app/documents/FormatCodes.h"

bool FormatSetContains(const TFormatSet* set, int code) {
    if (!set || code < 0 || code > kMaxFormatCode)
        return false;
    return ((*set)[static_cast<size_t>(code / 8)] >> (code % 8)) & 1u;
}

void FormatSetInclude(TFormatSet& set, int code) {
    if (code >= 0 && code <= kMaxFormatCode)
        set[static_cast<size_t>(code / 8)] |= static_cast<BYTE>(1u << (code % 8));
}

void FormatSetExclude(TFormatSet& set, int code) {
    if (code >= 0 && code <= kMaxFormatCode)
        set[static_cast<size_t>(code / 8)] &= static_cast<BYTE>(~(1u << (code % 8)));
}

TFormatSet MakeFormatSet(std::initializer_list<int> codes) {
    TFormatSet set{};
    for (int code : codes)
        FormatSetInclude(set, code);
    return set;
}

std::string GetFormatExtension(SHORT code) {
    switch (code) {
    case fcDOCX:
        return ".docx";
    case fcDOC:
        return ".doc";
    case fcODT:
        return ".odt";
    case fcRTF:
        return ".rtf";
    case fcTXT:
        return ".txt";
    case fcHTML:
        return ".html";
    case fcMHT:
        return ".mht";
    case fcEPUB:
        return ".epub";
    case fcFB2:
        return ".fb2";
    case fcMOBI:
        return ".mobi";
    case fcPPTX:
        return ".pptx";
    case fcPPT:
        return ".ppt";
    case fcXLSX:
        return ".xlsx";
    case fcXLS:
        return ".xls";
    case fcPDF:
        return ".pdf";
    case fcDJVU:
        return ".djvu";
    case fcXPS:
        return ".xps";
    case fcImage:
    case fcJPEG:
        return ".jpg";
    case fcTIFF:
        return ".tiff";
    case fcGIF:
        return ".gif";
    case fcPNG:
        return ".png";
    default:
        return {};
    }
}

const char* GetFormatDescriptionKey(SHORT code) {
    switch (code) {
    case fcPDF:
        return "DescFormatPDF";
    case fcDOC:
        return "DescFormatDOC";
    case fcDOCX:
        return "DescFormatDOCX";
    case fcHTML:
        return "DescFormatHTM";
    case fcMHT:
        return "DescFormatMHT";
    case fcODT:
        return "DescFormatODT";
    case fcRTF:
        return "DescFormatRTF";
    case fcTXT:
        return "DescFormatTXT";
    case fcJPEG:
        return "DescFormatJPG";
    case fcTIFF:
        return "DescFormatTIFF";
    case fcGIF:
        return "DescFormatGIF";
    case fcPNG:
        return "DescFormatPNG";
    case fcEPUB:
        return "DescFormatEPUB";
    case fcFB2:
        return "DescFormatFB2";
    case fcMOBI:
        return "DescFormatMOBI";
    default:
        return "DescFormatUnknown";
    }
}
