/*
 * Keeps a frame's geometry and turns it into a checked buffer size and plane addresses. The
 * setters do not touch the buffer; the size is worked out when AllocateBuffer gets
 * KIV_IMPLIED_SIZE, so dimensions, colour space and any stride must be set before it. Planes are
 * held as offsets into the buffer, not as pointers. All of this state is read and written under
 * the frame's own mutex.
 */
#include "services/mediacore/VideoFrame.h"

#include <climits>

namespace mediacore {

int64_t FrameBytes(int64_t stride, int64_t height) {
    // The limit is divided so that the product is never formed too early: 65536 x 65536 is refused
    // because 65536 > 2147483647 / 65536 = 32767.
    if (stride <= 0 || height <= 0 || stride > INT32_MAX / height)
        return -1;
    return stride * height;
}

int64_t DefaultStride(int64_t width, LONG colourSpace) {
    const int64_t bpp = KivBytesPerPixel(colourSpace);
    // A bpp of zero is tested before the division by it. At 4 bytes a pixel the widest row is
    // 536870911 pixels.
    if (width <= 0 || bpp == 0 || width > INT32_MAX / bpp)
        return -1;
    return width * bpp;
}

HRESULT CKivUncompressedVideoFrame::AllocateBuffer(LONG size) {
    std::lock_guard lock(mutex_);
    if (size == KIV_IMPLIED_SIZE) {
        // A stride that was set wins over the default but must hold a full row: width 2 at 4 bytes
        // needs 8, so 12 passes and 4 is refused.
        const int64_t stride = strides_[0] > 0 ? strides_[0] : DefaultStride(width_, colourSpace_);
        if (stride < 0 || (strides_[0] > 0 && DefaultStride(width_, colourSpace_) > stride))
            return E_INVALIDARG;
        const int64_t bytes = FrameBytes(stride, height_);
        if (bytes < 0)
            return E_INVALIDARG;
        size = static_cast<LONG>(bytes);
    }
    const HRESULT hr = Allocate(size);
    // Only after success: a failed Allocate keeps the old buffer, and the old offsets still belong
    // to it.
    if (SUCCEEDED(hr)) {
        planeOffsets_[0] = 0;
        for (LONG p = 1; p < KIV_MAX_PLANES; ++p)
            planeOffsets_[p] = -1;
    }
    return hr;
}

#define FRAME_GET(name, field)                                                                     \
    HRESULT CKivUncompressedVideoFrame::get_##name(LONG* out) {                                    \
        return ReadLocked(mutex_, field, out);                                                     \
    }
// Zero passes here; FrameBytes refuses a zero height when the implied size is worked out.
#define FRAME_SET_POSITIVE(name, field)                                                            \
    HRESULT CKivUncompressedVideoFrame::set_##name(LONG value) {                                   \
        return value < 0 ? E_INVALIDARG : WriteLocked(mutex_, field, value);                       \
    }

FRAME_GET(Width, width_)
FRAME_SET_POSITIVE(Width, width_)
FRAME_GET(Height, height_)
FRAME_SET_POSITIVE(Height, height_)
FRAME_GET(AspectRatioX, aspectX_)
FRAME_SET_POSITIVE(AspectRatioX, aspectX_)
FRAME_GET(AspectRatioY, aspectY_)
FRAME_SET_POSITIVE(AspectRatioY, aspectY_)
FRAME_GET(ColorSpace, colourSpace_)

HRESULT CKivUncompressedVideoFrame::set_ColorSpace(LONG colourSpace) {
    if (KivBytesPerPixel(colourSpace) == 0)
        return E_INVALIDARG;
    return WriteLocked(mutex_, colourSpace_, colourSpace);
}

HRESULT CKivUncompressedVideoFrame::get_Interlaced(VARIANT_BOOL* interlaced) {
    return ReadLocked(mutex_, interlaced_, interlaced);
}

HRESULT CKivUncompressedVideoFrame::set_Interlaced(VARIANT_BOOL interlaced) {
    // Any non-zero value is stored as VARIANT_TRUE, so readers see one of two values.
    return WriteLocked(mutex_, interlaced_, interlaced ? VARIANT_TRUE : VARIANT_FALSE);
}

HRESULT CKivUncompressedVideoFrame::get_Stride(LONG plane, LONG* bytes) {
    if (!bytes)
        return E_POINTER;
    if (plane < 0 || plane >= KIV_MAX_PLANES)
        return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    *bytes = strides_[plane];
    return S_OK;
}

HRESULT CKivUncompressedVideoFrame::set_Stride(LONG plane, LONG bytes) {
    if (plane < 0 || plane >= KIV_MAX_PLANES || bytes < 0)
        return E_INVALIDARG;
    return WriteLocked(mutex_, strides_[plane], bytes);
}

HRESULT CKivUncompressedVideoFrame::SetDefaultStrides() {
    std::lock_guard lock(mutex_);
    const int64_t stride = DefaultStride(width_, colourSpace_);
    // Nothing is written on failure, so the earlier strides stay.
    if (stride < 0)
        return E_FAIL;
    strides_[0] = static_cast<LONG>(stride);
    for (LONG p = 1; p < KIV_MAX_PLANES; ++p)
        strides_[p] = 0;
    return S_OK;
}

HRESULT CKivUncompressedVideoFrame::get_Plane(LONG plane, BYTE** data) {
    if (!data)
        return E_POINTER;
    if (plane < 0 || plane >= KIV_MAX_PLANES)
        return E_INVALIDARG;
    // The address is made from the offset on each call and holds only until the next successful
    // AllocateBuffer; an unset plane reads as null.
    std::lock_guard lock(mutex_);
    *data = planeOffsets_[plane] >= 0 && buffer_ ? buffer_.get() + planeOffsets_[plane] : nullptr;
    return S_OK;
}

HRESULT CKivUncompressedVideoFrame::set_Plane(LONG plane, BYTE* data) {
    if (plane < 0 || plane >= KIV_MAX_PLANES)
        return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    if (!data) {
        planeOffsets_[plane] = -1;
        return S_OK;
    }
    // Only memory this frame owns: a plane elsewhere could not be checked against its size.
    const auto base = reinterpret_cast<uintptr_t>(buffer_.get());
    const auto at = reinterpret_cast<uintptr_t>(data);
    // Offsets from 0 to bufferSize_ - 1 are accepted: in a 16-byte buffer 8 passes and 16 does
    // not. The test at < base comes first because the unsigned subtraction would wrap.
    if (!base || at < base || at - base >= static_cast<uintptr_t>(bufferSize_))
        return E_INVALIDARG;
    planeOffsets_[plane] = static_cast<LONG>(at - base);
    return S_OK;
}

} // namespace mediacore
