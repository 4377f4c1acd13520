// The skinned list view with its own item painting: icons from the image lists (or the item's
// own picture, DrawIcon), captions clipped with an ellipsis or wrapped to the label, selection
// and focus in the skin's colours. The base of the animated list views.
#pragma once

#include <memory>

#include "components/graphicpanel/KivImageListWatch.h"
#include "platform/skin/SkinListView.h"

class TStaticListItem : public TListItem {
public:
    using TListItem::TListItem;
    // Paints the item's picture with its top-left corner at the rectangle's.
    virtual void DrawIcon(TCanvas* canvas, const TRect& rect);
};

class TStaticListView : public TspSkinCustomListView {
public:
    explicit TStaticListView(TComponent* AOwner);
    ~TStaticListView() override;

    bool ShowCaption() const { return showCaption_; }
    void SetShowCaption(bool v);
    bool IconBorder() const { return iconBorder_; }
    void SetIconBorder(bool v);
    void SetLargeImages(TCustomImageList* v);
    void SetSmallImages(TCustomImageList* v);
    void BeginUpdate() { Items()->BeginUpdate(); }
    void EndUpdate() { Items()->EndUpdate(); }

    int GetCount() const override;
    virtual TListItem* GetItem(int index);
    // The image lists changed (or were replaced); nothing to do here.
    virtual void LargeImagesChange(TObject* Sender) {}
    virtual void SmallImagesChange(TObject* Sender) {}

    // The four colours the painter uses (skin colour table, else the system's).
    TColor TextColor() const;
    TColor FocusedSelectionColor() const;
    TColor SelectedTextColor() const;
    TColor UnfocusedSelectionColor() const;

protected:
    TListItem* CreateListItem() override;
    bool IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage) override;
    bool CustomDrawItem(TListItem* Item, TCustomDrawState State, TCustomDrawStage Stage) override;
    bool CustomDrawSubItem(TListItem* Item, int SubItem, TCustomDrawState State,
                           TCustomDrawStage Stage) override;

private:
    class ChangeLink;
    bool showCaption_ = true;
    bool iconBorder_ = false;
    std::unique_ptr<ChangeLink> largeLink_, smallLink_;
};
