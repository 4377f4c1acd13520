/*
 * Implements the Graphics drawing surface on QPainter, for either a device context or an image.
 * Shape methods build a path and hand it to Stroke or Fill, image methods go through
 * DrawImageImpl, and these get a painter from Begin. Begin applies the stored transform, clip and
 * modes anew for each drawing call, so setters only change fields. Coordinates pass from world
 * through page unit and scale to device, and the clip is stored in device coordinates. While a DC
 * from GetHDC is open on an image, drawing through the Graphics fails with WrongState until
 * ReleaseHDC.
 */
#include "platform/gdiplus/GdiplusGraphics.h"

#include "platform/gdiplus/GdiplusHelpers.h"

#include <QPainter>

#include <cmath>

namespace Gdiplus {

using detail::HugePath;

// A snapshot of the settings that Save and Restore cover. Save fills it by position, so the field
// order here must match the initialiser there, and a new setting has to be added in Save and
// Restore as well.
struct Graphics::SavedState {
    QTransform world;
    bool clipInfinite;
    QPainterPath clip;
    SmoothingMode smoothing;
    TextRenderingHint textHint;
    InterpolationMode interpolation;
    PixelOffsetMode pixelOffset;
    CompositingMode compositing;
    CompositingQuality compositingQuality;
    Unit pageUnit;
    REAL pageScale;
};

namespace {

QPainterPath RectPath(const QRectF& r) {
    QPainterPath p;
    p.addRect(r);
    return p;
}

} // namespace

Graphics::Graphics(HDC dc) : dc_(dc) {
    if (!dc)
        lastStatus_ = InvalidParameter;
}

// Registers with the image so that another Graphics on the same image can find this one and close
// its painter. An image without pixels leaves image_ null, and later drawing then fails in Begin.
Graphics::Graphics(Image* image) : image_(image) {
    if (!image || image->Pixels().isNull()) {
        lastStatus_ = InvalidParameter;
        image_ = nullptr;
        return;
    }
    image_->users_.push_back(this);
}

Graphics::~Graphics() {
    // The painter is closed and the temporary DC deleted while this object is still registered,
    // because both work on the image's pixels.
    End();
    delete tempDC_;
    if (image_)
        std::erase(image_->users_, this);
}

void Graphics::End() {
    if (own_) {
        if (own_->isActive())
            own_->end();
        own_.reset();
    }
}

HDC Graphics::GetHDC() {
    if (dc_)
        return dc_;
    if (!image_)
        return nullptr;
    // Qt allows one active painter per image, so ours must finish before the DC can paint on the
    // same pixels. Begin creates a new one when needed.
    End();
    // Repeated calls return the same DC until ReleaseHDC deletes it.
    if (!tempDC_) {
        tempDC_ = new GdiDC;
        tempDC_->SetTargetImage(&image_->Pixels());
    }
    return tempDC_;
}

void Graphics::ReleaseHDC(HDC dc) {
    // Only the temporary DC is deleted. The DC passed to the constructor, null or an unrelated
    // handle is ignored.
    if (dc && dc == tempDC_) {
        delete tempDC_;
        tempDC_ = nullptr;
    }
}

namespace {

// Device pixels per unit. At 96 dpi a point is 96 / 72 = 1.333 pixels, a document unit 96 / 300 =
// 0.32 and a millimetre about 3.78. Other units count as pixels.
double UnitScale(Unit unit, double dpi) {
    switch (unit) {
    case UnitPoint:
        return dpi / 72.0;
    case UnitInch:
        return dpi;
    case UnitDocument:
        return dpi / 300.0;
    case UnitMillimeter:
        return dpi / 25.4;
    default:
        return 1.0;
    }
}

QTransform WorldToDevice(const QTransform& world, Unit unit, REAL scale, double dpi) {
    const double s = UnitScale(unit, dpi) * scale;
    // Qt applies the left matrix first, so the page scale also multiplies the translation in
    // world. The horizontal dpi serves both axes.
    return world * QTransform::fromScale(s, s);
}

} // namespace

// Returns a painter ready for one drawing call, or null if there is no target, the DC gives none,
// or a temporary DC is open. The caller does not own it and must not end it.
QPainter* Graphics::Begin() {
    QPainter* p = nullptr;
    QTransform device;
    if (dc_) {
        p = dc_->Prepare();
        if (!p)
            return nullptr;
        // The DC's painter may already carry a transform. It is kept as the last step, after world
        // and page.
        device = p->transform();
    } else if (image_ && !tempDC_) {
        if (!own_) {
            // One painter per image: another Graphics on it closes its own first.
            for (Graphics* other : image_->users_)
                if (other != this)
                    other->End();
            own_ = std::make_unique<QPainter>();
            if (!own_->begin(&image_->Pixels())) {
                own_.reset();
                return nullptr;
            }
        }
        p = own_.get();
        // The image painter is reused between calls, so the clip and opacity of the previous call
        // are reset first.
        p->setClipping(false);
        p->setOpacity(1.0);
    } else {
        return nullptr;
    }
    // clip_ is in device coordinates, so it is set under the device transform alone, before the
    // world transform goes in. A clip already active on a DC's painter is narrowed, not replaced;
    // on an image, clipping was just switched off, so the path replaces it.
    if (!clipInfinite_) {
        p->setTransform(device);
        p->setClipPath(clip_, p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    p->setTransform(WorldToDevice(world_, pageUnit_, pageScale_, GetDpiX()) * device);
    // Source copy writes colour and alpha over the target, while the other setting blends.
    p->setCompositionMode(compositing_ == CompositingModeSourceCopy
                              ? QPainter::CompositionMode_Source
                              : QPainter::CompositionMode_SourceOver);
    // Smoothing modes outside these three draw with hard edges.
    const bool aa = smoothing_ == SmoothingModeHighQuality ||
                    smoothing_ == SmoothingModeAntiAlias || smoothing_ == SmoothingModeAntiAlias8x8;
    p->setRenderHint(QPainter::Antialiasing, aa);
    p->setRenderHint(QPainter::TextAntialiasing,
                     textHint_ != TextRenderingHintSingleBitPerPixel &&
                         textHint_ != TextRenderingHintSingleBitPerPixelGridFit);
    p->setRenderHint(QPainter::SmoothPixmapTransform,
                     interpolation_ != InterpolationModeNearestNeighbor);
    p->setBrushOrigin(0, 0);
    return p;
}

QRectF Graphics::DeviceBounds() const {
    if (dc_) {
        // Moves the rectangle back by the DC's offset, so that it can be compared with coordinates
        // that have not yet been through the painter's own transform.
        const QRect r = dc_->DeviceRect().translated(-dc_->Offset());
        return QRectF(r);
    }
    if (image_)
        return QRectF(image_->Pixels().rect());
    return {};
}

Status Graphics::Clear(const Color& color) {
    QPainter* p = Begin();
    if (!p)
        return lastStatus_ = WrongState;
    const QTransform t = p->transform();
    bool ok = false;
    // Begin's transform is world-to-device followed by device. Multiplying by the inverse of the
    // first part on the left leaves device alone, so the fill covers the target whatever the world
    // transform is. The clip still applies.
    const QTransform toDevice =
        WorldToDevice(world_, pageUnit_, pageScale_, GetDpiX()).inverted(&ok);
    p->setTransform(ok ? toDevice * t : t);
    // Replaces the pixels even when the colour is partly transparent; blending would let the old
    // content show through.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(DeviceBounds(), detail::ToQColor(color));
    return lastStatus_ = Ok;
}

// Common end of the outline methods. Checks the pen, so callers need not, and records the outcome
// in lastStatus_.
Status Graphics::Stroke(const Pen* pen, const QPainterPath& path) {
    if (!pen)
        return lastStatus_ = InvalidParameter;
    QPainter* p = Begin();
    if (!p)
        return lastStatus_ = WrongState;
    p->strokePath(path, pen->ToQPen());
    return lastStatus_ = Ok;
}

// Counterpart of Stroke for filled shapes, with the same order of checks.
Status Graphics::Fill(const Brush* brush, const QPainterPath& path) {
    if (!brush)
        return lastStatus_ = InvalidParameter;
    QPainter* p = Begin();
    if (!p)
        return lastStatus_ = WrongState;
    p->fillPath(path, brush->ToQBrush());
    return lastStatus_ = Ok;
}

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
    QPainterPath path(QPointF(x1, y1));
    path.lineTo(x2, y2);
    return Stroke(pen, path);
}

Status Graphics::DrawLines(const Pen* pen, const PointF* points, INT count) {
    if (!points || count < 2)
        return lastStatus_ = InvalidParameter;
    QPainterPath path(QPointF(points[0].X, points[0].Y));
    for (INT i = 1; i < count; ++i)
        path.lineTo(points[i].X, points[i].Y);
    return Stroke(pen, path);
}

Status Graphics::DrawLines(const Pen* pen, const Point* points, INT count) {
    if (!points || count < 2)
        return lastStatus_ = InvalidParameter;
    // Converts to floating-point points and uses the other overload, so that the path is built in
    // one place.
    std::vector<PointF> f(points, points + count);
    return DrawLines(pen, f.data(), count);
}

Status Graphics::DrawRectangle(const Pen* pen, REAL x, REAL y, REAL w, REAL h) {
    return Stroke(pen, RectPath(QRectF(x, y, w, h)));
}

Status Graphics::DrawEllipse(const Pen* pen, REAL x, REAL y, REAL w, REAL h) {
    QPainterPath path;
    path.addEllipse(QRectF(x, y, w, h));
    return Stroke(pen, path);
}

Status Graphics::DrawArc(const Pen* pen, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
    QPainterPath path;
    // GDI+ angles run clockwise and Qt's run counter-clockwise, so both are negated. Start 0 with
    // sweep 90 goes from the right-hand side down to the bottom.
    path.arcMoveTo(QRectF(x, y, w, h), -start);
    path.arcTo(QRectF(x, y, w, h), -start, -sweep);
    return Stroke(pen, path);
}

Status Graphics::DrawPie(const Pen* pen, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
    GraphicsPath path;
    path.AddPie(x, y, w, h, start, sweep);
    return Stroke(pen, path.ToQPath());
}

Status Graphics::DrawPolygon(const Pen* pen, const PointF* points, INT count) {
    GraphicsPath path;
    // AddPolygon judges the points and the count. Any refusal is reported as InvalidParameter, and
    // a null pen is caught later in Stroke.
    if (path.AddPolygon(points, count) != Ok)
        return lastStatus_ = InvalidParameter;
    return Stroke(pen, path.ToQPath());
}

Status Graphics::DrawPolygon(const Pen* pen, const Point* points, INT count) {
    GraphicsPath path;
    if (path.AddPolygon(points, count) != Ok)
        return lastStatus_ = InvalidParameter;
    return Stroke(pen, path.ToQPath());
}

Status Graphics::DrawBezier(const Pen* pen, const PointF& p1, const PointF& p2, const PointF& p3,
                            const PointF& p4) {
    GraphicsPath path;
    path.AddBezier(p1, p2, p3, p4);
    return Stroke(pen, path.ToQPath());
}

Status Graphics::DrawBeziers(const Pen* pen, const PointF* points, INT count) {
    GraphicsPath path;
    if (path.AddBeziers(points, count) != Ok)
        return lastStatus_ = InvalidParameter;
    return Stroke(pen, path.ToQPath());
}

Status Graphics::DrawCurve(const Pen* pen, const PointF* points, INT count, REAL tension) {
    GraphicsPath path;
    if (path.AddCurve(points, count, tension) != Ok)
        return lastStatus_ = InvalidParameter;
    return Stroke(pen, path.ToQPath());
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path) {
    if (!path)
        return lastStatus_ = InvalidParameter;
    return Stroke(pen, path->ToQPath());
}

Status Graphics::FillRectangle(const Brush* brush, REAL x, REAL y, REAL w, REAL h) {
    return Fill(brush, RectPath(QRectF(x, y, w, h)));
}

Status Graphics::FillRectangles(const Brush* brush, const RectF* rects, INT count) {
    // A count of 0 is accepted and fills an empty path.
    if (!rects || count < 0)
        return lastStatus_ = InvalidParameter;
    QPainterPath path;
    for (INT i = 0; i < count; ++i)
        path.addRect(QRectF(rects[i].X, rects[i].Y, rects[i].Width, rects[i].Height));
    return Fill(brush, path);
}

Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL w, REAL h) {
    QPainterPath path;
    path.addEllipse(QRectF(x, y, w, h));
    return Fill(brush, path);
}

Status Graphics::FillPie(const Brush* brush, REAL x, REAL y, REAL w, REAL h, REAL start,
                         REAL sweep) {
    GraphicsPath path;
    path.AddPie(x, y, w, h, start, sweep);
    return Fill(brush, path.ToQPath());
}

Status Graphics::FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode mode) {
    // The fill mode goes into the path, where it decides which parts of a self-crossing polygon
    // count as inside.
    GraphicsPath path(mode);
    if (path.AddPolygon(points, count) != Ok)
        return lastStatus_ = InvalidParameter;
    return Fill(brush, path.ToQPath());
}

