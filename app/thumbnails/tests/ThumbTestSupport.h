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
#include "app/tests/OfficeFileStub.h"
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

// Page count, parse state and page sizes are set by the test.
class FakeOfficeFile : public com::ObjectRoot, public apptest::OfficeFileStub<FakeOfficeFile> {
public:
    BEGIN_COM_MAP(FakeOfficeFile)
    COM_INTERFACE_ENTRY(IKivOfficeFile)
    COM_INTERFACE_ENTRY2(IDispatch, IKivOfficeFile)
    END_COM_MAP()
    DECLARE_NOT_AGGREGATABLE()

    std::atomic<double> pageWidth{0}, pageHeight{0}; // 0: the size cannot be read

    HRESULT STDMETHODCALLTYPE GetPageSize(LONG, double* w, double* h) override {
        if (pageWidth <= 0 || pageHeight <= 0)
            return E_FAIL;
        *w = pageWidth;
        *h = pageHeight;
        return S_OK;
    }
};

} // namespace thumbtest
