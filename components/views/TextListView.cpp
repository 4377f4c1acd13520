/*
 * Keeps text presets grouped in categories and shows them as list items whose pictures come from a
 * COM transform engine. Load reads the categories, Fill turns one category or all of them into
 * items, and AddPreset and DeletePreset then change the stored presets and the shown items
 * together. That works by position, so the items must stand in the order Fill gave them. A
 * negative category means all categories, with presets numbered straight through. The items share
 * the view's one engine, so each render sets progress, script and source again before it
 * transforms.
 */
#include "components/views/TextListView.h"

#include <memory>

#include "components/MediaUtils.h"
#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"

using TextListView::Category;
using TextListView::TextPreset;

// ---- item ----

TTextListItem::TTextListItem(TListItems* owner) : TDynamicListItem(owner) {}

// Moves the preview on by one step and renders it. Progress runs from -0.2 to about 1.2 and wraps,
// so the engine receives values from roughly -20 to 120.
void TTextListItem::UpdateProgress() {
    Progress += 0.01;
    if (Progress > 1.2)
        Progress = -0.2;
    UpdateImage();
}

void TTextListItem::UpdateImage() {
    // Cleared first, so every early return below leaves the item without a frame instead of with
    // an outdated one.
    MediaFrame = nullptr;
    auto* view = dynamic_cast<TTextListView*>(ListView());
    if (!view || !view->TransformObject() || !view->LargeImages())
        return;
    TBitmap bitmap;
    // Image 0 of the large list is the source picture for every item, whatever the item's own
    // image index.
    if (!view->LargeImages()->GetBitmap(0, &bitmap) || bitmap.Empty())
        return;
    IUnknown* raw = nullptr;
    if (!Mediautils::BitmapToVideoData(&bitmap, &raw, true, true) || !raw)
        return;
    com::ComPtr<IUnknown> source;
    // Attach takes over the reference returned in raw, so source releases it when the method ends.
    source.Attach(raw);
    lastScript_ =
        TextListView::BuildPreviewScript(Settings, view->ShowText, view->ShowTextSize,
                                         view->ScaleSource, bitmap.Width(), bitmap.Height());
    // The draw-only style pins the preview at one point, which reaches the engine as 40, so
    // repeated UpdateProgress calls do not animate it.
    if (view->TextViewStyle == TextListView::viewDrawOnly)
        Progress = 0.4;
    IImageTransforms* engine = view->TransformObject();
    // The engine answers for its own failures; the item keeps whatever result there is.
    engine->SetProgress(Progress * 100);
    com::Bstr script(lastScript_);
    VARIANT_BOOL ok = VARIANT_FALSE;
    engine->SetXml(script, &ok);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UNKNOWN;
    // The variant borrows the pointer that source holds, without a reference of its own. It must
    // not be passed to VariantClear, which would release the object once too often.
    v.punkVal = source.Get();
    engine->SetSource(0, v);
    engine->Transform(&ok);
    VARIANT result;
    VariantInit(&result);
    if (SUCCEEDED(engine->GetResult(0, &result)) &&
        (result.vt == VT_UNKNOWN || result.vt == VT_DISPATCH) && result.punkVal) {
        // QueryInterface gives the frame its own reference, which MediaFrame takes over, so the
        // frame outlives the VariantClear below. Reading punkVal also works for VT_DISPATCH, since
        // IDispatch derives from IUnknown.
        IUnknown* frame = nullptr;
        if (SUCCEEDED(
                result.punkVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&frame))))
            MediaFrame.Attach(frame);
    }
    VariantClear(&result);
}

// ---- view ----

TTextListView::TTextListView(TComponent* AOwner) : TDynamicListView(AOwner) {
    // If the engine cannot be created, transform_ stays null and UpdateImage stops early; the list
    // still works, without rendered pictures.
    IImageTransforms* engine = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ImageTransforms, nullptr, CLSCTX_ALL, IID_IImageTransforms,
                                   reinterpret_cast<void**>(&engine))))
        transform_.Attach(engine);
}

TTextListView::~TTextListView() {
    // The items release their frames before the engine goes.
    Items()->BeginUpdate();
    Items()->Clear();
    Items()->EndUpdate();
    transform_ = nullptr;
}

// Frames already rendered stay as they are until each item's next UpdateImage.
void TTextListView::SetTransformObject(IImageTransforms* engine) {
    transform_ = engine;
}

// The casts in Fill, AddItem and AddPreset rely on items being of this class.
TListItem* TTextListView::CreateListItem() {
    return new TTextListItem(Items());
}

bool TTextListView::savePreset() {
    if (SavePresetPath.empty())
        return false;
    return TextListView::SavePresets(SavePresetPath, categories_, TextViewStyle);
}

// Empties the list and reads the presets but creates no items. Call Fill afterwards, because
// AddPreset and DeletePreset work out positions from what Fill has shown.
bool TTextListView::Load() {
    if (LoadPresetPath.empty())
        return false;
    BeginUpdate();
    Items()->Clear();
    const bool ok = loadPresets();
    EndUpdate();
    return ok;
}

bool TTextListView::loadPresets() {
    return TextListView::LoadPresets(LoadPresetPath, TextViewStyle, categories_);
}

std::string TTextListView::GetCategoryName(int category) const {
    if (category < 0)
        return "All";
    return category < GetCategoriesCount() ? categories_[category].Name : std::string();
}

bool TTextListView::IsCustomCategory(int category) const {
    if (category < 0)
        return true;
    return category < GetCategoriesCount() && categories_[category].Custom;
}