Status Graphics::FillPolygon(const Brush* brush, const Point* points, INT count, FillMode mode) {
    GraphicsPath path(mode);
    if (path.AddPolygon(points, count) != Ok)
        return lastStatus_ = InvalidParameter;
    return Fill(brush, path.ToQPath());
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path) {
    if (!path)
        return lastStatus_ = InvalidParameter;
    return Fill(brush, path->ToQPath());
}

Status Graphics::FillRegion(const Brush* brush, const Region* region) {
    if (!region)
        return lastStatus_ = InvalidParameter;
    // An infinite region has no outline to fill, so a very large path takes its place.
    return Fill(brush, region->Infinite() ? HugePath() : region->Path());
}

// ---------------------------------------------------------------------------------------------
// Images

Status Graphics::DrawImageImpl(Image* image, const QRectF& dest, const QRectF& source,
                               const ImageAttributes* attributes) {
    if (!image || image->Pixels().isNull())
        return lastStatus_ = InvalidParameter;
    // Grows the source outward to whole pixels, then limits it to the image. A source from 0.5
    // with width 2 covers columns 0 to 2.
    const QRect src = source.toAlignedRect().intersected(image->Pixels().rect());
    // Nothing to draw counts as success, and no painter is started.
    if (src.isEmpty() || dest.isEmpty())
        return lastStatus_ = Ok;
    // A copy of the part: no bleeding of neighbours when scaled, no self-overlap.
    QImage part = image->Pixels().copy(src);
    // Attributes are applied to the copy, so the caller's image keeps its colours.
    if (attributes && !attributes->IsIdentity())
        part = attributes->Apply(part);
    QPainter* p = Begin();
    if (!p)
        return lastStatus_ = WrongState;
    p->drawImage(dest, part);
    return lastStatus_ = Ok;
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y) {
    if (!image)
        return lastStatus_ = InvalidParameter;
    // One image pixel becomes one world unit, so the current transform and page unit still affect
    // the size on the device.
    const QRectF r(0, 0, image->GetWidth(), image->GetHeight());
    return DrawImageImpl(image, r.translated(x, y), r, nullptr);
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL w, REAL h) {
    if (!image)
        return lastStatus_ = InvalidParameter;
    return DrawImageImpl(image, QRectF(x, y, w, h),
                         QRectF(0, 0, image->GetWidth(), image->GetHeight()), nullptr);
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL sx, REAL sy, REAL sw, REAL sh, Unit) {
    // The destination takes the size of the source part, so only the transform can scale it.
    // Source coordinates are pixels.
    return DrawImageImpl(image, QRectF(x, y, sw, sh), QRectF(sx, sy, sw, sh), nullptr);
}

