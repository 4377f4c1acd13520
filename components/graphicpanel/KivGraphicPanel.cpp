/*
 * Paints a panel of light-weight items through a GDI+ back buffer and routes mouse, cursor and
 * hint messages to them. The base class owns the buffer and copies the clipped part to the screen;
 * the panel fills it with a cached background composite and then the items in collection order.
 * Layout turns client size, start size and show style into a work rectangle and two factors, which
 * are pushed into each item. Mouse handlers hit-test the items, update their statuses and keep the
 * pressed, clicked and active item for clicks, cursor and hints. Changes to items and image lists
 * come back through a link and follower callbacks, which trigger repaints and clear pointers that
 * would go stale.
 */
#include "components/graphicpanel/KivGraphicPanel.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHelpEvent>
#include <QObject>
#include <QToolTip>
#include <QWidget>

#include "components/graphicpanel/KivGraphicPanelUtils.h"
#include "platform/vcl/Forms.h"

namespace vcl {
QCursor CursorFor(TCursor id); // the screen's cursor slots
} // namespace vcl

namespace {

int MsgX(LPARAM l) {
    // The cast to SHORT keeps the sign. With the mouse captured, a point left of the panel has a
    // low word such as 0xFFFB, which must read as -5 and not 65531.
    return static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(l)));
}
int MsgY(LPARAM l) {
    return static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(l)));
}

// Turns the peer's tooltip requests into CM_HINTSHOW, so the panel decides per item. It is
// installed after the class library's own filter and therefore runs first.
class HintFilter : public QObject {
public:
    explicit HintFilter(TKivCustomGraphicPanel* panel) : panel_(panel) {}
    // Returning false lets other events pass on to the widget. Tooltip requests are consumed with
    // true whether or not a hint is shown, so the filters behind this one don't show a second one.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::ToolTip)
            return false;
        auto* he = static_cast<QHelpEvent*>(e);
        TKivHintInfo info;
        info.HintControl = panel_;
        info.CursorPos = TPoint(he->pos().x(), he->pos().y());
        // Runs through Dispatch into CMHintShow, which fills HintStr. A result of 0 permits the
        // hint; anything else suppresses it.
        const LRESULT r = panel_->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
        if (r == 0 && !info.HintStr.empty() && Application->ShowHint()) {
            // A hint may hold two parts split by a bar, as in "Open|Opens a file": the long part
            // goes to the application's hint, the short one into the tooltip.
            Application->SetHint(GetLongHint(info.HintStr));
            QToolTip::showText(he->globalPos(), QString::fromStdString(GetShortHint(info.HintStr)),
                               static_cast<QWidget*>(watched));
        } else {
            QToolTip::hideText();
            e->ignore();
        }
        return true;
    }

private:
    TKivCustomGraphicPanel* panel_;
};

} // namespace

// TBitmapGraphicControl

TBitmapGraphicControl::TBitmapGraphicControl(TComponent* AOwner) : TCustomControl(AOwner) {
    // GDI+ has to run before any of its objects is made. As this is the base class, it starts
    // before the panel's members are built and stops after they are gone.
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&gdiplusToken_, &input, nullptr);
}

TBitmapGraphicControl::~TBitmapGraphicControl() {
    // The bitmap has to go before GdiplusShutdown; as a member it would otherwise be destroyed
    // after this body, with GDI+ already stopped.
    backBuffer_.reset();
    Gdiplus::GdiplusShutdown(gdiplusToken_);
}

void TBitmapGraphicControl::Loaded() {
    TCustomControl::Loaded();
    if (!ComponentState().Contains(csDesigning))
        CreateBackBuffer();
}

void TBitmapGraphicControl::CreateBackBuffer() {
    // At least one pixel each way, since a bitmap can't have a zero side: a client area of 0 by 30
    // gives a 1 by 30 buffer.
    const int w = std::max(ClientWidth(), 1), h = std::max(ClientHeight(), 1);
    backBuffer_ = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppARGB);
}

