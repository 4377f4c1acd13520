/*
 * Keeps a document record's file data, format flag and lifetime, and turns its format and state
 * bits into what the interface shows. Worker threads share the state bits and the reference count,
 * so both are atomic.
 */
#include "app/documents/DocumentInfo.h"

#include "app/documents/FormatCodes.h"

void TDocumentInfo::ApplyAttributes(const _WIN32_FILE_ATTRIBUTE_DATA* data) {
    if (!data)
        return;
    FileSizeHigh = data->nFileSizeHigh;
    FileSizeLow = data->nFileSizeLow;
    CreationTime = docs::FileTimeToLocalDateTime(data->ftCreationTime);
    LastAccessTime = docs::FileTimeToLocalDateTime(data->ftLastAccessTime);
    LastWriteTime = docs::FileTimeToLocalDateTime(data->ftLastWriteTime);
}

void TDocumentInfo::SetSourceFormat(SHORT code) {
    FSourceFormat = code;
    FWordProcessing = (code == fcDOCX || code == fcDOC || code == fcODT) ? 1 : 0;
}

LONG TDocumentInfo::AddRef() {
    // The list's own reference isn't counted: a new record stands at 0 and the first AddRef
    // answers 1.
    return FExtraRefs.fetch_add(1) + 1;
}

LONG TDocumentInfo::Release() {
    // Whoever finds the extra count at zero holds the last reference.
    LONG count = FExtraRefs.load();
    while (count > 0) {
        // A failed exchange reloads count, so the loop tests the fresh value again and the count
        // can't drop below zero. From 1, one Release answers 0 and the next deletes and also
        // answers 0, so that answer doesn't tell whether the record still exists.
        if (FExtraRefs.compare_exchange_weak(count, count - 1))
            return count - 1;
    }
    delete this;
    return 0;
}

std::string TDocumentInfo::GetDisplayName() const {
    return ExtractFileName(FileName);
}

bool TDocumentInfo::IsConvertible() const {
    // One load, so all four tests see the same moment even while a worker changes bits.
    WORD s = State();
    return (s & dsAdded) && (s & dsParsed) && !(s & dsError) && !(s & dsPreparing);
}

LONG IconIndexForFormat(SHORT code) {
    switch (code) {
    case fcDOCX:
        return 2;
    case fcDOC:
        return 1;
    case fcODT:
        return 3;
    case fcRTF:
        return 4;
    case fcTXT:
        return 6;
    case fcHTML:
        return 5;
    case fcPPTX:
        return 8;
    case fcPPT:
        return 7;
    case fcPresentation:
        return 10;
    case fcPDF:
        return 0;
    case fcTIFF:
        return 9;
    default:
        return -1;
    }
}

TPreviewState ViewStateFromRecord(WORD state) {
    // The order is the precedence: a record both selected and converting (0x0C00) shows as
    // converting, and an error bit outranks both.
    if (state & (dsPrepareError | dsConvertError))
        return pvError;
    if (state & dsConverting)
        return pvConverting;
    if (state & dsSelectedForRun)
        return pvQueued;
    if (state & dsPrinting)
        return pvPrinting;
    return pvNormal;
}
