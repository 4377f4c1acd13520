// The video format and the frame transform of the media core.
#pragma once

#include "platform/com/Object.h"
#include "services/mediacore/MediaCore.h"

#include <mutex>

namespace mediacore {

struct VideoFormatValues {
    LONG width = 0;
    LONG height = 0;
    LONG colourSpace = 0;
    LONG aspectX = 0;
    LONG aspectY = 0;
};

class CKivVideoFormat : public com::ObjectRoot, public IKivVideoFormat {
public:
    BEGIN_COM_MAP(CKivVideoFormat)
    COM_INTERFACE_ENTRY(IKivVideoFormat)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE SetDefaults() override;
    HRESULT STDMETHODCALLTYPE get_Width(LONG* width) override;
    HRESULT STDMETHODCALLTYPE set_Width(LONG width) override;
    HRESULT STDMETHODCALLTYPE get_Height(LONG* height) override;
    HRESULT STDMETHODCALLTYPE set_Height(LONG height) override;
    HRESULT STDMETHODCALLTYPE get_ColorSpace(LONG* colourSpace) override;
    HRESULT STDMETHODCALLTYPE set_ColorSpace(LONG colourSpace) override;
    HRESULT STDMETHODCALLTYPE get_AspectRatioX(LONG* x) override;
    HRESULT STDMETHODCALLTYPE set_AspectRatioX(LONG x) override;
    HRESULT STDMETHODCALLTYPE get_AspectRatioY(LONG* y) override;
    HRESULT STDMETHODCALLTYPE set_AspectRatioY(LONG y) override;

private:
    std::mutex mutex_;
    VideoFormatValues values_;
};

class CKivVideoFrameTransform : public com::ObjectRoot, public IKivVideoFrameTransform {
public:
    BEGIN_COM_MAP(CKivVideoFrameTransform)
    COM_INTERFACE_ENTRY(IKivVideoFrameTransform)
    END_COM_MAP()

    // Takes the format's values as they are now.
    HRESULT STDMETHODCALLTYPE SetVideoFormat(IUnknown* format) override;
    // Converts layout and row order, and scales (nearest pixel) to the format's size.
    HRESULT STDMETHODCALLTYPE TransformFrame(IUnknown* source, IUnknown** result) override;

private:
    std::mutex mutex_;
    VideoFormatValues target_;
};

} // namespace mediacore
