// The image transform object: holds a source frame and renders scaled BGRA copies of it.
#pragma once

#include "platform/com/Object.h"
#include "services/interfaces/ImageTransform.h"
#include "services/mediacore/MediaCore.h"

#include <mutex>

namespace imagetransform {

// A new BGRA frame of width x height in `colourSpace`'s row order (aspect width : height,
// progressive) with its buffer allocated: its pixels and row stride come back checked
// against the buffer.
HRESULT NewBgraFrame(LONG width, LONG height, LONG colourSpace,
                     com::ComPtr<IKivUncompressedVideoFrame>& frame, BYTE*& pixels, LONG& stride);

class CImageTransform : public com::ObjectRoot, public IImageTransform3 {
public:
    BEGIN_COM_MAP(CImageTransform)
    COM_INTERFACE_ENTRY(IImageTransform3)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE SetSource(IUnknown* source, IUnknown** previous) override;
    HRESULT STDMETHODCALLTYPE Render(LONG width, LONG height, LONG background, LONG flags,
                                     IUnknown** result) override;

private:
    HRESULT RenderFrom(IKivUncompressedVideoFrame* source, LONG width, LONG height, LONG background,
                       LONG flags, IUnknown** result);

    std::mutex mutex_;
    com::ComPtr<IKivUncompressedVideoFrame> source_;
};

} // namespace imagetransform