void TBitmapGraphicControl::Resize() {
    CreateBackBuffer();
    TCustomControl::Resize();
}

void TBitmapGraphicControl::Dispatch(void* Message) {
    auto& m = *static_cast<TMessage*>(Message);
    if (m.Msg == WM_ERASEBKGND) {
        m.Result = 0; // the back buffer covers everything
        return;
    }
    TCustomControl::Dispatch(Message);
}

void TBitmapGraphicControl::Paint() {
    // Compares with the same minimum of 1 that CreateBackBuffer uses; otherwise an empty client
    // area would rebuild the buffer on each paint.
    if (!backBuffer_ || static_cast<int>(backBuffer_->GetWidth()) != std::max(ClientWidth(), 1) ||
        static_cast<int>(backBuffer_->GetHeight()) != std::max(ClientHeight(), 1))
        CreateBackBuffer(); // a panel made at run time without a load or a resize yet
    TRect clip = Canvas()->ClipRect();
    // A pixel of margin hides seams of fractional item edges.
    clip =
        TRect(std::max(clip.left - 1, 0), std::max(clip.top - 1, 0),
              std::min(clip.right + 1, ClientWidth()), std::min(clip.bottom + 1, ClientHeight()));
    if (clip.right <= clip.left || clip.bottom <= clip.top)
        return;
    const Gdiplus::Rect area(clip.left, clip.top, clip.Width(), clip.Height());
    {
        // Only the clip area of the buffer is redrawn; the rest keeps what earlier paints left
        // there. The inner block ends this Graphics before the buffer is copied to the screen.
        Gdiplus::Graphics g(backBuffer_.get());
        PaintGdi(&g, area);
        // Draws into the buffer over the items, so its output reaches the screen in the same copy
        // and doesn't flicker.
        if (OnDrawGdi)
            OnDrawGdi(&g, area);
    }
    {
        Gdiplus::Graphics screen(Canvas()->Handle());
        screen.SetPageUnit(Gdiplus::UnitPixel);
        screen.DrawImage(backBuffer_.get(), area.X, area.Y, area.X, area.Y, area.Width, area.Height,
                         Gdiplus::UnitPixel);
    }
    // Draws straight on the canvas after the copy, so this output is on top of everything and
    // isn't kept in the buffer.
    if (OnDraw)
        OnDraw(Canvas());
}

// TKivCustomGraphicPanel

TKivCustomGraphicPanel::TKivCustomGraphicPanel(TComponent* AOwner)
    : TBitmapGraphicControl(AOwner), items_(std::make_unique<TKivGraphicControls>(this)),
      backgroundImage_(std::make_unique<TPicture>()) {
    // backgroundImage_ is made in the initialiser list because this call can reach
    // MarkBackgroundDirty, which dereferences it.
    SetColor(clWhite);
    SetShowHint(true);
    link_.OnChange = [this](TKivLink* l) { LinkChanged(l); };
    // From here on the items' changes arrive in LinkChanged. The collection holds a pointer to
    // link_, so the destructor has to unregister it.
    items_->RegisterLink(&link_);
    backgroundImage_->OnChange = [this](TGraphic*) {
        MarkBackgroundDirty();
        Invalidate();
    };
    hintFilter_ = new HintFilter(this);
    if (Peer())
        Peer()->installEventFilter(hintFilter_);
}

TKivCustomGraphicPanel::~TKivCustomGraphicPanel() {
    // Teardown order matters: the filter leaves the peer before it is deleted, and the link is
    // unregistered before the items go, so their removal doesn't call back into a half-destroyed
    // panel.
    if (Peer())
        Peer()->removeEventFilter(hintFilter_);
    delete hintFilter_;
    items_->UnregisterLink(&link_);
    // Each followed list still holds this panel as a follower and may outlive it, so the panel
    // signs off from all of them.
    for (TCustomImageList* l : followed_)
        kivimagelists::Unfollow(l, this);
    followed_.clear();
    backgroundImage_->OnChange = nullptr;
    items_.reset();
    composite_.reset();
}

