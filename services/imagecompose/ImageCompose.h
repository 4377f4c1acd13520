// The compose-effect catalogue object.
#pragma once

#include <atomic>

#include "platform/com/Object.h"
#include "services/interfaces/ImageCompose.h"

namespace imagecompose {

// The COM face of the catalogue. The effect data is shared and constant, so an object holds only
// its settings. Each setting is a separate atomic: threads can read and write one without a lock,
// but a reader may see a new tile width beside an old height.
class CImageCompose : public com::ObjectRoot, public IImageCompose3 {
public:
    BEGIN_COM_MAP(CImageCompose)
    COM_INTERFACE_ENTRY(IImageCompose3)
    END_COM_MAP()

    // The tile grid of the blinds and the checkerboard.
    static constexpr LONG kDefaultTilesWidth = 8;
    static constexpr LONG kDefaultTilesHeight = 6;

    // Accepts EffectsType, TilesWidth and TilesHeight with a VT_I2 or VT_I4 value.
    HRESULT STDMETHODCALLTYPE SetParameter(BSTR name, VARIANT value) override;
    HRESULT STDMETHODCALLTYPE get_TilesWidth(LONG* width) override;
    HRESULT STDMETHODCALLTYPE get_TilesHeight(LONG* height) override;
    HRESULT STDMETHODCALLTYPE GetCategoriesCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetCategoryName(LONG category, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE GetEffectsCount(LONG category, LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetEffectName(LONG category, LONG effect, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE GetEffectAt(LONG category, LONG effect, LONG* id) override;

private:
    std::atomic<LONG> effectsType_{0};
    // SetParameter stores only 1 to 256 in the two tile counts.
    std::atomic<LONG> tilesWidth_{kDefaultTilesWidth};
    std::atomic<LONG> tilesHeight_{kDefaultTilesHeight};
};

} // namespace imagecompose
