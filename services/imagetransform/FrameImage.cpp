/*
 * Moves pictures between COM video frames and QImage by copying them row by row. On the way in,
 * the scaler first turns the frame into BGRA, so a single loop serves every layout it accepts. On
 * the way out, a new BGRA frame is filled. Copying by rows bridges differing strides and flips the
 * order for frames stored bottom row first; the order reported by FrameToImage can be handed to
 * ImageToFrame to get it back.
 */
#include "services/imagetransform/FrameImage.h"

#include <cstring>

#include "platform/com/Activation.h"
#include "platform/com/ComPtr.h"
#include "services/imagetransform/ImageTransform.h"

namespace imagetransform {

using com::ComPtr;

// image and bottomUp stay untouched until the frame calls have succeeded; only a failed picture
// allocation comes later.
HRESULT FrameToImage(IUnknown* frame, QImage& image, bool& bottomUp) {
    if (!frame)
        return E_POINTER;
    ComPtr<IKivUncompressedVideoFrame> f;
    HRESULT hr = frame->QueryInterface(IID_PPV_ARGS(&f));
    if (FAILED(hr))
        return hr;
    LONG width = 0, height = 0, colourSpace = 0;
    if (FAILED(hr = f->get_Width(&width)) || FAILED(hr = f->get_Height(&height)) ||
        FAILED(hr = f->get_ColorSpace(&colourSpace)))
        return hr;
    // The scaler reads and checks any layout and hands back a BGRA copy of the same size.
    ComPtr<IImageTransform3> scaler;
    if (FAILED(hr = com::Object<CImageTransform>::CreateInstance(
                   nullptr, nullptr, IID_IImageTransform3, reinterpret_cast<void**>(&scaler))))
        return hr;
    ComPtr<IUnknown> copy;
    ComPtr<IKivUncompressedVideoFrame> bgra;
    BYTE* plane = nullptr;
    LONG stride = 0;
    if (FAILED(hr = scaler->SetSource(frame, nullptr)) ||
        FAILED(hr = scaler->Render(width, height, 0, 0, &copy)) || FAILED(hr = copy.As(bgra)) ||
        FAILED(hr = bgra->get_Plane(0, &plane)) || FAILED(hr = bgra->get_Stride(0, &stride)))
        return hr;
    // Without a pointer for plane 0, the start of the whole buffer serves as the first stored row.
    if (!plane) {
        BYTE* buffer = nullptr;
        if (FAILED(hr = bgra->get_Buffer(&buffer)) || !buffer)
            return E_UNEXPECTED;
        plane = buffer;
    }
    // The flag comes from the source frame but the rows from the scaled copy, so this relies on
    // the copy keeping the source's row order.
    bottomUp = (colourSpace & KIV_CS_BOTTOMUP) != 0;
    image = QImage(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return E_OUTOFMEMORY;
    for (LONG y = 0; y < height; ++y) {
        // With 4 rows stored bottom-up, picture row 0 comes from stored row 3. The cast comes
        // before the multiplication so that a large offset isn't cut to 32 bits.
        const BYTE* row = plane + static_cast<int64_t>(bottomUp ? height - 1 - y : y) * stride;
        // Only the pixels are copied, 4 bytes each, because the stride may include padding. BGRA
        // bytes match ARGB32 on a little-endian machine.
        std::memcpy(image.scanLine(y), row, static_cast<size_t>(width) * 4);
    }
    return S_OK;
}

HRESULT ImageToFrame(const QImage& source, bool bottomUp, IUnknown** frame) {
    if (!frame)
        return E_POINTER;
    *frame = nullptr;
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return E_INVALIDARG;
    const LONG width = image.width(), height = image.height();
    ComPtr<IKivUncompressedVideoFrame> target;
    BYTE* out = nullptr;
    LONG stride = 0;
    HRESULT hr = NewBgraFrame(width, height, KIV_CS_BGRA32 | (bottomUp ? KIV_CS_BOTTOMUP : 0),
                              target, out, stride);
    if (FAILED(hr))
        return hr;
    for (LONG y = 0; y < height; ++y)
        std::memcpy(out + static_cast<int64_t>(bottomUp ? height - 1 - y : y) * stride,
                    image.constScanLine(y), static_cast<size_t>(width) * 4);
    // QueryInterface adds the reference that the caller owns, apart from the one target holds.
    return target->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(frame));
}

} // namespace imagetransform