void TKivCustomGraphicPanel::Loaded() {
    TBitmapGraphicControl::Loaded();
    if (showStyle_ != ssNormal) {
        // -1 means no start size was given. The client size at load then becomes the design size,
        // so the items begin at factor 1 and scale from there. With ssNormal nothing is scaled and
        // the value stays -1.
        if (startWidth_ == -1)
            startWidth_ = ClientWidth();
        if (startHeight_ == -1)
            startHeight_ = ClientHeight();
    }
    MarkBackgroundDirty();
    LayoutControls();
}

void TKivCustomGraphicPanel::Resize() {
    TBitmapGraphicControl::Resize();
    MarkBackgroundDirty();
    LayoutControls();
}

void TKivCustomGraphicPanel::SetStartWidth(int v) {
    if (v == startWidth_)
        return;
    startWidth_ = v;
    LayoutControls();
    MarkBackgroundDirty(); // the picture follows the work rectangle
    Invalidate();
}

void TKivCustomGraphicPanel::SetStartHeight(int v) {
    if (v == startHeight_)
        return;
    startHeight_ = v;
    LayoutControls();
    MarkBackgroundDirty();
    Invalidate();
}

void TKivCustomGraphicPanel::SetShowStyle(TShowStyle s) {
    if (s == showStyle_)
        return;
    showStyle_ = s;
    LayoutControls();
    MarkBackgroundDirty();
    Invalidate();
}

void TKivCustomGraphicPanel::SetColor(TColor c) {
    if (c == Color())
        return;
    TBitmapGraphicControl::SetColor(c);
    MarkBackgroundDirty(); // the composite holds the colour under the picture
    Invalidate();
}

void TKivCustomGraphicPanel::SetBackgroundImageIndex(int i) {
    if (i == backgroundImageIndex_)
        return;
    backgroundImageIndex_ = i;
    MarkBackgroundDirty();
    Invalidate();
}

void TKivCustomGraphicPanel::SetBackgroundImages(TCustomImageList* list) {
    if (list == backgroundImages_)
        return;
    TCustomImageList* old = backgroundImages_;
    // Stored before ListInUse(old) is asked; otherwise the old list would still count as used by
    // the panel and never be unfollowed here.
    backgroundImages_ = list;
    if (old && !ListInUse(old)) {
        kivimagelists::Unfollow(old, this);
        followed_.erase(std::remove(followed_.begin(), followed_.end(), old), followed_.end());
    }
    // A list shared with items may be followed already. followed_ holds each list once, which
    // keeps Follow and Unfollow calls paired.
    if (list && std::find(followed_.begin(), followed_.end(), list) == followed_.end()) {
        kivimagelists::Follow(list, this);
        followed_.push_back(list);
    }
    MarkBackgroundDirty();
    Invalidate();
}

void TKivCustomGraphicPanel::SetSmoothing(SmoothingQualityMode m) {
    if (m == smoothing_)
        return;
    smoothing_ = m;
    smoothingMode_ = m == sqmHighSpeed     ? Gdiplus::SmoothingModeHighSpeed
                     : m == sqmHighQuality ? Gdiplus::SmoothingModeHighQuality
                                           : Gdiplus::SmoothingModeNone;
    Invalidate();
}

