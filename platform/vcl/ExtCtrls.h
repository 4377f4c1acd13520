// Panels, bevels, shapes, images, paint boxes, scroll boxes and timers.
#pragma once

#include <memory>

#include "platform/vcl/Controls.h"
#include "platform/vcl/graphics/Picture.h"

class QTimer;
class QScrollArea;

// bvSpace draws no lines but still takes up the bevel's width, unlike bvNone.
enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

class TCustomPanel : public TCustomControl {
public:
    explicit TCustomPanel(TComponent* AOwner);
    TPanelBevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel b);
    TPanelBevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel b);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int w);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int w);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    bool ParentBackground = false;

protected:
    void Paint() override;
    // Paint draws the caption itself, so a new text shows only after a repaint.
    void TextChanged() override { Invalidate(); }

private:
    TPanelBevel bevelOuter_ = bvRaised;
    TPanelBevel bevelInner_ = bvNone;
    // Pixels for each bevel that is on, at least 1.
    int bevelWidth_ = 1;
    // Pixels between the outer and the inner bevel, at least 0.
    int borderWidth_ = 0;
    // Horizontal only; the caption is always centred vertically.
    TAlignment alignment_ = taCenter;
};
class TPanel : public TCustomPanel {
public:
    using TCustomPanel::TCustomPanel;
};

// These enums are unscoped, so the bs names of the shapes and the styles share one scope and must
// stay distinct.
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent* AOwner);
    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape s);
    TBevelStyle Style() const { return style_; }
    void SetStyle(TBevelStyle s);

protected:
    void Paint() override;

private:
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};

// stSquare, stRoundSquare and stCircle are the equal-sided forms of the shape before each of them,
// fitted to the shorter side.
enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TGraphicControl {
public:
    explicit TShape(TComponent* AOwner);
    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType s);
    // Points into the shape and is valid as long as the shape lives; do not delete it.
    TBrush* Brush() { return &brush_; }
    TPen* Pen() { return &pen_; }

protected:
    void Paint() override;

private:
    TShapeType shape_ = stRectangle;
    // Both carry a callback that captures this shape, so they belong to it alone.
    TBrush brush_;
    TPen pen_;
};

class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* AOwner);
    // Changes made through this pointer reach PictureChanged by the picture's OnChange, which
    // resizes an auto-sized control and repaints.
    TPicture* Picture() { return &picture_; }
    void SetPicture(const TPicture* p) { picture_.Assign(p); }
    bool Stretch() const { return stretch_; }
    void SetStretch(bool v);
    bool Center() const { return center_; }
    void SetCenter(bool v);
    bool Proportional() const { return proportional_; }
    void SetProportional(bool v);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    // Where the picture lands in the control.
    TRect DestRect() const;

protected:
    void Paint() override;

private:
    void PictureChanged();
    TPicture picture_;
    bool stretch_ = false;
    bool center_ = false;
    // Keeps the picture's ratio of width to height, and without stretch_ only scales down.
    bool proportional_ = false;
    bool transparent_ = false;
    // Makes the control follow the picture's size, while its left and top stay.
    bool autoSize_ = false;
};

class TPaintBox : public TGraphicControl {
public:
    explicit TPaintBox(TComponent* AOwner);
    // Does all the drawing; with no handler the box paints nothing.
    TNotifyEvent OnPaint;

protected:
    void Paint() override;
};

// A window whose children scroll; the range follows the children's extent.
class TScrollBox : public TWinControl {
public:
    explicit TScrollBox(TComponent* AOwner);
    // Children live in the inner host and not in the scroll area itself, so they move when the
    // bars do.
    QWidget* ChildHost() const override { return host_; }
    // The visible part, not the whole scrolled extent.
    TRect ClientRect() const override;
    void ScrollInView(TControl* c);
    int HorzPosition() const;
    int VertPosition() const;
    void SetHorzPosition(int p);
    void SetVertPosition(int p);

protected:
    void AlignControls(TControl* AControl, TRect& Rect) override;

private:
    // The control's peer widget; it owns host_ once the constructor has handed that over.
    QScrollArea* area_;
    QWidget* host_;
};

using TCanResizeEvent = std::function<void(TObject* Sender, int& NewSize, bool& Accept)>;

// A bar aligned beside a control (the neighbour on the side it is aligned to) that resizes it
// while the mouse drags. The neighbour keeps at least MinSize, and so does the room that the
// other aligned controls leave; with AutoSnap a size at or below MinSize collapses it to 0.
class TSplitter : public TGraphicControl {
public:
    explicit TSplitter(TComponent* AOwner);
    int MinSize() const { return minSize_; }
    // At least 1, so the lower limit alone never gives a size of 0.
    void SetMinSize(int v) { minSize_ = std::max(v, 1); }
    bool AutoSnap() const { return autoSnap_; }
    void SetAutoSnap(bool v) { autoSnap_ = v; }
    TCanResizeEvent OnCanResize;
    // After each change of the neighbour's size.
    TNotifyEvent OnMoved;

protected:
    void Paint() override;
    void RequestAlign() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // Runs before AutoSnap is applied, so it sees the limited size and not the collapsed 0. An
    // override that skips this version also skips OnCanResize.
    virtual bool CanResize(int& NewSize);

private:
    TControl* FindNeighbour() const;
    // Whether a resize is under way and the neighbour is still a child of the parent; if not, it
    // clears control_, so the rest of the mouse drag does nothing.
    bool Sizing();
    int SplitSize(int x, int y) const;
    void UpdateControlSize();
    // The neighbour being resized, borrowed from the parent. It is set by a left press that finds
    // one and cleared at release.
    TControl* control_ = nullptr;
    TPoint downPos_;
    int minSize_ = 30;
    // Worked out at the press and kept for the whole mouse drag, so later changes in the parent's
    // layout do not move the limit.
    int maxSize_ = 0;
    // The size wanted, while oldSize_ is the size last applied; UpdateControlSize acts only when
    // they differ.
    int newSize_ = 0;
    int oldSize_ = 0;
    bool autoSnap_ = true;
};

// A message-style timer: ticks arrive on the thread that made it, from its event loop.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned ms);
    TNotifyEvent OnTimer;

private:
    void Update();
    // Has no Qt parent, so the destructor deletes it.
    QTimer* timer_;
    // On from the start: a new timer is already running when its constructor returns, and ticks
    // without a handler do nothing.
    bool enabled_ = true;
    // Milliseconds; 0 stops the ticks even while enabled.
    unsigned interval_ = 1000;
};
