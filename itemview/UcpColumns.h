// The column header of a stack view: the ordered columns that split each row, the header strip
// above the rows (skinned or plain), hover, press and click on a column, resizing a column by
// dragging the divider at its right edge, hints, and the sort state.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "itemview/UcpCollection.h"
#include "itemview/UcpDrawDescriptor.h"
#include "platform/vcl/Controls.h"

class TspSkinData;
class UcpColumns;
class UcpLayoutSkinPainter;
class UcpStackView;

class TCanvas;

// Text in a rectangle by alignment and margin (none when centred), shortened with an ellipsis
// when it would not fit, clipped to the rectangle.
void UcpDrawAlignedText(TCanvas* Canvas, const TRect& Rect, std::string Text, TAlignment Alignment,
                        int Margin);

enum TSectionTrackState { tsTrackBegin = 0, tsTrackMove = 1, tsTrackEnd = 2 };

class UcpColumnChangeEventDesc : public UcpEventDescription {
public:
    enum UcpChangeKind { ckWidth = 0, ckVisible = 1, ckCaption = 2, ckAlignment = 3, ckMargin = 4 };
    UcpColumnChangeEventDesc(int ColumnIndex, UcpChangeKind Kind)
        : ColumnIndex(ColumnIndex), Kind(Kind) {}
    int ColumnIndex;
    UcpChangeKind Kind;
};

// Added or inserted: (-1, index); deleted: (index, -1); moved: (current, new).
class UcpColumnsChangeEventDesc : public UcpEventDescription {
public:
    UcpColumnsChangeEventDesc(int OldIndex, int NewIndex)
        : OldIndex(OldIndex), NewIndex(NewIndex) {}
    int OldIndex;
    int NewIndex;
};

class UcpColumn {
public:
    UcpColumn() = default;
    explicit UcpColumn(const std::string& Caption) : caption_(Caption) {}
    virtual ~UcpColumn() = default;
    UcpColumn(const UcpColumn&) = delete;
    UcpColumn& operator=(const UcpColumn&) = delete;

    // -1 without owner.
    virtual int GetIndex() const;
    // A column narrower than the new owner's minimum is widened to it (without notice).
    virtual void SetOwner(UcpColumns* Value);
    // Values below 1 are ignored; smaller ones are raised to the owner's minimum.
    virtual void SetWidth(int Value);
    virtual void SetCaption(const std::string& Value);
    virtual void SetAlignment(TAlignment Value);
    virtual void SetMargin(int Value);
    virtual void SetVisible(bool Value);

    UcpColumns* Owner() const { return owner_; }
    int Width() const { return width_; }
    const std::string& Caption() const { return caption_; }
    TAlignment Alignment() const { return alignment_; }
    int Margin() const { return margin_; }
    bool Visible() const { return visible_; }
    std::string Hint;

protected:
    virtual void ColumnChanged(UcpColumnChangeEventDesc::UcpChangeKind Kind);

private:
    UcpColumns* owner_ = nullptr;
    int width_ = 50;
    std::string caption_;
    TAlignment alignment_ = taLeftJustify;
    int margin_ = 0;
    bool visible_ = true;
};

using UcpColumnTrackEvent = std::function<void(TObject* Sender, int ColumnIndex, int ColumnWidth,
                                               TSectionTrackState State)>;
using UcpColumnClickEvent = std::function<void(TObject* Sender, int ColumnIndex)>;

class UcpColumns : public TObject {
public:
    explicit UcpColumns(UcpStackView* View);
    // Frees the columns with AllowColumnsDestroying; otherwise they stay with their creator
    // and forget this object.
    ~UcpColumns() override;
    UcpColumns(const UcpColumns&) = delete;
    UcpColumns& operator=(const UcpColumns&) = delete;

    // -1 for null.
    int Add(UcpColumn* Column);
    // Ignored for null or an index outside 0..count.
    void Insert(int Index, UcpColumn* Column);
    // Frees the column only with AllowColumnsDestroying.
    void Delete(int Index);
    void Clear();
    void Move(int CurIndex, int NewIndex);
    virtual int IndexOf(const UcpColumn* Column) const;
    virtual UcpColumn* GetItem(int Index) const;
    virtual int GetCount() const { return static_cast<int>(columns_.size()); }
    int FindFirstVisibleColumnIndex() const;
    int FindNextVisibleColumnIndex(int Index) const;
    int FindPrevVisibleColumnIndex(int Index) const;
    // The widths of the visible columns before it; 0 out of range.
    virtual int GetColumnPosition(int Index) const;
    virtual UcpColumn* GetColumnAt(int X, int Y);
    virtual bool PointInHeaderArea(int X, int Y) const;
    virtual bool GetIsColumnTracking() const { return trackedColumn_ >= 0; }
    // After a column's width was set from outside during a drag (a fit on double click), the
    // drag goes on from the new width at this point.
    void RestartTracking(int X);

    bool ForwardSort() const { return forwardSort_; }
    void SetForwardSort(bool Value);
    int SortedColumn() const { return sortedColumn_; }
    void SetSortedColumn(int Value);
    int MinColumnWidth() const { return minColumnWidth_; }
    void SetMinColumnWidth(int Value);
    bool AllowColumnsDestroying = false;
    bool AllowColumnResize = true;
    int DeviderInterval = 7;
    UcpColumnTrackEvent OnColumnTrack;
    UcpColumnClickEvent OnClick;

    const TRect& HeaderArea() const { return headerArea_; }
    void SetHeaderArea(const TRect& Value) { headerArea_ = Value; }
    UcpStackView* View() const { return view_; }
    int PressedColumn() const { return pressedColumn_; }
    int HotColumn() const { return hotColumn_; }
    int DividerColumn() const { return dividerColumn_; }
    int TrackedColumn() const { return trackedColumn_; }

    virtual void DrawHeader(UcpDrawDescriptor* Desc);
    virtual void DrawHeaderCaption(UcpDrawDescriptor* Desc, int ColumnIndex);
    virtual void ColumnChanged(UcpColumnChangeEventDesc* Desc);
    virtual void ColumnsChanged(UcpColumnsChangeEventDesc* Desc);
    virtual void SetCapture();
    virtual void ReleaseCapture();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseDblClick(TMouseButton, TShiftState, int, int) {}
    virtual void MouseEnter(int, int) {}
    virtual void MouseLeave();
    virtual std::string GetHintText(int X, int Y);
    virtual void DoShowHint(int X, int Y);

    UcpLayoutSkinPainter* Painter() const { return painter_.get(); }

private:
    void Repaint();
    void SetDragCursor(bool On);
    void Notify(int OldIndex, int NewIndex);

    UcpStackView* view_;
    std::vector<UcpColumn*> columns_;
    bool forwardSort_ = true;
    int sortedColumn_ = -1;
    int minColumnWidth_ = 10;
    int pressedColumn_ = -1, hotColumn_ = -1, dividerColumn_ = -1, trackedColumn_ = -1;
    int trackStartX_ = -1, trackStartWidth_ = 0;
    TRect headerArea_;
    TCursor savedCursor_ = crDefault;
    std::unique_ptr<UcpLayoutSkinPainter> painter_;
};
