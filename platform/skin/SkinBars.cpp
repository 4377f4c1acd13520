/*
 * Implements three skinned controls: a scroll bar, a progress gauge and a tab strip with a page
 * below it. Each computes its geometry from its current size and values whenever it is needed, and
 * painting and mouse handling use the same rectangle methods, so what is drawn and what is clicked
 * agree. PaintSkin draws from pieces of the skin picture and hands over to PaintDefault, which
 * uses plain colours, when the main piece cannot be drawn. Setters bring values into range, then
 * invalidate, and the user's actions reach the owner through event handlers that may be unset.
 */
#include "platform/skin/SkinBars.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/vcl/ImgList.h"

namespace {

// Passes width and height rather than corners, because QRect counts its right and bottom edges as
// inside the rectangle while TRect does not.
QRect Q(const TRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// A piece scaled into a rectangle (no fixed corners).
bool DrawScaled(QPainter& p, const TspSkinData* sd, int picture, const TRect& piece,
                const TRect& to) {
    // A false result means nothing was drawn, so the caller can fall back to plain drawing. Pieces
    // reaching outside the picture count as such a failure.
    if (!sd || piece.IsEmpty() || to.IsEmpty())
        return false;
    const QImage& pic = sd->Picture(picture);
    if (pic.isNull() || piece.right > pic.width() || piece.bottom > pic.height() ||
        piece.left < 0 || piece.top < 0)
        return false;
    p.drawImage(Q(to), pic, Q(piece));
    return true;
}

// A piece stretched in nine parts by its inner rectangle `inner` (relative to the piece).
bool DrawNine(QPainter& p, const TspSkinData* sd, int picture, const TRect& piece,
              const TRect& inner, const TRect& to) {
    if (!sd || piece.IsEmpty() || to.IsEmpty())
        return false;
    if (inner.IsEmpty())
        return DrawScaled(p, sd, picture, piece, to);
    // The corners keep their size and only the inner part takes up the difference. A piece 30 wide
    // with inner 5 to 25, drawn 100 wide, has dx 70 and a new inner of 5 to 95.
    const int dx = to.Width() - piece.Width(), dy = to.Height() - piece.Height();
    const TRect newInner(inner.left, inner.top, inner.right + dx, inner.bottom + dy);
    // The target is too small to hold the fixed corners. Drawn 8 wide, the same piece would get an
    // inner right edge of 3, left of its start at 5, so the whole piece is scaled instead.
    if (newInner.right < newInner.left || newInner.bottom < newInner.top)
        return DrawScaled(p, sd, picture, piece, to);
    QImage out;
    if (!CreateSkinImage(TPoint(inner.left, inner.top), TPoint(inner.right, inner.top),
                         TPoint(inner.left, inner.bottom), TPoint(inner.right, inner.bottom), inner,
                         TPoint(newInner.left, newInner.top), TPoint(newInner.right, newInner.top),
                         TPoint(newInner.left, newInner.bottom),
                         TPoint(newInner.right, newInner.bottom), newInner, out,
                         sd->Picture(picture), piece, to.Width(), to.Height(), true, true, true,
                         true, true, true, spstFull))
        return false;
    p.drawImage(to.left, to.top, out);
    return true;
}

void Arrow(QPainter& p, const QRect& r, int dir, const QColor& c) {
    // dir: 0 left, 1 right, 2 up, 3 down
    const QPoint m = r.center();
    // One fifth of the shorter side, but at least 2 so the arrow stays visible. A 16 by 16 button
    // gives 3, a triangle 6 deep and 12 across.
    const int s = std::max(2, std::min(r.width(), r.height()) / 5);
    QPoint t[3];
    switch (dir) {
    case 0:
        t[0] = {m.x() - s, m.y()}, t[1] = {m.x() + s, m.y() - 2 * s},
        t[2] = {m.x() + s, m.y() + 2 * s};
        break;
    case 1:
        t[0] = {m.x() + s, m.y()}, t[1] = {m.x() - s, m.y() - 2 * s},
        t[2] = {m.x() - s, m.y() + 2 * s};
        break;
    case 2:
        t[0] = {m.x(), m.y() - s}, t[1] = {m.x() - 2 * s, m.y() + s},
        t[2] = {m.x() + 2 * s, m.y() + s};
        break;
    default:
        t[0] = {m.x(), m.y() + s}, t[1] = {m.x() - 2 * s, m.y() - s},
        t[2] = {m.x() + 2 * s, m.y() - s};
    }
    // The painter is left without a pen and with this brush, so later line drawing must set its
    // own pen.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(t, 3);
}

} // namespace

// ---- scroll bar

TspSkinScrollBar::TspSkinScrollBar(TComponent* AOwner) : TspSkinControl(AOwner) {
    FSkinDataName = "hscrollbar";
    SetBounds(0, 0, 200, 16);
}

void TspSkinScrollBar::SetKind(TScrollBarKind k) {
    if (k == kind_)
        return;
    kind_ = k;
    // The record name follows the orientation only while it is still the stock name of the other
    // kind; a name chosen by the owner is kept.
    if (FSkinDataName == (k == sbVertical ? "hscrollbar" : "vscrollbar"))
        SetSkinDataName(k == sbVertical ? "vscrollbar" : "hscrollbar");
    Invalidate();
}

// The last position at which a full page still fits. With a maximum of 100 and a page of 10 it is
// 91, where the page covers 91 to 100. It never falls below min_, which the clamps in this class
// rely on.
int TspSkinScrollBar::MaxPosition() const {
    return std::max(min_, max_ - std::max(pageSize_ - 1, 0));
}

void TspSkinScrollBar::SetPageSize(int v) {
    if (v == pageSize_ || v < 0)
        return;
    pageSize_ = v;
    // A larger page lowers MaxPosition, so the current position is clamped again and OnChange may
    // fire.
    SetParams(position_, min_, max_);
    Invalidate();
}

void TspSkinScrollBar::SetParams(int APosition, int AMin, int AMax) {
    if (AMax < AMin)
        AMax = AMin;
    const bool range = AMin != min_ || AMax != max_;
    min_ = AMin;
    max_ = AMax;
    // Uses the new range, so min_ and max_ must be assigned before this line.
    const int pos = std::clamp(APosition, min_, MaxPosition());
    if (!range && pos == position_)
        return;
    // A change of range alone repaints without calling OnChange; the event is for a moved
    // position.
    const bool moved = pos != position_;
    position_ = pos;
    Invalidate();
    if (moved && OnChange)
        OnChange(this);
}

// Length of each end button along the bar. Buttons are square until the bar gets too short, then
// each takes half: a bar 20 long and 16 thick gets buttons of 10, so they never overlap.
int TspSkinScrollBar::Thickness() const {
    const int len = kind_ == sbHorizontal ? Width() : Height();
    const int t = kind_ == sbHorizontal ? Height() : Width();
    return std::min(t, len / 2);
}

TRect TspSkinScrollBar::UpButtonBounds() const {
    const int t = Thickness();
    return kind_ == sbHorizontal ? TRect(0, 0, t, Height()) : TRect(0, 0, Width(), t);
}

TRect TspSkinScrollBar::DownButtonBounds() const {
    const int t = Thickness();
    return kind_ == sbHorizontal ? TRect(Width() - t, 0, Width(), Height())
                                 : TRect(0, Height() - t, Width(), Height());
}

// The thumb's size shows the share of the range that one page covers, and its start shows the
// position. For a bar of 200 by 16, range 0 to 100 and page 50, the track is 168 and the thumb 168
// * 50 / 101 = 83. At the last position, 51, it starts at 16 + 85 = 101 and ends at 184, right at
// the second button.
TRect TspSkinScrollBar::ThumbBounds() const {
    const int t = Thickness();
    const int len = kind_ == sbHorizontal ? Width() : Height();
    const int track = len - 2 * t;
    const int range = MaxPosition() - min_;
    // An empty rectangle means no thumb, and callers test for it. When a page covers the whole
    // range there is still a thumb, filling the track.
    if (track <= 0 || (range <= 0 && pageSize_ == 0) || !Enabled())
        return TRect();
    int thumb = t;
    // Never shorter than a button is long, so it can still be grabbed in a huge range. The product
    // is taken in 64 bits because track times page can exceed an int.
    if (pageSize_ > 0)
        thumb = std::max(t, static_cast<int>(static_cast<long long>(track) * pageSize_ /
                                             std::max(1, max_ - min_ + 1)));
    thumb = std::min(thumb, track);
    const int start = t + (range > 0 ? static_cast<int>(static_cast<long long>(track - thumb) *
                                                        (position_ - min_) / range)
                                     : 0);
    return kind_ == sbHorizontal ? TRect(start, 0, start + thumb, Height())
                                 : TRect(0, start, Width(), start + thumb);
}

void TspSkinScrollBar::Scroll(TScrollCode code, int newPos) {
    // Callers pass raw sums such as position_ - LargeChange; the clamp here keeps them in range
    // before the handler sees them. OnScroll runs before the position is applied.
    newPos = std::clamp(newPos, min_, MaxPosition());
    if (OnScroll)
        OnScroll(this, code, newPos);
    SetPosition(newPos);
}

// Decides which part was hit and remembers it in pressed_ for MouseMove, MouseUp and painting. The
// buttons are tested first; what remains of the track is split at the thumb's start into page up
// and page down. Without a thumb, a click on the track does nothing.
void TspSkinScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TspSkinControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled())
        return;
    const TPoint pt(X, Y);
    const TRect thumb = ThumbBounds();
    const int at = kind_ == sbHorizontal ? X : Y;
    const int thumbStart = kind_ == sbHorizontal ? thumb.left : thumb.top;
    if (UpButtonBounds().Contains(pt)) {
        pressed_ = Up;
        if (OnDownButtonClick)
            OnDownButtonClick(this);
        else
            Scroll(scLineUp, position_ - SmallChange);
    } else if (DownButtonBounds().Contains(pt)) {
        pressed_ = Down;
        if (OnUpButtonClick)
            OnUpButtonClick(this);
        else
            Scroll(scLineDown, position_ + SmallChange);
    } else if (thumb.Contains(pt)) {
        pressed_ = Thumb;
        // Remembers where within the thumb it was grabbed, so that the thumb does not jump to the
        // pointer on the first move.
        dragOffset_ = at - thumbStart;
    } else if (!thumb.IsEmpty() && at < thumbStart) {
        pressed_ = PageUp;
        Scroll(scPageUp, position_ - LargeChange);
    } else if (!thumb.IsEmpty()) {
        pressed_ = PageDown;
        Scroll(scPageDown, position_ + LargeChange);
    }
    Invalidate();
}

