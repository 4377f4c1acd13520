// What the print tests share: an office-file object that records the print calls made on
// it, the records, and the windows that receive the document messages.
#pragma once

#include "app/documents/DocumentList.h"
#include "app/preparation/ApplicationFlags.h"
#include "app/preparation/tests/PrepareTestSupport.h"
#include "app/print/DocumentPrint.h"
#include "platform/com/Bstr.h"
#include "platform/text/Text.h"
#include "platform/vcl/Printers.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace printtest {

// One PrintPage call as the service saw it.
struct PrintCall {
    LONG page;
    std::string settings;
    bool onWorker;   // made on another thread than the test's
    int printerPage; // the calling thread's printer page at the call (0: no job)
    bool hadContext; // a device context was handed over
};

class FakePrintFile : public com::ObjectRoot, public apptest::OfficeFileStub<FakePrintFile> {
public:
    BEGIN_COM_MAP(FakePrintFile)
    COM_INTERFACE_ENTRY(IKivOfficeFile)
    COM_INTERFACE_ENTRY2(IDispatch, IKivOfficeFile)
    END_COM_MAP()
    DECLARE_NOT_AGGREGATABLE()

    FakePrintFile() {
        pages = 5;
        complete = true;
    }

    // Set before a job starts, as are the base's pages.
    LONG permissions = KIV_PERM_ALL;
    HRESULT probeResult = S_OK;
    LONG failAt = -1; // page index that answers failResult
    HRESULT failResult = E_FAIL;
    std::function<void(LONG page)> onPage; // inside the call, on the printing thread
    std::thread::id testThread = std::this_thread::get_id();

    std::vector<PrintCall> Calls() const {
        std::lock_guard lock(m_);
        return calls_;
    }
    std::vector<LONG> Pages() const {
        std::vector<LONG> out;
        for (const PrintCall& c : Calls())
            if (c.page >= 0)
                out.push_back(c.page);
        return out;
    }

    HRESULT STDMETHODCALLTYPE PrintPage(LONG page, LONG* dc, BSTR settings) override {
        HDC handle = nullptr;
        if (dc)
            std::memcpy(&handle, dc, sizeof handle);
        {
            std::lock_guard lock(m_);
            calls_.push_back(
                {page, com::BstrToUtf8(settings), std::this_thread::get_id() != testThread,
                 Printer()->Printing() ? Printer()->PageNumber() : 0, handle != nullptr});
        }
        if (page == -1)
            return probeResult;
        if (onPage)
            onPage(page);
        return page == failAt ? failResult : S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Permissions(LONG* p) override {
        *p = permissions;
        return S_OK;
    }

private:
    mutable std::mutex m_;
    std::vector<PrintCall> calls_;
};

// What one ended job left, read in its OnTerminate on the UI thread.
struct JobEnd {
    HRESULT result = S_FALSE;
    LONG pages = -1;
};

class PrintFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ApplicationClosing = false;
        std::string tmpl = (std::filesystem::temp_directory_path() / "appprint-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        threads = preptest::ThreadCount();
    }
    void TearDown() override {
        EXPECT_TRUE(preptest::PumpUntil([&] { return int(ends.size()) == watched; }));
        preptest::WaitForThreadCount(threads);
        ApplicationClosing = false;
        list.Clear();
        std::filesystem::remove_all(dir);
    }

    TDocumentInfo* AddDocument(const std::string& name) {
        const std::string path = dir + "/" + name;
        std::ofstream(path) << "x";
        TDocumentInfo* r = list.Add(path);
        return r;
    }
    // Sends the job's output to a PDF in the test folder and keeps what it comes to.
    void Watch(TDocumentPrint* job, const std::string& output = "out.pdf") {
        job->OutputFileName = dir + "/" + output;
        ++watched;
        job->OnTerminate = [this, job](TObject*) {
            ends.push_back({job->JobResult(), job->PagesPrinted()});
        };
    }
    bool WaitEnded() {
        return preptest::PumpUntil([&] { return int(ends.size()) == watched; });
    }
    // The printing notices (WM_DOCSTATECHANGED of kind dskPrinting) one window received for
    // the record.
    std::vector<LPARAM> States(char window, const TDocumentInfo* r) const {
        std::vector<LPARAM> out;
        for (const preptest::Msg& m : log.Of(window, r->Id, WM_DOCSTATECHANGED))
            if (DocStateKind(m.l) == dskPrinting)
                out.push_back(m.l);
        return out;
    }

    std::string dir;
    preptest::MessageLog log;
    CDocumentList list;
    std::vector<JobEnd> ends;
    int watched = 0;
    size_t threads = 0;
};

inline const LPARAM kPrintStart = MakeDocStateParam(dskPrinting, kPhaseStart);
inline const LPARAM kPrintEnd = MakeDocStateParam(dskPrinting, kPhaseEnd);

} // namespace printtest
