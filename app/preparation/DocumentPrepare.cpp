/*
 * Runs one document's parse on its own thread and turns the parser's events into record states and
 * notices for the UI thread. Execute waits for a place under the run limit, enters a COM
 * apartment, calls Prepare, gives the place back and sends the last notice. Prepare connects the
 * event sink and starts the parse; WorkLoop then pumps messages so that events can arrive, and
 * acts on the flags the handlers leave behind. Notices share one pending slot, which SendNotice
 * fills and Notify empties on the UI thread while this thread waits. SetDocument has to come
 * before Start.
 */
#include "app/preparation/DocumentPrepare.h"

#include "app/preparation/AppCOMEvents.h"
#include "app/preparation/ApplicationFlags.h"
#include "app/preparation/DocumentHold.h"
#include "platform/com/Activation.h"
#include "platform/com/FailedCall.h"
#include "platform/vcl/Forms.h"

namespace {

// The run limit's section lives as long as the process: a thread that ends after the main
// window has gone never meets a deleted one.
TCriticalSection* RunLimitSection() {
    static TCriticalSection* section = new TCriticalSection;
    return section;
}
int g_running = 0; // guarded by RunLimitSection()

constexpr DWORD kAdmissionPollMs = 5;
constexpr DWORD kWorkPollMs = 10;

} // namespace

TDocumentPrepare::TDocumentPrepare(const TDocumentNotifier* notifier)
    : TThread(true), FNotifier(notifier) {
    InitRunLimit();
}

TDocumentPrepare::~TDocumentPrepare() {
    // The exchange leaves null behind, here and in Execute, so the reference is released once
    // whichever of them gets to it.
    if (TDocumentInfo* record = std::exchange(FRecord, nullptr))
        record->Release();
}

void TDocumentPrepare::InitRunLimit() {
    // The first call creates the section; later calls find the same one.
    RunLimitSection();
}

void TDocumentPrepare::DoneRunLimit() {
    // Nothing to free: see RunLimitSection.
}

int TDocumentPrepare::RunningCount() {
    TCriticalSection* section = RunLimitSection();
    section->Enter();
    int running = g_running;
    section->Leave();
    return running;
}

// Refusals are silent and leave whatever was held before. With no document held, Start answers
// false, which is how the caller finds out.
void TDocumentPrepare::SetDocument(IUnknown* officeFile, TDocumentInfo* record) {
    if (!Suspended() || !officeFile || !record)
        return;
    if (!AppServices::HoldDocument(officeFile, record, FOfficeFile, FRecord))
        return;
    FDisplayName = record->GetDisplayName();
}

bool TDocumentPrepare::Start() {
    if (!Suspended() || FDisplayName.empty() || !FRecord || !FRecord->HasState(dsAdded))
        return false;
    TThread::Start();
    return true;
}

bool TDocumentPrepare::Cancelled() const {
    return FRecord && FRecord->HasState(dsCancelled);
}

bool TDocumentPrepare::KeepWorking() const {
    return !ApplicationClosing.load() && !Terminated() && !Cancelled();
}

void TDocumentPrepare::Execute() {
    // Set here and not in the constructor, so that a thread that never ran still belongs to its
    // creator, who deletes it.
    SetFreeOnTerminate(true);

    // Refused threads hold no place in the count, so this path must not reach the decrement below.
    if (!WaitForAdmission()) {
        FOfficeFile.Reset();
        if (TDocumentInfo* record = std::exchange(FRecord, nullptr))
            record->Release();
        return;
    }

    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The conditions are tested again because the thread may have waited a long time for its
    // place, and the record may have left the added state meanwhile.
    if (!ApplicationClosing.load() && !Terminated() && FOfficeFile && FRecord &&
        FRecord->HasState(dsAdded))
        Prepare();
    // The COM pointer has to go before CoUninitialize, which ends the apartment it was used in.
    FOfficeFile.Reset();
    if (SUCCEEDED(init))
        CoUninitialize();

    // Given back at close too, so the count stays true for whoever asks.
    TCriticalSection* section = RunLimitSection();
    section->Enter();
    --g_running;
    section->Leave();

    // Sent after the place is given back, so that a window that hears of the end no longer finds
    // this thread in RunningCount. SendNotice reads the record's id, so the record is released
    // only afterwards.
    if (!ApplicationClosing.load() && !Terminated() && !Cancelled() && FNoticeMsg != 0)
        SendNotice(FNoticeMsg, FNoticeL);

    if (TDocumentInfo* record = std::exchange(FRecord, nullptr))
        record->Release();
}