Status Graphics::DrawImage(Image* image, const RectF& dest, REAL sx, REAL sy, REAL sw, REAL sh,
                           Unit, const ImageAttributes* attributes, void*, void*) {
    return DrawImageImpl(image, QRectF(dest.X, dest.Y, dest.Width, dest.Height),
                         QRectF(sx, sy, sw, sh), attributes);
}

// ---------------------------------------------------------------------------------------------
// Settings

Status Graphics::SetSmoothingMode(SmoothingMode m) {
    if (m == SmoothingModeInvalid)
        return lastStatus_ = InvalidParameter;
    // Takes effect at the next Begin. Success does not write lastStatus_, which keeps the outcome
    // of an earlier call.
    smoothing_ = m;
    return Ok;
}

Status Graphics::SetInterpolationMode(InterpolationMode m) {
    if (m == InterpolationModeInvalid)
        return lastStatus_ = InvalidParameter;
    interpolation_ = m;
    return Ok;
}

Status Graphics::SetPageUnit(Unit unit) {
    // Changes how later coordinates are mapped. A clip that is already set stays where it is,
    // being in device coordinates.
    pageUnit_ = unit;
    return Ok;
}

Status Graphics::SetPageScale(REAL scale) {
    // A scale of 0 would make the transform impossible to invert, and the clip queries need its
    // inverse.
    if (scale <= 0)
        return lastStatus_ = InvalidParameter;
    pageScale_ = scale;
    return Ok;
}

