// The parts of a wrapped thumbnail grid the preview needs: a list collection of captioned
// items with shared pictures, a standard item painter, a view that flows the items into
// wrapped lines and the host control that draws and scrolls them. Built over the item-view
// foundation (itemview/): collections, selection sets, picture holders, skin painters and
// draw descriptors.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "itemview/UcpCollection.h"
#include "itemview/UcpDrawDescriptor.h"
#include "itemview/UcpGraphicContainer.h"
#include "itemview/UcpSelectedItems.h"
#include "itemview/UcpSkinPainter.h"
#include "platform/vcl/Controls.h"

class TspSkinData;
class UcpContainer;

// Item state bits handed to the painters.
enum UcpItemStateBit : unsigned {
    ucpisSelected = 1u << 0,
    ucpisFocused = 1u << 1,
    ucpisHot = 1u << 2,
};
using UcpItemState = unsigned;

class UcpStandardListItem : public UcpItem {
public:
    UcpStandardListItem() = default;
    explicit UcpStandardListItem(const std::string& Caption) : caption_(Caption) {}
    // Releases its picture holder.
    ~UcpStandardListItem() override;

    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& Value);
    // Adds a reference to the new holder and releases the old one.
    void SetGraphicContainer(UcpGraphicContainer* Value);
    UcpGraphicContainer* GetGraphicContainer() const { return graphic_; }

private:
    std::string caption_;
    UcpGraphicContainer* graphic_ = nullptr;
};

class UcpStandardListCollection : public UcpCollection {
public:
    explicit UcpStandardListCollection(TComponent* AOwner);
    // Deletes every item.
    ~UcpStandardListCollection() override;

    // Takes ownership; answers the new item's index.
    int Add(UcpItem* Item);
    // Deletes every item (one change notice per item, last first).
    void Clear();

    UcpItem* GetFirstItem() override;
    UcpItem* GetNextItem(UcpItem* Item) override;
    int IndexOf(const UcpItem* Item) const override;
    UcpItem* GetItem(int Index) const override;
    int GetCount() const override { return static_cast<int>(items_.size()); }

private:
    std::vector<UcpItem*> items_;
};

// The standard painter of list items: the picture above, the caption below.
class UcpStandardListItemView {
public:
    UcpStandardListItemView();
    virtual ~UcpStandardListItemView();
    UcpStandardListItemView(const UcpStandardListItemView&) = delete;
    UcpStandardListItemView& operator=(const UcpStandardListItemView&) = delete;

    virtual void SetSkinData(TspSkinData* Value);
    virtual void SetSkinDataName(const std::string& Value);
    virtual void ChangeSkinData();
    // 2: picture above the caption (the only layout drawn differently is kept for callers).
    void SetLayout(int Value) { layout_ = Value; }
    // 1: the picture centred in its area.
    void SetThumbAlignment(int Value) { thumbAlignment_ = Value; }
    void SetThumbSize(int Value) { thumbSize_ = Value; }
    int Layout() const { return layout_; }
    int ThumbAlignment() const { return thumbAlignment_; }
    int ThumbSize() const { return thumbSize_; }
    // Height of the caption strip at the bottom of an item.
    static constexpr int kCaptionHeight = 24;

    // Draws the whole item into Desc's rectangle: the picture area, then the caption strip.
    virtual void DrawItem(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemState State);
    // Desc's rectangle is the picture area.
    virtual void DrawThumb(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemState State);
    // Desc's rectangle is the caption strip.
    virtual void DrawTextA(UcpItem* Item, UcpDrawDescriptor* Desc);

    UcpSkinPainter* Painter() const { return painter_.get(); }

private:
    std::unique_ptr<UcpSkinPainter> painter_;
    int layout_ = 0;
    int thumbAlignment_ = 0;
    int thumbSize_ = 0;
};

using UcpSelectionChangeEvent =
    std::function<void(TObject* Sender, int ItemIndex, bool Deselected)>;