void TspSkinScrollBar::MouseMove(TShiftState Shift, int X, int Y) {
    TspSkinControl::MouseMove(Shift, X, Y);
    if (pressed_ != Thumb)
        return;
    const TRect thumb = ThumbBounds();
    const int t = Thickness();
    const int thumbLen = kind_ == sbHorizontal ? thumb.Width() : thumb.Height();
    // Unlike the track in ThumbBounds, this is the free travel, with the thumb's own length taken
    // off.
    const int track = (kind_ == sbHorizontal ? Width() : Height()) - 2 * t - thumbLen;
    if (track <= 0)
        return;
    const int at = (kind_ == sbHorizontal ? X : Y) - dragOffset_ - t;
    const int range = MaxPosition() - min_;
    // Reverses the start calculation of ThumbBounds, rounding to the nearest position. With 85
    // pixels of travel and a range of 51, a thumb moved 40 pixels gives (2040 + 42) / 85 = 24,
    // which ThumbBounds places at 40 again. Dragging past an end yields a value outside the range,
    // which Scroll clamps.
    Scroll(scTrack,
           min_ + static_cast<int>((static_cast<long long>(at) * range + track / 2) / track));
}

void TspSkinScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TspSkinControl::MouseUp(Button, Shift, X, Y);
    if (pressed_ == None)
        return;
    const bool wasThumb = pressed_ == Thumb;
    // Cleared before the events, so a handler that moves the mouse state or repaints no longer
    // sees a held part.
    pressed_ = None;
    // A finished drag reports scPosition first and then scEndScroll; the buttons and the track
    // report only the latter on release.
    if (wasThumb)
        Scroll(scPosition, position_);
    int pos = position_;
    if (OnScroll)
        OnScroll(this, scEndScroll, pos);
    Invalidate();
}

