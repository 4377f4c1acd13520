// One open document: file identity, format, state bits shared with worker threads, the
// output of the next run and the preview position to restore.
#pragma once

#include "app/documents/FileAttributes.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/WinTypes.h"

#include <atomic>
#include <string>

template <class T> class CVectorList;

// A file record over an attribute-data type; the derived record reads the attributes.
template <class TData> class TFileInfo {
public:
    TFileInfo() = default;
    TFileInfo(const TFileInfo&) = delete;
    TFileInfo& operator=(const TFileInfo&) = delete;

    virtual void ApplyAttributes(const TData* data) = 0;
    virtual ~TFileInfo() = default;
    // Stores the path; with data, applies the attributes too.
    virtual void SetFileName(const std::string& path, const TData* data) {
        FileName = path;
        if (data)
            ApplyAttributes(data);
    }
    // Copies path, size and times from another record; null does nothing.
    virtual void Assign(const TFileInfo* other) {
        if (!other)
            return;
        FileName = other->FileName;
        FileSizeHigh = other->FileSizeHigh;
        FileSizeLow = other->FileSizeLow;
        CreationTime = other->CreationTime;
        LastAccessTime = other->LastAccessTime;
        LastWriteTime = other->LastWriteTime;
    }

    ULONGLONG FileSize() const { return (ULONGLONG(FileSizeHigh) << 32) | FileSizeLow; }

    DWORD FileSizeHigh = 0;
    DWORD FileSizeLow = 0;
    TDateTime CreationTime = 0;
    TDateTime LastAccessTime = 0;
    TDateTime LastWriteTime = 0;
    std::string FileName;
};

// Bits of the document state set.
enum TDocumentStateBit : WORD {
    dsAdded = 0x0002,
    dsPreparing = 0x0004,
    dsParsed = 0x0008,
    dsError = 0x0010,
    dsPrepareError = 0x0020,
    dsConvertError = 0x0040,
    dsShown = 0x0080,
    dsPrinting = 0x0100,
    dsExtractMark = 0x0200,
    dsConverting = 0x0400,
    dsSelectedForRun = 0x0800,
    dsCancelled = 0x2000,
};

// Progress values run from 0 to this.
inline constexpr LONG kProgressScale = 1000000;
// Preview zoom code "fit width", the zoom of a new record.
inline constexpr LONG kZoomFitWidth = -246;

class TDocumentInfo : public TFileInfo<_WIN32_FILE_ATTRIBUTE_DATA> {
public:
    // Output of the next conversion run; filled only while the task XML is written.
    struct _tagDcmOutput {
        LONG OutputFormat = 0;
        std::string BaseName;        // written by the rename frame before the task is built
        std::string DestinationName; // full output path
        std::u16string Options;      // options XML of the run
    };
    // What the preview restores when the document is shown again.
    struct __tagDcmPreview {
        DWORD PageIndex = 0;
        LONG Zoom = kZoomFitWidth;
        LONG CenterX = 0;
        LONG CenterY = 0;
        LONG IconIndex = -1;
    };

    TDocumentInfo() = default;

    void ApplyAttributes(const _WIN32_FILE_ATTRIBUTE_DATA* data) override;

    // Stores the code; DOCX, DOC and ODT set the word-processing flag.
    void SetSourceFormat(SHORT code);
    SHORT SourceFormat() const { return FSourceFormat; }
    bool IsWordProcessing() const { return FWordProcessing != 0; }

    // An extra reference for a worker thread.
    LONG AddRef();
    // Gives one reference back: decrements a positive extra count, else deletes the record
    // (the list's reference was the last). Answers the count after the operation.
    LONG Release();
    LONG ExtraRefs() const { return FExtraRefs.load(); }

    // File-name part of the path.
    std::string GetDisplayName() const;

    // The state set, shared with worker threads: every change sets or clears single bits
    // atomically and leaves the others as they are.
    WORD State() const { return FState.load(); }
    bool HasState(WORD bits) const { return (FState.load() & bits) != 0; }
    bool HasAllStates(WORD bits) const { return (FState.load() & bits) == bits; }
    void SetStateBits(WORD bits) { FState.fetch_or(bits); }
    void ClearStateBits(WORD bits) { FState.fetch_and(static_cast<WORD>(~bits)); }
    // Replaces the whole set (adding, closing).
    void ReplaceState(WORD state) { FState.store(state); }
    // Added and parsed, neither in error nor preparing.
    bool IsConvertible() const;

    // Progress (0..kProgressScale) while prepared or converted; the error code after a failure.
    LONG Progress() const { return FProgress.load(std::memory_order_relaxed); }
    void SetProgress(LONG value) { FProgress.store(value, std::memory_order_relaxed); }
    LONG ImageCount() const { return FImageCount.load(std::memory_order_relaxed); }
    void SetImageCount(LONG value) { FImageCount.store(value, std::memory_order_relaxed); }

    DWORD Id = 0;
    _tagDcmOutput Output;
    __tagDcmPreview Preview;

protected:
    ~TDocumentInfo() override = default; // through Release (or a list that owns it)
    friend class CDocumentList;
    template <class> friend class CVectorList;

private:
    SHORT FSourceFormat = 0;
    std::atomic<LONG> FExtraRefs{0};
    std::atomic<WORD> FState{0};
    std::atomic<LONG> FProgress{0};
    std::atomic<LONG> FImageCount{0};
    BYTE FWordProcessing = 0;
};

// Tab and files-menu image index of a source format code (-1 for codes without one).
LONG IconIndexForFormat(SHORT code);

// What the preview shows. Plain enum: the states travel and compare as their numbers.
enum TPreviewState : int {
    pvNoDocuments = 1, // the no-files notice instead of a page
    pvLoading = 2,     // the overlay's text reads "please wait" (not shown by itself)
    pvError = 4,       // the overlay tells what went wrong
    pvNormal = 5,      // the page alone
    pvOpening = 6,     // the overlay over a cleared page while the document opens
    pvPrinting = 8,
    pvConverting = 9, // the overlay shows the run's and the document's progress
    pvQueued = 10,    // selected for the run, waiting for its turn
};

// The preview's view state for a record read from its state bits: error, converting, queued
// for the run, printing, else normal.
TPreviewState ViewStateFromRecord(WORD state);
