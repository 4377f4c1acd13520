/*
 * Renders scaled BGRA copies of one stored source frame. SetSource checks a frame with ReadFrame
 * and swaps it in under the mutex; Render takes its own reference under the same mutex and passes
 * it to RenderFrom, so the scaling itself runs unlocked. RenderFrom reads the frame again,
 * converts it if its layout is not BGRA, gets a target from NewBgraFrame and hands both pixel
 * rectangles to the scaler. The row order of the source is carried through to the result.
 */
#include "services/imagetransform/ImageTransform.h"

#include "platform/com/Activation.h"
#include "services/imagetransform/Scaler.h"

#include <climits>
#include <cstdint>
#include <new>

namespace imagetransform {

namespace {

using com::ComPtr;

// What the scaler needs of a frame, read once and checked against its buffer.
struct FrameView {
    LONG width = 0;
    LONG height = 0;
    LONG colourSpace = 0;
    // Bytes from one row to the next. ReadFrame accepts no stride below the row's own bytes, so a
    // view that passed has a positive one.
    LONG stride = 0;
    // Points into the frame's buffer without owning it, so a reference to the frame must be held
    // for as long as this is read.
    const BYTE* plane = nullptr;
};

// On failure the view may be half filled and its plane is left as it was, so callers use it only
// after S_OK.
HRESULT ReadFrame(IKivUncompressedVideoFrame* frame, FrameView& view) {
    LONG size = 0;
    BYTE* plane = nullptr;
    BYTE* buffer = nullptr;
    HRESULT hr;
    if (FAILED(hr = frame->get_Width(&view.width)) ||
        FAILED(hr = frame->get_Height(&view.height)) ||
        FAILED(hr = frame->get_ColorSpace(&view.colourSpace)) ||
        FAILED(hr = frame->get_Stride(0, &view.stride)) ||
        FAILED(hr = frame->get_Plane(0, &plane)) || FAILED(hr = frame->get_Buffer(&buffer)) ||
        FAILED(hr = frame->get_BufferSize(&size)))
        return hr;
    const int64_t bpp = KivBytesPerPixel(view.colourSpace);
    if (bpp == 0)
        return IMGXF_E_COLOURSPACE;
    if (!plane)
        plane = buffer;
    // Every row read must lie inside the frame's own buffer.
    const int64_t rowBytes = static_cast<int64_t>(view.width) * bpp;
    if (view.width <= 0 || view.height <= 0 || rowBytes > INT32_MAX || view.stride < rowBytes ||
        !buffer || size <= 0)
        return IMGXF_E_BADFRAME;
    // Compared as integers, since ordering pointers that may belong to different buffers has no
    // guaranteed result.
    const auto base = reinterpret_cast<uintptr_t>(buffer);
    const auto start = reinterpret_cast<uintptr_t>(plane);
    if (start < base || start - base >= static_cast<uintptr_t>(size))
        return IMGXF_E_BADFRAME;
    const int64_t offset = static_cast<int64_t>(start - base);
    // The last row needs only its pixels, not a full stride: 10 x 4 BGRA pixels with stride 48 at
    // offset 0 need 48 * 3 + 40 = 184 bytes, not 192. The sum is 64-bit, so a large stride and
    // height cannot wrap it.
    if (offset + static_cast<int64_t>(view.stride) * (view.height - 1) + rowBytes > size)
        return IMGXF_E_BADFRAME;
    view.plane = plane;
    return S_OK;
}

template <typename I> HRESULT Create(REFCLSID clsid, ComPtr<I>& out) {
    return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IidOf<I>(), reinterpret_cast<void**>(&out));
}

// A BGRA copy of a frame in another layout, through the media core's transform; the row
// order stays.
HRESULT ConvertToBgra(IKivUncompressedVideoFrame* frame, LONG colourSpace,
                      ComPtr<IKivUncompressedVideoFrame>& bgra) {
    ComPtr<IKivVideoFormat> format;
    ComPtr<IKivVideoFrameTransform> transform;
    HRESULT hr;
    if (FAILED(hr = Create(CLSID_CKivVideoFormat, format)) ||
        FAILED(hr = Create(CLSID_CKivVideoFrameTransform, transform)) ||
        FAILED(hr = format->SetDefaults()) ||
        FAILED(hr = format->set_ColorSpace(KIV_CS_BGRA32 | (colourSpace & KIV_CS_BOTTOMUP))) ||
        FAILED(hr = transform->SetVideoFormat(format)))
        return hr;
    ComPtr<IUnknown> converted;
    if (FAILED(hr = transform->TransformFrame(frame, &converted)))
        return hr;
    // Success without an object counts as a failure, as there would be nothing to query for the
    // frame interface.
    if (!converted)
        return E_UNEXPECTED;
    return converted.As(bgra);
}

} // namespace

// Size and colour space are set before SetDefaultStrides and AllocateBuffer, which depend on them.
// On failure the target may hold a half-made frame, which the caller's pointer releases.
HRESULT NewBgraFrame(LONG width, LONG height, LONG colourSpace,
                     ComPtr<IKivUncompressedVideoFrame>& target, BYTE*& out, LONG& stride) {
    HRESULT hr;
    if (FAILED(hr = Create(CLSID_CKivUncompressedVideoFrame, target)) ||
        FAILED(hr = target->set_Width(width)) || FAILED(hr = target->set_Height(height)) ||
        FAILED(hr = target->set_AspectRatioX(width)) ||
        FAILED(hr = target->set_AspectRatioY(height)) ||
        FAILED(hr = target->set_ColorSpace(colourSpace)) ||
        FAILED(hr = target->set_Interlaced(VARIANT_FALSE)) ||
        FAILED(hr = target->SetDefaultStrides()) ||
        FAILED(hr = target->AllocateBuffer(KIV_IMPLIED_SIZE)))
        return hr;
    LONG size = 0;
    out = nullptr;
    if (FAILED(hr = target->get_Buffer(&out)) || FAILED(hr = target->get_Stride(0, &stride)) ||
        FAILED(hr = target->get_BufferSize(&size)))
        return hr;
    if (!out || stride < width * 4 || static_cast<int64_t>(stride) * height > size)
        return E_UNEXPECTED;
    return S_OK;
}