void TKivCustomGraphicPanel::LayoutControls() {
    // During a snapshot the work size is that of the target bitmap, set by GetSnapShot, and must
    // not be replaced by the client size.
    if (!snapshot_) {
        workWidth_ = ClientWidth();
        workHeight_ = ClientHeight();
    }
    const double W = workWidth_, H = workHeight_;
    const bool designing = ComponentState().Contains(csDesigning);
    // Scaling needs positive start sizes; others keep the factor 1 rather than divide by zero.
    const bool haveW = startWidth_ > 0, haveH = startHeight_ > 0;
    workRect_ = Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(W), static_cast<Gdiplus::REAL>(H));
    if (showStyle_ == ssKeepAspect && haveW && haveH && W > 0) {
        // Fits the start ratio into the work size and centres it. Start 400 by 200 gives r = 0.5.
        // In 800 by 600 the height becomes 400 with 100 free above and below. In 1000 by 400 a
        // full width would need height 500, so the else branch uses width 800 with 100 free at
        // each side. Both cases scale by 2.
        const double r = static_cast<double>(startHeight_) / startWidth_;
        if (H >= W * r)
            workRect_ =
                Gdiplus::RectF(0, static_cast<Gdiplus::REAL>((H - W * r) / 2),
                               static_cast<Gdiplus::REAL>(W), static_cast<Gdiplus::REAL>(W * r));
        else
            workRect_ =
                Gdiplus::RectF(static_cast<Gdiplus::REAL>((W - H / r) / 2), 0,
                               static_cast<Gdiplus::REAL>(H / r), static_cast<Gdiplus::REAL>(H));
    }
    (void)designing;
    factorX_ = factorY_ = 1.0;
    // Proportional scales each axis on its own, so items can be distorted: start 400 by 200 in 800
    // by 600 gives factors 2 and 3.
    if (showStyle_ == ssProportional) {
        if (haveW)
            factorX_ = W / startWidth_;
        if (haveH)
            factorY_ = H / startHeight_;
    } else if (showStyle_ == ssKeepAspect) {
        // Taken from the fitted work rectangle and not the client size, which makes both factors
        // equal when both start sizes are positive.
        if (haveW)
            factorX_ = workRect_.Width / startWidth_;
        if (haveH)
            factorY_ = workRect_.Height / startHeight_;
    }
    // Holds back the collection's Update until every item has its new factors and offsets, instead
    // of reporting item by item.
    items_->BeginUpdate();
    for (int i = 0; i < items_->Count(); ++i)
        LayoutControl(items_->GetGraphicControl(i));
    items_->EndUpdate();
}

void TKivCustomGraphicPanel::LayoutControl(TKivGraphicControl* item) {
    // Also used for a single newly added item, which takes the factors and work rectangle of the
    // last LayoutControls.
    item->SetAspect(0, factorX_);
    item->SetAspect(1, factorY_);
    item->SetOffset(0, workRect_.X);
    item->SetOffset(1, workRect_.Y);
}

// Tells whether the panel or an item still refers to the list. It looks at the current fields, so
// callers must have replaced the old reference before asking.
bool TKivCustomGraphicPanel::ListInUse(TCustomImageList* list) const {
    if (list == backgroundImages_)
        return true;
    for (int i = 0; i < items_->Count(); ++i) {
        auto* it = items_->GetGraphicControl(i);
        if (it->IconImages() == list || it->BackgroundImages() == list)
            return true;
    }
    return false;
}

// Marks the cached background stale and adjusts its bitmap, but draws nothing: BuildComposite does
// that at the next paint, so several changes in a row cost one rebuild.
void TKivCustomGraphicPanel::MarkBackgroundDirty() {
    compositeDirty_ = true;
    const bool picture = backgroundImage_->Graphic() && !backgroundImage_->Graphic()->Empty();
    const bool listEntry = backgroundImages_ && backgroundImageIndex_ != -1;
    // With no picture and no list entry a cache would be wasted; a null composite_ makes PaintGdi
    // fill the clip with the plain colour.
    if (!picture && !listEntry) {
        composite_.reset();
        return;
    }
    const int w = std::max(snapshot_ ? workWidth_ : ClientWidth(), 1);
    const int h = std::max(snapshot_ ? workHeight_ : ClientHeight(), 1);
    // The bitmap is reused while its size fits; the dirty flag alone forces new content.
    if (!composite_ || static_cast<int>(composite_->GetWidth()) != w ||
        static_cast<int>(composite_->GetHeight()) != h)
        composite_ = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppARGB);
}