void TspSkinScrollBar::PaintSkin(QPainter& p) {
    auto* rec = Rec();
    if (!spskin::DrawRecordPiece(p, FSkinData, rec, rec->SkinRect, 0, 0, Width(), Height())) {
        PaintDefault(p);
        return;
    }
    // Picks the picture for one part: pressed wins over hot, and an empty rectangle in the skin
    // falls back to the normal look. mouseIn_ concerns the whole bar, so its parts turn hot
    // together.
    auto piece = [&](const TRect& normal, const TRect& active, const TRect& down, Part part,
                     const TRect& at) {
        TRect r = normal;
        if (pressed_ == part && !down.IsEmpty())
            r = down;
        else if (mouseIn_ && !active.IsEmpty())
            r = active;
        return r;
    };
    const TRect up = UpButtonBounds(), dn = DownButtonBounds(), th = ThumbBounds();
    DrawScaled(p, FSkinData, rec->PictureIndex,
               piece(rec->UpButtonRect, rec->ActiveUpButtonRect, rec->DownUpButtonRect, Up, up),
               up);
    DrawScaled(
        p, FSkinData, rec->PictureIndex,
        piece(rec->DownButtonRect, rec->ActiveDownButtonRect, rec->DownDownButtonRect, Down, dn),
        dn);
    if (!th.IsEmpty()) {
        const TRect thumb =
            piece(rec->ThumbRect, rec->ActiveThumbRect, rec->DownThumbRect, Thumb, th);
        // Both offsets are measured from the piece's top left corner, unlike the gauge's
        // EndOffset. If they enclose nothing, DrawNine scales the whole thumb.
        const TRect inner(rec->ThumbOffset1.x, rec->ThumbOffset1.y, rec->ThumbOffset2.x,
                          rec->ThumbOffset2.y);
        DrawNine(p, FSkinData, rec->PictureIndex, thumb, inner, th);
    }
    const QColor glyph = spskin::ToQColor(rec->GlyphColor);
    // A skin without a picture for a button gets a drawn arrow in its glyph colour instead.
    if (rec->UpButtonRect.IsEmpty())
        Arrow(p, Q(up), kind_ == sbHorizontal ? 0 : 2, glyph);
    if (rec->DownButtonRect.IsEmpty())
        Arrow(p, Q(dn), kind_ == sbHorizontal ? 1 : 3, glyph);
}

