// The media core service: media samples (a byte buffer with time stamp and duration),
// uncompressed video frames with their planes, strides, aspect ratio and colour space, the
// frame transform with the video format it targets, and audio samples. Class and interface
// ids are the settings below; the module is mediacore.so.
#pragma once

#include "platform/com/Unknown.h"

// ---- class ids ------------------------------------------------------------------------------
inline constexpr CLSID CLSID_CKivMediaData =
    com::MakeGuid("{6F0C3A41-5B2E-4D8A-9E71-2C4B8D19A0E3}");
inline constexpr CLSID CLSID_CKivUncompressedVideoFrame =
    com::MakeGuid("{3A0A5C92-42C1-4E41-8D74-E6B8F3FC39DF}");
inline constexpr CLSID CLSID_CKivVideoFrameTransform =
    com::MakeGuid("{1EC5825F-D035-4517-ADFB-524AB90D195E}");
inline constexpr CLSID CLSID_CKivVideoFormat =
    com::MakeGuid("{DA9F27E0-E2E5-472D-A870-2058B1396551}");
inline constexpr CLSID CLSID_CKivAudioData =
    com::MakeGuid("{1F66895B-9AAB-4498-B024-AA2FD104F362}");

// ---- interface ids --------------------------------------------------------------------------
inline constexpr IID IID_IKivMediaData = com::MakeGuid("{B95C7CFE-1F6F-42F7-AD7F-FD756AD3D09E}");
inline constexpr IID IID_IKivUncompressedVideoFrame =
    com::MakeGuid("{790B694C-3E79-4BDA-A122-6AD1DC39E1E8}");
inline constexpr IID IID_IKivVideoFrameTransform =
    com::MakeGuid("{8891AAC2-BF9B-4B7E-9D57-E8395AACABB8}");
inline constexpr IID IID_IKivVideoFormat = com::MakeGuid("{60E30BA0-FA65-41D5-8B03-335F65F6751C}");
inline constexpr IID IID_IKivAudioData = com::MakeGuid("{4A36C0C9-958A-4835-A9C2-032367C456F9}");

inline constexpr char kMediaCoreProgIdPrefix[] = "KivMediaCore3";

// ---- colour spaces --------------------------------------------------------------------------
// The low bits name the pixel layout; bit 31 means the rows are stored bottom-up.
inline constexpr LONG KIV_CS_GRAY8 = 0x08;  // one byte per pixel
inline constexpr LONG KIV_CS_BGR24 = 0x20;  // blue, green, red
inline constexpr LONG KIV_CS_BGRA32 = 0x40; // blue, green, red, alpha
inline constexpr LONG KIV_CS_BOTTOMUP = static_cast<LONG>(0x80000000u);
inline constexpr LONG KIV_CS_LAYOUT_MASK = 0x7FFFFFFF;

// Bytes per pixel of a colour space, 0 when unknown.
inline constexpr LONG KivBytesPerPixel(LONG colourSpace) {
    switch (colourSpace & KIV_CS_LAYOUT_MASK) {
    case KIV_CS_GRAY8:
        return 1;
    case KIV_CS_BGR24:
        return 3;
    case KIV_CS_BGRA32:
        return 4;
    default:
        return 0;
    }
}

inline constexpr LONG KIV_MAX_PLANES = 4;
// AllocateBuffer(KIV_IMPLIED_SIZE) allocates the size the frame's format implies.
inline constexpr LONG KIV_IMPLIED_SIZE = -1;

// A media sample: a byte buffer whose data size may be less than its size.
struct IKivMediaData : IUnknown {
    static constexpr IID Iid = IID_IKivMediaData;
    // A new zeroed buffer of `size` bytes whose data size is `size`; the old one is freed.
    virtual HRESULT STDMETHODCALLTYPE AllocateBuffer(LONG size) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Buffer(BYTE** buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BufferSize(LONG* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DataSize(LONG* size) = 0;
    // At most the buffer size.
    virtual HRESULT STDMETHODCALLTYPE set_DataSize(LONG size) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TimeStamp(double* ms) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_TimeStamp(double ms) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Duration(double* ms) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_Duration(double ms) = 0;
};

struct IKivUncompressedVideoFrame : IKivMediaData {
    static constexpr IID Iid = IID_IKivUncompressedVideoFrame;
    virtual HRESULT STDMETHODCALLTYPE get_Width(LONG* width) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_Width(LONG width) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Height(LONG* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_Height(LONG height) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AspectRatioX(LONG* x) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_AspectRatioX(LONG x) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AspectRatioY(LONG* y) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_AspectRatioY(LONG y) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ColorSpace(LONG* colourSpace) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_ColorSpace(LONG colourSpace) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Interlaced(VARIANT_BOOL* interlaced) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_Interlaced(VARIANT_BOOL interlaced) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Stride(LONG plane, LONG* bytes) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_Stride(LONG plane, LONG bytes) = 0;
    // Plane 0 stride = width x bytes per pixel of the colour space.
    virtual HRESULT STDMETHODCALLTYPE SetDefaultStrides() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Plane(LONG plane, BYTE** data) = 0;
    // The plane must lie inside the frame's own buffer.
    virtual HRESULT STDMETHODCALLTYPE set_Plane(LONG plane, BYTE* data) = 0;
};

// The target frame of a transform; zero fields take the source frame's value.
struct IKivVideoFormat : IUnknown {
    static constexpr IID Iid = IID_IKivVideoFormat;
    virtual HRESULT STDMETHODCALLTYPE SetDefaults() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Width(LONG* width) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_Width(LONG width) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Height(LONG* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_Height(LONG height) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ColorSpace(LONG* colourSpace) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_ColorSpace(LONG colourSpace) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AspectRatioX(LONG* x) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_AspectRatioX(LONG x) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AspectRatioY(LONG* y) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_AspectRatioY(LONG y) = 0;
};

// Converts frames to the video format it was given: layout, row order and size.
struct IKivVideoFrameTransform : IUnknown {
    static constexpr IID Iid = IID_IKivVideoFrameTransform;
    virtual HRESULT STDMETHODCALLTYPE SetVideoFormat(IUnknown* format) = 0;
    // A new frame in *result (one reference, the caller's).
    virtual HRESULT STDMETHODCALLTYPE TransformFrame(IUnknown* source, IUnknown** result) = 0;
};

// A PCM sample: the buffer starts with its 18-byte wave format record.
struct IKivAudioData : IKivMediaData {
    static constexpr IID Iid = IID_IKivAudioData;
    virtual HRESULT STDMETHODCALLTYPE get_SampleCount(LONG* samples) = 0;
};