// True means the thread has been counted in g_running and must be counted out again; false means
// it was not. For example, with two running it is admitted and the count becomes 3; with three
// running it sleeps 5 ms and tries again.
bool TDocumentPrepare::WaitForAdmission() {
    TCriticalSection* section = RunLimitSection();
    while (!Terminated()) {
        if (ApplicationClosing.load() || Cancelled()) {
            Terminate();
            return false;
        }
        // TryEnter does not block, so a waiting thread goes on noticing cancellation and closing,
        // and keeps pumping its messages.
        if (section->TryEnter()) {
            bool admitted = false;
            if (g_running < kRunLimit) {
                ++g_running;
                admitted = true;
            }
            section->Leave();
            if (admitted)
                return true;
        }
        Sleep(kAdmissionPollMs);
        Application->ProcessMessages();
    }
    return false;
}

void TDocumentPrepare::Prepare() {
    auto* sink = new AppCOMEvents::CDocFileEvents(0);
    sink->AddRef();
    sink->OnError = [this](int s, int code) { File_Error(s, code); };
    sink->OnProgressParseFile = [this](int s, int id, int progress, short* cancel) {
        File_ProgressParseFile(s, id, progress, cancel);
    };
    sink->OnProgressParsePage = [this](int s, int value) { File_ProgressParsePage(s, value); };
    sink->OnCompleteParseFile = [this](int s) { File_CompleteParseFile(s); };
    sink->OnCompleteParsePage = [this](int s) { File_CompleteParsePage(s); };
    // Without a connection no event arrives; the loop then runs until the document is
    // cancelled or the program closes.
    sink->Connect(FOfficeFile.Get());

    FOfficeFile.SetWidth(kRenderWidth);
    FOfficeFile.SetHeight(kRenderHeight);
    FOfficeFile.SetResizeMode(kResizeMode);
    FError = FOfficeFile.StartParse();

    // The bit is set before the notice goes out, so the window finds the record already in the
    // state it is told about.
    FRecord->SetStateBits(dsPreparing);
    SendNotice(WM_DOCSTATECHANGED, MakeDocStateParam(dskPreparing, kPhaseStart));

    if (FError == S_OK) {
        try {
            WorkLoop();
        } catch (...) {
            // A reported call the user stopped: the preparation is abandoned, and the
            // document says so rather than staying "preparing".
            HRESULT code = E_FAIL;
            // Throwing again inside the handler sorts the exception by type: a ComError gives its
            // own code, anything else stays E_FAIL.
            try {
                throw;
            } catch (const com::ComError& e) {
                code = e.Error();
            } catch (...) {
            }
            FOfficeFile.StopParse();
            if (!Cancelled()) {
                File_Error(0, static_cast<int>(code));
                SendNotice(WM_PREPAREERROR, code);
            }
        }
    }

    if (Cancelled()) {
        FOfficeFile.StopParse();
    } else {
        // The count first: once the preparing bit is gone the window may ask for it (image
        // extraction), and counting can take a while (a PDF's count loads its own engine).
        try {
            FRecord->SetImageCount(FOfficeFile.ImagesCount());
        } catch (...) {
            // Stopped at the failed-call report: the count stays as it was.
        }
        FRecord->ClearStateBits(dsPreparing);
        MakePending(WM_DOCSTATECHANGED, MakeDocStateParam(dskPreparing, kPhaseEnd));
    }

    // The handlers capture this thread, so they are cleared before the sink is let go; a reference
    // still held elsewhere could otherwise call into a deleted object.
    sink->ClearHandlers();
    sink->Disconnect();
    sink->Release();
}