void TspSkinScrollBar::PaintDefault(QPainter& p) {
    const TspSkinColors c = spskin::ColorsOf(FSkinData);
    p.fillRect(0, 0, Width(), Height(), spskin::ToQColor(c.cBtnFace).lighter(104));
    const TRect up = UpButtonBounds(), dn = DownButtonBounds(), th = ThumbBounds();
    spskin::DrawDefaultFace(p, Q(up), FSkinData, true, false, pressed_ == Up);
    spskin::DrawDefaultFace(p, Q(dn), FSkinData, true, false, pressed_ == Down);
    const QColor glyph = spskin::ToQColor(Enabled() ? c.cBtnText : c.cGrayText);
    Arrow(p, Q(up), kind_ == sbHorizontal ? 0 : 2, glyph);
    Arrow(p, Q(dn), kind_ == sbHorizontal ? 1 : 3, glyph);
    // Inset by one pixel on each side so that the thumb stands apart from the buttons and the
    // bar's edges.
    if (!th.IsEmpty())
        p.fillRect(Q(th).adjusted(1, 1, -1, -1), spskin::ToQColor(c.cBtnShadow));
}

// ---- gauge

TspSkinGauge::TspSkinGauge(TComponent* AOwner) : TspSkinControl(AOwner) {
    FSkinDataName = "gauge";
    SetBounds(0, 0, 100, 15);
}

void TspSkinGauge::SetMinValue(int v) {
    if (v == min_)
        return;
    min_ = v;
    // Moves the other limit along so that min_ never exceeds max_, as std::clamp requires. Raising
    // the minimum to 150 on a 0 to 100 gauge gives 150 for both limits and for the value.
    max_ = std::max(max_, v);
    value_ = std::clamp(value_, min_, max_);
    Invalidate();
}

void TspSkinGauge::SetMaxValue(int v) {
    if (v == max_)
        return;
    max_ = v;
    min_ = std::min(min_, v);
    value_ = std::clamp(value_, min_, max_);
    Invalidate();
}

void TspSkinGauge::SetValue(int v) {
    v = std::clamp(v, min_, max_);
    if (v == value_)
        return;
    value_ = v;
    Invalidate();
}

// Where the progress may be drawn. The margins around ProgressArea in the skin stay fixed while
// the middle grows: an area of 5 to 95 in a piece 100 wide becomes 5 to 195 on a gauge 200 wide.
// Without such an area a margin of 2 is used.
TRect TspSkinGauge::Area() const {
    auto* rec = Rec();
    if (rec && !rec->ProgressArea.IsEmpty()) {
        const TRect& s = rec->SkinRect;
        const TRect& a = rec->ProgressArea;
        return TRect(a.left - s.left, a.top - s.top, Width() - (s.right - a.right),
                     Height() - (s.bottom - a.bottom));
    }
    return TRect(2, 2, Width() - 2, Height() - 2);
}

