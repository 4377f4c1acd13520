// The painting context behind an HDC, and the link from a bitmap to the context painting it.
#include "platform/vcl/graphics/Gdi.h"

#include <QPaintDevice>

#include <memory>

// ---------------------------------------------------------------------------------------------
// Bitmap handles.

GdiBitmap::~GdiBitmap() {
    // The context points into this bitmap's image, so its painter has to end and its target be
    // cleared before the image is destroyed. Clearing the target also resets paintingDC.
    if (paintingDC)
        paintingDC->SetTargetImage(nullptr);
}

// Call before writing the image's bytes directly or starting another painter on it. The context
// keeps its target and begins a new painter at its next Prepare.
void GdiBitmap::ReleasePainter() {
    if (paintingDC)
        paintingDC->ReleasePainter();
}

// ---------------------------------------------------------------------------------------------
// The context.

namespace {

// Modes without a case, plain pen copying among them, become SourceOver.
QPainter::CompositionMode Rop2Mode(int rop2) {
    switch (rop2) {
    case R2_XORPEN:
        return QPainter::RasterOp_SourceXorDestination;
    case R2_NOT:
        return QPainter::RasterOp_NotDestination;
    case R2_MASKPEN:
        return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN:
        return QPainter::RasterOp_SourceOrDestination;
    case R2_NOTXORPEN:
        return QPainter::RasterOp_NotSourceXorDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

} // namespace

GdiDC::GdiDC() {
    ResetState();
}

void GdiDC::ResetState() {
    // Each selected object is held twice: the handle, to hand back from SelectObject, and a copy
    // of its record. The copies must be refreshed whenever a handle is set.
    st = State();
    st.fontHandle = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    st.font = st.fontHandle->lf;
    st.penHandle = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    st.pen = st.penHandle->lp;
    st.brushHandle = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    st.brush = st.brushHandle->lb;
    saved.clear();
}

GdiDC::~GdiDC() {
    // An external painter gets its saved state back, and the context's own one ends while its
    // image still exists.
    UnbindPainter();
    SetTargetImage(nullptr);
    // Gives up the claim on the bitmap, so that it can be deleted or selected elsewhere.
    if (selectedBitmap)
        --selectedBitmap->selectedIn;
}

void GdiDC::SetTargetImage(QImage* image) {
    // Must come before the fields change, because ReleasePainter needs the old targetBitmap_ to
    // clear its link. The image is not owned and must stay alive until the target is changed.
    ReleasePainter();
    target_ = image;
    targetBitmap_ = nullptr;
}

void GdiDC::SetTargetBitmap(HBITMAP bitmap) {
    ReleasePainter();
    if (bitmap)
        bitmap->ReleasePainter(); // one painter per image
    target_ = bitmap ? &bitmap->image : nullptr;
    targetBitmap_ = bitmap;
}

void GdiDC::ReleasePainter() {
    if (own_) {
        if (own_->isActive())
            own_->end();
        own_.reset();
    }
    // The link is cleared only if it points here, since the bitmap may be linked to another
    // context.
    if (targetBitmap_ && targetBitmap_->paintingDC == this)
        targetBitmap_->paintingDC = nullptr;
}

void GdiDC::BindPainter(QPainter* painter, const QRegion* updateRegion) {
    // Ends an earlier binding first, so passing null or an inactive painter simply unbinds.
    UnbindPainter();
    if (!painter || !painter->isActive())
        return;
    external_ = painter;
    // Paired with the restore() in UnbindPainter. The transform and clip recorded next are the
    // base on which Prepare builds each draw.
    painter->save();
    base_ = painter->transform();
    baseHasClip_ = painter->hasClipping();
    baseClip_ = baseHasClip_ ? painter->clipRegion() : QRegion();
    hasSystemClip_ = updateRegion != nullptr;
    systemClip_ = updateRegion ? *updateRegion : QRegion();
}

void GdiDC::UnbindPainter() {
    if (!external_)
        return;
    // The painter may have been ended by its owner in the meantime, and then there is no state
    // left to restore.
    if (external_->isActive())
        external_->restore();
    external_ = nullptr;
    base_ = QTransform();
    baseHasClip_ = false;
    baseClip_ = QRegion();
    hasSystemClip_ = false;
    systemClip_ = QRegion();
}

QRect GdiDC::DeviceRect() const {
    if (external_) {
        QPaintDevice* d = external_->device();
        if (!d)
            return {};
        bool invertible = false;
        // Maps the device's area back into the coordinates in force when the painter was bound.
        // For a 200 x 100 device under a base scale of 2, the answer is 100 x 50.
        const QTransform inv = base_.inverted(&invertible);
        const QRect r(0, 0, d->width(), d->height());
        return invertible ? inv.mapRect(r) : r;
    }
    if (target_)
        return target_->rect();
    return {};
}

// Combines the clip set on the context with the update region. When it returns false there is no
// clip and out is left untouched, so callers must test the result; a true result can still come
// with an empty region.
bool GdiDC::EffectiveClip(QRegion& out) const {
    bool has = false;
    if (st.hasClip) {
        out = st.clip;
        has = true;
    }
    if (hasSystemClip_) {
        out = has ? out.intersected(systemClip_) : systemClip_;
        has = true;
    }
    return has;
}

QRegion GdiDC::VisibleRegion() const {
    // Uses the same base clip and effective clip as Prepare, so the answer matches what drawing
    // can reach.
    QRegion r(DeviceRect());
    if (baseHasClip_)
        r = r.intersected(baseClip_);
    QRegion clip;
    if (EffectiveClip(clip))
        r = r.intersected(clip);
    return r;
}

int GdiDC::DpiX() const {
    if (external_ && external_->device())
        return external_->device()->logicalDpiX();
    return 96;
}

int GdiDC::DpiY() const {
    if (external_ && external_->device())
        return external_->device()->logicalDpiY();
    return 96;
}

QFont GdiDC::Font() const {
    return FontFromLogFont(st.font);
}

const QImage* GdiDC::SourceImage() const {
    if (target_)
        return target_;
    // A bound painter's image can serve as a source only under an identity base transform, because
    // SourcePart applies nothing but the offset when it picks pixels.
    if (external_ && external_->device() && external_->device()->devType() == QInternal::Image &&
        base_.isIdentity())
        return static_cast<const QImage*>(external_->device());
    return nullptr;
}

QImage* GdiDC::MutableImage() {
    if (!target_)
        return nullptr;
    // Drops the context's own painter so the caller can write the bytes; the next Prepare starts a
    // new one.
    ReleasePainter();
    return target_;
}

QPainter* GdiDC::Prepare() {
    QPainter* p = external_;
    if (!p) {
        if (!target_ || target_->isNull())
            return nullptr;
        // The painter is begun on first use and kept for later draws, until ReleasePainter ends
        // it.
        if (!own_) {
            own_ = std::make_unique<QPainter>();
            if (!own_->begin(target_)) {
                own_.reset();
                return nullptr;
            }
            // Recorded only after begin() succeeds; through this link the bitmap can end the
            // painter later.
            if (targetBitmap_)
                targetBitmap_->paintingDC = this;
        }
        p = own_.get();
    }
    // Clip regions are read under the transform in force when they are set. They don't include the
    // viewport and window offset, so they are applied under the base alone and the offset follows
    // further down.
    p->setTransform(base_);
    QRegion clip;
    const bool hasClip = EffectiveClip(clip);
    if (baseHasClip_) {
        // Replaces whatever clip the last draw left, then narrows it. Intersecting without this
        // step would shrink the clip from one draw to the next.
        p->setClipRegion(baseClip_);
        if (hasClip)
            p->setClipRegion(clip, Qt::IntersectClip);
    } else if (hasClip) {
        p->setClipRegion(clip);
    } else {
        p->setClipping(false);
    }
    // The offset applies first, then the base. With an offset of (10, 5) and a base scale of 2,
    // logical (1, 1) lands on (22, 12).
    p->setTransform(QTransform::fromTranslate(Offset().x(), Offset().y()) * base_);
    // From here on every setting a draw may have changed is put back, so callers can alter the
    // painter freely after Prepare.
    p->setCompositionMode(Rop2Mode(st.rop2));
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->setRenderHint(QPainter::TextAntialiasing, true);
    p->setOpacity(1.0);
    p->setBackgroundMode(Qt::TransparentMode);
    p->setBrushOrigin(0, 0);
    return p;
}