void TDocumentPrepare::WorkLoop() {
    LONG shown = 0;
    LONG reported = 0;
    while (KeepWorking()) {
        if (FRecord->HasState(dsError)) {
            FOfficeFile.StopParse();
            SendNotice(WM_PREPAREERROR, FError);
            return;
        }
        // This is a flag, not a counter: several pages finished between two passes give one
        // notice. It carries the page count less one, so 5 pages give 4, and a count of 0 gives
        // -1.
        if (FPageDone) {
            FPageDone = false;
            SendNotice(WM_FIRSTPAGEREADY, FOfficeFile.GetPageCount() - 1);
        }
        if (shown < FTargetProgress)
            shown += kProgressStep;
        if (shown >= kProgressScale) {
            FRecord->SetProgress(shown);
            // Shown progress moves by steps of 9900 and is posted only when it is more than one
            // step ahead of the last post. Below the full scale, 9900 is therefore not posted,
            // 19800 is, and the next is 39600.
            SendNotice(WM_PARSEPROGRESS, kProgressScale);
        } else if (shown - reported > kProgressStep) {
            reported = shown;
            FRecord->SetProgress(shown);
            SendNotice(WM_PARSEPROGRESS, shown);
        }
        if (FParseDone) {
            SendNotice(WM_PARSECOMPLETE, FOfficeFile.GetPageCount() - 1);
            return;
        }
        Sleep(kWorkPollMs);
        // In a single-threaded apartment, calls from other apartments are delivered only while
        // messages are pumped, so without this line such parse events would not arrive.
        Application->ProcessMessages();
    }
}

void TDocumentPrepare::MakePending(UINT msg, LPARAM l) {
    FNoticeMsg = msg;
    FNoticeW = FRecord ? FRecord->Id : 0;
    FNoticeL = l;
}

void TDocumentPrepare::SendNotice(UINT msg, LPARAM l) {
    MakePending(msg, l);
    try {
        // Synchronize waits for the UI thread, which is why the notice fields need no lock. Do not
        // call this while holding the run limit's section.
        Synchronize([this] { Notify(); });
    } catch (...) {
        // The UI thread no longer serves calls (the program is ending): nobody to tell.
        FNoticeMsg = 0;
    }
}

void TDocumentPrepare::Notify() {
    if (!Terminated() && FNoticeMsg != 0 && !Cancelled() && FNotifier)
        FNotifier->PostNotify(FNoticeMsg, FNoticeW, FNoticeL);
    // Cleared even when nothing was posted, so a suppressed notice is not sent later.
    FNoticeMsg = 0;
}

// WorkLoop sees the error bit on its next pass, stops the parse and reports FError. The record's
// progress then holds the code.
void TDocumentPrepare::File_Error(int, int code) {
    FError = code;
    FRecord->SetStateBits(dsError | dsPrepareError);
    FRecord->SetProgress(code);
}

void TDocumentPrepare::File_ProgressParseFile(int, int, int progress, short*) {
    FTargetProgress = progress;
}

// Unlike the other handlers, this one sends at once, so the event does not return until the UI
// thread has taken the notice.
void TDocumentPrepare::File_ProgressParsePage(int, int value) {
    SendNotice(WM_PAGEPARSED, value);
}

void TDocumentPrepare::File_CompleteParseFile(int) {
    FParseDone = true;
    FRecord->SetStateBits(dsParsed);
    FTargetProgress = kProgressScale;
}

void TDocumentPrepare::File_CompleteParsePage(int) {
    if (!Terminated() && !Cancelled())
        FPageDone = true;
}
