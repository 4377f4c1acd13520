/*
 * Keeps sets of format codes as bits in a byte array, and looks up the extension, accepted sources
 * and description key of a code. Sets are filled through FormatSetInclude, so its range check also
 * covers the codes that come from an initializer list or the format table.
 */
#include "app/documents/FormatCodes.h"

#include "services/interfaces/FormatTable.h"

bool FormatSetContains(const TFormatSet* set, int code) {
    if (!set || code < 0 || code > kMaxFormatCode)
        return false;
    // Code 513 is bit 1 of byte 64; the highest code, 1030, is bit 6 of the last byte, 128.
    return ((*set)[static_cast<size_t>(code / 8)] >> (code % 8)) & 1u;
}

void FormatSetInclude(TFormatSet& set, int code) {
    if (code >= 0 && code <= kMaxFormatCode)
        set[static_cast<size_t>(code / 8)] |= static_cast<BYTE>(1u << (code % 8));
}

void FormatSetExclude(TFormatSet& set, int code) {
    // The inverted mask clears one bit and leaves the byte's other seven codes as they were.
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
    return std::string(formats::OutputExtension(code));
}

TFormatSet AcceptedSourceSet(SHORT target) {
    TFormatSet set{};
    for (int code : formats::AcceptedSources(target))
        FormatSetInclude(set, code);
    return set;
}

// Returns string literals, so the caller never frees the key.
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