void TKivCustomGraphicPanel::BuildComposite() {
    if (!compositeDirty_ || !composite_)
        return;
    Gdiplus::Graphics g(composite_.get());
    g.SetPageUnit(Gdiplus::UnitPixel);
    // The bitmap may hold the previous background, so it is wiped first. With clNone no colour is
    // filled in and the uncovered parts stay transparent.
    g.Clear(Gdiplus::Color(0, 0, 0, 0));
    if (Color() != clNone) {
        Gdiplus::SolidBrush b(Gdiplus::Color(TColorToColor(Color())));
        g.FillRectangle(&b, 0, 0, static_cast<INT>(composite_->GetWidth()),
                        static_cast<INT>(composite_->GetHeight()));
    }
    std::unique_ptr<Gdiplus::Bitmap> picture;
    // The panel's own picture wins over the image list entry when both are set.
    if (backgroundImage_->Graphic() && !backgroundImage_->Graphic()->Empty())
        picture.reset(TGraphicToBitmap(backgroundImage_->Graphic()));
    else
        picture.reset(TGraphicToBitmap(backgroundImages_, backgroundImageIndex_));
    // Stretches the picture to the work rectangle, so it scales and moves along with the items;
    // margins outside show the colour underneath. If the list yields no bitmap, just the colour
    // remains.
    if (picture)
        g.DrawImage(picture.get(), workRect_);
    compositeDirty_ = false;
}

void TKivCustomGraphicPanel::PaintGdi(Gdiplus::Graphics* g, const Gdiplus::Rect& clip) {
    // While locked_ is set nothing is drawn into the target, which keeps its earlier content.
    if (locked_ || !g)
        return;
    g->SetPageUnit(Gdiplus::UnitPixel);
    g->SetSmoothingMode(smoothingMode_);
    BuildComposite();
    if (composite_) {
        g->DrawImage(composite_.get(), clip.X, clip.Y, clip.X, clip.Y, clip.Width, clip.Height,
                     Gdiplus::UnitPixel);
    } else {
        Gdiplus::SolidBrush b(Gdiplus::Color(TColorToColor(Color())));
        g->FillRectangle(&b, clip);
    }
    const double cl = clip.X, ct = clip.Y, cr = clip.X + clip.Width, cb = clip.Y + clip.Height;
    for (int i = 0; i < items_->Count(); ++i) {
        auto* it = items_->GetGraphicControl(i);
        if (!it->Visible())
            continue;
        const auto& r = it->ControlRect();
        // The comparisons are strict: an item spanning 50 to 100 doesn't touch a clip that starts
        // at 100 and is skipped.
        if (r.X < cr && r.X + r.Width > cl && r.Y < cb && r.Y + r.Height > ct)
            it->Draw(g);
    }
}

// Renders the panel at the size of the bitmap, not of the window. It borrows the live layout for
// this: items and background are laid out for the bitmap, painted, then laid out again for the
// client area. A null or empty bitmap is ignored.
void TKivCustomGraphicPanel::GetSnapShot(TBitmap* bitmap) {
    if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0)
        return;
    // Set before the layout calls, since LayoutControls and MarkBackgroundDirty choose between
    // client and work size by this flag.
    snapshot_ = true;
    workWidth_ = bitmap->Width();
    workHeight_ = bitmap->Height();
    LayoutControls();
    MarkBackgroundDirty();
    {
        Gdiplus::Bitmap shot(workWidth_, workHeight_, Gdiplus::PixelFormat32bppARGB);
        {
            Gdiplus::Graphics g(&shot);
            PaintGdi(&g, Gdiplus::Rect(0, 0, workWidth_, workHeight_));
        }
        bitmap->SetImage(shot.Pixels());
    }
    // Cleared before the second layout, so that it picks up the client size again and restores the
    // items' screen positions.
    snapshot_ = false;
    LayoutControls();
    MarkBackgroundDirty();
    Invalidate();
}

