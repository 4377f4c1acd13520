// What the preparation tests share: the application object, a message-only window pair that
// records the document messages, and an office-file object whose parse the test drives.
#pragma once

#include "app/documents/DocumentMessages.h"
#include "app/tests/AppTestSupport.h"
#include "app/tests/OfficeFileStub.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Object.h"
#include "platform/com/Variant.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Threads.h"
#include "services/interfaces/OfficeFile.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace preptest {

// Real parses and preparation threads take longer than the platform's default wait.
template <typename F> bool PumpUntil(F done, int ms = 10000) {
    return ::PumpUntil(std::move(done), ms);
}

using apptest::PumpFor;

// The preparation's state notices as the main window gets them.
inline constexpr LPARAM kStart = MakeDocStateParam(dskPreparing, kPhaseStart);
inline constexpr LPARAM kEnd = MakeDocStateParam(dskPreparing, kPhaseEnd);

// Threads of the process now.
inline size_t ThreadCount() {
    std::error_code ec;
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

// A thread that frees itself is still winding down (its thread-local state) after its last
// call to the UI thread; waits until the process is back to `count` threads, so no test
// ends while one of them runs.
inline void WaitForThreadCount(size_t count, int ms = 5000) {
    const DWORD start = GetTickCount();
    while (ThreadCount() > count && GetTickCount() - start < static_cast<DWORD>(ms)) {
        Application->ProcessMessages();
        Sleep(1);
    }
}

struct Msg {
    char window; // 'M' main window, 'P' preview
    UINT msg;
    WPARAM w;
    LPARAM l;
};

// Two message-only windows standing for the main window and the preview; everything they
// receive is kept in order. UI thread only.
class MessageLog {
public:
    MessageLog() {
        main_ = AllocateHWnd([this](TMessage& m) { Keep('M', m); });
        preview_ = AllocateHWnd([this](TMessage& m) { Keep('P', m); });
        notifier.SetMainWindow(main_);
        notifier.SetPreviewWindow(preview_);
    }
    ~MessageLog() {
        DeallocateHWnd(main_);
        DeallocateHWnd(preview_);
    }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    // What one window received for one document (0: any), optionally of one message only.
    std::vector<Msg> Of(char window, WPARAM id = 0, UINT msg = 0) const {
        std::vector<Msg> out;
        for (const Msg& m : all)
            if (m.window == window && (id == 0 || m.w == id) && (msg == 0 || m.msg == msg))
                out.push_back(m);
        return out;
    }
    size_t Count(char window, WPARAM id, UINT msg) const { return Of(window, id, msg).size(); }

    TDocumentNotifier notifier;
    std::vector<Msg> all;

private:
    void Keep(char window, TMessage& m) {
        if (m.Msg >= WM_USER && m.Msg < 0xC000)
            all.push_back({window, m.Msg, m.WParam, m.LParam});
        m.Result = 0;
    }
    HWND main_;
    HWND preview_;
};

// An office-file object whose parse the test drives: StartParse answers what the test set,
// events are fired by the test, and the calls the thread makes are counted.
class FakeOfficeFile : public com::ObjectRoot,
                       public apptest::OfficeFileStub<FakeOfficeFile>,
                       public com::ConnectionPointContainerImpl {
public:
    BEGIN_COM_MAP(FakeOfficeFile)
    COM_INTERFACE_ENTRY(IKivOfficeFile)
    COM_INTERFACE_ENTRY2(IDispatch, IKivOfficeFile)
    COM_INTERFACE_ENTRY(IConnectionPointContainer)
    END_COM_MAP()
    DECLARE_NOT_AGGREGATABLE()

    FakeOfficeFile() { events_ = AddConnectionPoint(DIID__IKivOfficeFileEvents); }

    // Test side.
    std::atomic<HRESULT> startResult{S_OK};
    std::atomic<LONG> images{0};
    std::atomic<HRESULT> imagesResult{S_OK};
    std::atomic<HRESULT> pageCountResult{S_OK};
    std::atomic<int> imagesDelayMs{0}; // counting can take a while (a PDF loads its counter)
    std::atomic<int> starts{0}, stops{0};
    std::atomic<LONG> width{0}, height{0}, resizeMode{-1};

    size_t Sinks() const { return events_->ConnectionCount(); }
    void FireError(LONG code) { events_->FireDispatch(DISPID_KivOnError, {com::Variant(code)}); }
    void FirePage(LONG page, LONG progress) {
        pages = page + 1;
        events_->FireDispatch(DISPID_KivOnProgressParsePage, {com::Variant(page)});
        events_->FireDispatch(DISPID_KivOnCompleteParsePage, {});
        FireFileProgress(page, progress);
    }
    void FireFileProgress(LONG page, LONG progress) {
        com::Variant cancel;
        cancel.vt = VT_I2;
        cancel.iVal = 0;
        events_->FireDispatch(DISPID_KivOnProgressParseFile,
                              {com::Variant(page), com::Variant(progress), cancel});
    }
    void FireComplete() { events_->FireDispatch(DISPID_KivOnCompleteParseFile, {}); }

    // IKivOfficeFile.
    HRESULT STDMETHODCALLTYPE GetPageCount(LONG* count) override {
        *count = pages;
        return pageCountResult;
    }
    HRESULT STDMETHODCALLTYPE set_Width(LONG v) override {
        width = v;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Width(LONG* v) override {
        *v = width;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE set_Height(LONG v) override {
        height = v;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Height(LONG* v) override {
        *v = height;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE set_ResizeMode(LONG v) override {
        resizeMode = v;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ResizeMode(LONG* v) override {
        *v = resizeMode;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE StartParse() override {
        ++starts;
        return startResult;
    }
    HRESULT STDMETHODCALLTYPE StopParse() override {
        ++stops;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAdditionalParam(BSTR, VARIANT* value) override {
        if (FAILED(imagesResult.load()))
            return imagesResult;
        if (const int ms = imagesDelayMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        value->vt = VT_I4;
        value->lVal = images;
        return S_OK;
    }

private:
    com::ConnectionPoint* events_;
};

} // namespace preptest