REAL Graphics::GetDpiX() const {
    // Images are treated as 96 dpi, whatever resolution they may carry.
    return dc_ ? static_cast<REAL>(dc_->DpiX()) : 96.0f;
}
REAL Graphics::GetDpiY() const {
    return dc_ ? static_cast<REAL>(dc_->DpiY()) : 96.0f;
}

// ---------------------------------------------------------------------------------------------
// Clipping; the clip is kept in device coordinates, as the transform stood when it was set.

void Graphics::CombineClip(const QPainterPath& area, bool infinite, CombineMode mode) {
    detail::CombineArea(clip_, clipInfinite_, area, infinite, mode);
}

Status Graphics::SetClip(const Graphics* g, CombineMode mode) {
    if (!g)
        return lastStatus_ = InvalidParameter;
    // The other clip is taken as it stands, in device coordinates; neither object's transform is
    // applied.
    CombineClip(g->clip_, g->clipInfinite_, mode);
    return Ok;
}

Status Graphics::SetClip(const RectF& r, CombineMode mode) {
    const QTransform t = WorldToDevice(world_, pageUnit_, pageScale_, GetDpiX());
    CombineClip(t.map(RectPath(QRectF(r.X, r.Y, r.Width, r.Height))), false, mode);
    return Ok;
}