HRESULT CImageTransform::SetSource(IUnknown* source, IUnknown** previous) {
    if (previous)
        *previous = nullptr;
    if (!source)
        return E_POINTER;
    // The new frame is queried and checked before the lock is taken, so a refused frame leaves the
    // stored source in place.
    ComPtr<IKivUncompressedVideoFrame> frame;
    HRESULT hr = source->QueryInterface(IID_PPV_ARGS(&frame));
    if (FAILED(hr))
        return hr;
    FrameView view;
    if (FAILED(hr = ReadFrame(frame, view)))
        return hr;
    ComPtr<IKivUncompressedVideoFrame> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(source_);
        source_ = std::move(frame);
    }
    // Released outside the lock: the last release may run anything.
    if (previous && old)
        *previous = old.Detach();
    return S_OK;
}

HRESULT CImageTransform::Render(LONG width, LONG height, LONG background, LONG flags,
                                IUnknown** result) {
    if (!result)
        return E_POINTER;
    *result = nullptr;
    if ((flags & ~IMGXF_ALL_FLAGS) != 0 || width <= 0 || height <= 0 ||
        static_cast<int64_t>(width) * 4 * height > INT32_MAX)
        return E_INVALIDARG;
    ComPtr<IKivUncompressedVideoFrame> source;
    {
        // The lock covers only taking a reference. A SetSource during the render can then replace
        // source_ without freeing the frame being read.
        std::lock_guard lock(mutex_);
        source = source_;
    }
    if (!source)
        return IMGXF_E_NOSOURCE;
    // The scaler's working vectors can throw, and no exception may cross a COM method.
    try {
        return RenderFrom(source, width, height, background, flags, result);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CImageTransform::RenderFrom(IKivUncompressedVideoFrame* source, LONG width, LONG height,
                                    LONG background, LONG flags, IUnknown** result) {
    FrameView view;
    // Read again although SetSource did so: the object keeps a reference, not a copy, and the
    // frame's size or buffer may have been changed since.
    HRESULT hr = ReadFrame(source, view);
    if (FAILED(hr))
        return hr;
    // Keeps alive the frame that view.plane points into. After a conversion this is the new frame,
    // and the view is read afresh from it.
    ComPtr<IKivUncompressedVideoFrame> bgra(source);
    if ((view.colourSpace & KIV_CS_LAYOUT_MASK) != KIV_CS_BGRA32) {
        if (FAILED(hr = ConvertToBgra(source, view.colourSpace, bgra)) ||
            FAILED(hr = ReadFrame(bgra, view)))
            return hr;
        // The scaler takes four bytes per pixel for granted, so the converted frame's layout is
        // checked too.
        if ((view.colourSpace & KIV_CS_LAYOUT_MASK) != KIV_CS_BGRA32)
            return IMGXF_E_COLOURSPACE;
    }
    const LONG colourSpace = KIV_CS_BGRA32 | (view.colourSpace & KIV_CS_BOTTOMUP);

    ComPtr<IKivUncompressedVideoFrame> target;
    BYTE* out = nullptr;
    LONG stride = 0;
    if (FAILED(hr = NewBgraFrame(width, height, colourSpace, target, out, stride)))
        return hr;

    const Pixels whole{out, stride, width, height};
    Placement place{0, 0, width, height};
    if (flags & IMGXF_KEEP_ASPECT) {
        place = FitInside(view.width, view.height, width, height);
        // Rows are placed as they lie in memory; a bottom-up frame has its top row last.
        if (colourSpace & KIV_CS_BOTTOMUP)
            place.y = height - place.y - place.height;
        // The scaler writes only inside the placement, so the bars beside it are filled first.
        // When the picture covers the whole target, nothing would show and the fill is skipped.
        if (place.width != width || place.height != height) {
            // The background holds red in its lowest byte, then green, blue and alpha: 0xFF000080
            // fills with red 128 and alpha 255. It is made unsigned so that the shifts bring in no
            // sign bits.
            const auto c = static_cast<uint32_t>(background);
            FillBgra(whole, static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8),
                     static_cast<BYTE>(c), static_cast<BYTE>(c >> 24));
        }
    }
    const ConstPixels in{view.plane, view.stride, view.width, view.height};
    const Pixels into{out + static_cast<int64_t>(place.y) * stride +
                          static_cast<int64_t>(place.x) * 4,
                      stride, place.width, place.height};
    ScaleBgra(in, into, (flags & IMGXF_SMOOTH) != 0);

    // A frame that cannot tell its time or duration is still rendered; the target then simply does
    // not get that value.
    double stamp = 0, duration = 0;
    if (SUCCEEDED(source->get_TimeStamp(&stamp)))
        target->set_TimeStamp(stamp);
    if (SUCCEEDED(source->get_Duration(&duration)))
        target->set_Duration(duration);
    // The caller gets a reference of its own, and the local one goes when target is destroyed.
    return target->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(result));
}

} // namespace imagetransform
