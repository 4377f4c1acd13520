// A dynamic list view of text-effect presets grouped in categories: presets are read from and
// written to their XML file, edited through category/preset operations that keep the shown
// items in step, and each item previews its preset through the outside image-transform
// engine. A negative category index stands for all categories, and a preset index then counts
// across them (global index).
#pragma once

#include <string>
#include <vector>

#include "components/views/DynamicListView.h"
#include "components/views/TextPresets.h"
#include "services/interfaces/ImageTransforms.h"

class TTextListItem : public TDynamicListItem {
public:
    explicit TTextListItem(TListItems* owner);
    ::Text::Settings Settings;
    int CategoryIndex = -1;
    void UpdateProgress() override;
    void UpdateImage() override;
    // The script of the last render (empty when none was made).
    const std::string& LastScript() const { return lastScript_; }

private:
    std::string lastScript_;
};

class TTextListView : public TDynamicListView {
public:
    using ViewType = TextListView::ViewType;
    explicit TTextListView(TComponent* AOwner);
    ~TTextListView() override;

    std::string ShowText = "Text";
    double ShowTextSize = 0.35;
    double ScaleSource = 1.0;
    std::string LoadPresetPath;
    std::string SavePresetPath;
    ViewType TextViewStyle = TextListView::viewGeneral;

    std::vector<TextListView::Category>& Categories() { return categories_; }
    int CurrentCategory() const { return currentCategory_; }
    IImageTransforms* TransformObject() const { return transform_.Get(); }
    // Replaces the engine (tests, or a host with its own); null leaves previews empty.
    void SetTransformObject(IImageTransforms* engine);

    bool Save() { return savePreset(); }
    bool savePreset();
    bool Load();
    bool loadPresets();

    int GetCategoriesCount() const { return static_cast<int>(categories_.size()); }
    std::string GetCategoryName(int category) const;
    bool IsCustomCategory(int category) const;
    int GetEffectsCount(int category) const;
    std::string GetEffectName(int category, int preset) const;
    ::Text::Settings GetEffectInfo(int category, int preset) const;

    TTextListItem* AddItem(const TextListView::TextPreset& preset);
    void Fill(int category);
    bool AddPreset(int category, const TextListView::TextPreset& preset);
    bool DeletePreset(int category, int preset);
    bool RenamePreset(int category, int preset, const std::string& name);

protected:
    TListItem* CreateListItem() override;

private:
    // The category and local index of a preset; false when out of range.
    bool Locate(int category, int preset, int& cat, int& local) const;
    const TextListView::TextPreset* Find(int category, int preset) const;
    void FillItem(TTextListItem* item, const TextListView::TextPreset& preset, int category);

    std::vector<TextListView::Category> categories_;
    int currentCategory_ = -1;
    com::ComPtr<IImageTransforms> transform_;
};
