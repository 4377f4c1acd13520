/*
 * Implements light controls that mostly store a property, call Invalidate and work out their
 * geometry when Paint runs. The scroll box and the timer wrap Qt objects instead: the first sizes
 * an inner host widget to its children at each alignment, the second restarts a QTimer whenever a
 * setting changes. The splitter works as a small state machine: MouseDown picks the neighbour and
 * its size limit, MouseMove computes and applies sizes, and MouseUp lets the neighbour go.
 */
#include "platform/vcl/ExtCtrls.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "platform/vcl/PeerWidget.h"

namespace {
QColor Shade(TColor c) {
    return vcl::QColorOf(c);
}

// A one-pixel 3D frame: top-left in `tl`, bottom-right in `br`.
void Frame3D(QPainter* p, QRect r, const QColor& tl, const QColor& br) {
    p->setPen(tl);
    p->drawLine(r.left(), r.top(), r.right(), r.top());
    p->drawLine(r.left(), r.top(), r.left(), r.bottom());
    // Drawn second, so the bottom-right colour owns the top-right and bottom-left corner pixels.
    p->setPen(br);
    p->drawLine(r.right(), r.top(), r.right(), r.bottom());
    p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}
} // namespace

// Panel

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 185, 41);
    TControlStyle s = ControlStyle();
    // Paint fills the whole rectangle, which is what lets the panel count as opaque.
    s << csAcceptsControls << csOpaque;
    SetControlStyle(s);
}
void TCustomPanel::SetBevelOuter(TPanelBevel b) {
    bevelOuter_ = b;
    Invalidate();
}
void TCustomPanel::SetBevelInner(TPanelBevel b) {
    bevelInner_ = b;
    Invalidate();
}
void TCustomPanel::SetBevelWidth(int w) {
    // Never below 1; a panel without a bevel is made with bvNone, not with a width of 0.
    bevelWidth_ = std::max(w, 1);
    Invalidate();
}
void TCustomPanel::SetBorderWidth(int w) {
    borderWidth_ = std::max(w, 0);
    Realign();
    Invalidate();
}
void TCustomPanel::SetAlignment(TAlignment a) {
    alignment_ = a;
    Invalidate();
}
void TCustomPanel::Paint() {
    QPainter* p = PaintPainter();
    if (!p)
        return;
    QRect r(0, 0, Width(), Height());
    p->fillRect(r, Shade(Color()));
    QColor hi = Shade(clBtnHighlight), sh = Shade(clBtnShadow);
    QRect f = r;
    // Each pass draws one ring and shrinks f by a pixel on every side, so the next bevel and the
    // caption fit inside. bvSpace draws nothing but still takes its width. For a 185 by 41 panel
    // with a bevel width of 1, a border of 3 and both bevels on, f goes from (0, 0)-(184, 40) to
    // (1, 1)-(183, 39), then (4, 4)-(180, 36), and the caption gets (5, 5)-(179, 35).
    auto bevel = [&](TPanelBevel b) {
        if (b == bvNone)
            return;
        for (int i = 0; i < bevelWidth_; ++i) {
            if (b == bvRaised)
                Frame3D(p, f, hi, sh);
            else if (b == bvLowered)
                Frame3D(p, f, sh, hi);
            f.adjust(1, 1, -1, -1);
        }
    };
    bevel(bevelOuter_);
    f.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
    bevel(bevelInner_);
    if (!Caption().empty()) {
        p->setFont(Font()->ToQFont());
        p->setPen(Shade(Font()->Color()));
        int align = alignment_ == taLeftJustify    ? Qt::AlignLeft
                    : alignment_ == taRightJustify ? Qt::AlignRight
                                                   : Qt::AlignHCenter;
        p->drawText(f, align | Qt::AlignVCenter | Qt::TextSingleLine,
                    QString::fromStdString(Caption()));
    }
}