void TKivCustomGraphicPanel::NeedTextRect(TKivGraphicControl* item, const std::string& text,
                                          Gdiplus::RectF& out) {
    out = Gdiplus::RectF();
    if (!item)
        return;
    // Measuring needs a Graphics but draws nothing, so one pixel is enough. This lets callers
    // measure outside a paint.
    Gdiplus::Bitmap scratch(1, 1, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(&scratch);
    g.SetPageUnit(Gdiplus::UnitPixel);
    int fitted = 0, lines = 0;
    item->NeedTextRect(&g, text, fitted, lines, out);
}

void TKivCustomGraphicPanel::RepaintControl(TKivGraphicControl* item) {
    if (locked_ || !item)
        return;
    const auto& r = item->ControlRect();
    // Widens the area by a pixel on each side, because item edges can be fractional. An item at X
    // 10.5 with width 20 ends at 30.5 and gives the range 9 to 31.
    const int l = static_cast<int>(r.X - 1), t = static_cast<int>(r.Y - 1);
    const int rr = static_cast<int>(r.X + r.Width + 1), b = static_cast<int>(r.Y + r.Height + 1);
    if (Peer())
        Peer()->update(QRect(l, t, rr - l, b - t));
}

// Hidden and disabled items are never hit. OnControlMouseEnter can still veto, and it is asked on
// every test inside the rectangle, not just when the mouse enters, so handlers should be quick.
bool TKivCustomGraphicPanel::ControlContainsPoint(TKivGraphicControl* item, int x, int y) const {
    if (!item || !item->Visible() || !item->Enabled())
        return false;
    const auto& r = item->ControlRect();
    // Left and top edges belong to the item, right and bottom don't, so items that share an edge
    // are not both hit by one point.
    if (!(r.X <= x && x < r.X + r.Width && r.Y <= y && y < r.Y + r.Height))
        return false;
    bool enter = true;
    if (OnControlMouseEnter)
        OnControlMouseEnter(item, x, y, enter);
    return enter;
}

bool TKivCustomGraphicPanel::IsActiveControl(TKivGraphicControl* item) const {
    // Uses the current position of the mouse and not that of a message, which may be older.
    POINT p{};
    GetCursorPos(&p);
    const TPoint c = ScreenToClient(TPoint(p.x, p.y));
    return ControlContainsPoint(item, c.x, c.y);
}

void TKivCustomGraphicPanel::SetStatus(TKivGraphicControl* item, TKivGraphicControlStatuses s) {
    // SetStatuses returns the previous set, so OnChangeStatus is raised only on a real change and
    // receives the old statuses; the new ones are already in the item.
    const TKivGraphicControlStatuses old = item->SetStatuses(s);
    if (!(old == s) && OnChangeStatus)
        OnChangeStatus(item, old);
}

void TKivCustomGraphicPanel::SetCursorAgain() {
    // Sends the message Windows would send for a mouse move in the client area, so the cursor is
    // updated at once through WMSetCursor, without waiting for the mouse to move.
    Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(Handle()),
            MAKELONG(static_cast<WORD>(HTCLIENT), static_cast<WORD>(WM_MOUSEMOVE)));
}

void TKivCustomGraphicPanel::Dispatch(void* Message) {
    auto& m = *static_cast<TMessage*>(Message);
    // The four mouse handlers pass the message to the base class themselves; the cursor and hint
    // messages end here.
    switch (m.Msg) {
    case WM_LBUTTONDOWN:
        WMLButtonDown(m);
        break;
    case WM_LBUTTONUP:
        WMLButtonUp(m);
        break;
    case WM_MOUSEMOVE:
        WMMouseMove(m);
        break;
    case WM_MOUSELEAVE:
        WMMouseLeave(m);
        break;
    case WM_SETCURSOR:
        WMSetCursor(m);
        break;
    case CM_HINTSHOW:
        CMHintShow(m);
        break;
    case CM_SHOWHINTCHANGED:
        showHintCopy_ = ShowHint();
        TBitmapGraphicControl::Dispatch(Message);
        break;
    default:
        TBitmapGraphicControl::Dispatch(Message);
        break;
    }
}