Status Graphics::SetClip(const GraphicsPath* path, CombineMode mode) {
    if (!path)
        return lastStatus_ = InvalidParameter;
    const QTransform t = WorldToDevice(world_, pageUnit_, pageScale_, GetDpiX());
    CombineClip(t.map(path->ToQPath()), false, mode);
    return Ok;
}

Status Graphics::SetClip(const Region* region, CombineMode mode) {
    if (!region)
        return lastStatus_ = InvalidParameter;
    const QTransform t = WorldToDevice(world_, pageUnit_, pageScale_, GetDpiX());
    // An infinite region is passed as a flag with an empty path, since it has no outline to map.
    CombineClip(region->Infinite() ? QPainterPath() : t.map(region->Path()), region->Infinite(),
                mode);
    return Ok;
}

Status Graphics::SetClip(HRGN region, CombineMode mode) {
    if (!region)
        return lastStatus_ = InvalidParameter;
    QPainterPath p;
    p.addRegion(region->region); // device coordinates already
    CombineClip(p, false, mode);
    return Ok;
}

Status Graphics::ResetClip() {
    // The flag is what Begin checks. Clearing the path as well drops the old outline.
    clipInfinite_ = true;
    clip_ = QPainterPath();
    return Ok;
}

Status Graphics::TranslateClip(REAL dx, REAL dy) {
    if (!clipInfinite_) {
        const QTransform t = WorldToDevice(world_, pageUnit_, pageScale_, GetDpiX());
        // Maps a distance, not a point: subtracting the mapped origin removes the translation. If
        // x maps to 2x + 100, then dx = 10 gives 120 - 100 = 20.
        const QPointF d = t.map(QPointF(dx, dy)) - t.map(QPointF(0, 0));
        clip_.translate(d);
    }
    return Ok;
}

