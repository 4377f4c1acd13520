/*
 * Carries out canvas drawing as GDI calls on the current context, either the canvas's own or one
 * lent through SetHandle. A drawing method raises Changing, has Realize select the tools it needs,
 * makes the GDI call and raises Changed. Realize remembers which context it last prepared and the
 * revision of each tool selected there, so unchanged tools are not selected again. Whatever
 * switches or resets the context must therefore clear realizedDC_, or drawing would go on with the
 * wrong pen, brush or font.
 */
#include "platform/vcl/graphics/Canvas.h"

#include "platform/vcl/graphics/Bitmap.h"

#include <QFontMetrics>

TCanvas::TCanvas() : own_(new GdiDC) {}

// Frees only the canvas's own context; a lent one stays with its lender.
TCanvas::~TCanvas() {
    delete own_;
}

void TCanvas::Changing() {
    if (OnChanging)
        OnChanging(this);
}

void TCanvas::Changed() {
    if (OnChange)
        OnChange(this);
}

// The flags say which tools the coming call uses. A tool left out stays stale in the context until
// a later call asks for it, and Handle() asks for all three.
void TCanvas::Realize(bool font, bool pen, bool brush) {
    HDC dc = CurrentDC();
    if (realizedDC_ != dc) {
        realizedDC_ = dc;
        // A different context has none of our tools selected. Zero stands for "not selected yet",
        // which works as long as no tool reports revision 0.
        fontRev_ = penRev_ = brushRev_ = 0;
    }
    if (font && fontRev_ != font_.Revision()) {
        SelectObject(dc, font_.Handle());
        SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(font_.Color())));
        fontRev_ = font_.Revision();
    }
    // For example, with penRev_ at 3 and the pen at 3 nothing happens; once the pen reports 4, it
    // is selected again and 4 is stored.
    if (pen && penRev_ != pen_.Revision()) {
        SelectObject(dc, pen_.Handle());
        SetROP2(dc, pen_.Rop2());
        penRev_ = pen_.Revision();
    }
    if (brush && brushRev_ != brush_.Revision()) {
        SelectObject(dc, brush_.Handle());
        SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(brush_.Color())));
        // Only a solid brush gives text and the gaps of broken lines an opaque background; the
        // other styles let the surface show through.
        SetBkMode(dc, brush_.Style() == bsSolid ? OPAQUE : TRANSPARENT);
        brushRev_ = brush_.Revision();
    }
}

HDC TCanvas::Handle() {
    Realize(true, true, true);
    return CurrentDC();
}

void TCanvas::SetHandle(HDC dc) {
    // Lending the canvas its own context counts as returning to it, so borrowed_ is non-null only
    // for an outside one.
    borrowed_ = dc == own_ ? nullptr : dc;
    // Cleared even when the same context is lent again, since its owner may have selected other
    // tools meanwhile.
    realizedDC_ = nullptr;
}

// Binding concerns the canvas's own context only; while another is lent, drawing still goes to
// that one.
void TCanvas::BindPainter(QPainter* painter, const QRegion* updateRegion) {
    own_->BindPainter(painter, updateRegion);
}

void TCanvas::Unbind() {
    own_->UnbindPainter();
}

bool TCanvas::IsBound() const {
    return own_->IsBound();
}

void TCanvas::SetTargetBitmap(HBITMAP bitmap) {
    // A new bitmap handle gets a fresh context, as in the class library; the canvas selects
    // its pen, brush and font again.
    own_->SetTargetBitmap(bitmap);
    // The reset drops the selected tools, so the cached record has to be cleared with it.
    own_->ResetState();
    realizedDC_ = nullptr;
}

void TCanvas::ReleasePainter() {
    own_->ReleasePainter();
}

void TCanvas::Refresh() {
    realizedDC_ = nullptr;
}

// The position lives in the current context, not in the canvas, so it changes when another context
// is lent.
TPoint TCanvas::PenPos() const {
    POINT p{};
    GetCurrentPositionEx(CurrentDC(), &p);
    return TPoint(p);
}

