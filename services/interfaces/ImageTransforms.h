// The script engine of the image transform service: a transform script (XML) run over numbered
// source frames at a position in percent, giving numbered result frames. Frames are media-core
// uncompressed video frames passed as IUnknown in a VARIANT (VT_UNKNOWN). The module is
// imagetransform.so.
//
// Script: root <transforms> holding steps run in order on a working picture that starts as a
// copy of source 0:
// - <ImageTransform-TransformResize width= height= type=/>: the picture scaled to width x height
//   (numbers, rounded); type bit 0x001 keeps the proportions (letterboxed, transparent bars),
//   0x100 scales smoothly.
// - <ImagePaint-DrawAnimatedText ...><timeline .../></ImagePaint-DrawAnimatedText>: text in a
//   rectangle (metric 3: fractions of the picture) with font, brush (1000 solid in colour 1,
//   1001 vertical gradient from colour 1 to colour 2, 1002 texture from a picture file,
//   falling back to colour 1), outline ("edge"), shadow, faded in and out along the timeline.
// - <ImageCompose-Render effectid= tileswidth= tilesheight=><timeline .../></...>: the
//   transition `effectid` of the compose catalogue from source 1 to source 2.
// A <timeline type begin end fadein fadeout completeness/> gives the span (percent) over which
// a step runs; fadein and fadeout are the lengths of the fades at its two ends.
// Numbers are read in the C locale. Colours are 0x00BBGGRR.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

inline constexpr CLSID CLSID_ImageTransforms =
    com::MakeGuid("{6B0C3D52-9E47-4B1F-A2C6-1D3E7F90A845}");
inline constexpr IID IID_IImageTransforms = com::MakeGuid("{A3F1B6C0-5D27-4E89-9B14-C7D2E8F03A61}");
inline constexpr char kImageTransformsProgId[] = "KivImageStudio3.ImageTransforms";
inline constexpr char kImageTransformsVersionedProgId[] = "KivImageStudio3.ImageTransforms.1";

// A script that is not well-formed, has another root or an element the engine does not know.
inline constexpr HRESULT IMGXFS_E_SCRIPT = FOLIOPORT_HR(0x80040611);
// Transform without a script or without source 0.
inline constexpr HRESULT IMGXFS_E_NOTREADY = FOLIOPORT_HR(0x80040612);

struct IImageTransforms : IUnknown {
    static constexpr IID Iid = IID_IImageTransforms;
    // Takes the script; *success is VARIANT_TRUE when it was accepted. A refused script
    // answers IMGXFS_E_SCRIPT and leaves no script in place.
    virtual HRESULT STDMETHODCALLTYPE SetXml(BSTR script, VARIANT_BOOL* success) = 0;
    // The render position in percent (any value; the timelines clamp it).
    virtual HRESULT STDMETHODCALLTYPE SetProgress(double percent) = 0;
    // Source frame `index` (0..15) from a VT_UNKNOWN frame; VT_EMPTY removes it.
    virtual HRESULT STDMETHODCALLTYPE SetSource(LONG index, VARIANT frame) = 0;
    // Result frame `index` as VT_UNKNOWN (one reference, the caller's); VT_EMPTY when none.
    virtual HRESULT STDMETHODCALLTYPE GetResult(LONG index, VARIANT* frame) = 0;
    // Runs the script; result 0 is the working picture, in source 0's row order.
    virtual HRESULT STDMETHODCALLTYPE Transform(VARIANT_BOOL* success) = 0;
};