// Flows the container's items into wrapped lines of fixed-size cells. Its selection set is
// global: it forwards to the collection's set (single selection).
class UcpWrappedLineView : public TComponent, public UcpViewLink {
public:
    explicit UcpWrappedLineView(TComponent* AOwner);
    ~UcpWrappedLineView() override;

    int ItemWidth() const { return itemWidth_; }
    int ItemHeight() const { return itemHeight_; }
    int ItemSpacing() const { return itemSpacing_; }
    int ItemsLeftOffset() const { return leftOffset_; }
    void SetItemWidth(int Value);
    void SetItemHeight(int Value);
    void SetItemSpacing(int Value);
    void SetItemsLeftOffset(int Value);
    void SetSkinDataName(const std::string& Value) { skinDataName_ = Value; }
    void SetPrefix(const std::string& Value) { prefix_ = Value; }
    void SetDragDropEnabled(bool Value) { dragDrop_ = Value; }
    const std::string& SkinDataName() const { return skinDataName_; }
    const std::string& Prefix() const { return prefix_; }
    bool DragDropEnabled() const { return dragDrop_; }

    // Scrolls the container so that the item is in view (Partial: a partly visible item
    // counts as visible).
    void MakeVisible(int Index, bool Partial);

    // Layout in content coordinates (before scrolling).
    int ColumnCount() const;
    TRect ItemRect(int Index) const;
    int ContentHeight() const;
    // The item under a client point of the container, or -1.
    int ItemAtPos(int X, int Y) const;

    void SetContainer(UcpContainer* Value) { container_ = Value; }
    UcpContainer* Container() const { return container_; }

    // UcpViewLink
    UcpContainerLink* GetContainerLink() const override;
    UcpSelectedItems* GetSelectedItems() override;
    void OnSelectionChanged(UcpEventDescription* Desc) override;

    UcpSelectionChangeEvent OnSelectionChange;
    TNotifyEvent OnDblClick;

private:
    void Changed();

    std::unique_ptr<UcpSelectedItems> selected_;
    UcpContainer* container_ = nullptr;
    int itemWidth_ = 100;
    int itemHeight_ = 100;
    int itemSpacing_ = 0;
    int leftOffset_ = 0;
    std::string skinDataName_;
    std::string prefix_;
    bool dragDrop_ = true;
};

// The host control: draws the visible items with the item painter, scrolls vertically with the
// wheel, selects on a click and reports double clicks and keys.
class UcpContainer : public TCustomControl, public UcpContainerLink {
public:
    explicit UcpContainer(TComponent* AOwner);
    // Detaches from the collection; the view, painter and collection are not owned.
    ~UcpContainer() override;

    // Item painter (null: nothing is drawn).
    void SetItemView(UcpStandardListItemView* Value);
    UcpStandardListItemView* ItemView() const { return itemView_; }
    void SetView(UcpWrappedLineView* Value);
    UcpWrappedLineView* View() const { return view_; }
    void SetSkinDataName(const std::string& Value) { skinDataName_ = Value; }

    int ScrollTop() const { return scrollTop_; }
    void SetScrollTop(int Value);
    // The grid scrolls without a scroll-bar control; kept for the width computations.
    bool VertScrollBarVisible() const { return false; }
    bool HorzScrollBarVisible() const { return false; }
    int VertScrollBarWidth() const { return 0; }

    // UcpContainerLink
    void SetCollection(UcpCollection* Collection) override;
    UcpCollection* GetCollection() const override { return collection_; }
    UcpViewLink* GetViewLink() const override { return view_; }
    void OnCollectionBeginUpdate() override {}
    void OnCollectionEndUpdate() override { Invalidate(); }
    void OnCollectionChange(UcpEventDescription* Desc) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DblClick() override;
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
    void Resize() override;

private:
    UcpStandardListItemView* itemView_ = nullptr;
    UcpWrappedLineView* view_ = nullptr;
    UcpCollection* collection_ = nullptr;
    std::string skinDataName_;
    int scrollTop_ = 0;
};
