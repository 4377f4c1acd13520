// The uncompressed video frame of the media core.
#pragma once

#include "services/mediacore/MediaData.h"

#include <cstdint>

namespace mediacore {

// Size of a packed frame: stride x height, or -1 when it does not fit a LONG or a value is
// not positive. Never overflows.
int64_t FrameBytes(int64_t stride, int64_t height);
// Default plane-0 stride of a width in a colour space, or -1 when impossible.
int64_t DefaultStride(int64_t width, LONG colourSpace);

class CKivUncompressedVideoFrame : public com::ObjectRoot,
                                   public MediaDataImpl<IKivUncompressedVideoFrame> {
public:
    BEGIN_COM_MAP(CKivUncompressedVideoFrame)
    COM_INTERFACE_ENTRY(IKivUncompressedVideoFrame)
    COM_INTERFACE_ENTRY2(IKivMediaData, IKivUncompressedVideoFrame)
    END_COM_MAP()

    // KIV_IMPLIED_SIZE allocates what width, height, colour space and stride imply; plane 0
    // then points at the buffer.
    HRESULT STDMETHODCALLTYPE AllocateBuffer(LONG size) override;
    HRESULT STDMETHODCALLTYPE get_Width(LONG* width) override;
    HRESULT STDMETHODCALLTYPE set_Width(LONG width) override;
    HRESULT STDMETHODCALLTYPE get_Height(LONG* height) override;
    HRESULT STDMETHODCALLTYPE set_Height(LONG height) override;
    HRESULT STDMETHODCALLTYPE get_AspectRatioX(LONG* x) override;
    HRESULT STDMETHODCALLTYPE set_AspectRatioX(LONG x) override;
    HRESULT STDMETHODCALLTYPE get_AspectRatioY(LONG* y) override;
    HRESULT STDMETHODCALLTYPE set_AspectRatioY(LONG y) override;
    HRESULT STDMETHODCALLTYPE get_ColorSpace(LONG* colourSpace) override;
    HRESULT STDMETHODCALLTYPE set_ColorSpace(LONG colourSpace) override;
    HRESULT STDMETHODCALLTYPE get_Interlaced(VARIANT_BOOL* interlaced) override;
    HRESULT STDMETHODCALLTYPE set_Interlaced(VARIANT_BOOL interlaced) override;
    HRESULT STDMETHODCALLTYPE get_Stride(LONG plane, LONG* bytes) override;
    HRESULT STDMETHODCALLTYPE set_Stride(LONG plane, LONG bytes) override;
    HRESULT STDMETHODCALLTYPE SetDefaultStrides() override;
    HRESULT STDMETHODCALLTYPE get_Plane(LONG plane, BYTE** data) override;
    HRESULT STDMETHODCALLTYPE set_Plane(LONG plane, BYTE* data) override;

private:
    LONG width_ = 0;
    LONG height_ = 0;
    LONG aspectX_ = 1;
    LONG aspectY_ = 1;
    LONG colourSpace_ = KIV_CS_BGRA32;
    VARIANT_BOOL interlaced_ = VARIANT_FALSE;
    LONG strides_[KIV_MAX_PLANES] = {};
    LONG planeOffsets_[KIV_MAX_PLANES] = {-1, -1, -1, -1}; // into the buffer, -1 none
};

} // namespace mediacore