void TKivCustomGraphicPanel::WMLButtonDown(TMessage& m) {
    const int x = MsgX(m.LParam), y = MsgY(m.LParam);
    pressed_ = nullptr;
    for (int i = 0; i < items_->Count(); ++i) {
        auto* it = items_->GetGraphicControl(i);
        TKivGraphicControlStatuses s = it->Statuses();
        if (ControlContainsPoint(it, x, y)) {
            s << gcsSelected << gcsHot << gcsPressed;
            // Where items overlap, each one under the point gets the statuses, but the last in the
            // collection becomes pressed_. That is the one painted on top.
            pressed_ = it;
        } else {
            // A press elsewhere also removes the selection, so pressing on an empty spot deselects
            // all items.
            s >> gcsSelected >> gcsHot >> gcsPressed;
        }
        SetStatus(it, s);
    }
    SetCursorAgain();
    TBitmapGraphicControl::Dispatch(&m);
}

void TKivCustomGraphicPanel::WMLButtonUp(TMessage& m) {
    const int x = MsgX(m.LParam), y = MsgY(m.LParam);
    TKivGraphicControl* last = nullptr;
    for (int i = 0; i < items_->Count(); ++i) {
        auto* it = items_->GetGraphicControl(i);
        TKivGraphicControlStatuses s = it->Statuses();
        if (ControlContainsPoint(it, x, y)) {
            s >> gcsPressed;
            s << gcsHot;
            last = it;
        } else {
            // gcsSelected is left alone: an item selected by the press stays selected when the
            // button is released outside it.
            s >> gcsHot >> gcsPressed;
        }
        SetStatus(it, s);
    }
    // A click counts when press and release have the same topmost item. The test for last keeps
    // null equal to null, a press and release on empty ground, from passing as a match. It is set
    // before the base class gets the message, so a Click raised from there already sees it.
    clicked_ = (last && last == pressed_) ? last : nullptr;
    SetCursorAgain();
    pressed_ = nullptr;
    TBitmapGraphicControl::Dispatch(&m);
}

void TKivCustomGraphicPanel::WMMouseMove(TMessage& m) {
    TBitmapGraphicControl::Dispatch(&m);
    const int x = MsgX(m.LParam), y = MsgY(m.LParam);
    TKivGraphicControl* last = nullptr;
    for (int i = 0; i < items_->Count(); ++i) {
        auto* it = items_->GetGraphicControl(i);
        TKivGraphicControlStatuses s = it->Statuses();
        if (ControlContainsPoint(it, x, y)) {
            s << gcsHot;
            last = it;
        } else {
            // Leaving the item drops its pressed look but not pressed_, so dragging off and back
            // before the release still makes a click.
            s >> gcsHot >> gcsPressed;
        }
        SetStatus(it, s);
    }
    // On a change of item, including to none, the running hint is cancelled so the old item's text
    // doesn't linger.
    if (last != active_) {
        active_ = last;
        Application->CancelHint();
    }
    SetCursorAgain();
}

void TKivCustomGraphicPanel::WMMouseLeave(TMessage& m) {
    for (int i = 0; i < items_->Count(); ++i) {
        auto* it = items_->GetGraphicControl(i);
        TKivGraphicControlStatuses s = it->Statuses();
        // No point is tested here, so OnControlMouseEnter isn't asked. The selection survives the
        // mouse leaving the panel.
        s >> gcsHot >> gcsPressed;
        SetStatus(it, s);
    }
    TBitmapGraphicControl::Dispatch(&m);
}

void TKivCustomGraphicPanel::WMSetCursor(TMessage& m) {
    TCursor c = Cursor();
    // The item's cursor replaces the panel's when it is not 0. Only then is Result set to 1, the
    // value that marks the message as handled.
    if (active_ && active_->Cursor() != 0 && Visible() && !ComponentState().Contains(csDesigning)) {
        c = active_->Cursor();
        m.Result = 1;
    }
    shownCursor_ = c;
    if (Peer())
        Peer()->setCursor(vcl::CursorFor(c));
}

