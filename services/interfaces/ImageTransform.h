// The image transform service: scales an uncompressed video frame of the media core
// (services/mediacore/MediaCore.h) to a new size. The module is imagetransform.so; it makes
// its frames through the registered media core.
//
// Use: SetSource(frame, &previous), then Render(width, height, background, flags, &result)
// as often as needed. Objects are free-threaded.
#pragma once

#include "platform/com/Unknown.h"

inline constexpr CLSID CLSID_ImageTransform3 =
    com::MakeGuid("{5981051B-C2DF-47C6-9345-88DBB23090F9}");
inline constexpr IID IID_IImageTransform3 = com::MakeGuid("{D0E2C5C7-3E11-4BDC-8C4E-3961EC5D4EDF}");
inline constexpr char kImageTransformProgId[] = "Kivimagetransform3.ImageTransform";
inline constexpr char kImageTransformVersionedProgId[] = "Kivimagetransform3.ImageTransform.1";

// ---- Render flags ---------------------------------------------------------------------------
// Keep the source's proportions (square pixels): the picture is centred and the bars around
// it are filled with the background colour. Without it the picture is stretched to fill.
inline constexpr LONG IMGXF_KEEP_ASPECT = 0x001;
// Smooth scaling: area average where a side shrinks, bilinear where it grows. Without it each
// target pixel takes the nearest source pixel.
inline constexpr LONG IMGXF_SMOOTH = 0x100;
inline constexpr LONG IMGXF_ALL_FLAGS = IMGXF_KEEP_ASPECT | IMGXF_SMOOTH;

// ---- result codes ---------------------------------------------------------------------------
// Render before any SetSource.
inline constexpr HRESULT IMGXF_E_NOSOURCE = FOLIOPORT_HR(0x80040601);
// The source's colour space is neither BGRA nor one the media core's transform converts.
inline constexpr HRESULT IMGXF_E_COLOURSPACE = FOLIOPORT_HR(0x80040602);
// The source's size, stride or planes do not fit its buffer.
inline constexpr HRESULT IMGXF_E_BADFRAME = FOLIOPORT_HR(0x80040603);

struct IImageTransform3 : IUnknown {
    static constexpr IID Iid = IID_IImageTransform3;
    // Holds `source` (an IKivUncompressedVideoFrame) for the following Render calls. The
    // source held before, if any, is handed back in *previous (null when there was none);
    // `previous` may be null. A source of the wrong kind leaves the held one in place.
    // E_POINTER without a source, E_NOINTERFACE when it is not a frame,
    // IMGXF_E_COLOURSPACE or IMGXF_E_BADFRAME when it cannot be read.
    virtual HRESULT STDMETHODCALLTYPE SetSource(IUnknown* source, IUnknown** previous) = 0;
    // A new frame of width x height in *result (one reference, the caller's): BGRA with the
    // source's row order (0x40, bit 31 set when the source is bottom-up), aspect ratio
    // width : height, the source's time stamp and duration. Sources in another layout are
    // converted to BGRA first. `background` is 0xAABBGGRR (a TColor with an alpha byte on
    // top; 0 is transparent black), used for the bars of IMGXF_KEEP_ASPECT. `flags` is a
    // combination of IMGXF_* flags; other bits answer E_INVALIDARG, as do sizes that are not
    // positive or whose frame would not fit a LONG byte count.
    virtual HRESULT STDMETHODCALLTYPE Render(LONG width, LONG height, LONG background, LONG flags,
                                             IUnknown** result) = 0;
};
