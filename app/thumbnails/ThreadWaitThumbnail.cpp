/*
 * Polls a parsing document for its page count on a worker thread and sends the window one message
 * per page, in page order. SetFile and SetWindow belong before the start: without a file or a
 * window, Execute only releases what it holds and ends.
 */
#include "app/thumbnails/ThreadWaitThumbnail.h"

#include "app/documents/DocumentMessages.h"
#include "platform/com/Activation.h"
#include "platform/vcl/Forms.h"

TThreadWaitThumbnail::TThreadWaitThumbnail() : TThread(true) {}

TThreadWaitThumbnail::~TThreadWaitThumbnail() {
    ReleaseFile();
}

void TThreadWaitThumbnail::ReleaseFile() {
    if (IKivOfficeFile* f = file_) {
        file_ = nullptr;
        f->Release();
    }
}

void TThreadWaitThumbnail::SetFile(IUnknown* File) {
    if (!Suspended() || !File)
        return;
    IKivOfficeFile* f = nullptr;
    if (FAILED(File->QueryInterface(IID_IKivOfficeFile, reinterpret_cast<void**>(&f))))
        return;
    // Runs only after the query succeeded, so a failed call leaves the earlier file in place.
    ReleaseFile();
    file_ = f;
}

void TThreadWaitThumbnail::DoTerminate() {
    Synchronize([this] {
        if (OnTerminate)
            OnTerminate(this);
    });
}

void TThreadWaitThumbnail::Execute() {
    SetFreeOnTerminate(true);
    if (!Terminated() && file_ && window_.load()) {
        const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        LONG count = 0;
        file_->GetPageCount(&count);
        known_ = count;
        while (!Terminated()) {
            if (sent_ < known_) {
                if (HWND wnd = window_.load())
                    SendMessage(wnd, WM_DRAWTHUMBNAIL, static_cast<WPARAM>(known_.load()),
                                static_cast<LPARAM>(sent_.load()));
                // Counts the page even when the window is 0, so it is skipped rather than retried.
                ++sent_;
            } else {
                VARIANT_BOOL complete = VARIANT_FALSE;
                count = 0;
                const bool completeRead = SUCCEEDED(file_->get_IsParseFileComplete(&complete));
                const bool countRead = SUCCEEDED(file_->GetPageCount(&count));
                // A finished parse is not enough; the count must also match. With 3 pages sent and
                // 5 now reported, known_ becomes 5, pages 3 and 4 go out, and a later poll reading
                // 5 again ends the loop.
                if (completeRead && complete != VARIANT_FALSE && countRead && count == known_)
                    break;
                if (countRead)
                    known_ = count;
            }
            Sleep(1);
            Application->ProcessMessages();
        }
        // The file has to be let go while COM is still initialised on this thread.
        ReleaseFile();
        if (SUCCEEDED(init))
            CoUninitialize();
    }
    ReleaseFile();
}