// Bevel

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 50, 50);
}
void TBevel::SetShape(TBevelShape s) {
    shape_ = s;
    Invalidate();
}
void TBevel::SetStyle(TBevelStyle s) {
    style_ = s;
    Invalidate();
}
void TBevel::Paint() {
    QPainter* p = PaintPainter();
    // A spacer takes up room in the layout but draws nothing.
    if (!p || shape_ == bsSpacer)
        return;
    // a colours the upper or left line and b the one beside it, so swapping the two turns a sunken
    // look into a raised one.
    QColor a = Shade(style_ == bsLowered ? clBtnShadow : clBtnHighlight);
    QColor b = Shade(style_ == bsLowered ? clBtnHighlight : clBtnShadow);
    QRect r(0, 0, Width(), Height()); // right() and bottom() are the last pixels
    switch (shape_) {
    case bsBox:
        Frame3D(p, r, a, b);
        break;
    case bsFrame:
        // Two frames one pixel apart make a groove or ridge: at 50 by 50 the first spans 0 to 48
        // and the second 1 to 49, drawn over the first where they cross.
        Frame3D(p, r.adjusted(0, 0, -1, -1), a, a);
        Frame3D(p, r.adjusted(1, 1, 0, 0), b, b);
        break;
    case bsTopLine:
        p->setPen(a);
        p->drawLine(0, 0, Width(), 0);
        p->setPen(b);
        p->drawLine(0, 1, Width(), 1);
        break;
    case bsBottomLine:
        p->setPen(a);
        // The last two pixel rows: 48 and 49 for a height of 50.
        p->drawLine(0, Height() - 2, Width(), Height() - 2);
        p->setPen(b);
        p->drawLine(0, Height() - 1, Width(), Height() - 1);
        break;
    case bsLeftLine:
        p->setPen(a);
        p->drawLine(0, 0, 0, Height());
        p->setPen(b);
        p->drawLine(1, 0, 1, Height());
        break;
    case bsRightLine:
        p->setPen(a);
        p->drawLine(Width() - 2, 0, Width() - 2, Height());
        p->setPen(b);
        p->drawLine(Width() - 1, 0, Width() - 1, Height());
        break;
    default:
        break;
    }
}

// Shape

TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 65, 65);
    // Callers change the brush and pen through the pointers they get, so these hooks are what
    // makes such a change repaint the shape.
    brush_.OnChange = [this](TGraphicsObject*) { Invalidate(); };
    pen_.OnChange = [this](TGraphicsObject*) { Invalidate(); };
}
void TShape::SetShape(TShapeType s) {
    shape_ = s;
    Invalidate();
}
void TShape::Paint() {
    TCanvas* c = Canvas();
    c->SetPen(&pen_);
    c->SetBrush(&brush_);
    // A stroke is centred on its outline, so the outline moves in by half the pen width to keep
    // the stroke inside the control. At width 65 a pen of 1 gives x = 0 and w = 65; a pen of 5
    // gives x = 2 and w = 61. A pen width of 0 counts as 1.
    int pw = std::max(pen_.Width(), 1);
    int x = pw / 2, y = pw / 2;
    int w = Width() - pw + 1, h = Height() - pw + 1;
    if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
        // The equal-sided shapes take the shorter side and are centred along the longer one: 100
        // by 60 with a pen of 1 gives a side of 60 at x = 20.
        int s = std::min(w, h);
        x += (w - s) / 2;
        y += (h - s) / 2;
        w = h = s;
    }
    switch (shape_) {
    case stRectangle:
    case stSquare:
        c->Rectangle(x, y, x + w, y + h);
        break;
    case stRoundRect:
    case stRoundSquare:
        c->RoundRect(x, y, x + w, y + h, std::min(w, h) / 4, std::min(w, h) / 4);
        break;
    case stEllipse:
    case stCircle:
        c->Ellipse(x, y, x + w, y + h);
        break;
    }
}

