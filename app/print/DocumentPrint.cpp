/*
 * Runs one print job on its own thread, from taking hold of a document to giving it back.
 * SetDocument stores the references and default page range while the thread is suspended,
 * PrintSync can probe the document on the calling thread, and Start resumes the thread into
 * Execute. Execute hands over to PrintJob, which draws page after page and reports the start and
 * end through SendNotice. The job result and page counter are atomic, so other threads can read
 * them while the job runs.
 */
#include "app/print/DocumentPrint.h"

#include "app/preparation/ApplicationFlags.h"
#include "app/preparation/DocumentHold.h"
#include "platform/com/Activation.h"
#include "platform/text/Text.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Printers.h"

#include <algorithm>
#include <utility>

std::u16string BuildPrintSettings(LONG mode, const std::u16string& tail) {
    std::string xml = "<PrintSettings><Mode>";
    xml += std::to_string(mode);
    xml += "</Mode>";
    // The tail is inserted as it stands, without escaping, so it must already be well-formed
    // markup.
    xml += text::Utf16ToUtf8(tail);
    xml += "</PrintSettings>";
    return text::Utf8ToUtf16(xml);
}

TDocumentPrint::TDocumentPrint(const TDocumentNotifier* notifier)
    : TThread(true), FNotifier(notifier) {}

TDocumentPrint::~TDocumentPrint() {
    // After a run Execute has already emptied this field, so the reference is given back once,
    // whichever of the two gets there first.
    if (TDocumentInfo* record = std::exchange(FRecord, nullptr))
        record->Release();
}

bool TDocumentPrint::Printable(const TDocumentInfo* record) {
    return record && record->HasState(dsAdded) && !record->HasState(dsPrinting | dsPreparing);
}

bool TDocumentPrint::Cancelled() const {
    return ApplicationClosing.load() || (FRecord && FRecord->HasState(dsCancelled));
}

void TDocumentPrint::SetDocument(IUnknown* officeFile, TDocumentInfo* record) {
    if (!Suspended() || !officeFile || !record)
        return;
    if (!AppServices::HoldDocument(officeFile, record, FOfficeFile, FRecord))
        return;
    if (FFirstPage == 0)
        FFirstPage = 1;
    LONG count = 0;
    try {
        count = FOfficeFile.GetPageCount();
    } catch (...) {
        // Stopped at the failed-call report: the range stays as it is.
        return;
    }
    // With 10 pages, an unset last page or 25 becomes 10, while 4 stays. A range set after this
    // call is not clamped here.
    if (FLastPage == 0 || FLastPage > count)
        FLastPage = count;
}

bool TDocumentPrint::Start(const std::u16string& settingsTail, LONG printMode) {
    if (!Suspended() || !FRecord)
        return false;
    // Both values are stored before the thread resumes, because PrintJob reads them without a
    // lock.
    FSettingsTail = settingsTail;
    FPrintMode = printMode;
    TThread::Start();
    return true;
}

HRESULT TDocumentPrint::PrintSync(LONG printMode) {
    if (!FOfficeFile || !Printable(FRecord))
        return 1;
    HDC dc = Printer()->Canvas()->Handle();
    return FOfficeFile.PrintPage(-1, reinterpret_cast<LONG*>(&dc), BuildPrintSettings(printMode));
}

void TDocumentPrint::Execute() {
    // Set here and not in the constructor, so a thread that never ran still belongs to its
    // creator.
    SetFreeOnTerminate(true);
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (!Terminated() && FOfficeFile && Printable(FRecord))
        PrintJob();
    // The interface must be released while COM is still initialised on this thread.
    FOfficeFile.Reset();
    if (SUCCEEDED(init))
        CoUninitialize();
    if (TDocumentInfo* record = std::exchange(FRecord, nullptr))
        record->Release();
}

void TDocumentPrint::PrintJob() {
    TPrinter* printer = Printer();
    printer->Title = FRecord->GetDisplayName();
    printer->OutputFileName = OutputFileName;
    printer->PrinterIndex = PrinterIndex;
    printer->Copies = Copies;
    try {
        printer->BeginDoc();
    } catch (...) {
        // No device to print on: nothing was started, so nothing is announced.
        FJobResult = E_FAIL;
        return;
    }

    FRecord->SetStateBits(dsPrinting);
    SendNotice(WM_DOCSTATECHANGED, MakeDocStateParam(dskPrinting, kPhaseStart));

    const std::u16string settings = BuildPrintSettings(FPrintMode, FSettingsTail);
    HRESULT result = S_OK;
    try {
        // Turns the 1-based range into 0-based pages: first 3 and last 5 print indexes 2, 3 and 4,
        // then the counter reaches 5 and the loop ends.
        for (LONG page = std::max<LONG>(FFirstPage, 1) - 1;;) {
            HDC dc = printer->Canvas()->Handle();
            result = FOfficeFile.PrintPage(page, reinterpret_cast<LONG*>(&dc), settings);
            if (result != S_OK)
                break;
            ++FPagesPrinted;
            if (++page >= FLastPage)
                break;
            // Tested before the next sheet is started, so a cancelled job never ends with an
            // empty page.
            if (Cancelled()) {
                result = E_ABORT;
                break;
            }
            printer->NewPage();
            Sleep(0);
            Application->ProcessMessages();
        }
    } catch (...) {
        result = E_FAIL;
    }
    try {
        // Runs after a failure or cancellation too, since BeginDoc succeeded and the job must be
        // closed.
        printer->EndDoc();
    } catch (...) {
        // An earlier failure is kept, as it tells more than the failed ending.
        result = FAILED(result) ? result : E_FAIL;
    }
    // Stored before the end notice, so whoever handles that notice can already read the outcome.
    FJobResult = result;

    FRecord->ClearStateBits(dsPrinting);
    SendNotice(WM_DOCSTATECHANGED, MakeDocStateParam(dskPrinting, kPhaseEnd));
}

void TDocumentPrint::SendNotice(UINT msg, LPARAM l) {
    FNoticeMsg = msg;
    FNoticeW = FRecord ? FRecord->Id : 0;
    FNoticeL = l;
    try {
        // Synchronize blocks until Notify has run, so the pending fields cannot change while the
        // UI thread reads them.
        Synchronize([this] { Notify(); });
    } catch (...) {
        // The UI thread no longer serves calls (the program is ending): nobody to tell.
    }
    FNoticeMsg = 0;
}

void TDocumentPrint::Notify() {
    if (FNoticeMsg != 0 && FNotifier)
        FNotifier->SendNotify({FNoticeMsg, FNoticeW, FNoticeL});
}