// Paints nothing, so it raises neither Changing nor Changed.
void TCanvas::MoveTo(int x, int y) {
    MoveToEx(CurrentDC(), x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
    // Raised before Realize, so a handler that alters the pen or brush still affects this line.
    // The other drawing methods keep the same order.
    Changing();
    Realize(false, true, true);
    ::LineTo(CurrentDC(), x, y);
    Changed();
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    Changing();
    Realize(false, true, true);
    ::Rectangle(CurrentDC(), left, top, right, bottom);
    Changed();
}

void TCanvas::FillRect(const TRect& r) {
    Changing();
    // The brush is passed to the call by handle, but realizing it also sets the background colour
    // and mode that go with it.
    Realize(false, false, true);
    ::FillRect(CurrentDC(), &r, brush_.Handle());
    Changed();
}

void TCanvas::FrameRect(const TRect& r) {
    Changing();
    Realize(false, false, true);
    ::FrameRect(CurrentDC(), &r, brush_.Handle());
    Changed();
}

void TCanvas::DrawFocusRect(const TRect& r) {
    Changing();
    Realize(false, false, true);
    ::DrawFocusRect(CurrentDC(), &r);
    Changed();
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int w, int h) {
    Changing();
    Realize(false, true, true);
    ::RoundRect(CurrentDC(), left, top, right, bottom, w, h);
    Changed();
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    Changing();
    Realize(false, true, true);
    ::Ellipse(CurrentDC(), left, top, right, bottom);
    Changed();
}

void TCanvas::Polygon(const TPoint* points, int count) {
    Changing();
    Realize(false, true, true);
    ::Polygon(CurrentDC(), points, count);
    Changed();
}

void TCanvas::Polyline(const TPoint* points, int count) {
    Changing();
    Realize(false, true, true);
    ::Polyline(CurrentDC(), points, count);
    Changed();
}

void TCanvas::PolyBezier(const TPoint* points, int count) {
    Changing();
    Realize(false, true, true);
    ::PolyBezier(CurrentDC(), points, static_cast<DWORD>(count));
    Changed();
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    Changing();
    Realize(false, true, true);
    ::Arc(CurrentDC(), x1, y1, x2, y2, x3, y3, x4, y4);
    Changed();
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    Changing();
    Realize(false, true, true);
    ::Pie(CurrentDC(), x1, y1, x2, y2, x3, y3, x4, y4);
    Changed();
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    Changing();
    Realize(false, true, true);
    ::Chord(CurrentDC(), x1, y1, x2, y2, x3, y3, x4, y4);
    Changed();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    Changing();
    Realize(true, false, true);
    HDC dc = CurrentDC();
    ::ExtTextOut(dc, x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
    // The text call leaves the pen position alone, so it is moved here: text 35 wide drawn at x =
    // 10 leaves the pen at 45, with y unchanged.
    MoveToEx(dc, x + TextWidth(text), y, nullptr);
    Changed();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text) {
    Changing();
    Realize(true, false, true);
    UINT options = ETO_CLIPPED;
    // The fill uses the background colour, which Realize took from the brush; a clear brush leaves
    // the rectangle as it was.
    if (brush_.Style() != bsClear)
        options |= ETO_OPAQUE;
    ::ExtTextOut(CurrentDC(), x, y, options, &rect, text.data(), static_cast<UINT>(text.size()),
                 nullptr);
    Changed();
}

void TCanvas::TextRect(TRect& rect, const std::string& text, TTextFormat format) {
    Changing();
    Realize(true, false, true);
    ::DrawText(CurrentDC(), text.data(), static_cast<int>(text.size()), &rect, format);
    Changed();
}

// Needs only the font and paints nothing, so it raises no events and may be called in the middle
// of a drawing method, as TextOut does.
TSize TCanvas::TextExtent(const std::string& text) {
    Realize(true, false, false);
    SIZE s{};
    GetTextExtentPoint32(CurrentDC(), text.data(), static_cast<int>(text.size()), &s);
    return TSize(s);
}

int TCanvas::TextWidth(const std::string& text) {
    return TextExtent(text).cx;
}

int TCanvas::TextHeight(const std::string& text) {
    return TextExtent(text).cy;
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    // A missing or empty picture returns before Changing, so no change is reported for it.
    if (!graphic || graphic->Empty())
        return;
    Changing();
    Realize(false, true, true);
    // The picture draws at its natural size and calls back into this canvas, usually through
    // Handle(), to reach the context.
    graphic->Draw(this, Bounds(x, y, graphic->Width(), graphic->Height()));
    Changed();
}

void TCanvas::Draw(int x, int y, TGraphic* graphic, BYTE opacity) {
    if (!graphic || graphic->Empty())
        return;
    Changing();
    Realize(false, true, true);
    graphic->DrawTransparent(this, Bounds(x, y, graphic->Width(), graphic->Height()), opacity);
    Changed();
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
    if (!graphic || graphic->Empty())
        return;
    Changing();
    Realize(false, true, true);
    graphic->Draw(this, rect);
    Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect) {
    if (!source)
        return;
    Changing();
    // The brush is selected because copy modes such as cmPatCopy combine it with the pixels.
    Realize(false, false, true);
    HDC src = source->Handle();
    ::StretchBlt(CurrentDC(), dest.left, dest.top, dest.Width(), dest.Height(), src,
                 sourceRect.left, sourceRect.top, sourceRect.Width(), sourceRect.Height(),
                 copyMode_);
    Changed();
}

void TCanvas::BrushCopy(const TRect& dest, TBitmap* bitmap, const TRect& source, TColor key) {
    if (!bitmap || bitmap->Empty())
        return;
    // There is no Realize here: a colour-keyed copy uses none of the target's pen, brush or font.
    Changing();
    ::TransparentBlt(CurrentDC(), dest.left, dest.top, dest.Width(), dest.Height(),
                     bitmap->Canvas()->Handle(), source.left, source.top, source.Width(),
                     source.Height(), static_cast<UINT>(ColorToRGB(key)));
    Changed();
}

TColor TCanvas::Pixels(int x, int y) {
    const COLORREF c = ::GetPixel(CurrentDC(), x, y);
    // 0xFFFFFFFF is GDI's answer for a pixel it cannot read, such as one outside the clip, and
    // callers get -1 for it.
    return c == 0xFFFFFFFF ? -1 : static_cast<TColor>(c);
}

void TCanvas::SetPixels(int x, int y, TColor color) {
    Changing();
    ::SetPixel(CurrentDC(), x, y, static_cast<COLORREF>(ColorToRGB(color)));
    Changed();
}

TRect TCanvas::ClipRect() {
    RECT r{};
    GetClipBox(CurrentDC(), &r);
    return TRect(r);
}

void TCanvas::SetClipRegion(HRGN region) {
    SelectClipRgn(CurrentDC(), region);
}

// Can only narrow the present clip; SetClipRegion is the way to widen or remove it.
void TCanvas::IntersectClip(const TRect& r) {
    ::IntersectClipRect(CurrentDC(), r.left, r.top, r.right, r.bottom);
}

// The mutex is recursive, so one thread may nest locks, with one Unlock for each. The drawing
// methods do not lock by themselves; threads sharing a canvas must do it around them.
void TCanvas::Lock() {
    lock_.lock();
    ++lockCount_;
}

void TCanvas::Unlock() {
    // Counted down while the mutex is still held, so changes to the count never overlap.
    --lockCount_;
    lock_.unlock();
}

// On success the caller owes an Unlock, just as after Lock; on failure the count is untouched.
bool TCanvas::TryLock() {
    if (!lock_.try_lock())
        return false;
    ++lockCount_;
    return true;
}