void TKivCustomGraphicPanel::CMHintShow(TMessage& m) {
    auto* info = reinterpret_cast<TKivHintInfo*>(m.LParam);
    // Starts with refusal; the branches below set 0 once they have a text to show.
    m.Result = 1;
    if (!info)
        return;
    // An item under the mouse decides alone: if it has no hint or ShowHint is off, no tooltip
    // appears, and the panel's own hint is not used instead.
    if (active_) {
        if (active_->ShowHint() && !active_->Hint().empty()) {
            info->HintStr = active_->Hint();
            m.Result = 0;
        }
        return;
    }
    if (!showOnlyControlsHint_ && ShowHint() && !Hint().empty()) {
        info->HintStr = Hint();
        m.Result = 0;
    }
}

void TKivCustomGraphicPanel::Click() {
    // clicked_ comes from the last button release and is null when no item was clicked, so
    // handlers must allow for a null item.
    if (OnClick)
        OnClick(this, clicked_);
}

void TKivCustomGraphicPanel::DblClick() {
    if (OnDblClick)
        OnDblClick(this, clicked_);
}

void TKivCustomGraphicPanel::LinkChanged(TKivLink* l) {
    switch (l->Kind) {
    case lkChanged:
        if (l->Control) {
            // Repaints just the item's present rectangle. The cursor is set again because the
            // change may concern the cursor of the item under a resting mouse.
            RepaintControl(l->Control);
            SetCursorAgain();
        } else {
            Invalidate();
        }
        break;
    case lkAdded:
        if (l->Control) {
            // The item's update lock is held while its two factors and two offsets are set, so
            // that it counts as updating until the layout is complete.
            l->Control->BeginUpdate();
            LayoutControl(l->Control);
            l->Control->EndUpdate();
        }
        break;
    case lkRemoved:
        // These three are bare pointers to items; they are cleared here so that later clicks,
        // hints or cursor messages don't reach a removed item.
        if (pressed_ == l->Control)
            pressed_ = nullptr;
        if (clicked_ == l->Control)
            clicked_ = nullptr;
        if (active_ == l->Control)
            active_ = nullptr;
        break;
    case lkImageListChanged: {
        TCustomImageList* old = l->OldImageList;
        // Works only if the item has stored its new list before telling the panel, since ListInUse
        // reads the items' current lists. A list that another item or the panel still uses stays
        // followed.
        if (old && !ListInUse(old)) {
            kivimagelists::Unfollow(old, this);
            followed_.erase(std::remove(followed_.begin(), followed_.end(), old), followed_.end());
        }
        if (TCustomImageList* nl = l->NewImageList;
            nl && std::find(followed_.begin(), followed_.end(), nl) == followed_.end()) {
            kivimagelists::Follow(nl, this);
            followed_.push_back(nl);
        }
        break;
    }
    default:
        break;
    }
}

void TKivCustomGraphicPanel::ImageListChanged(TCustomImageList* list) {
    // Reacts to the panel's own list alone; items are followers themselves and have their own
    // ImageListChanged.
    if (list == backgroundImages_) {
        MarkBackgroundDirty();
        Invalidate();
    }
}

void TKivCustomGraphicPanel::ImageListDestroyed(TCustomImageList* list) {
    // The list is going away, so it is just forgotten and not unfollowed; if it stayed here, the
    // destructor would call Unfollow with a dead pointer.
    followed_.erase(std::remove(followed_.begin(), followed_.end(), list), followed_.end());
    if (list == backgroundImages_) {
        // Cleared before MarkBackgroundDirty, which would otherwise still count the list as a
        // background source. Without a picture the composite is now dropped and the plain colour
        // is painted.
        backgroundImages_ = nullptr;
        MarkBackgroundDirty();
    }
    for (int i = 0; i < items_->Count(); ++i)
        items_->GetGraphicControl(i)->DropImageList(list);
    Invalidate();
}

void TKivCustomGraphicPanel::Notification(TComponent* AComponent, TOperation Operation) {
    TBitmapGraphicControl::Notification(AComponent, Operation);
}
