// What the thumbnail tests share: the application object, pumping, pixel grabs and an
// office-file object whose page count and parse state the test sets.
#pragma once

#include <atomic>
#include <utility>
#include <vector>

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/tests/AppTestSupport.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Object.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Threads.h"
#include "platform/vcl/graphics/Bitmap.h"
#include "platform/vcl/graphics/Canvas.h"
#include "services/interfaces/OfficeFile.h"

namespace thumbtest {

// Renders and parses take longer than the platform's default wait.
template <typename F> bool PumpUntil(F done, int ms = 10000) {
    return ::PumpUntil(std::move(done), ms);
}

inline QImage Grab(TWinControl* c) {
    return Render(c);
}

// A solid bitmap of the given size and colour (0x00BBGGRR).
inline TBitmap* SolidBitmap(int w, int h, TColor colour) {
    auto* b = new TBitmap(w, h);
    b->Canvas()->Brush()->SetColor(colour);
    b->Canvas()->FillRect(TRect(0, 0, w, h));
    return b;
}

// Page count, parse state and page sizes are set by the test; the calls are counted.
class FakeOfficeFile : public com::ObjectRoot,
                       public com::DispatchImpl<FakeOfficeFile, IKivOfficeFile> {
public:
    BEGIN_COM_MAP(FakeOfficeFile)
    COM_INTERFACE_ENTRY(IKivOfficeFile)
    COM_INTERFACE_ENTRY2(IDispatch, IKivOfficeFile)
    END_COM_MAP()
    DECLARE_NOT_AGGREGATABLE()

    std::atomic<LONG> pages{0};
    std::atomic<bool> complete{false};
    std::atomic<double> pageWidth{0}, pageHeight{0}; // 0: the size cannot be read

    HRESULT STDMETHODCALLTYPE set_TempDirectory(BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_TempDirectory(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenFile(BSTR, BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE set_Password(BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Permissions(LONG* p) override {
        *p = KIV_PERM_ALL;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE set_Width(LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Width(LONG* v) override {
        *v = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE set_Height(LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Height(LONG* v) override {
        *v = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE set_ResizeMode(LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_ResizeMode(LONG* v) override {
        *v = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE StartParse() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE StopParse() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SuspendParse() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResumeParse() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetPageCount(LONG* count) override {
        *count = pages;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsParseFileComplete(VARIANT_BOOL* c) override {
        *c = complete ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPageSize(LONG, double* w, double* h) override {
        if (pageWidth <= 0 || pageHeight <= 0)
            return E_FAIL;
        *w = pageWidth;
        *h = pageHeight;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReadPage(LONG, IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DrawPage(LONG, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PrintPage(LONG, LONG*, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAdditionalParam(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CloseFile() override { return S_OK; }
};

} // namespace thumbtest
