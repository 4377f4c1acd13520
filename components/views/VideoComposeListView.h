// A dynamic list view in owner-data mode listing the transitions of the outside compose-effect
// catalogue, category by category, each previewed by the outside image-transform engine
// composing two sample pictures (images 0 and 1 of LargeImages) at the row's animation
// position. Rows live as records of the view; the list's item objects are fetched on demand.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "components/views/DynamicListView.h"
#include "services/interfaces/ImageCompose.h"
#include "services/interfaces/ImageTransforms.h"

class TVideoComposeListItem : public TDynamicListItem {
public:
    using TDynamicListItem::TDynamicListItem;
    int32_t EffectID = -1;
    void SetEffectID(int32_t id) { EffectID = id; }
    void DrawIcon(TCanvas* canvas, const TRect& rect) override;
    void SetDefaultProgress(double v) override;
    void UpdateProgress() override;
    void UpdateImage() override;
};

class TVideoComposeListView : public TDynamicListView {
public:
    struct tagCopmposeItem {
        std::string Name;
        int32_t EffectID = -1;
        double StartProgress = 0.21;
        double DefaultProgress = 0.21;
        std::unique_ptr<TBitmap> Image;
    };

    explicit TVideoComposeListView(TComponent* AOwner);
    ~TVideoComposeListView() override;

    IImageCompose3* ComposeObject() const { return compose_.Get(); }
    IImageTransforms* TransformObject() const { return transform_.Get(); }
    // Replace the outside objects (tests, or a host with its own); null disables previews.
    void SetComposeObject(IImageCompose3* c) { compose_ = c; }
    void SetTransformObject(IImageTransforms* t) { transform_ = t; }
    IUnknown* SourceFrame1() const { return source1_.Get(); }
    IUnknown* SourceFrame2() const { return source2_.Get(); }
    std::vector<std::unique_ptr<tagCopmposeItem>>& ComposeItems() { return records_; }

    int GetCategoriesCount();
    std::string GetCategoryName(int category);
    int GetEffectsCount(int category);
    std::string GetEffectName(int category, int effect);
    int GetEffectID(int category, int effect);
    void AddItem(const std::string& name, int32_t effectId);
    void SetItemsCount(int count) { TDynamicListView::SetItemsCount(count); }
    void Fill(int category);
    void Clear();
    void LargeImagesChange(TObject* Sender) override;

protected:
    TListItem* CreateListItem() override;
    bool OwnerDataFetch(TListItem* Item, TItemRequest Request) override;

private:
    com::ComPtr<IImageCompose3> compose_;
    com::ComPtr<IImageTransforms> transform_;
    com::ComPtr<IUnknown> source1_, source2_;
    std::vector<std::unique_ptr<tagCopmposeItem>> records_;
};