TRect TspSkinGauge::ProgressBounds() const {
    const TRect a = Area();
    // An empty range would divide by zero below, so it yields a bar of zero width, which the
    // painters skip.
    if (a.IsEmpty() || max_ <= min_)
        return TRect(a.left, a.top, a.left, a.bottom);
    // At the default width of 100 the plain area is 96 wide, so 50 in a range of 0 to 100 fills 48
    // pixels. The product is widened to 64 bits before the division.
    const int w =
        static_cast<int>(static_cast<long long>(a.Width()) * (value_ - min_) / (max_ - min_));
    return TRect(a.left, a.top, a.left + w, a.bottom);
}

void TspSkinGauge::PaintText(QPainter& p, TColor color) {
    if (!ShowProgressText)
        return;
    auto* rec = Rec();
    // The skin's font needs both a record and UseSkinFont; otherwise the control's own font is
    // used.
    p.setFont(rec && UseSkinFont ? spskin::SkinFont(rec->FontName, rec->FontHeight, rec->FontStyle)
                                 : Font()->ToQFont());
    p.setPen(spskin::ToQColor(color));
    const int pct = max_ > min_ ? (value_ - min_) * 100 / (max_ - min_) : 0;
    // Centred on the whole control rather than on the filled part, so the text does not move with
    // the value.
    p.drawText(QRect(0, 0, Width(), Height()), Qt::AlignCenter,
               QString::fromStdString(ProgressText) + QString::number(pct) + "%");
}

void TspSkinGauge::PaintSkin(QPainter& p) {
    auto* rec = Rec();
    if (!spskin::DrawRecordPiece(p, FSkinData, rec, rec->SkinRect, 0, 0, Width(), Height())) {
        PaintDefault(p);
        return;
    }
    const TRect pr = ProgressBounds();
    if (!pr.IsEmpty()) {
        // EndOffset counts inwards from the piece's right and bottom edges, so it is turned into
        // coordinates relative to the piece here.
        const TRect inner(rec->BeginOffset.x, rec->BeginOffset.y,
                          rec->ProgressRect.Width() - rec->EndOffset.x,
                          rec->ProgressRect.Height() - rec->EndOffset.y);
        if (rec->ProgressStretch) {
            if (!DrawNine(p, FSkinData, rec->PictureIndex, rec->ProgressRect, inner, pr))
                p.fillRect(Q(pr), spskin::ToQColor(spskin::ColorsOf(FSkinData).cHighLight));
        } else {
            // Tiled from the left, the last tile cut.
            for (int x = pr.left; x < pr.right; x += std::max<int>(1, rec->ProgressRect.Width())) {
                // The source is cut to the same width as the target, so the last tile is clipped
                // instead of squeezed: 48 pixels with a tile of 20 are drawn as 20, 20 and 8.
                const int w = std::min<int>(rec->ProgressRect.Width(), pr.right - x);
                DrawScaled(p, FSkinData, rec->PictureIndex,
                           TRect(rec->ProgressRect.left, rec->ProgressRect.top,
                                 rec->ProgressRect.left + w, rec->ProgressRect.bottom),
                           TRect(x, pr.top, x + w, pr.bottom));
            }
        }
    }
    PaintText(p, rec->FontColor);
}

void TspSkinGauge::PaintDefault(QPainter& p) {
    const TspSkinColors c = spskin::ColorsOf(FSkinData);
    p.fillRect(0, 0, Width(), Height(), spskin::ToQColor(c.cWindow));
    p.setPen(spskin::ToQColor(c.cBtnShadow));
    // One less in each direction, because a one-pixel outline in Qt reaches one pixel beyond the
    // given width and height.
    p.drawRect(0, 0, Width() - 1, Height() - 1);
    const TRect pr = ProgressBounds();
    if (!pr.IsEmpty())
        p.fillRect(Q(pr), spskin::ToQColor(Enabled() ? c.cHighLight : c.cGrayText));
    PaintText(p, c.cWindowText);
}

// ---- tab control

