// Gdiplus::Graphics: drawing on an image or on a device context (a TCanvas handle, a memory DC,
// a bound paint or printer painter). On a device context it paints through the context's
// painter with the context's clip, and keeps its own transform, clip and quality settings.
#pragma once

#include "platform/gdiplus/GdiplusObjects.h"

#include <memory>
#include <vector>

namespace Gdiplus {

// The overloads with bodies for INT, Point and Rect arguments end in a REAL or RectF form, so a
// change to that form reaches them as well. An Image keeps its Graphics objects in users_ and
// reaches into their private members to close painters before its pixels change, so the two
// classes have to be changed together.
class Graphics {
public:
    explicit Graphics(HDC dc);
    explicit Graphics(Image* image);
    // The image may be destroyed first. Its destructor has then ended the painter and set image_
    // to null, so cleanup here cannot count on an image being present.
    ~Graphics();
    // An Image refers to its Graphics objects by plain pointers in users_. A copy would be a
    // second object on the same image that the list does not know of, and own_ and saved_ have a
    // single owner in any case.
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    // The caller owns the new object and has to delete it; the same holds for FromImage.
    static Graphics* FromHDC(HDC dc) { return new Graphics(dc); }
    static Graphics* FromImage(Image* image) { return new Graphics(image); }

    // Reading does not reset the status, so two calls in a row give the same answer.
    Status GetLastStatus() const { return lastStatus_; }
    // The argument is ignored and lastStatus_ is left as it was, so an earlier failure can still
    // be read after a Flush.
    Status Flush(INT = 0) { return Ok; }
    // The device context; on an image a temporary one until ReleaseHDC.
    HDC GetHDC();
    void ReleaseHDC(HDC dc);

