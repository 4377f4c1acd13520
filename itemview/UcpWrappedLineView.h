// The view that lays the items out as equal cells, left to right, in lines that wrap at the
// width of the visible items rectangle; the content scrolls vertically. Supplies the geometry
// the engine asks for, draws only the lines in view, selects the items inside a rubber-band
// area and moves the focus with the arrow, page, Home and End keys.
#pragma once

#include "itemview/UcpView.h"

enum UcpAutoSizeKind : unsigned char {
    askNone = 0,
    askResizeItems = 1,
    askResizeSpacings = 2,
    askResizeItemsProportional = 3,
    askResizeSpacingsProportional = 4,
};

class UcpWrappedLineView : public UcpView {
public:
    explicit UcpWrappedLineView(TComponent* AOwner);
    // Leaves the container while the geometry is still this class's.
    ~UcpWrappedLineView() override;

    int ItemSpacing() const { return itemSpacing_; }
    int LineSpacing() const { return lineSpacing_; }
    int ItemWidth() const { return itemWidth_; }
    int ItemHeight() const { return itemHeight_; }
    int AutoSizeRange() const { return autoSizeRange_; }
    UcpAutoSizeKind AutoSizeKind() const { return autoSizeKind_; }
    // Values out of range (negative spacings, sizes and ranges below 1) are ignored.
    void SetItemSpacing(int Value);
    void SetLineSpacing(int Value);
    void SetItemWidth(int Value);
    void SetItemHeight(int Value);
    void SetAutoSizeRange(int Value);
    void SetAutoSizeKind(UcpAutoSizeKind Value);

    // The sizes every geometric operation uses (after UpdateAutoSize).
    int ActualItemSpacing() const { return s_; }
    int ActualLineSpacing() const { return l_; }
    int ActualItemWidth() const { return w_; }
    int ActualItemHeight() const { return h_; }
    virtual void UpdateAutoSize();
    virtual int ComputeItemsInLineCount();

    UcpItem* GetItemAt(int X, int Y, TRect* Rect = nullptr) override;
    TRect GetItemRect(int Index) override;
    // Content position of the item's line.
    int GetItemPosition(int Index);
    void MakeVisible(int Index, bool Soft) override;
    int GetScrollIncrementSizeY(bool Forward, int Position) override;
    void ItemShiftSelectionSimple(int Index);

protected:
    TRect ComputeBackgroundRect() override;
    TRect ComputeVisibleArea() override;
    TRect ComputeVisibleItemsRect() override;
    TSize ComputeItemsBound() override;
    void UpdateVisibleItemsRect() override;
    void DrawItems(UcpDrawDescriptor* Desc) override;
    virtual void DrawItemsSimple(UcpDrawDescriptor* Desc);
    void AreaSelectionSelectItems() override;
    void AfterMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, bool& Handled) override;
    virtual void ProcessArrowKey(WORD Key, bool& Handled);
    virtual void ProcessNavigateKey(WORD Key, bool& Handled);
    virtual void ProcessHotKey(WORD Key, bool& Handled);

private:
    template <class T> void SetSize(T& Field, T Value);
    int Count() const;
    // Focus, anchor and selection follow a key's new index.
    void ApplyKeyFocus(int Index, bool AllowShiftRange);

    int itemSpacing_ = 0, lineSpacing_ = 0, itemWidth_ = 50, itemHeight_ = 50;
    int autoSizeRange_ = 10;
    UcpAutoSizeKind autoSizeKind_ = askNone;
    int s_ = 0, l_ = 0, w_ = 50, h_ = 50;
};