Status Graphics::GetClip(Region* region) const {
    if (!region)
        return lastStatus_ = InvalidParameter;
    if (clipInfinite_) {
        region->MakeInfinite();
        return Ok;
    }
    bool ok = false;
    // Maps the clip back to world coordinates as the transform stands now, which may differ from
    // when the clip was set. Without an inverse the device outline is returned.
    const QTransform inv = WorldToDevice(world_, pageUnit_, pageScale_, GetDpiX()).inverted(&ok);
    *region = Region::FromPath(ok ? inv.map(clip_) : clip_);
    return Ok;
}

Status Graphics::GetClipBounds(RectF* r) const {
    if (!r)
        return lastStatus_ = InvalidParameter;
    bool ok = false;
    const QTransform inv = WorldToDevice(world_, pageUnit_, pageScale_, GetDpiX()).inverted(&ok);
    // An unlimited clip is reported as the bounds of the target.
    const QRectF dev = clipInfinite_ ? DeviceBounds() : clip_.boundingRect();
    const QRectF b = ok ? inv.mapRect(dev) : dev;
    *r = RectF(static_cast<REAL>(b.x()), static_cast<REAL>(b.y()), static_cast<REAL>(b.width()),
               static_cast<REAL>(b.height()));
    return Ok;
}

Status Graphics::GetClipBounds(Rect* r) const {
    if (!r)
        return lastStatus_ = InvalidParameter;
    RectF f;
    GetClipBounds(&f);
    // Rounds outward so that the integer rectangle contains the exact one: x 0.5 with width 2
    // becomes x 0 with width 3.
    const QRect a = QRectF(f.X, f.Y, f.Width, f.Height).toAlignedRect();
    *r = Rect(a.x(), a.y(), a.width(), a.height());
    return Ok;
}

Status Graphics::GetVisibleClipBounds(RectF* r) const {
    if (!r)
        return lastStatus_ = InvalidParameter;
    bool ok = false;
    const QTransform inv = WorldToDevice(world_, pageUnit_, pageScale_, GetDpiX()).inverted(&ok);
    QRectF dev = DeviceBounds();
    // Unlike GetClipBounds, this also limits a set clip to the target, so parts of the clip
    // outside it do not count.
    if (!clipInfinite_)
        dev = dev.intersected(clip_.boundingRect());
    const QRectF b = ok ? inv.mapRect(dev) : dev;
    *r = RectF(static_cast<REAL>(b.x()), static_cast<REAL>(b.y()), static_cast<REAL>(b.width()),
               static_cast<REAL>(b.height()));
    return Ok;
}

BOOL Graphics::IsClipEmpty() const {
    // Besides a path with no elements, a clip with no width or no height counts as empty. An
    // infinite clip does not.
    return !clipInfinite_ && (clip_.isEmpty() || clip_.boundingRect().isEmpty());
}

