// TCanvas: the class library's drawing surface over an HDC (Gdi.h).
//
// Seam with the control side: a control's canvas has nothing to paint on until its paint event
// lends it the widget's painter:
//
//     void Peer::paintEvent(QPaintEvent* e) {
//         QPainter p(this);
//         canvas->BindPainter(&p, &e->region()); // ClipRect() then reports the update area
//         control->Paint();                      // the Part's drawing code, GDI calls included
//         canvas->Unbind();                      // before p ends
//     }
//
// Outside a bound paint, drawing calls on such a canvas do nothing, while measuring
// (TextWidth, TextExtent, GetTextExtentPoint32 on its Handle) works at any time. A TBitmap's
// canvas owns a painter on the bitmap's pixels (opened on demand, closed whenever the bitmap is
// read or resized). A printer page is bound the same way as a paint event. SetHandle lends an
// existing HDC instead (owner-drawn items).
//
// Pen, brush and font changes reach the HDC before the next drawing call or Handle() access,
// as in the class library: a solid brush makes text backgrounds opaque in its colour, a clear
// brush makes them transparent; the font colour becomes the text colour.
#pragma once

#include "platform/vcl/graphics/GraphicsObjects.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class TGraphic;
class TBitmap;
class TCanvas;

using TCanvasNotifyEvent = std::function<void(TCanvas* sender)>;

// TextRect formats: DrawText flags under the class library's names.
using TTextFormat = UINT;
inline constexpr TTextFormat tfLeft = DT_LEFT;
inline constexpr TTextFormat tfTop = DT_TOP;
inline constexpr TTextFormat tfCenter = DT_CENTER;
inline constexpr TTextFormat tfRight = DT_RIGHT;
inline constexpr TTextFormat tfVerticalCenter = DT_VCENTER;
inline constexpr TTextFormat tfBottom = DT_BOTTOM;
inline constexpr TTextFormat tfWordBreak = DT_WORDBREAK;
inline constexpr TTextFormat tfSingleLine = DT_SINGLELINE;
inline constexpr TTextFormat tfExpandTabs = DT_EXPANDTABS;
inline constexpr TTextFormat tfNoClip = DT_NOCLIP;
inline constexpr TTextFormat tfCalcRect = DT_CALCRECT;
inline constexpr TTextFormat tfNoPrefix = DT_NOPREFIX;
inline constexpr TTextFormat tfEndEllipsis = DT_END_ELLIPSIS;
inline constexpr TTextFormat tfPathEllipsis = DT_PATH_ELLIPSIS;
inline constexpr TTextFormat tfWordEllipsis = DT_WORD_ELLIPSIS;

using TCopyMode = DWORD;
inline constexpr TCopyMode cmSrcCopy = SRCCOPY;
inline constexpr TCopyMode cmSrcPaint = SRCPAINT;
inline constexpr TCopyMode cmSrcAnd = SRCAND;
inline constexpr TCopyMode cmSrcInvert = SRCINVERT;
inline constexpr TCopyMode cmSrcErase = SRCERASE;
inline constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
inline constexpr TCopyMode cmMergePaint = MERGEPAINT;
inline constexpr TCopyMode cmPatCopy = PATCOPY;
inline constexpr TCopyMode cmDstInvert = DSTINVERT;
inline constexpr TCopyMode cmBlackness = BLACKNESS;
inline constexpr TCopyMode cmWhiteness = WHITENESS;

class TCanvas {
public:
    TCanvas();
    virtual ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TFont* Font() { return &font_; }
    void SetFont(const TFont* f) { font_.Assign(f); }
    TPen* Pen() { return &pen_; }
    void SetPen(const TPen* p) { pen_.Assign(p); }
    TBrush* Brush() { return &brush_; }
    void SetBrush(const TBrush* b) { brush_.Assign(b); }

