/*
 * Owns the open documents: creates records with fresh ids, finds them, gives them up, and marks or
 * counts them by format. Each record enters through Add and leaves through Delete, which drops the
 * list's reference; a worker's extra reference can keep the record alive beyond that.
 */
#include "app/documents/DocumentList.h"

#include "components/KivShell.h"

#include <new>

namespace {

TDocumentInfo* NewRecord() {
    try {
        return new TDocumentInfo;
    } catch (const std::bad_alloc&) {
        throw Exception("allocation fail : no free memory");
    }
}

} // namespace

CDocumentList::~CDocumentList() {
    // Needed here because a base destructor can no longer reach this class's Delete, which
    // releases the records.
    Clear();
}

TDocumentInfo* CDocumentList::Add(const std::string& path) {
    if (KIVUTILS::FileExists(path) != 0) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        // Read before the record is allocated, so a failure leaves nothing to free and uses up no
        // id.
        if (!win::GetFileAttributeData(path, data))
            return nullptr;
        TDocumentInfo* record = NewRecord();
        record->SetFileName(path, &data);
        record->Id = ++FIdCounter;
        record->ReplaceState(dsAdded);
        CVectorList::Add(record);
        return record;
    }
    // Reached only when no file or folder has this name. The placeholder gets an id but no path or
    // state bits, so IsConvertible is false for it.
    if (path == "empty") {
        TDocumentInfo* record = NewRecord();
        record->Id = ++FIdCounter;
        CVectorList::Add(record);
        return record;
    }
    return nullptr;
}

TDocumentInfo* CDocumentList::FindById(DWORD id) {
    // First and Next move the list's own position, so calling this from inside another such walk
    // loses that walk's place.
    for (TDocumentInfo* r = First(); r; r = Next())
        if (r->Id == id)
            return r;
    return nullptr;
}

int CDocumentList::IndexOfFile(const std::string& path) const {
    // Without this, an empty path would match a placeholder, whose FileName is empty.
    if (ExtractFileName(path).empty())
        return -1;
    for (int i = 0; i < Count(); ++i)
        if (Get(i)->FileName == path)
            return i;
    return -1;
}

void CDocumentList::Delete(int index) {
    if (index < 0 || index >= Count())
        return;
    TDocumentInfo* record = Get(index);
    // The slot goes first, since Release may delete the record and the list must not keep a
    // pointer to it.
    EraseSlot(index);
    record->Release();
}

void CDocumentList::Clear() {
    while (Count() > 0)
        Delete(0);
    FItems.shrink_to_fit();
    FPos = 0;
}

void CDocumentList::MarkByFormats(const TFormatSet* formats) {
    if (!formats)
        return;
    for (TDocumentInfo* r = First(); r; r = Next())
        if (FormatSetContains(formats, r->SourceFormat()))
            r->SetStateBits(dsExtractMark | dsSelectedForRun);
}

void CDocumentList::ClearConvertState() {
    // Leaves dsSelectedForRun set; ClearRunMarks removes that one.
    for (TDocumentInfo* r = First(); r; r = Next())
        r->ClearStateBits(dsExtractMark | dsConverting);
}

int CDocumentList::CountConvertible(const TFormatSet* formats) {
    if (!formats)
        return 0;
    int n = 0;
    for (TDocumentInfo* r = First(); r; r = Next())
        if (r->IsConvertible() && FormatSetContains(formats, r->SourceFormat()))
            ++n;
    return n;
}

int CDocumentList::CountWithImages(const TFormatSet* formats) {
    if (!formats)
        return 0;
    int n = 0;
    for (TDocumentInfo* r = First(); r; r = Next())
        if (r->IsConvertible() && FormatSetContains(formats, r->SourceFormat()) &&
            r->ImageCount() > 0)
            ++n;
    return n;
}
