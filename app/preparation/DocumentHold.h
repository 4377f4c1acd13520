#pragma once

// What a document thread keeps of the document it works on, shared by the preparation and the
// print threads.

#include "app/documents/DocumentInfo.h"
#include "app/preparation/OfficeServices.h"

#include <utility>

namespace AppServices {

// Keeps the object's IKivOfficeFile in `file` and `record` (with an extra reference) in `held`,
// giving back the record held before. False, with nothing changed, when the object has no
// IKivOfficeFile. The reference is taken here, not when the thread is admitted: a document
// closed while its thread waits would otherwise be freed under the thread's feet.
inline bool HoldDocument(IUnknown* officeFile, TDocumentInfo* record, KivOfficeFile& file,
                         TDocumentInfo*& held) {
    KivOfficeFile found = KivOfficeFile::FromUnknown(officeFile);
    if (!found)
        return false;
    file = found;
    record->AddRef();
    if (TDocumentInfo* previous = std::exchange(held, record))
        previous->Release();
    return true;
}

} // namespace AppServices