// A category past the end gives -1, which tells it apart from an existing category with no
// presets.
int TTextListView::GetEffectsCount(int category) const {
    if (category < 0) {
        int n = 0;
        for (const auto& c : categories_)
            n += static_cast<int>(c.Presets.size());
        return n;
    }
    return category < GetCategoriesCount() ? static_cast<int>(categories_[category].Presets.size())
                                           : -1;
}

// Turns a category and preset index into a place in categories_. With a negative category, preset
// counts across all of them: for sizes 3 and 4, preset 5 becomes category 1, local 2. On false,
// cat and local are left unchanged.
bool TTextListView::Locate(int category, int preset, int& cat, int& local) const {
    if (preset < 0)
        return false;
    if (category >= 0) {
        if (category >= GetCategoriesCount() ||
            preset >= static_cast<int>(categories_[category].Presets.size()))
            return false;
        cat = category;
        local = preset;
        return true;
    }
    for (int c = 0; c < GetCategoriesCount(); ++c) {
        const int n = static_cast<int>(categories_[c].Presets.size());
        if (preset < n) {
            cat = c;
            local = preset;
            return true;
        }
        preset -= n;
    }
    return false;
}

// The pointer leads into the stored vectors, so use it before presets are next added, deleted or
// loaded.
const TextPreset* TTextListView::Find(int category, int preset) const {
    int c = 0, p = 0;
    return Locate(category, preset, c, p) ? &categories_[c].Presets[p] : nullptr;
}

std::string TTextListView::GetEffectName(int category, int preset) const {
    const TextPreset* p = Find(category, preset);
    return p ? p->Name : std::string();
}

::Text::Settings TTextListView::GetEffectInfo(int category, int preset) const {
    const TextPreset* p = Find(category, preset);
    return p ? p->Settings : ::Text::Settings();
}

void TTextListView::FillItem(TTextListItem* item, const TextPreset& preset, int category) {
    item->SetCaption(preset.Name);
    item->Settings = preset.Settings;
    item->CategoryIndex = category;
    // Must come last, since it renders the picture from the Settings assigned above.
    item->UpdateProgress();
}

TTextListItem* TTextListView::AddItem(const TextPreset& preset) {
    auto* item = dynamic_cast<TTextListItem*>(Items()->Add());
    if (!item)
        return nullptr;
    // The item is only appended to the list: the preset is not stored in categories_, and -1 marks
    // the item as belonging to none.
    FillItem(item, preset, -1);
    return item;
}

void TTextListView::Fill(int category) {
    // Remembered so that AddPreset and DeletePreset know which presets the list is showing.
    currentCategory_ = category;
    BeginUpdate();
    Items()->Clear();
    // Walking the categories in order makes an item's position equal to the running index that
    // Locate resolves.
    for (int c = 0; c < GetCategoriesCount(); ++c) {
        if (category >= 0 && c != category)
            continue;
        for (const auto& p : categories_[c].Presets)
            if (auto* item = dynamic_cast<TTextListItem*>(Items()->Add()))
                FillItem(item, p, c);
    }
    EndUpdate();
}

bool TTextListView::AddPreset(int category, const TextPreset& preset) {
    // With no category given, the preset goes to the first custom one, and a new custom category
    // is appended if there is none.
    if (category < 0) {
        category = -1;
        for (int c = 0; c < GetCategoriesCount() && category < 0; ++c)
            if (categories_[c].Custom)
                category = c;
        if (category < 0) {
            Category custom;
            custom.Custom = 1;
            categories_.push_back(custom);
            category = GetCategoriesCount() - 1;
        }
    }
    if (category >= GetCategoriesCount())
        return false;
    categories_[category].Presets.push_back(preset);
    // The list is showing another category, so storing the preset is enough.
    if (currentCategory_ >= 0 && currentCategory_ != category)
        return true;
    // The new preset is last in its category; when all are shown, the presets of earlier
    // categories are added. With sizes 3 and 4, adding to category 0 gives position 3, just before
    // the first item of category 1.
    int position = static_cast<int>(categories_[category].Presets.size()) - 1;
    if (currentCategory_ < 0)
        for (int c = 0; c < category; ++c)
            position += static_cast<int>(categories_[c].Presets.size());
    auto* item = dynamic_cast<TTextListItem*>(Items()->Insert(position));
    // Still a success, because the preset itself is already stored.
    if (!item)
        return true;
    item->SetCaption(preset.Name);
    item->SetSelected(true);
    item->Settings = preset.Settings;
    item->CategoryIndex = category;
    item->MakeVisible(false);
    item->UpdateProgress();
    return true;
}

bool TTextListView::DeletePreset(int category, int preset) {
    int c = 0, local = 0;
    // Indexes outside the categories and their presets are refused, not followed.
    if (!Locate(category, preset, c, local))
        return false;
    auto& presets = categories_[c].Presets;
    presets.erase(presets.begin() + local);
    if (currentCategory_ < 0 || currentCategory_ == c) {
        // Finds the item as AddPreset does. Only categories before c are summed, so having erased
        // the preset already does not shift the result.
        int position = local;
        if (currentCategory_ < 0)
            for (int k = 0; k < c; ++k)
                position += static_cast<int>(categories_[k].Presets.size());
        // The list may hold fewer items than there are presets, for example after Load without
        // Fill.
        if (position < Items()->Count())
            Items()->Delete(position);
    }
    return true;
}

bool TTextListView::RenamePreset(int category, int preset, const std::string& name) {
    if (name.empty())
        return false;
    int c = 0, local = 0;
    if (!Locate(category, preset, c, local))
        return false;
    // Changes the stored name only; the list items are not touched.
    categories_[c].Presets[local].Name = name;
    return true;
}