TspSkinTabControl::TspSkinTabControl(TComponent* AOwner)
    : TspSkinControl(AOwner), tabs_(std::make_unique<TStringList>()) {
    FSkinDataName = "tab";
    SetTabStop(true);
    SetBounds(0, 0, 300, 120);
    // Keeps the selection valid when the list is edited directly: it moves to the last tab if it
    // is past the end, becomes -1 for an empty list, and goes to the first tab once there is one.
    // The control's own OnChange is not called for this.
    tabs_->OnChange = [this](TObject*) {
        if (tabIndex_ >= tabs_->Count())
            tabIndex_ = tabs_->Count() - 1;
        if (tabIndex_ < 0 && tabs_->Count() > 0)
            tabIndex_ = 0;
        Invalidate();
    };
}

TspSkinTabControl::~TspSkinTabControl() {
    // The callback holds this, so it is detached before the members are destroyed.
    tabs_->OnChange = nullptr;
}

void TspSkinTabControl::SetTabIndex(int i) {
    // -1 is accepted and clears the selection. Selecting the current tab again raises no events.
    if (i < -1 || i >= tabs_->Count() || i == tabIndex_)
        return;
    bool allow = true;
    // The handler can refuse by setting allow to false; the old index is still in place while it
    // runs.
    if (OnChanging)
        OnChanging(this, allow);
    if (!allow)
        return;
    tabIndex_ = i;
    Invalidate();
    if (OnChange)
        OnChange(this);
}

void TspSkinTabControl::SetTabHeight(int h) {
    if (h == tabHeight_ || h < 0)
        return;
    tabHeight_ = h;
    // ClientRect starts below the strip, so child controls have to be placed anew.
    Realign();
    Invalidate();
}

void TspSkinTabControl::SetTabWidth(int w) {
    // A width of 0 is valid and makes Layout measure each caption.
    if (w == tabWidth_ || w < 0)
        return;
    tabWidth_ = w;
    Invalidate();
}

TRect TspSkinTabControl::ClientRect() const {
    // Limited to the control's height so that the rectangle does not turn inside out on a very low
    // control.
    return TRect(0, std::min(tabHeight_, Height()), Width(), Height());
}

// Rebuilds rects_ in control coordinates, already shifted by the scroll amount. It runs before
// each hit test and paint instead of being cached, so changes to captions, images or font need no
// extra notice. scroll_ persists between calls, and the strip moves only when the selected tab
// would be cut off.
void TspSkinTabControl::Layout() const {
    rects_.clear();
    auto* rec = Rec();
    const QFont f =
        rec ? spskin::SkinFont(rec->FontName, rec->FontHeight, rec->FontStyle) : Font()->ToQFont();
    const QFontMetrics fm(f);
    int x = 2;
    for (int i = 0; i < tabs_->Count(); ++i) {
        int w = tabWidth_;
        if (w == 0) {
            // Must match the insets used in PaintTabs. A caption of 50 with a 16-pixel picture and
            // a close button gives 50 + 24 + 20 + 16 = 110; painting then takes 12 on the left, 20
            // for the picture and 28 on the right, leaving exactly 50.
            w = fm.horizontalAdvance(QString::fromStdString(tabs_->Strings(i))) + 24;
            if (Images)
                w += Images->Width() + 4;
            if (ShowCloseButtons)
                w += 16;
        }
        rects_.push_back(TRect(x, 0, x + w, tabHeight_));
        x += w;
    }
    // Tabs wider than the strip scroll so that the selected one shows whole.
    if (tabIndex_ >= 0 && tabIndex_ < static_cast<int>(rects_.size())) {
        const TRect& sel = rects_[tabIndex_];
        // On a control 300 wide, a selected tab at 280 to 360 sets the scroll to 60 and shows at
        // 220 to 300.
        if (sel.right - scroll_ > Width())
            scroll_ = sel.right - Width();
        // Comes second so that the left edge wins when the tab is wider than the control.
        if (sel.left - scroll_ < 2)
            scroll_ = sel.left - 2;
    }
    // Takes back scrolling that is no longer needed after tabs were removed or the control grew;
    // if everything fits, the result is 0.
    scroll_ = std::max(0, std::min(scroll_, x - Width()));
    for (TRect& r : rects_) {
        r.left -= scroll_;
        r.right -= scroll_;
    }
}

TRect TspSkinTabControl::TabRect(int i) const {
    Layout();
    return i >= 0 && i < static_cast<int>(rects_.size()) ? rects_[i] : TRect();
}

