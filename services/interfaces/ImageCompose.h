// The compose-effect catalogue: transitions between two pictures, by category. Category -1
// stands for all categories together. The transitions themselves are rendered by the image
// transform service's <ImageCompose-Render> step. The module is imagecompose.so.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

inline constexpr CLSID CLSID_ImageCompose3 =
    com::MakeGuid("{0D5E8A71-3C42-4F6B-8E19-B27A64C1D953}");
inline constexpr IID IID_IImageCompose3 = com::MakeGuid("{E4C29B08-71A3-4D5E-9F62-3A8B0C7D15E2}");
inline constexpr char kImageComposeProgId[] = "KivImageCompose3.ImageCompose";
inline constexpr char kImageComposeVersionedProgId[] = "KivImageCompose3.ImageCompose.1";

// A category or effect index outside the catalogue.
inline constexpr HRESULT IMGCMP_E_INDEX = FOLIOPORT_HR(0x80040621);

struct IImageCompose3 : IUnknown {
    static constexpr IID Iid = IID_IImageCompose3;
    // Known: "EffectsType" (integer, kept), "TilesWidth" and "TilesHeight" (integers >= 1).
    // Other names answer E_INVALIDARG.
    virtual HRESULT STDMETHODCALLTYPE SetParameter(BSTR name, VARIANT value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TilesWidth(LONG* width) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TilesHeight(LONG* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCategoriesCount(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCategoryName(LONG category, BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEffectsCount(LONG category, LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEffectName(LONG category, LONG effect, BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEffectAt(LONG category, LONG effect, LONG* id) = 0;
};
