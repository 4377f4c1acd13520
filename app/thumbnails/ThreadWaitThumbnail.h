// Follows an office-file object's page count while it parses and asks the preview, one
// message per page (WM_DRAWTHUMBNAIL, sent and waited for), to draw that page's thumbnail.
// Created suspended; frees itself when it ends.
#pragma once

#include <atomic>

#include "platform/vcl/Messages.h"
#include "platform/vcl/Threads.h"
#include "services/interfaces/OfficeFile.h"

class TThreadWaitThumbnail : public TThread {
public:
    // Suspended, freeing itself once started.
    TThreadWaitThumbnail();
    // Releases the office-file object when the thread never ran.
    ~TThreadWaitThumbnail() override;

    // Only while suspended: keeps the object's IKivOfficeFile (the thread's one reference).
    void SetFile(IUnknown* File);
    // 0 stops further thumbnail messages; safe from any thread.
    void SetWindow(HWND Window) { window_.store(Window); }
    HWND Window() const { return window_.load(); }

    IKivOfficeFile* File() const { return file_; }
    LONG SentCount() const { return sent_.load(); }
    LONG KnownPageCount() const { return known_.load(); }

protected:
    void Execute() override;
    // OnTerminate is read on the UI thread only, so the frame may clear it there at any time.
    void DoTerminate() override;

private:
    void ReleaseFile();

    IKivOfficeFile* file_ = nullptr;
    std::atomic<HWND> window_{nullptr};
    std::atomic<LONG> sent_{0};
    std::atomic<LONG> known_{0};
};
