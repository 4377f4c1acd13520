/*
 * Converts an uncompressed video frame to another size, pixel layout and row order, writing the
 * result into a new frame. A format object collects the wanted values one property at a time;
 * SetVideoFormat checks them and keeps a copy, so later changes to the format object have no
 * effect until it is passed again. TransformFrame then reads that copy, fills its zero fields from
 * the source frame, proves that the source rows lie inside their buffer, and copies pixel by pixel
 * through a common four-channel value. Each object guards its values with its own mutex.
 */
#include "services/mediacore/FrameTransform.h"

#include "services/mediacore/LockedField.h"
#include "services/mediacore/VideoFrame.h"

#include <climits>
#include <cstdint>

namespace mediacore {

HRESULT CKivVideoFormat::SetDefaults() {
    std::lock_guard lock(mutex_);
    values_ = VideoFormatValues{};
    return S_OK;
}

// Setters do no range check: a width of -5 is stored with S_OK and is refused later by
// SetVideoFormat. The lock covers one field per call, so a reader of several fields may see a mix
// of old and new values.
#define FORMAT_FIELD(name, field)                                                                  \
    HRESULT CKivVideoFormat::get_##name(LONG* out) {                                               \
        return ReadLocked(mutex_, values_.field, out);                                             \
    }                                                                                              \
    HRESULT CKivVideoFormat::set_##name(LONG value) {                                              \
        return WriteLocked(mutex_, values_.field, value);                                          \
    }

FORMAT_FIELD(Width, width)
FORMAT_FIELD(Height, height)
FORMAT_FIELD(ColorSpace, colourSpace)
FORMAT_FIELD(AspectRatioX, aspectX)
FORMAT_FIELD(AspectRatioY, aspectY)

HRESULT CKivVideoFrameTransform::SetVideoFormat(IUnknown* format) {
    if (!format)
        return E_POINTER;
    com::ComPtr<IKivVideoFormat> f;
    HRESULT hr = format->QueryInterface(IID_PPV_ARGS(&f));
    if (FAILED(hr))
        return hr;
    VideoFormatValues v;
    if (FAILED(hr = f->get_Width(&v.width)) || FAILED(hr = f->get_Height(&v.height)) ||
        FAILED(hr = f->get_ColorSpace(&v.colourSpace)) ||
        FAILED(hr = f->get_AspectRatioX(&v.aspectX)) ||
        FAILED(hr = f->get_AspectRatioY(&v.aspectY)))
        return hr;
    // Zero passes because it means "take the source's value". A colour space holding only the
    // bottom-up bit is refused, since its layout part is 0 and has no pixel size; flipping rows
    // needs the layout named too.
    if (v.width < 0 || v.height < 0 || v.aspectX < 0 || v.aspectY < 0 ||
        (v.colourSpace != 0 && KivBytesPerPixel(v.colourSpace) == 0))
        return E_INVALIDARG;
    // Locked only once everything is read and checked, so a failed call leaves the previous target
    // in force.
    std::lock_guard lock(mutex_);
    target_ = v;
    return S_OK;
}

namespace {

struct Pixel {
    BYTE b, g, r, a;
};

// Missing alpha becomes 255, opaque. The default branch reads four bytes, so callers must have
// ruled out unknown layouts first.
Pixel ReadPixel(const BYTE* p, LONG layout) {
    switch (layout) {
    case KIV_CS_GRAY8:
        return {p[0], p[0], p[0], 255};
    case KIV_CS_BGR24:
        return {p[0], p[1], p[2], 255};
    default:
        return {p[0], p[1], p[2], p[3]};
    }
}

void WritePixel(BYTE* p, LONG layout, Pixel px) {
    switch (layout) {
    case KIV_CS_GRAY8:
        // The weights add up to 1000, so white stays 255; pure red gives 255 * 299 / 1000 = 76.
        p[0] = static_cast<BYTE>((px.r * 299 + px.g * 587 + px.b * 114) / 1000);
        break;
    case KIV_CS_BGR24:
        p[0] = px.b, p[1] = px.g, p[2] = px.r;
        break;
    default:
        p[0] = px.b, p[1] = px.g, p[2] = px.r, p[3] = px.a;
        break;
    }
}

} // namespace

