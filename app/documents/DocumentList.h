// The open documents in tab order, and the conversion runs written from them.
#pragma once

#include "app/documents/DocumentInfo.h"
#include "app/documents/FormatCodes.h"
#include "app/documents/VectorList.h"

#include <string>

// Document index of a request: every document, or none.
inline constexpr LONG kAllDocuments = -229;
inline constexpr LONG kNoDocument = -228;

// One conversion request, filled by the main window; the task writer changes its folder.
struct _tagConvertionParams {
    std::string OutputFolder;
    std::string OutputExt; // with its dot
    SHORT TargetFormat = 0;
    TFormatSet Formats{}; // accepted source formats
    std::u16string OptionsXml;
    LONG DocumentIndex = kNoDocument; // kAllDocuments, kNoDocument or a list index
};
using TConvertionParams = _tagConvertionParams;

// Used on the UI thread only; worker threads hold records, never the list.
class CDocumentList : public CVectorList<TDocumentInfo> {
public:
    CDocumentList() = default;
    ~CDocumentList() override;

    // A new record for an existing file or folder ({added}), a placeholder for "empty"
    // (no state), or null. Throws Exception("allocation fail : no free memory") when out of
    // memory.
    TDocumentInfo* Add(const std::string& path);
    TDocumentInfo* FindById(DWORD id);
    // Exact, case-sensitive; -1 when the path has no file-name part.
    int IndexOfFile(const std::string& path) const;
    // Releases the list's reference and erases the slot.
    void Delete(int index) override;
    void Clear() override;

    void MarkByFormats(const TFormatSet* formats);
    void ClearConvertState();
    int CountConvertible(const TFormatSet* formats);
    int CountWithImages(const TFormatSet* formats);

    // Conversion runs.
    std::u16string BuildTaskXml(_tagConvertionParams& request);
    // The Document element of one record.
    static std::u16string GetDocumentXml(const TDocumentInfo* record);
    static std::string GetDestinationName(const _tagConvertionParams& request,
                                          const std::string& base, const std::string& ext);
    void MarkForRun(const _tagConvertionParams* request);
    void ClearRunMarks();
    int CountForRequest(const _tagConvertionParams* request);

    DWORD LastId() const { return FIdCounter; }

private:
    DWORD FIdCounter = 0;
};