    // The device context with the canvas's pen, brush and font selected.
    HDC Handle();
    // Lends an outside HDC (nullptr goes back to the canvas's own).
    void SetHandle(HDC dc);
    bool HandleAllocated() const { return true; }
    // The control side's seam (see the top of this file).
    void BindPainter(QPainter* painter, const QRegion* updateRegion = nullptr);
    void Unbind();
    bool IsBound() const;
    // Paints on a bitmap with an own painter, from a fresh context state; the bitmap canvas
    // uses it whenever its handle changes (resize, assign, new handle).
    void SetTargetBitmap(HBITMAP bitmap);
    void ReleasePainter();
    // Makes the canvas select its pen, brush and font again at the next call.
    void Refresh();

    TPoint PenPos() const;
    void SetPenPos(const TPoint& p) { MoveTo(p.x, p.y); }
    TCopyMode CopyMode() const { return copyMode_; }
    void SetCopyMode(TCopyMode m) { copyMode_ = m; }

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
    void FillRect(const TRect& r);
    void FrameRect(const TRect& r);
    void DrawFocusRect(const TRect& r);
    void RoundRect(int left, int top, int right, int bottom, int w, int h);
    void RoundRect(const TRect& r, int w, int h) {
        RoundRect(r.left, r.top, r.right, r.bottom, w, h);
    }
    void Ellipse(int left, int top, int right, int bottom);
    void Ellipse(const TRect& r) { Ellipse(r.left, r.top, r.right, r.bottom); }
    // count is the number of points (not the last index).
    void Polygon(const TPoint* points, int count);
    void Polygon(const std::vector<TPoint>& points) {
        Polygon(points.data(), static_cast<int>(points.size()));
    }
    void Polyline(const TPoint* points, int count);
    void Polyline(const std::vector<TPoint>& points) {
        Polyline(points.data(), static_cast<int>(points.size()));
    }
    void PolyBezier(const TPoint* points, int count);
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

    // Text at (x, y) (top-left of the text cell); the pen position moves to its end.
    void TextOut(int x, int y, const std::string& text);
    // Text at (x, y) clipped to the rectangle, which a solid brush fills first.
    void TextRect(const TRect& rect, int x, int y, const std::string& text);
    // DrawText-style placement; with tfCalcRect the rectangle receives the size needed.
    void TextRect(TRect& rect, const std::string& text, TTextFormat format);
    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text);
    TSize TextExtent(const std::string& text);

    void Draw(int x, int y, TGraphic* graphic);
    // With an opacity (0..255) the graphic is blended.
    void Draw(int x, int y, TGraphic* graphic, BYTE opacity);
    void StretchDraw(const TRect& rect, TGraphic* graphic);
    void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);
    // Copies the bitmap part, leaving out the pixels of the key colour.
    void BrushCopy(const TRect& dest, TBitmap* bitmap, const TRect& source, TColor key);

    TColor Pixels(int x, int y);
    void SetPixels(int x, int y, TColor color);

    // The clip box (the update area during a bound paint, else the whole surface).
    TRect ClipRect();
    // Limits drawing to a region (device coordinates); nullptr removes the clip.
    void SetClipRegion(HRGN region);
    void IntersectClip(const TRect& r);

    // A lock for canvases that threads share (printer pages).
    void Lock();
    void Unlock();
    bool TryLock();
    int LockCount() const { return lockCount_; }

    TCanvasNotifyEvent OnChange;
    TCanvasNotifyEvent OnChanging;

protected:
    virtual void Changing();
    virtual void Changed();

private:
    HDC CurrentDC() const { return borrowed_ ? borrowed_ : own_; }
    void Realize(bool font, bool pen, bool brush);

    TFont font_;
    TPen pen_;
    TBrush brush_;
    HDC own_;
    HDC borrowed_ = nullptr;
    HDC realizedDC_ = nullptr;
    unsigned fontRev_ = 0;
    unsigned penRev_ = 0;
    unsigned brushRev_ = 0;
    TCopyMode copyMode_ = cmSrcCopy;
    std::recursive_mutex lock_;
    int lockCount_ = 0;
};