HRESULT CKivVideoFrameTransform::TransformFrame(IUnknown* source, IUnknown** result) {
    if (!result)
        return E_POINTER;
    *result = nullptr;
    if (!source)
        return E_POINTER;
    com::ComPtr<IKivUncompressedVideoFrame> src;
    HRESULT hr = source->QueryInterface(IID_PPV_ARGS(&src));
    if (FAILED(hr))
        return hr;
    LONG w = 0, h = 0, cs = 0, stride = 0, size = 0, ax = 0, ay = 0;
    BYTE* plane = nullptr;
    BYTE* buffer = nullptr;
    if (FAILED(hr = src->get_Width(&w)) || FAILED(hr = src->get_Height(&h)) ||
        FAILED(hr = src->get_ColorSpace(&cs)) || FAILED(hr = src->get_Stride(0, &stride)) ||
        FAILED(hr = src->get_Plane(0, &plane)) || FAILED(hr = src->get_Buffer(&buffer)) ||
        FAILED(hr = src->get_BufferSize(&size)) || FAILED(hr = src->get_AspectRatioX(&ax)) ||
        FAILED(hr = src->get_AspectRatioY(&ay)))
        return hr;
    const LONG srcBpp = KivBytesPerPixel(cs);
    if (!plane)
        plane = buffer;
    // Every row the transform reads must lie inside the source's buffer.
    const int64_t rowBytes = DefaultStride(w, cs);
    if (srcBpp == 0 || rowBytes < 0 || h <= 0 || stride < rowBytes || !buffer || size <= 0)
        return E_INVALIDARG;
    const auto base = reinterpret_cast<uintptr_t>(buffer);
    const auto start = reinterpret_cast<uintptr_t>(plane);
    // The first test must come first: the unsigned subtraction would wrap if the plane began
    // before the buffer.
    if (start < base || start - base >= static_cast<uintptr_t>(size))
        return E_INVALIDARG;
    const int64_t offset = static_cast<int64_t>(start - base);
    // The last row needs only its pixels, not a full stride: 10 rows of 30 bytes at stride 32 need
    // 32 * 9 + 30 = 318 bytes after the offset.
    if (offset + static_cast<int64_t>(stride) * (h - 1) + rowBytes > size)
        return E_INVALIDARG;

    VideoFormatValues t;
    {
        // One copy under the lock keeps the target consistent for the whole frame, and the lock is
        // free during the pixel work.
        std::lock_guard lock(mutex_);
        t = target_;
    }
    const LONG tw = t.width > 0 ? t.width : w;
    const LONG th = t.height > 0 ? t.height : h;
    const LONG tcs = t.colourSpace != 0 ? t.colourSpace : cs;

    com::ComPtr<IKivUncompressedVideoFrame> dst;
    hr = com::Object<CKivUncompressedVideoFrame>::CreateInstance(
        Module(), nullptr, IID_IKivUncompressedVideoFrame, reinterpret_cast<void**>(&dst));
    if (FAILED(hr))
        return hr;
    // Size and colour space go first, because the default strides and the implied buffer size are
    // derived from them.
    if (FAILED(hr = dst->set_Width(tw)) || FAILED(hr = dst->set_Height(th)) ||
        FAILED(hr = dst->set_ColorSpace(tcs)) ||
        FAILED(hr = dst->set_AspectRatioX(t.aspectX > 0 ? t.aspectX : ax)) ||
        FAILED(hr = dst->set_AspectRatioY(t.aspectY > 0 ? t.aspectY : ay)) ||
        FAILED(hr = dst->SetDefaultStrides()) || FAILED(hr = dst->AllocateBuffer(KIV_IMPLIED_SIZE)))
        return hr;
    BYTE* out = nullptr;
    LONG dstStride = 0;
    if (FAILED(hr = dst->get_Buffer(&out)) || FAILED(hr = dst->get_Stride(0, &dstStride)))
        return hr;
    const LONG dstBpp = KivBytesPerPixel(tcs);
    const bool srcBottomUp = (cs & KIV_CS_BOTTOMUP) != 0;
    const bool dstBottomUp = (tcs & KIV_CS_BOTTOMUP) != 0;
    const LONG srcLayout = cs & KIV_CS_LAYOUT_MASK;
    const LONG dstLayout = tcs & KIV_CS_LAYOUT_MASK;
    for (LONG y = 0; y < th; ++y) {
        // Rounds down to the nearest source row, in 64 bits so the product cannot overflow: 2 rows
        // stretched to 4 are read as 0, 0, 1, 1.
        const int64_t sy = static_cast<int64_t>(y) * h / th;
        // Here sy counts from the top of the picture; in a bottom-up source of 4 rows, the top one
        // is stored as row 3.
        const int64_t srcRow = srcBottomUp ? h - 1 - sy : sy;
        const int64_t dstRow = dstBottomUp ? th - 1 - y : y;
        const BYTE* in = plane + srcRow * stride;
        BYTE* o = out + dstRow * dstStride;
        for (LONG x = 0; x < tw; ++x) {
            const int64_t sx = static_cast<int64_t>(x) * w / tw;
            WritePixel(o + static_cast<int64_t>(x) * dstBpp, dstLayout,
                       ReadPixel(in + sx * srcBpp, srcLayout));
        }
    }
    double stamp = 0, duration = 0;
    if (SUCCEEDED(src->get_TimeStamp(&stamp)))
        dst->set_TimeStamp(stamp);
    if (SUCCEEDED(src->get_Duration(&duration)))
        dst->set_Duration(duration);
    // The caller's reference comes from this query; the local pointer drops its own on return.
    return dst->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(result));
}

} // namespace mediacore