// Image

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 105, 105);
    picture_.OnChange = [this](auto*...) { PictureChanged(); };
}
void TImage::PictureChanged() {
    // A picture without width leaves the control's size alone, so clearing an auto-sized image
    // does not collapse it.
    if (autoSize_ && picture_.Width() > 0)
        SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
    Invalidate();
}
void TImage::SetStretch(bool v) {
    stretch_ = v;
    Invalidate();
}
void TImage::SetCenter(bool v) {
    center_ = v;
    Invalidate();
}
void TImage::SetProportional(bool v) {
    proportional_ = v;
    Invalidate();
}
void TImage::SetTransparent(bool v) {
    transparent_ = v;
    if (TGraphic* g = picture_.Graphic())
        g->SetTransparent(v);
    Invalidate();
}
void TImage::SetAutoSize(bool v) {
    autoSize_ = v;
    // Goes through PictureChanged so that switching it on resizes the control at once; switching
    // it off keeps the present size.
    PictureChanged();
}
TRect TImage::DestRect() const {
    int pw = picture_.Width(), ph = picture_.Height();
    int w = Width(), h = Height();
    // Also guards the divisions below against a zero picture size.
    if (pw <= 0 || ph <= 0)
        return TRect(0, 0, 0, 0);
    int dw = pw, dh = ph;
    // Proportional alone only shrinks a picture that is too large; together with stretch it
    // enlarges small ones too. A 200 by 100 picture in a 100 by 100 control scales by min(0.5, 1)
    // to 100 by 50, and centring puts it at y = 25.
    if (stretch_ || (proportional_ && (pw > w || ph > h))) {
        if (proportional_) {
            double s = std::min(static_cast<double>(w) / pw, static_cast<double>(h) / ph);
            dw = static_cast<int>(pw * s);
            dh = static_cast<int>(ph * s);
        } else {
            dw = w;
            dh = h;
        }
    }
    // Negative for an unscaled picture wider than the control: 200 in 100 gives -50, so its middle
    // shows.
    int x = center_ ? (w - dw) / 2 : 0;
    int y = center_ ? (h - dh) / 2 : 0;
    return TRect(x, y, x + dw, y + dh);
}
void TImage::Paint() {
    TGraphic* g = picture_.Graphic();
    if (!g || g->Empty())
        return;
    TRect d = DestRect();
    // An unscaled picture is drawn directly, without going through the stretching call.
    if (d.Width() == g->Width() && d.Height() == g->Height())
        Canvas()->Draw(d.left, d.top, g);
    else
        Canvas()->StretchDraw(d, g);
}

// Paint box

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 105, 105);
}
void TPaintBox::Paint() {
    if (OnPaint)
        OnPaint(this);
}

// Scroll box

TScrollBox::TScrollBox(TComponent* AOwner) : TWinControl(AOwner) {
    auto* a = new PeerWidget<QScrollArea>(this, false);
    area_ = a;
    // Both widgets must exist before the bounds are set, as ClientRect and AlignControls use them
    // without a null test. The scroll area takes ownership of the host.
    host_ = new VclWidget(this, true);
    area_->setWidget(host_);
    // Keeps Qt from resizing the host, whose size AlignControls decides.
    area_->setWidgetResizable(false);
    InitPeer(a);
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
}
TRect TScrollBox::ClientRect() const {
    // The viewport leaves out the scroll bars, so children align to the area that is really
    // visible.
    QSize s = area_->viewport()->size();
    return TRect(0, 0, s.width(), s.height());
}
void TScrollBox::AlignControls(TControl* c, TRect& r) {
    // Runs first, so the extent below is measured from the children's final places.
    TWinControl::AlignControls(c, r);
    // Starting from the visible size keeps the host from being smaller than the viewport. In a
    // viewport 185 wide, a child at 150 with width 100 makes the host 250 wide, and the area then
    // scrolls.
    int w = ClientRect().Width(), h = ClientRect().Height();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* k = Controls(i);
        if (!k->Visible())
            continue;
        w = std::max(w, k->Left() + k->Width());
        h = std::max(h, k->Top() + k->Height());
    }
    host_->resize(w, h);
}
void TScrollBox::ScrollInView(TControl* c) {
    // Qt takes a point and margins, so the centre with half the size on each side covers the whole
    // control: left 100 and width 40 become 120 with a margin of 20.
    if (c)
        area_->ensureVisible(c->Left() + c->Width() / 2, c->Top() + c->Height() / 2, c->Width() / 2,
                             c->Height() / 2);
}
int TScrollBox::HorzPosition() const {
    return area_->horizontalScrollBar()->value();
}
int TScrollBox::VertPosition() const {
    return area_->verticalScrollBar()->value();
}
void TScrollBox::SetHorzPosition(int p) {
    // Qt holds the value within the bar's range, so a position past the end stops at the end.
    area_->horizontalScrollBar()->setValue(p);
}
void TScrollBox::SetVertPosition(int p) {
    area_->verticalScrollBar()->setValue(p);
}

