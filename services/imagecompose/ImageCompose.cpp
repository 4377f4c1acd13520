/*
 * Answers COM callers' questions about the transition catalogue and stores a few settings. Names,
 * counts and ids are read from the shared tables behind Categories and TransitionsOf, after the
 * category has been checked. Effects are addressed by a position within a category, which Lookup
 * turns into a table row for both GetEffectName and GetEffectAt. Queries that take an index clear
 * their result before checking it, so a refused index leaves zero or null behind.
 */
#include "services/imagecompose/ImageCompose.h"

#include "platform/com/Bstr.h"
#include "platform/text/Text.h"
#include "services/imagecompose/Transitions.h"

namespace imagecompose {

namespace {

// Category -1 means all categories together; with five names the accepted range is -1 to 4.
bool ValidCategory(LONG category) {
    return category == -1 || (category >= 0 && category < static_cast<LONG>(Categories().size()));
}

// No coercion takes place: a string or a double is refused, and out then keeps its value.
bool IntOf(const VARIANT& v, LONG& out) {
    switch (v.vt) {
    case VT_I2:
        out = v.iVal;
        return true;
    case VT_I4:
        out = v.lVal;
        return true;
    default:
        return false;
    }
}

} // namespace

HRESULT CImageCompose::SetParameter(BSTR name, VARIANT value) {
    if (!name)
        return E_POINTER;
    // SysStringLen counts any embedded null characters, so a name with something after a null
    // doesn't match.
    const std::u16string key(name, SysStringLen(name));
    LONG n = 0;
    if (!IntOf(value, n))
        return E_INVALIDARG;
    if (key == u"EffectsType") {
        effectsType_ = n;
        return S_OK;
    }
    // A tile count outside 1 to 256 falls through to the same E_INVALIDARG as an unknown name, and
    // the stored count stays as it was.
    if ((key == u"TilesWidth" || key == u"TilesHeight") && n >= 1 && n <= 256) {
        (key == u"TilesWidth" ? tilesWidth_ : tilesHeight_) = n;
        return S_OK;
    }
    return E_INVALIDARG;
}

HRESULT CImageCompose::get_TilesWidth(LONG* width) {
    if (!width)
        return E_POINTER;
    *width = tilesWidth_;
    return S_OK;
}

HRESULT CImageCompose::get_TilesHeight(LONG* height) {
    if (!height)
        return E_POINTER;
    *height = tilesHeight_;
    return S_OK;
}

HRESULT CImageCompose::GetCategoriesCount(LONG* count) {
    if (!count)
        return E_POINTER;
    *count = static_cast<LONG>(Categories().size());
    return S_OK;
}

HRESULT CImageCompose::GetCategoryName(LONG category, BSTR* name) {
    if (!name)
        return E_POINTER;
    *name = nullptr;
    // Past this check -1 is the one value that can't index the vector, and it is answered as "All"
    // instead.
    if (!ValidCategory(category))
        return IMGCMP_E_INDEX;
    *name = com::AllocBstrUtf8(category == -1 ? "All" : Categories()[category]);
    return S_OK;
}

HRESULT CImageCompose::GetEffectsCount(LONG category, LONG* count) {
    if (!count)
        return E_POINTER;
    *count = 0;
    if (!ValidCategory(category))
        return IMGCMP_E_INDEX;
    *count = static_cast<LONG>(TransitionsOf(category).size());
    return S_OK;
}

namespace {
// The transition at an effect index of a category; IMGCMP_E_INDEX when there is none.
HRESULT Lookup(LONG category, LONG effect, const Transition*& out) {
    out = nullptr;
    if (!ValidCategory(category))
        return IMGCMP_E_INDEX;
    const auto list = TransitionsOf(category);
    // The index is relative to the category: category 1, effect 0 and category -1, effect 3 both
    // reach "Wipe right", whose id is 4.
    if (effect < 0 || effect >= static_cast<LONG>(list.size()))
        return IMGCMP_E_INDEX;
    // The list is local, but its pointers lead into the static table, so the result outlives it.
    out = list[effect];
    return S_OK;
}
} // namespace

HRESULT CImageCompose::GetEffectName(LONG category, LONG effect, BSTR* name) {
    if (!name)
        return E_POINTER;
    *name = nullptr;
    const Transition* t = nullptr;
    const HRESULT hr = Lookup(category, effect, t);
    if (SUCCEEDED(hr))
        *name = com::AllocBstrUtf8(t->name);
    return hr;
}

HRESULT CImageCompose::GetEffectAt(LONG category, LONG effect, LONG* id) {
    if (!id)
        return E_POINTER;
    *id = 0;
    const Transition* t = nullptr;
    const HRESULT hr = Lookup(category, effect, t);
    if (SUCCEEDED(hr))
        *id = t->id;
    return hr;
}

} // namespace imagecompose