// A box of 12 by 12 pixels, centred in height and ending 8 pixels before the tab's right edge. It
// lies within the 28 pixels that PaintTabs keeps free of text.
TRect TspSkinTabControl::CloseBounds(int i) const {
    const TRect r = TabRect(i);
    if (!ShowCloseButtons || r.IsEmpty())
        return TRect();
    const int cy = (r.top + r.bottom) / 2;
    return TRect(r.right - 20, cy - 6, r.right - 8, cy + 6);
}

int TspSkinTabControl::IndexOfTabAt(int X, int Y) const {
    Layout();
    for (size_t i = 0; i < rects_.size(); ++i)
        if (rects_[i].Contains(TPoint(X, Y)))
            return static_cast<int>(i);
    return -1;
}

void TspSkinTabControl::CloseTab(int i) {
    if (i < 0 || i >= tabs_->Count())
        return;
    bool canClose = true;
    // Asked before anything is removed, with the index still valid; the handler can keep the tab
    // by clearing canClose.
    if (OnTabClose)
        OnTabClose(this, i, canClose);
    if (!canClose)
        return;
    // Read before the delete, since the list's change callback may alter tabIndex_.
    const bool wasActive = i == tabIndex_;
    tabs_->Delete(i);
    if (i < tabIndex_)
        --tabIndex_;
    if (OnAfterClose)
        OnAfterClose(this);
    // Closing the selected tab counts as a change even if the index keeps its number, because it
    // now stands for a different tab.
    if (wasActive && OnChange)
        OnChange(this);
}

void TspSkinTabControl::PaintTabs(QPainter& p, bool skin) {
    Layout();
    // Without a record each step below takes its plain branch, so PaintDefault and PaintSkin can
    // share this method.
    auto* rec = skin ? Rec() : nullptr;
    const TspSkinColors c = spskin::ColorsOf(FSkinData);
    for (int i = 0; i < static_cast<int>(rects_.size()); ++i) {
        const TRect& r = rects_[i];
        const bool active = i == tabIndex_, hot = i == hot_;
        TColor color = c.cBtnText;
        bool drawn = false;
        if (rec) {
            TRect piece = rec->TabRect;
            color = rec->FontColor;
            // The selected look goes before the hot one, and the text colour always comes along
            // with the chosen piece.
            if (active && !rec->ActiveTabRect.IsEmpty()) {
                piece = rec->ActiveTabRect;
                color = rec->ActiveFontColor;
            } else if (hot && !rec->MouseInTabRect.IsEmpty()) {
                piece = rec->MouseInTabRect;
                color = rec->MouseInFontColor;
            }
            drawn = DrawNine(p, FSkinData, rec->PictureIndex, piece, rec->ClTabRect, r);
        }
        if (!drawn) {
            // Tabs that are not selected start 2 pixels lower, so the selected one stands out. The
            // right side is pulled in by one to leave a gap to the next tab.
            const QRect q = Q(r).adjusted(0, active ? 0 : 2, -1, 0);
            p.fillRect(q, spskin::ToQColor(active ? c.cWindow
                                           : hot  ? c.cHotHighLight
                                                  : c.cBtnFace));
            p.setPen(spskin::ToQColor(c.cBtnShadow));
            p.drawLine(q.topLeft(), q.topRight());
            p.drawLine(q.topLeft(), q.bottomLeft());
            p.drawLine(q.topRight(), q.bottomRight());
            if (active) {
                p.setPen(spskin::ToQColor(c.cHighLight));
                p.drawLine(q.left() + 1, q.top() + 1, q.right() - 1, q.top() + 1);
            }
        }
        QRect text = Q(r).adjusted(12, 0, ShowCloseButtons ? -28 : -12, 0);
        if (OnDrawSkinTab) {
            QImage* target = dynamic_cast<QImage*>(p.device());
            if (target) {
                // The painter must let go of the image before it is replaced, as the handler draws
                // on a bitmap made from it and the result is assigned back. begin() then starts
                // with fresh settings, so code after this point has to set its own pen and font.
                p.end();
                TBitmap B;
                B.SetImage(*target);
                // The handler writes in the tab's own font and colour, as the strip would.
                TFont* font = B.Canvas()->Font();
                font->Assign(Font());
                if (rec) {
                    font->SetName(rec->FontName);
                    font->SetHeight(rec->FontHeight);
                    font->SetStyle(rec->FontStyle);
                }
                font->SetColor(color);
                // The last argument is a set of bits: 1 for selected, 2 for hot, 3 for both.
                OnDrawSkinTab(this, i, r, B.Canvas(), (active ? 1 : 0) | (hot ? 2 : 0));
                *target = B.Image().convertToFormat(QImage::Format_ARGB32);
                p.begin(target);
            }
        } else {
            if (Images) {
                // The tab's picture is its Objects slot read as an index.
                const int index = static_cast<int>(reinterpret_cast<intptr_t>(tabs_->Objects(i)));
                if (index >= 0 && index < Images->Count())
                    p.drawImage(text.left(), r.top + (r.Height() - Images->Height()) / 2,
                                Images->Image(index));
                text.setLeft(text.left() + Images->Width() + 4);
            }
            p.setFont(rec ? spskin::SkinFont(rec->FontName, rec->FontHeight, rec->FontStyle)
                          : Font()->ToQFont());
            p.setPen(spskin::ToQColor(color));
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QString::fromStdString(tabs_->Strings(i)));
        }
        if (ShowCloseButtons) {
            // CloseBounds runs Layout again, which refills rects_, so the reference r must not be
            // used from here on.
            const TRect cb = CloseBounds(i);
            // The skin's picture is preferred; a missing or unusable one leaves a cross drawn in
            // the tab's text colour.
            if (!(rec && DrawScaled(p, FSkinData, rec->PictureIndex, rec->CloseButtonRect, cb))) {
                p.setPen(QPen(spskin::ToQColor(color), 1.5));
                p.drawLine(cb.left + 3, cb.top + 3, cb.right - 3, cb.bottom - 3);
                p.drawLine(cb.right - 3, cb.top + 3, cb.left + 3, cb.bottom - 3);
            }
        }
    }
}

