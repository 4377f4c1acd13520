// The header row of a collapsible group of timeline lines: a bar with an expand button and
// its caption. The container keeps the group at its GlobalIndex, followed by its lines.
#pragma once

#include "components/timeline/KivDrawItem.h"

class TKivLine3;

class TKivLineGroup3 : public TKivBaseLine3 {
public:
    TKivLineGroup3();

    void SetEnabled(bool e) override;
    int HitTest(TPoint pt, TKivDrawItem3* item) override;
    void SetDrawRect(TRect r, bool flag) override;
    int MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    int MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    int MouseMove(TShiftState shift, int x, int y, const TKivTLTryChangeCursor& handler,
                  bool& accept) override;
    TRect GetRectForPaint() override;
    void DrawItem(TBitmap* bitmap, Gdiplus::Graphics* graphics) override;
    void DrawInternalArea(TBitmap* bitmap, Gdiplus::Graphics* graphics, TRect r) override;
    void SetHeight(int h) override;
    void ExpandCollapse(bool expand) override;
    int WidthHead() override;

    void SelectHeader(bool s);
    TKivLine3* GetLine(int i) const;
    void SetHideLineIfHideGroup(bool v);
    void SetLineCount(int n);
    // The expand button in item coordinates; laid out with the rectangle, before any paint.
    TRect ButtonRect() const { return buttonRect_; }

    bool HideLineIfHideGroup = true;
    int LineCount = 0;
    std::function<void(TKivLineGroup3* group)> OnEnableGroup;
    std::function<void(int globalIndex, bool expand)> OnCollapseExpand;
    std::function<void(int index)> OnDeleteLine;

private:
    void LayoutButton();
    const TRect* ButtonSource() const;
    TRect buttonRect_{5, 0, 5, 0};
};
