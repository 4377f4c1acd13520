// The skinned list view: items with captions, images and sub-items shown as large icons, small
// icons, a list or a report with a column header; selection and focus; scrolling; owner data
// (rows fetched on demand into one transient item); and the custom-draw stages through which a
// descendant paints items itself. Everything is drawn off screen in one pass.
//
// Geometry (client coordinates, scrolling applied):
// - vsIcon: cells of IconCellWidth() x IconCellHeight() in rows; the icon rectangle is the
//   cell's width by the large image height (32 without images) 2 pixels below the cell top;
//   the label two text lines below it.
// - vsSmallIcon: cells of 150 x RowHeight() in rows.
// - vsList: cells of ListColumnWidth() x RowHeight() flowing down, then right (horizontal
//   scrolling).
// - vsReport: one row per item under the header; the bounds span all columns; the label
//   ends at column 0's right edge.
// In every style but vsIcon the icon rectangle is the small image width (16 without images)
// from the cell's left, over the cell's height, and the label follows it.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/skin/SkinBars.h"
#include "platform/skin/SkinControl.h"
#include "platform/vcl/ImgList.h"

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TDisplayCode { drBounds, drIcon, drLabel, drSelectBounds };
enum TCustomDrawTarget { dtControl, dtItem, dtSubItem };
enum TCustomDrawStage { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };
enum TCustomDrawStateE {
    cdsSelected,
    cdsGrayed,
    cdsDisabled,
    cdsChecked,
    cdsFocused,
    cdsDefault,
    cdsHot,
    cdsMarked,
    cdsIndeterminate
};
using TCustomDrawState = Set<TCustomDrawStateE, 16>;
enum TItemRequestE { irText, irImage, irParam, irState, irIndent };
using TItemRequest = Set<TItemRequestE, 8>;
enum TSortType { stNone, stData, stText, stBoth };

class TspSkinCustomListView;
class TListItems;

class TListItem : public TPersistent {
public:
    explicit TListItem(TListItems* owner) : owner_(owner) {}
    ~TListItem() override = default;
    TListItems* Owner() const { return owner_; }
    TspSkinCustomListView* ListView() const;
    int Index() const { return index_; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& v);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int v);
    TStringList* SubItems() { return &subItems_; }
    void* Data = nullptr;
    bool Selected() const;
    void SetSelected(bool v);
    bool Focused() const;
    void SetFocused(bool v);
    bool Checked() const { return checked_; }
    void SetChecked(bool v);
    TRect DisplayRect(TDisplayCode code) const;
    void MakeVisible(bool partialOk);
    // Repaints the item's row.
    void Update();
    void Delete();

private:
    friend class TListItems;
    TListItems* owner_;
    int index_ = -1;
    std::string caption_;
    int imageIndex_ = -1;
    bool checked_ = false;
    TStringList subItems_;
};

class TListItems {
public:
    explicit TListItems(TspSkinCustomListView* view) : view_(view) {}
    ~TListItems();
    TspSkinCustomListView* Owner() const { return view_; }
    int Count() const;
    // In owner-data mode the one transient item, filled for the index.
    TListItem* Item(int index);
    TListItem* Add();
    TListItem* Insert(int index);
    void Delete(int index);
    void Clear();
    void BeginUpdate() { ++updating_; }
    void EndUpdate();
    bool Updating() const { return updating_ > 0; }

private:
    friend class TspSkinCustomListView;
    void Renumber(int from);
    TspSkinCustomListView* view_;
    std::vector<std::unique_ptr<TListItem>> items_;
    std::unique_ptr<TListItem> transient_;
    int ownerCount_ = 0;
    int updating_ = 0;
};

struct TListColumn {
    std::string Caption;
    int Width = 50;
    TAlignment Alignment = taLeftJustify;
};

using TLVCustomDrawItemEvent = std::function<void(TObject* Sender, TListItem* Item,
                                                  TCustomDrawState State, bool& DefaultDraw)>;
using TLVCustomDrawSubItemEvent = std::function<void(TObject* Sender, TListItem* Item, int SubItem,
                                                     TCustomDrawState State, bool& DefaultDraw)>;
using TLVOwnerDataEvent = std::function<void(TObject* Sender, TListItem* Item)>;
using TLVDeletedEvent = std::function<void(TObject* Sender, TListItem* Item)>;
using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVColumnClickEvent = std::function<void(TObject* Sender, int Column)>;

class TspSkinCustomListView : public TspSkinCustomControl {
    SP_SKIN_RECORD_CLASS(TspDataSkinListView)
public:
    explicit TspSkinCustomListView(TComponent* AOwner);
    ~TspSkinCustomListView() override;

    TListItems* Items() const { return items_.get(); }
    // The item count, as the owner-data fetch and painting see it.
    virtual int GetCount() const { return items_->Count(); }