void TspSkinTabControl::PaintSkin(QPainter& p) {
    auto* rec = Rec();
    const TspSkinColors c = spskin::ColorsOf(FSkinData);
    p.fillRect(0, 0, Width(), tabHeight_, spskin::ToQColor(c.cBtnFace));
    // Drawn over the plain fill, so the strip has a background even if the skin brings none or its
    // piece cannot be drawn.
    if (!rec->TabsBGRect.IsEmpty())
        DrawScaled(p, FSkinData, rec->PictureIndex, rec->TabsBGRect,
                   TRect(0, 0, Width(), tabHeight_));
    // The page is skipped when the strip takes up the whole height. If its piece fails,
    // PaintDefault paints the strip, page and tabs afresh, hence the return before PaintTabs.
    if (Height() > tabHeight_ &&
        !spskin::DrawRecordPiece(p, FSkinData, rec, rec->SkinRect, 0, tabHeight_, Width(),
                                 Height() - tabHeight_)) {
        PaintDefault(p);
        return;
    }
    PaintTabs(p, true);
}

void TspSkinTabControl::PaintDefault(QPainter& p) {
    const TspSkinColors c = spskin::ColorsOf(FSkinData);
    p.fillRect(0, 0, Width(), Height(), spskin::ToQColor(c.cBtnFace));
    p.fillRect(0, tabHeight_, Width(), Height() - tabHeight_, spskin::ToQColor(c.cWindow));
    p.setPen(spskin::ToQColor(c.cBtnShadow));
    // The top edge lies on the strip's last row, and the tabs are painted afterwards so that their
    // fill covers the line beneath them.
    p.drawRect(0, tabHeight_ - 1, Width() - 1, Height() - tabHeight_);
    PaintTabs(p, false);
}

void TspSkinTabControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TspSkinControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    const int i = IndexOfTabAt(X, Y);
    if (i < 0)
        return;
    // The close box lies inside its tab, so it is tested first; a click on it closes the tab
    // without selecting it.
    if (CloseBounds(i).Contains(TPoint(X, Y)))
        CloseTab(i);
    else
        SetTabIndex(i);
}

void TspSkinTabControl::MouseMove(TShiftState Shift, int X, int Y) {
    TspSkinControl::MouseMove(Shift, X, Y);
    const int i = IndexOfTabAt(X, Y);
    // Repaints only when the pointer reaches another tab or leaves them, not on each move.
    if (i != hot_) {
        hot_ = i;
        Invalidate();
    }
}

void TspSkinTabControl::MouseLeave() {
    // Cleared before the base class runs, so a repaint it may cause no longer shows a hot tab.
    hot_ = -1;
    TspSkinControl::MouseLeave();
}
