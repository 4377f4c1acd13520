// Prints one document page by page on a thread of its own: the document's office-file object
// draws each page on this thread's printer, and the start and end of the job reach the main
// window and the preview as WM_DOCSTATECHANGED of kind dskPrinting.
//
//   auto* t = new TDocumentPrint(&notifier);
//   t->SetDocument(officeFile, record);     // pages default to all of them
//   if (t->PrintSync(2) != S_OK)
//       t->Terminate();                     // started anyway: it ends at once, prints nothing
//   t->Start(u"", 2);                       // frees itself when it ends
#pragma once

#include "app/documents/DocumentInfo.h"
#include "app/documents/DocumentMessages.h"
#include "app/preparation/OfficeServices.h"
#include "platform/vcl/Threads.h"

#include <atomic>
#include <string>

// Print modes the program uses (the service knows more, services/officefile/PrintSettings.h).
inline constexpr LONG kPrintModeFit = 0;
inline constexpr LONG kPrintModeActual = 2;

// "<PrintSettings><Mode>2</Mode>" + tail + "</PrintSettings>", no blanks between the tags.
std::u16string BuildPrintSettings(LONG mode, const std::u16string& tail = {});

class TDocumentPrint : public TThread {
public:
    // Created suspended. Notices go through `notifier` (none when null).
    explicit TDocumentPrint(const TDocumentNotifier* notifier);
    // A thread that never ran gives back its references here.
    ~TDocumentPrint() override;

    // UI thread, while suspended and with both arguments: keeps the object's IKivOfficeFile
    // (nothing more when it has none) and the record, with an extra reference so a document
    // closed before the job starts is not freed under it. First page 1 when unset; last page
    // the page count when unset or beyond it.
    void SetDocument(IUnknown* officeFile, TDocumentInfo* record);
    // UI thread: keeps the tail and the mode and resumes a suspended thread that has a
    // record. False when it did not start (the caller still owns it then).
    bool Start(const std::u16string& settingsTail, LONG printMode);
    // UI thread, the probe: 1 when there is no office-file object or the record is missing,
    // not added, printing or preparing; otherwise the service's answer for page -1 on this
    // thread's printer (KIV_E_NOTPRINTABLE: a page lies outside the printable area).
    HRESULT PrintSync(LONG printMode);

    // 1-based and inclusive; a last page below the first prints the first page only.
    LONG FirstPage() const { return FFirstPage; }
    LONG LastPage() const { return FLastPage; }
    void SetFirstPage(LONG page) { FFirstPage = page; }
    void SetLastPage(LONG page) { FLastPage = page; }

    // Where the job goes, applied to the worker's printer before the job begins: a PDF file
    // instead of the system printer when OutputFileName is set, else the printer at
    // PrinterIndex (-1: the default one). Set before Start.
    std::string OutputFileName;
    int PrinterIndex = -1;
    int Copies = 1;

    // What the job came to, for OnTerminate (run on the UI thread before the thread frees
    // itself): S_OK, the first failing answer of the service, E_ABORT when the record was
    // cancelled before the last page, or E_FAIL when the printer could not start the job.
    // S_FALSE when nothing was printed because the record was not printable or the thread
    // was told to terminate.
    HRESULT JobResult() const { return FJobResult.load(); }
    // Pages the service printed into the job.
    LONG PagesPrinted() const { return FPagesPrinted.load(); }

    TDocumentInfo* Record() const { return FRecord; }
    LONG PrintMode() const { return FPrintMode; }
    const std::u16string& SettingsTail() const { return FSettingsTail; }

protected:
    void Execute() override;

private:
    static bool Printable(const TDocumentInfo* record);
    bool Cancelled() const;
    void PrintJob();
    // Makes the notice pending and has the UI thread send it, waiting until both windows
    // have handled it.
    void SendNotice(UINT msg, LPARAM l);
    void Notify();

    // The pending notice; written by this thread, read by the UI thread inside Synchronize.
    UINT FNoticeMsg = 0;
    WPARAM FNoticeW = 0;
    LPARAM FNoticeL = 0;
    AppServices::KivOfficeFile FOfficeFile;
    TDocumentInfo* FRecord = nullptr; // with the extra reference this thread holds
    LONG FPrintMode = kPrintModeActual;
    std::u16string FSettingsTail;
    LONG FFirstPage = 0;
    LONG FLastPage = 0;

    const TDocumentNotifier* FNotifier;
    std::atomic<HRESULT> FJobResult{S_FALSE};
    std::atomic<LONG> FPagesPrinted{0};
};