BOOL Graphics::IsVisible(REAL x, REAL y) const {
    // The point is taken to device coordinates, where both the target bounds and the clip are
    // kept.
    const QPointF d = WorldToDevice(world_, pageUnit_, pageScale_, GetDpiX()).map(QPointF(x, y));
    if (!DeviceBounds().contains(d))
        return FALSE;
    return clipInfinite_ || clip_.contains(d);
}

BOOL Graphics::IsVisible(const RectF& r) const {
    const QRectF d = WorldToDevice(world_, pageUnit_, pageScale_, GetDpiX())
                         .mapRect(QRectF(r.X, r.Y, r.Width, r.Height));
    if (!DeviceBounds().intersects(d))
        return FALSE;
    // True if any part of the mapped rectangle touches the clip; it need not lie wholly inside.
    return clipInfinite_ || clip_.intersects(d);
}

// ---------------------------------------------------------------------------------------------
// Transform

Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) {
    const QTransform op = QTransform::fromTranslate(dx, dy);
    // Append applies the new step after the existing transform, otherwise it comes first. With a
    // world scale of 2, translating by 10 moves the result by 10 when appended and by 20 when
    // prepended.
    world_ = order == MatrixOrderAppend ? world_ * op : op * world_;
    return Ok;
}

Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) {
    const QTransform op = QTransform::fromScale(sx, sy);
    world_ = order == MatrixOrderAppend ? world_ * op : op * world_;
    return Ok;
}

Status Graphics::RotateTransform(REAL angle, MatrixOrder order) {
    QTransform op;
    // The angle is in degrees and, with y pointing down, turns clockwise as in GDI+, so no sign
    // change is needed here as there is in DrawArc.
    op.rotate(angle);
    world_ = order == MatrixOrderAppend ? world_ * op : op * world_;
    return Ok;
}

Status Graphics::MultiplyTransform(const Matrix* m, MatrixOrder order) {
    if (!m)
        return lastStatus_ = InvalidParameter;
    world_ = order == MatrixOrderAppend ? world_ * m->ToQTransform() : m->ToQTransform() * world_;
    return Ok;
}

Status Graphics::SetTransform(const Matrix* m) {
    if (!m)
        return lastStatus_ = InvalidParameter;
    world_ = m->ToQTransform();
    return Ok;
}

Status Graphics::GetTransform(Matrix* m) const {
    if (!m)
        return lastStatus_ = InvalidParameter;
    // Gives the world transform only; page unit and scale are not part of it.
    m->SetQTransform(world_);
    return Ok;
}

Status Graphics::ResetTransform() {
    world_.reset();
    return Ok;
}

GraphicsState Graphics::Save() {
    auto s = std::make_unique<SavedState>(
        SavedState{world_, clipInfinite_, clip_, smoothing_, textHint_, interpolation_,
                   pixelOffset_, compositing_, compositingQuality_, pageUnit_, pageScale_});
    saved_.push_back(std::move(s));
    // The state is the position in the stack counted from 1, which leaves 0 free to mean invalid.
    return static_cast<GraphicsState>(saved_.size());
}

GraphicsContainer Graphics::BeginContainer() {
    return Save();
}

Status Graphics::Restore(GraphicsState state) {
    if (state == 0 || state > saved_.size())
        return lastStatus_ = InvalidParameter;
    // A reference into saved_, so the fields must be copied out before the resize below destroys
    // the entry.
    const SavedState& s = *saved_[state - 1];
    world_ = s.world;
    clipInfinite_ = s.clipInfinite;
    clip_ = s.clip;
    smoothing_ = s.smoothing;
    textHint_ = s.textHint;
    interpolation_ = s.interpolation;
    pixelOffset_ = s.pixelOffset;
    compositing_ = s.compositing;
    compositingQuality_ = s.compositingQuality;
    pageUnit_ = s.pageUnit;
    pageScale_ = s.pageScale;
    // Drops the restored state and those saved after it. With states 1, 2 and 3, restoring 2
    // leaves only 1; state 3 is then refused, and the next Save returns 2 again.
    saved_.resize(state - 1);
    return Ok;
}

} // namespace Gdiplus
