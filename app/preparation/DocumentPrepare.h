// The thread that prepares one opened document: it has the document's office-file object
// parse it, follows the parse through the object's events, keeps the record's state and
// progress current and hands each change to the UI thread as a document message. At most
// three run at once; the others wait for a free place.
//
//   auto* t = new TDocumentPrepare(&notifier);
//   t->SetDocument(officeFile, record);
//   if (!t->Start())
//       delete t;           // never ran; a started thread frees itself
#pragma once

#include "app/documents/DocumentInfo.h"
#include "app/documents/DocumentMessages.h"
#include "app/preparation/OfficeServices.h"
#include "platform/vcl/Threads.h"

#include <atomic>
#include <string>

namespace AppCOMEvents {
class CDocFileEvents;
}

class TDocumentPrepare : public TThread {
public:
    // Running preparations at most.
    static constexpr int kRunLimit = 3;
    // Render size and mode asked of the office-file object before parsing.
    static constexpr LONG kRenderWidth = 200, kRenderHeight = 400, kResizeMode = 1;
    // Shown progress rises by this much every pass of the work loop.
    static constexpr LONG kProgressStep = 9900;

    // Created suspended. Notices go through `notifier` (none when null).
    explicit TDocumentPrepare(const TDocumentNotifier* notifier);
    // A thread that never ran gives back its references here.
    ~TDocumentPrepare() override;

    // UI thread, while suspended and with both arguments: keeps the object's IKivOfficeFile
    // (nothing when it has none), the record (with an extra reference) and its display name.
    void SetDocument(IUnknown* officeFile, TDocumentInfo* record);
    // Resumes the thread when it is suspended, has a display name and the record is in the
    // added state; otherwise it stays suspended and false is answered.
    bool Start();

    // The process-wide run limit. Init is called by every constructor and acts once; Done
    // is the main window's, at its end.
    static void InitRunLimit();
    static void DoneRunLimit();
    // Preparations running now.
    static int RunningCount();

    const std::string& DisplayName() const { return FDisplayName; }
    TDocumentInfo* Record() const { return FRecord; }

protected:
    void Execute() override;

private:
    // UI thread, through Synchronize: posts the pending notice unless the thread was told to
    // terminate or the record is cancelled, then marks it sent.
    void Notify();
    // Makes the notice pending and has the UI thread deliver it, waiting for it.
    void SendNotice(UINT msg, LPARAM l);
    void MakePending(UINT msg, LPARAM l);

    bool WaitForAdmission();
    void Prepare();
    void WorkLoop();
    bool KeepWorking() const;
    bool Cancelled() const;

    // Handlers bound to the office-file object's sink (run on this thread).
    void File_Error(int Sender, int code);
    void File_ProgressParseFile(int Sender, int id, int progress, short* cancel);
    void File_ProgressParsePage(int Sender, int value);
    void File_CompleteParseFile(int Sender);
    void File_CompleteParsePage(int Sender);

    AppServices::KivOfficeFile FOfficeFile;
    TDocumentInfo* FRecord = nullptr; // with the extra reference this thread holds
    std::string FDisplayName;
    LONG FError = S_OK;
    LONG FTargetProgress = 0;
    bool FPageDone = false;
    bool FParseDone = false;
    // The pending notice; written by this thread, read by the UI thread inside Synchronize.
    UINT FNoticeMsg = 0;
    WPARAM FNoticeW = 0;
    LPARAM FNoticeL = 0;

    const TDocumentNotifier* FNotifier;
    bool FAdmitted = false;
};