    TViewStyle ViewStyle() const { return viewStyle_; }
    void SetViewStyle(TViewStyle v);
    TCustomImageList* LargeImages() const { return largeImages_; }
    TCustomImageList* SmallImages() const { return smallImages_; }
    TCustomImageList* StateImages() const { return stateImages_; }
    void SetLargeImagesBase(TCustomImageList* v);
    void SetSmallImagesBase(TCustomImageList* v);
    void SetStateImages(TCustomImageList* v);
    bool OwnerData() const { return ownerData_; }
    void SetOwnerData(bool v);
    bool OwnerDraw = false;
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool v);
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool v);
    bool RowSelect() const { return rowSelect_; }
    void SetRowSelect(bool v);
    bool ShowColumnHeaders() const { return showColumnHeaders_; }
    void SetShowColumnHeaders(bool v);
    bool ReadOnly = false;
    bool GridLines = false;
    bool Checkboxes = false;
    bool ColumnClick = true;
    TSortType SortType = stNone;
    std::string HeaderSkinDataName = "resizebutton";
    TColor DefaultColor = clWindow;
    std::vector<TListColumn>& Columns() { return columns_; }
    void ColumnsChanged();

    // Owner data: sets the number of rows.
    void SetItemsCount(int count);
    // Repaints the rows first..last.
    void UpdateItems(int first, int last);

    // ---- selection and focus ----
    TListItem* Selected();
    void SetSelected(TListItem* item);
    int SelCount() const { return static_cast<int>(selection_.size()); }
    bool IsItemSelected(int index) const { return selection_.count(index) != 0; }
    void SetItemSelected(int index, bool v);
    int ItemIndex() const { return selection_.empty() ? -1 : *selection_.begin(); }
    void SetItemIndex(int index);
    int FocusedIndex() const { return focused_; }
    void SetFocusedIndex(int index);
    TListItem* ItemFocused();
    void ClearSelection();
    void SelectAll();

    // ---- geometry ----
    int RowHeight() const;
    int IconCellWidth() const;
    int IconCellHeight() const;
    int ListColumnWidth() const;
    int HeaderHeight() const;
    TRect ItemRect(int index, TDisplayCode code) const;
    int IndexAt(int x, int y) const;
    TListItem* GetItemAt(int x, int y);
    int TopIndex() const;
    int VisibleRowCount() const;
    void ScrollBy(int dx, int dy);
    void MakeIndexVisible(int index, bool partialOk);
    void ChangeScrollSize();
    TspSkinScrollBar* VScrollBar() const { return vScroll_; }
    TspSkinScrollBar* HScrollBar() const { return hScroll_; }
    // The canvas items are drawn on: the off-screen picture during painting.
    TCanvas* DrawCanvas();
    // Colours the painting uses (skin colour table, else the system's).
    TspSkinColors Colors() const;

    // ---- events ----
    TLVCustomDrawItemEvent OnCustomDrawItem;
    TLVCustomDrawSubItemEvent OnCustomDrawSubItem;
    TLVOwnerDataEvent OnData;
    TLVDeletedEvent OnDeletion;
    TLVDeletedEvent OnInsert;
    TNotifyEvent OnChange;
    TLVSelectItemEvent OnSelectItem;
    TLVColumnClickEvent OnColumnClick;

    void ChangeSkinData() override;

protected:
    friend class TListItems;
    friend class TListItem;
    // A new item object for the list (a descendant makes its own class).
    virtual TListItem* CreateListItem();
    // Fills the transient item of a row in owner-data mode; answers true when filled.
    virtual bool OwnerDataFetch(TListItem* Item, TItemRequest Request);
    // An item is about to be removed.
    virtual void Delete(TListItem* Item);
    virtual bool IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage);
    // Answers true to let the list view draw the item itself.
    virtual bool CustomDrawItem(TListItem* Item, TCustomDrawState State, TCustomDrawStage Stage);
    virtual bool CustomDrawSubItem(TListItem* Item, int SubItem, TCustomDrawState State,
                                   TCustomDrawStage Stage);
    void CreateControlSkinImage(TBitmap* B) override { DrawAll(B); }
    void CreateControlDefaultImage(TBitmap* B) override { DrawAll(B); }
    void CalcSize(int&, int&) override {}
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
    void BoundsChanged() override;
    void DoEnter() override;
    void DoExit() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void DrawAll(TBitmap* B);
    void DrawHeader(TCanvas* c);
    void DefaultDrawItem(TCanvas* c, TListItem* item, TCustomDrawState state);
    void DefaultDrawSubItem(TCanvas* c, TListItem* item, int sub);
    void ItemsInserted(int index);
    void ItemsRemoved(int index);
    void SelectionChanged(int index, bool selected);
    int ColumnsWidth() const;
    void MoveFocus(int index, TShiftState shift);

    std::unique_ptr<TListItems> items_;
    std::vector<TListColumn> columns_;
    TspSkinScrollBar* vScroll_ = nullptr;
    TspSkinScrollBar* hScroll_ = nullptr;
    TCustomImageList* largeImages_ = nullptr;
    TCustomImageList* smallImages_ = nullptr;
    TCustomImageList* stateImages_ = nullptr;
    TViewStyle viewStyle_ = vsIcon;
    bool ownerData_ = false;
    bool multiSelect_ = false;
    bool hideSelection_ = true;
    bool rowSelect_ = false;
    bool showColumnHeaders_ = true;
    std::set<int> selection_;
    int focused_ = -1;
    int anchor_ = -1;
    TCanvas* drawCanvas_ = nullptr;
};