    Status Clear(const Color& color);

    Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
    // A call that mixes INT and REAL arguments fits neither overload better and does not compile;
    // callers have to settle on one type for all the coordinates.
    Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2) {
        // The casts choose the REAL overload. Without them the four INT values would match this
        // same method again and the call would never end. The other INT overloads cast for the
        // same reason.
        return DrawLine(pen, static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2),
                        static_cast<REAL>(y2));
    }
    Status DrawLine(const Pen* pen, const PointF& a, const PointF& b) {
        return DrawLine(pen, a.X, a.Y, b.X, b.Y);
    }
    // Takes two steps: Point members are INT, so the call goes to the INT overload, which casts
    // and calls the REAL one.
    Status DrawLine(const Pen* pen, const Point& a, const Point& b) {
        return DrawLine(pen, a.X, a.Y, b.X, b.Y);
    }
    Status DrawLines(const Pen* pen, const PointF* points, INT count);
    Status DrawLines(const Pen* pen, const Point* points, INT count);
    Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL w, REAL h);
    // REAL is a float, so whole numbers convert exactly up to 16777216; larger ones may be rounded
    // to a neighbour.
    Status DrawRectangle(const Pen* pen, INT x, INT y, INT w, INT h) {
        return DrawRectangle(pen, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w),
                             static_cast<REAL>(h));
    }
    Status DrawRectangle(const Pen* pen, const RectF& r) {
        return DrawRectangle(pen, r.X, r.Y, r.Width, r.Height);
    }
    // Rect members are INT, so this goes through the INT overload, while the RectF form above
    // reaches the REAL one directly.
    Status DrawRectangle(const Pen* pen, const Rect& r) {
        return DrawRectangle(pen, r.X, r.Y, r.Width, r.Height);
    }
    Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL w, REAL h);
    Status DrawEllipse(const Pen* pen, INT x, INT y, INT w, INT h) {
        return DrawEllipse(pen, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w),
                           static_cast<REAL>(h));
    }
    Status DrawEllipse(const Pen* pen, const RectF& r) {
        return DrawEllipse(pen, r.X, r.Y, r.Width, r.Height);
    }
    Status DrawEllipse(const Pen* pen, const Rect& r) {
        return DrawEllipse(pen, r.X, r.Y, r.Width, r.Height);
    }
    Status DrawArc(const Pen* pen, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep);
    // DrawArc has no INT form with separate coordinates, so whole-number arguments convert to REAL
    // by themselves and cannot lead back to a forwarding overload.
    Status DrawArc(const Pen* pen, const RectF& r, REAL start, REAL sweep) {
        return DrawArc(pen, r.X, r.Y, r.Width, r.Height, start, sweep);
    }
    Status DrawPie(const Pen* pen, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep);
    Status DrawPie(const Pen* pen, const RectF& r, REAL start, REAL sweep) {
        return DrawPie(pen, r.X, r.Y, r.Width, r.Height, start, sweep);
    }
    Status DrawPolygon(const Pen* pen, const PointF* points, INT count);
    Status DrawPolygon(const Pen* pen, const Point* points, INT count);
    Status DrawBezier(const Pen* pen, const PointF& p1, const PointF& p2, const PointF& p3,
                      const PointF& p4);
    Status DrawBeziers(const Pen* pen, const PointF* points, INT count);
    Status DrawCurve(const Pen* pen, const PointF* points, INT count, REAL tension = 0.5f);
    Status DrawPath(const Pen* pen, const GraphicsPath* path);

    Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL w, REAL h);
    Status FillRectangle(const Brush* brush, INT x, INT y, INT w, INT h) {
        return FillRectangle(brush, static_cast<REAL>(x), static_cast<REAL>(y),
                             static_cast<REAL>(w), static_cast<REAL>(h));
    }
    Status FillRectangle(const Brush* brush, const RectF& r) {
        return FillRectangle(brush, r.X, r.Y, r.Width, r.Height);
    }
    Status FillRectangle(const Brush* brush, const Rect& r) {
        return FillRectangle(brush, r.X, r.Y, r.Width, r.Height);
    }
    Status FillRectangles(const Brush* brush, const RectF* rects, INT count);
    Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL w, REAL h);
    Status FillEllipse(const Brush* brush, INT x, INT y, INT w, INT h) {
        return FillEllipse(brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w),
                           static_cast<REAL>(h));
    }
    Status FillEllipse(const Brush* brush, const RectF& r) {
        return FillEllipse(brush, r.X, r.Y, r.Width, r.Height);
    }
    Status FillEllipse(const Brush* brush, const Rect& r) {
        return FillEllipse(brush, r.X, r.Y, r.Width, r.Height);
    }
    Status FillPie(const Brush* brush, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep);
    Status FillPie(const Brush* brush, const RectF& r, REAL start, REAL sweep) {
        return FillPie(brush, r.X, r.Y, r.Width, r.Height, start, sweep);
    }
    // Under the alternate rule an area enclosed twice by the outline counts as outside, so a
    // self-crossing shape can keep a hole; pass FillModeWinding where that is not wanted.
    Status FillPolygon(const Brush* brush, const PointF* points, INT count,
                       FillMode mode = FillModeAlternate);
    Status FillPolygon(const Brush* brush, const Point* points, INT count,
                       FillMode mode = FillModeAlternate);
    Status FillPath(const Brush* brush, const GraphicsPath* path);
    Status FillRegion(const Brush* brush, const Region* region);

    // Images are taken at 96 pixels per inch whatever their files say.
    Status DrawImage(Image* image, REAL x, REAL y);
    Status DrawImage(Image* image, INT x, INT y) {
        return DrawImage(image, static_cast<REAL>(x), static_cast<REAL>(y));
    }
    Status DrawImage(Image* image, const PointF& p) { return DrawImage(image, p.X, p.Y); }
    Status DrawImage(Image* image, REAL x, REAL y, REAL w, REAL h);
    Status DrawImage(Image* image, INT x, INT y, INT w, INT h) {
        return DrawImage(image, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w),
                         static_cast<REAL>(h));
    }
    Status DrawImage(Image* image, const RectF& r) {
        return DrawImage(image, r.X, r.Y, r.Width, r.Height);
    }
    Status DrawImage(Image* image, const Rect& r) {
        return DrawImage(image, r.X, r.Y, r.Width, r.Height);
    }
    // Part of the image (unscaled) at a point.
    Status DrawImage(Image* image, REAL x, REAL y, REAL sx, REAL sy, REAL sw, REAL sh, Unit unit);
    // With eight numbers the first pair is the place to draw at and the next four are the part of
    // the image. There is no target size here, unlike the overloads that take a dest rectangle.
    Status DrawImage(Image* image, INT x, INT y, INT sx, INT sy, INT sw, INT sh, Unit unit) {
        return DrawImage(image, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(sx),
                         static_cast<REAL>(sy), static_cast<REAL>(sw), static_cast<REAL>(sh), unit);
    }
    Status DrawImage(Image* image, const RectF& dest, REAL sx, REAL sy, REAL sw, REAL sh, Unit unit,
                     const ImageAttributes* attributes = nullptr, void* callback = nullptr,
                     void* callbackData = nullptr);
    Status DrawImage(Image* image, const Rect& dest, INT sx, INT sy, INT sw, INT sh, Unit unit,
                     const ImageAttributes* attributes = nullptr, void* callback = nullptr,
                     void* callbackData = nullptr) {
        // Both conversions are needed to select the RectF overload. With dest left as a Rect, this
        // method would fit the first argument better and compete for the call.
        return DrawImage(image, RectF(dest), static_cast<REAL>(sx), static_cast<REAL>(sy),
                         static_cast<REAL>(sw), static_cast<REAL>(sh), unit, attributes, callback,
                         callbackData);
    }
    // Passes no attributes, so they stay null; a caller who needs ImageAttributes has to use the
    // form with separate source numbers.
    Status DrawImage(Image* image, const RectF& dest, const RectF& source, Unit unit) {
        return DrawImage(image, dest, source.X, source.Y, source.Width, source.Height, unit);
    }

    // length -1: zero-terminated.
    Status DrawString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                      const StringFormat* format, const Brush* brush);
    Status DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                      const Brush* brush);
    Status DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                      const StringFormat* format, const Brush* brush);
    Status MeasureString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                         const StringFormat* format, RectF* bounds, INT* codepointsFitted = nullptr,
                         INT* linesFilled = nullptr) const;
    Status MeasureString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                         RectF* bounds) const;
    Status MeasureString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                         const StringFormat* format, RectF* bounds) const;
    Status MeasureString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                         RectF* bounds) const;
    Status MeasureString(const WCHAR* text, INT length, const Font* font, const SizeF& area,
                         const StringFormat* format, SizeF* size, INT* codepointsFitted = nullptr,
                         INT* linesFilled = nullptr) const;
    // One region per character range of the format, in the layout of DrawString.
    Status MeasureCharacterRanges(const WCHAR* text, INT length, const Font* font,
                                  const RectF& layout, const StringFormat* format, INT count,
                                  Region* regions) const;

    Status SetSmoothingMode(SmoothingMode m);
    SmoothingMode GetSmoothingMode() const { return smoothing_; }
    // Only stores the hint: a painter that is already open is not touched here, and lastStatus_ is
    // not written. The pixel offset, compositing mode and compositing quality setters work the
    // same way.
    Status SetTextRenderingHint(TextRenderingHint h) {
        textHint_ = h;
        return Ok;
    }
    TextRenderingHint GetTextRenderingHint() const { return textHint_; }
    Status SetInterpolationMode(InterpolationMode m);
    InterpolationMode GetInterpolationMode() const { return interpolation_; }
    Status SetPixelOffsetMode(PixelOffsetMode m) {
        pixelOffset_ = m;
        return Ok;
    }
    PixelOffsetMode GetPixelOffsetMode() const { return pixelOffset_; }
    Status SetCompositingMode(CompositingMode m) {
        compositing_ = m;
        return Ok;
    }
    CompositingMode GetCompositingMode() const { return compositing_; }
    Status SetCompositingQuality(CompositingQuality q) {
        compositingQuality_ = q;
        return Ok;
    }
    CompositingQuality GetCompositingQuality() const { return compositingQuality_; }
    // The value is dropped and cannot be read back, so text drawing cannot depend on it.
    Status SetTextContrast(UINT) { return Ok; }
    // Only pixel units are supported (UnitPixel, UnitDisplay, UnitWorld).
    Status SetPageUnit(Unit unit);
    Unit GetPageUnit() const { return pageUnit_; }
    Status SetPageScale(REAL scale);
    REAL GetPageScale() const { return pageScale_; }
    REAL GetDpiX() const;
    REAL GetDpiY() const;

    Status SetClip(const Graphics* g, CombineMode mode = CombineModeReplace);
    Status SetClip(const RectF& r, CombineMode mode = CombineModeReplace);
    Status SetClip(const Rect& r, CombineMode mode = CombineModeReplace) {
        return SetClip(RectF(r), mode);
    }
    Status SetClip(const GraphicsPath* path, CombineMode mode = CombineModeReplace);
    Status SetClip(const Region* region, CombineMode mode = CombineModeReplace);
    Status SetClip(HRGN region, CombineMode mode = CombineModeReplace);
    // Passes the mode explicitly because SetClip replaces the clip by default. With a clip over x
    // from 0 to 100, intersecting with 50 to 150 leaves 50 to 100.
    Status IntersectClip(const RectF& r) { return SetClip(r, CombineModeIntersect); }
    Status IntersectClip(const Rect& r) { return SetClip(RectF(r), CombineModeIntersect); }
    Status IntersectClip(const Region* r) { return SetClip(r, CombineModeIntersect); }
    // Removes r from the clip: 0 to 100 without 50 to 150 leaves 0 to 50.
    Status ExcludeClip(const RectF& r) { return SetClip(r, CombineModeExclude); }
    Status ExcludeClip(const Rect& r) { return SetClip(RectF(r), CombineModeExclude); }
    Status ExcludeClip(const Region* r) { return SetClip(r, CombineModeExclude); }
    Status ResetClip();
    Status GetClip(Region* region) const;
    Status GetClipBounds(RectF* r) const;
    Status GetClipBounds(Rect* r) const;
    Status GetVisibleClipBounds(RectF* r) const;
    BOOL IsClipEmpty() const;
    BOOL IsVisible(REAL x, REAL y) const;
    BOOL IsVisible(const RectF& r) const;
    Status TranslateClip(REAL dx, REAL dy);

    // With the default prepend order the newest step acts on a point first. After a translation by
    // 10 and then a scale by 2, x = 1 becomes 2 and then 12; had the scale been appended, it would
    // become 11 and then 22.
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);
    Status MultiplyTransform(const Matrix* m, MatrixOrder order = MatrixOrderPrepend);
    Status SetTransform(const Matrix* m);
    Status GetTransform(Matrix* m) const;
    Status ResetTransform();

    GraphicsState Save();
    Status Restore(GraphicsState state);
    GraphicsContainer BeginContainer();
    // A container ends exactly as a saved state does, so the value from BeginContainer must be one
    // that Restore accepts, and a change to Restore also changes containers.
    Status EndContainer(GraphicsContainer state) { return Restore(state); }