// Splitter

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 3, 100);
    SetCursor(crHSplit);
    SetAlign(alLeft);
}
void TSplitter::Paint() {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(TRect(0, 0, Width(), Height()));
}
void TSplitter::RequestAlign() {
    // Only the two split cursors follow the alignment; any other cursor the program has set stays.
    if (Cursor() == crHSplit || Cursor() == crVSplit)
        SetCursor(Align() == alTop || Align() == alBottom ? crVSplit : crHSplit);
    TGraphicControl::RequestAlign();
}
// The control that touches the splitter's aligned side.
TControl* TSplitter::FindNeighbour() const {
    if (!Parent())
        return nullptr;
    // A probe point just outside the splitter on its aligned side: with alLeft and Left at 100 it
    // lies at x = 99, in the last column of a neighbour that ends at 100.
    TPoint p(Left(), Top());
    switch (Align()) {
    case alLeft:
        --p.x;
        break;
    case alRight:
        p.x += Width();
        break;
    case alTop:
        --p.y;
        break;
    case alBottom:
        p.y += Height();
        break;
    default:
        return nullptr;
    }
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        TControl* c = Parent()->Controls(i);
        if (c == this || !c->Visible() || !c->Enabled())
            continue;
        TRect r = c->BoundsRect();
        // A collapsed neighbour has no area to hold the point, so it is widened by a pixel towards
        // the probe. With alLeft, a neighbour of width 0 at 0 becomes -1 to 0 and can be found at
        // x = -1, so it can be dragged open again.
        if (r.Width() == 0)
            (Align() == alTop || Align() == alLeft) ? --r.left : ++r.right;
        if (r.Height() == 0)
            (Align() == alTop || Align() == alLeft) ? --r.top : ++r.bottom;
        if (r.Contains(p))
            return c;
    }
    return nullptr;
}
// The neighbour's size for the mouse at (x, y), held between MinSize and the room there is.
int TSplitter::SplitSize(int x, int y) const {
    // Both points are in the splitter's own coordinates, and the splitter moves along with the
    // neighbour, so the difference is added to the current size and not to the size at the press.
    // For a neighbour of 120 pressed at x = 1 with the mouse now at 11, alLeft gives 130 and
    // alRight 110.
    int split = (Align() == alLeft || Align() == alRight) ? x - downPos_.x : y - downPos_.y;
    int s = 0;
    switch (Align()) {
    case alLeft:
        s = control_->Width() + split;
        break;
    case alRight:
        s = control_->Width() - split;
        break;
    case alTop:
        s = control_->Height() + split;
        break;
    case alBottom:
        s = control_->Height() - split;
        break;
    default:
        break;
    }
    return s < minSize_ ? minSize_ : s > maxSize_ ? maxSize_ : s;
}
bool TSplitter::CanResize(int& NewSize) {
    bool accept = true;
    // The handler may change NewSize as well as refuse it; the changed value is not held to the
    // limits again.
    if (OnCanResize)
        OnCanResize(this, NewSize, accept);
    return accept;
}
void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    control_ = FindNeighbour();
    if (!control_)
        return;
    downPos_ = TPoint(X, Y);
    bool horizontal = Align() == alLeft || Align() == alRight;
    // Room left once MinSize and the controls aligned along the same axis, splitter included, are
    // taken off. With a client width of 400, MinSize 30, a neighbour of 100, a splitter of 3 and
    // another panel of 97, this leaves 170; adding the neighbour's own 100 back gives a limit of
    // 270.
    maxSize_ = (horizontal ? Parent()->ClientWidth() : Parent()->ClientHeight()) - minSize_;
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        TControl* c = Parent()->Controls(i);
        if (!c->Visible())
            continue;
        if (horizontal && (c->Align() == alLeft || c->Align() == alRight))
            maxSize_ -= c->Width();
        else if (!horizontal && (c->Align() == alTop || c->Align() == alBottom))
            maxSize_ -= c->Height();
    }
    maxSize_ += horizontal ? control_->Width() : control_->Height();
    oldSize_ = newSize_ = horizontal ? control_->Width() : control_->Height();
}
bool TSplitter::Sizing() {
    // The neighbour may have gone (or moved elsewhere) while the mouse was down.
    if (control_ && Parent())
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (Parent()->Controls(i) == control_)
                return true;
    control_ = nullptr;
    return false;
}
void TSplitter::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!Sizing())
        return;
    int size = SplitSize(X, Y);
    if (!CanResize(size))
        return;
    // SplitSize stops at MinSize, so reaching that limit is what collapses the neighbour: with 30,
    // a mouse position asking for 20 yields 30 and then 0.
    if (autoSnap_ && size <= minSize_)
        size = 0;
    newSize_ = size;
    UpdateControlSize();
}
void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (!Sizing())
        return;
    UpdateControlSize();
    control_ = nullptr;
}
void TSplitter::UpdateControlSize() {
    // An unchanged size ends here, so OnMoved fires for real changes only and MouseUp usually adds
    // none.
    if (newSize_ == oldSize_ || !control_)
        return;
    TControl* c = control_;
    switch (Align()) {
    case alLeft:
        c->SetWidth(newSize_);
        break;
    case alTop:
        c->SetHeight(newSize_);
        break;
    case alRight:
        // The far edge must stay put, so position and size change together while alignment is held
        // off. A neighbour at 300 with width 100 that grows to 120 moves to 280 and still ends at
        // 400.
        Parent()->DisableAlign();
        c->SetBounds(c->Left() + c->Width() - newSize_, c->Top(), newSize_, c->Height());
        Parent()->EnableAlign();
        break;
    case alBottom:
        Parent()->DisableAlign();
        c->SetBounds(c->Left(), c->Top() + c->Height() - newSize_, c->Width(), newSize_);
        Parent()->EnableAlign();
        break;
    default:
        break;
    }
    oldSize_ = newSize_;
    if (OnMoved)
        OnMoved(this);
}

// Timer

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), timer_(new QTimer) {
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
        // An exception from the handler must not pass through Qt's event loop, so it is handled
        // here.
        try {
            if (OnTimer)
                OnTimer(this);
        } catch (...) {
            PeerBridge::HandleException();
        }
    });
    Update();
}
TTimer::~TTimer() {
    timer_->stop();
    delete timer_;
}
void TTimer::SetEnabled(bool v) {
    // Setting the same value again must not restart a period that is already running.
    if (v == enabled_)
        return;
    enabled_ = v;
    Update();
}
void TTimer::SetInterval(unsigned ms) {
    if (ms == interval_)
        return;
    interval_ = ms;
    Update();
}
void TTimer::Update() {
    // Any real change starts a full new period. Disabled or with an interval of 0, the timer stays
    // stopped.
    timer_->stop();
    if (enabled_ && interval_ > 0)
        timer_->start(static_cast<int>(interval_));
}