private:
    // Image calls End(), uses tempDC_ and clears image_ from its destructor and from EndPainters;
    // renaming or re-purposing these members affects it.
    friend class Image;
    // Incomplete in this header. Since saved_ deletes its elements through unique_ptr, the
    // destructor of Graphics has to be defined where SavedState is complete.
    struct SavedState;
    QPainter* Begin();
    // Image calls this on its users before it replaces or writes pixels and before it is
    // destroyed, because a QPainter must not stay active on a QImage that goes away. It therefore
    // has to cope with being called at any time between drawing calls.
    void End();
    Status Stroke(const Pen* pen, const QPainterPath& path);
    Status Fill(const Brush* brush, const QPainterPath& path);
    Status DrawImageImpl(Image* image, const QRectF& dest, const QRectF& source,
                         const ImageAttributes* attributes);
    QRectF DeviceBounds() const;
    // The area and its flag form the same kind of pair as clip_ and clipInfinite_. The area has to
    // be in device coordinates already, or it would be combined with a clip in another coordinate
    // system.
    void CombineClip(const QPainterPath& deviceArea, bool infinite, CombineMode mode);

    HDC dc_ = nullptr;
    // Not owned. The image's destructor sets it to null, so a Graphics that was built on an image
    // can later have neither an image nor a context.
    Image* image_ = nullptr;
    std::unique_ptr<QPainter> own_;
    // While it exists, the image's EndPainters also releases this context's painter, and the
    // image's destructor takes away its target image.
    HDC tempDC_ = nullptr;
    // Starts as the identity, so coordinates are device pixels until a transform is set.
    QTransform world_;
    // True means that nothing is clipped. clip_ is an empty path at that point, which must not be
    // read as a clip that hides everything, so test this flag before using the path.
    bool clipInfinite_ = true;
    // Because it is kept in device coordinates, later changes to world_ do not move it: a clip
    // edge at x = 10 set under a translation of 5 lies at 15 and stays there.
    QPainterPath clip_; // device coordinates
    SmoothingMode smoothing_ = SmoothingModeNone;
    TextRenderingHint textHint_ = TextRenderingHintSystemDefault;
    InterpolationMode interpolation_ = InterpolationModeBilinear;
    PixelOffsetMode pixelOffset_ = PixelOffsetModeDefault;
    // Source-over blends a translucent colour with what is already there, where source-copy would
    // replace it.
    CompositingMode compositing_ = CompositingModeSourceOver;
    CompositingQuality compositingQuality_ = CompositingQualityDefault;
    // One of the units that count as pixels, so together with a scale of 1 a page unit starts out
    // as one pixel.
    Unit pageUnit_ = UnitDisplay;
    REAL pageScale_ = 1.0f;
    // Owned through pointers, so a saved state keeps its address when the vector grows.
    std::vector<std::unique_ptr<SavedState>> saved_;
    // Mutable so that const methods which return a Status are able to record it too.
    mutable Status lastStatus_ = Ok;
};

} // namespace Gdiplus
