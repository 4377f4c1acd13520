/*
 * Implements the Windows GDI drawing calls on top of Qt's QPainter, QImage and QRegion. Selecting
 * an object copies its record into the context's state, and drawing calls read that copy. They get
 * their painter from GdiDC::Prepare, which uses a bound outside painter or opens one on the target
 * image and sets transform, clip and raster operation afresh; a same-size SRCCOPY onto an image
 * moves bytes directly instead. A bitmap and the context painting on it are linked through
 * paintingDC, so that the painter can be ended before the pixels are touched elsewhere. Clip
 * regions are kept in device coordinates, while drawing arguments are logical and shifted by
 * Offset().
 */
#include "platform/vcl/graphics/Gdi.h"

#include "platform/text/Text.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

// ---------------------------------------------------------------------------------------------
// Bitmap handles.

GdiBitmap::~GdiBitmap() {
    // Runs while the image member still exists, so the context can end its painter on it and drop
    // its pointer before the pixels go away.
    if (paintingDC)
        paintingDC->SetTargetImage(nullptr);
}

// Call before writing the image directly or painting on it from another context. The context keeps
// its target and opens a new painter at its next Prepare; its own ReleasePainter clears
// paintingDC.
void GdiBitmap::ReleasePainter() {
    if (paintingDC)
        paintingDC->ReleasePainter();
}

// ---------------------------------------------------------------------------------------------
// Helpers.

QColor QColorFromColorRef(COLORREF c) {
    // The result is opaque: the top byte of c is dropped and QColor's three-argument form sets
    // alpha to 255.
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Alpha is lost here, so a translucent colour comes back as its plain RGB.
COLORREF ColorRefFromQColor(const QColor& c) {
    return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()),
               static_cast<BYTE>(c.blue()));
}

// A negative length means the text ends at a zero unit, which is searched for. With a length of
// zero or more no terminator is needed, but that many units must be readable. The string holds its
// own copy.
QString QStringFromUtf16(const char16_t* text, int length) {
    if (!text)
        return {};
    if (length < 0) {
        length = 0;
        while (text[length])
            ++length;
    }
    return QString::fromUtf16(text, length);
}

// Turns menu-style text into what is shown: a single '&' is dropped and "&&" becomes one, so "Save
// && E&xit" gives "Save & Exit". A lone '&' at the end vanishes too.
QString StripHotkeyPrefix(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'&') {
            // The bound is tested before the next character is read. Skipping the second '&' keeps
            // it from counting as a prefix of its own: "&&&x" gives "&x".
            if (i + 1 < s.size() && s[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += s[i];
    }
    return out;
}

// Computes number * numerator / denominator with the product held in 64 bits, since two ints can
// overflow 32. A zero denominator answers -1.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    const long long v = static_cast<long long>(number) * numerator;
    // Rounds half away from zero, as Windows does.
    long long q = v / denominator;
    const long long r = v % denominator;
    // Division truncates towards zero, so the remainder decides the rounding: 7 * 1 / 2 has
    // quotient 3 and remainder 1, and 2 * 1 >= 2 makes it 4. For -7 the quotient is -3, the signs
    // differ, and it becomes -4.
    if (2 * std::llabs(r) >= std::llabs(static_cast<long long>(denominator)))
        q += ((v < 0) != (denominator < 0)) ? -1 : 1;
    return static_cast<int>(q);
}

namespace {

// The font of a fresh context. By the LOGFONT convention a negative height asks for the character
// height, here 11 pixels, and not the taller cell height. strncpy pads the short name with zeros,
// so it is terminated.
LOGFONTA DefaultLogFont() {
    LOGFONTA lf;
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, "Tahoma", LF_FACESIZE - 1);
    return lf;
}

// Translates a pen record at the moment of drawing. PS_NULL is handled first because it has no
// colour or width to translate.
QPen MakePen(const LOGPEN& lp) {
    if (lp.lopnStyle == PS_NULL)
        return QPen(Qt::NoPen);
    QPen pen(QColorFromColorRef(lp.lopnColor));
    // Width 0 means one pixel in GDI, so anything below 1 is raised to 1.
    pen.setWidth(std::max<LONG>(1, lp.lopnWidth.x));
    // Qt's defaults are square caps and bevelled joins; flat caps stop at the end point and mitred
    // joins keep the corners of rectangles sharp.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    switch (lp.lopnStyle) {
    case PS_DASH:
        pen.setStyle(Qt::DashLine);
        break;
    case PS_DOT:
        pen.setStyle(Qt::DotLine);
        break;
    case PS_DASHDOT:
        pen.setStyle(Qt::DashDotLine);
        break;
    case PS_DASHDOTDOT:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    // PS_SOLID arrives here, as does any style not named above.
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    return pen;
}

// Styles other than null and hatched become a solid brush of the colour. DrawShape and PatBlt rely
// on the null brush mapping to Qt::NoBrush, which paints nothing.
QBrush MakeBrush(const LOGBRUSH& lb) {
    if (lb.lbStyle == BS_NULL)
        return QBrush(Qt::NoBrush);
    const QColor c = QColorFromColorRef(lb.lbColor);
    if (lb.lbStyle == BS_HATCHED) {
        switch (lb.lbHatch) {
        case HS_HORIZONTAL:
            return QBrush(c, Qt::HorPattern);
        case HS_VERTICAL:
            return QBrush(c, Qt::VerPattern);
        case HS_FDIAGONAL:
            return QBrush(c, Qt::FDiagPattern);
        case HS_BDIAGONAL:
            return QBrush(c, Qt::BDiagPattern);
        case HS_CROSS:
            return QBrush(c, Qt::CrossPattern);
        // HS_DIAGCROSS lands here together with unknown hatch numbers, which CreateHatchBrush does
        // not reject.
        default:
            return QBrush(c, Qt::DiagCrossPattern);
        }
    }
    return QBrush(c);
}

// Maps the pen mix modes to Qt's raster operations. Modes outside the list, R2_COPYPEN among them,
// paint normally. R2_NOT inverts what is there and does not use the pen colour.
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

// The flag makes DeleteObject report success without freeing, so callers may "delete" shared
// objects.
HGDIOBJ MakeStock(GdiObject* o) {
    o->stock = true;
    return o;
}

// The brush lives on for the process. GetSysColorBrush builds its cached brushes with this as
// well.
HBRUSH StockBrush(UINT style, COLORREF c) {
    auto* b = new GdiBrush;
    b->lb.lbStyle = style;
    b->lb.lbColor = c;
    MakeStock(b);
    return b;
}

HPEN StockPen(UINT style, COLORREF c) {
    auto* p = new GdiPen;
    p->lp.lopnStyle = style;
    p->lp.lopnColor = c;
    p->lp.lopnWidth.x = 1;
    MakeStock(p);
    return p;
}

// Objects shared by the whole process, indexed by the GetStockObject constants. Slots that the
// constructor does not fill stay null, and GetStockObject hands out that null.
struct StockTable {
    HGDIOBJ objects[20] = {};
    HBITMAP defaultBitmap = nullptr;
    StockTable() {
        objects[WHITE_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
        objects[LTGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(192, 192, 192));
        objects[GRAY_BRUSH] = StockBrush(BS_SOLID, RGB(128, 128, 128));
        objects[DKGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(64, 64, 64));
        objects[BLACK_BRUSH] = StockBrush(BS_SOLID, 0);
        objects[NULL_BRUSH] = StockBrush(BS_NULL, 0);
        objects[WHITE_PEN] = StockPen(PS_SOLID, RGB(255, 255, 255));
        objects[BLACK_PEN] = StockPen(PS_SOLID, 0);
        objects[NULL_PEN] = StockPen(PS_NULL, 0);
        auto* f = new GdiFont;
        f->lf = DefaultLogFont();
        objects[SYSTEM_FONT] = MakeStock(f);
        // A second object with the same font data, so that the two stock fonts have different
        // handles.
        auto* g = new GdiFont;
        g->lf = DefaultLogFont();
        objects[DEFAULT_GUI_FONT] = MakeStock(g);
        objects[DC_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
        objects[DC_PEN] = StockPen(PS_SOLID, 0);
        // The 1x1 bitmap that new memory contexts start with. Many contexts hold it at once, which
        // SelectObject allows just for stock bitmaps.
        defaultBitmap = NewBitmapHandle(1, 1);
        defaultBitmap->stock = true;
    }
};

// Built on first use; initialisation of a function static is thread-safe in C++. As the table is
// not destroyed, contexts torn down during static destruction can still lower the default bitmap's
// count.
StockTable& Stock() {
    static StockTable* table = new StockTable; // lives for the process
    return *table;
}

// Narrow text is read as UTF-8 and length counts bytes, not characters. A negative length reads up
// to the terminating zero.
QString ToQString(const char* text, int length) {
    if (!text)
        return {};
    if (length < 0)
        return QString::fromUtf8(text);
    return QString::fromUtf8(text, length);
}

QString ToQString(const char16_t* text, int length) {
    return QStringFromUtf16(text, length);
}

// Translates a region into GDI's result codes. Empty is tested first, since its rectangle count of
// 0 would otherwise be reported as complex.
int RegionType(const QRegion& r) {
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// GDI rectangles exclude their right and bottom edges, while QRect stores the last pixel inside.
// (0, 0, 10, 5) becomes corners (0, 0) and (9, 4), width 10 and height 5. Equal or reversed edges
// give a QRect for which isEmpty() is true.
QRect ToQRect(int l, int t, int r, int b) {
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}
QRect ToQRect(const RECT& r) {
    return ToQRect(r.left, r.top, r.right, r.bottom);
}

// Angle in degrees of a point seen from the centre of the ellipse, counter-clockwise.
double AngleOf(const QRectF& box, int x, int y) {
    // Dividing the offsets by the two radii turns the ellipse into a circle before the angle is
    // taken. y is negated because it grows downwards on the device: right of the centre is 0,
    // straight above is 90. The lower limit of 0.5 prevents a division by zero for flat boxes.
    const QPointF c = box.center();
    const double rx = std::max(0.5, box.width() / 2);
    const double ry = std::max(0.5, box.height() / 2);
    return std::atan2(-(y - c.y()) / ry, (x - c.x()) / rx) * 180.0 / M_PI;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The context.

GdiDC::GdiDC() {
    ResetState();
}

// Restores default attributes and drops the saved states; the target, the painter and the selected
// bitmap stay. Each stock object is set twice, as a handle for SelectObject to return and as a
// record for drawing to read, and the pair must agree.
void GdiDC::ResetState() {
    st = State();
    st.fontHandle = static_cast<HFONT>(Stock().objects[SYSTEM_FONT]);
    st.font = st.fontHandle->lf;
    st.penHandle = static_cast<HPEN>(Stock().objects[BLACK_PEN]);
    st.pen = st.penHandle->lp;
    st.brushHandle = static_cast<HBRUSH>(Stock().objects[WHITE_BRUSH]);
    st.brush = st.brushHandle->lb;
    saved.clear();
}

// The outside painter is given back in its old state and the own painter is ended before the
// members go. Lowering the count last lets the bitmap be deleted or selected elsewhere; the
// context does not own it.
GdiDC::~GdiDC() {
    UnbindPainter();
    SetTargetImage(nullptr);
    if (selectedBitmap)
        --selectedBitmap->selectedIn;
}

// The context borrows the image, so it must stay alive until the target is changed. The painter
// has to end first: it is open on the old image, and ReleasePainter still needs targetBitmap_ to
// clear the link back.
void GdiDC::SetTargetImage(QImage* image) {
    ReleasePainter();
    target_ = image;
    targetBitmap_ = nullptr;
}

// Ends this context's painter and also one that another context may hold on the bitmap. The
// selectedIn count is not touched here; SelectObject and CreateCompatibleDC keep it.
void GdiDC::SetTargetBitmap(HBITMAP bitmap) {
    ReleasePainter();
    if (bitmap)
        bitmap->ReleasePainter(); // one painter per image
    target_ = bitmap ? &bitmap->image : nullptr;
    targetBitmap_ = bitmap;
}

// Ends the context's own painter; a bound outside painter is left alone. It may be called
// repeatedly, and Prepare opens a new painter when one is needed.
void GdiDC::ReleasePainter() {
    if (own_) {
        if (own_->isActive())
            own_->end();
        own_.reset();
    }
    // The link is cleared just when it names this context, so another context's claim on the
    // bitmap survives.
    if (targetBitmap_ && targetBitmap_->paintingDC == this)
        targetBitmap_->paintingDC = nullptr;
}

// Lets the context draw through someone else's painter, for instance during a paint event. That
// painter's transform and clip become the frame in which GDI coordinates are read, and the save()
// here is paired with the restore() in UnbindPainter. A null or inactive painter leaves the
// context unbound.
void GdiDC::BindPainter(QPainter* painter, const QRegion* updateRegion) {
    UnbindPainter();
    if (!painter || !painter->isActive())
        return;
    external_ = painter;
    painter->save();
    base_ = painter->transform();
    baseHasClip_ = painter->hasClipping();
    baseClip_ = baseHasClip_ ? painter->clipRegion() : QRegion();
    // A null region means no limit, whereas an empty region means nothing may be drawn. The flag
    // keeps the two cases apart.
    hasSystemClip_ = updateRegion != nullptr;
    systemClip_ = updateRegion ? *updateRegion : QRegion();
}

// Must be called while the outside painter object still exists. A painter that has already ended
// cannot be restored, so it is just forgotten, and its transform and clips are cleared with it.
void GdiDC::UnbindPainter() {
    if (!external_)
        return;
    if (external_->isActive())
        external_->restore();
    external_ = nullptr;
    base_ = QTransform();
    baseHasClip_ = false;
    baseClip_ = QRegion();
    hasSystemClip_ = false;
    systemClip_ = QRegion();
}

// The drawable area in the coordinates that clip regions use, that is, before the base transform.
// With a base scale of 2 an 800x600 device answers 400x300. A context with nothing to draw on
// answers an empty rectangle.
QRect GdiDC::DeviceRect() const {
    if (external_) {
        QPaintDevice* d = external_->device();
        if (!d)
            return {};
        bool invertible = false;
        const QTransform inv = base_.inverted(&invertible);
        const QRect r(0, 0, d->width(), d->height());
        return invertible ? inv.mapRect(r) : r;
    }
    if (target_)
        return target_->rect();
    return {};
}

// Combines the clip chosen by the program with the update region given to BindPainter. False means
// there is no limit and `out` is left as it was; true with an empty region means nothing is
// visible. The outside painter's own clip is not included.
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

// What can really be painted: the device area cut by the outside painter's clip and then by the
// effective clip. The result is in device coordinates.
QRegion GdiDC::VisibleRegion() const {
    QRegion r(DeviceRect());
    if (baseHasClip_)
        r = r.intersected(baseClip_);
    QRegion clip;
    if (EffectiveClip(clip))
        r = r.intersected(clip);
    return r;
}

// A context drawing on its own image reports 96 dots per inch; a bound one asks its device.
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

// The image whose pixels can be read back, or null. A bound painter qualifies just when it paints
// on a QImage with an identity base transform, because otherwise logical positions would not match
// pixel positions.
const QImage* GdiDC::SourceImage() const {
    if (target_)
        return target_;
    if (external_ && external_->device() && external_->device()->devType() == QInternal::Image &&
        base_.isIdentity())
        return static_cast<const QImage*>(external_->device());
    return nullptr;
}

// For writing pixels directly. The context's painter is ended first, as the image must not be
// changed behind an open painter. A context without a target image answers null.
QImage* GdiDC::MutableImage() {
    if (!target_)
        return nullptr;
    ReleasePainter();
    return target_;
}

// Sets the painter up anew for each drawing call, since callers change its transform, clip,
// composition mode and opacity and leave them so. Anything a caller adjusts must therefore come
// after this call. Answers null when there is nothing to draw on.
QPainter* GdiDC::Prepare() {
    QPainter* p = external_;
    if (!p) {
        if (!target_ || target_->isNull())
            return nullptr;
        // The painter is opened at the first drawing call and then kept, which saves a begin and
        // end per primitive.
        if (!own_) {
            own_ = std::make_unique<QPainter>();
            if (!own_->begin(target_)) {
                own_.reset();
                return nullptr;
            }
            // Registers the open painter with the bitmap, so that the bitmap can end it when its
            // pixels are needed elsewhere.
            if (targetBitmap_)
                targetBitmap_->paintingDC = this;
        }
        p = own_.get();
    }
    // Clips are set under the base transform alone because regions are stored in device
    // coordinates. With Offset() already applied, the clip would be moved along with the origin.
    p->setTransform(base_);
    QRegion clip;
    const bool hasClip = EffectiveClip(clip);
    // The outside painter's clip goes in first and the context's clip can only narrow it, so
    // drawing stays in the area that was handed over.
    if (baseHasClip_) {
        p->setClipRegion(baseClip_);
        if (hasClip)
            p->setClipRegion(clip, Qt::IntersectClip);
    } else if (hasClip) {
        p->setClipRegion(clip);
    } else {
        // Removes a clip left behind by an earlier call, such as the text rectangle of DrawText.
        p->setClipping(false);
    }
    // In Qt's order the left factor acts first: a logical point is moved by Offset() and the
    // result goes through the base transform.
    p->setTransform(QTransform::fromTranslate(Offset().x(), Offset().y()) * base_);
    p->setCompositionMode(Rop2Mode(st.rop2));
    // GDI shapes have hard pixel edges, so smoothing is off for everything but text. StretchImpl
    // and AlphaBlend switch image smoothing on again after this call where they want it.
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->setRenderHint(QPainter::TextAntialiasing, true);
    p->setOpacity(1.0);
    p->setBackgroundMode(Qt::TransparentMode);
    p->setBrushOrigin(0, 0);
    return p;
}

// ---------------------------------------------------------------------------------------------
// Contexts and objects.

HDC CreateCompatibleDC(HDC) {
    // A new memory context has the shared 1x1 bitmap selected, so the first SelectObject has an
    // old bitmap to return for later restoring. The count raised here is lowered by SelectObject
    // or the destructor.
    auto* dc = new GdiDC;
    dc->memoryDC = true;
    dc->selectedBitmap = Stock().defaultBitmap;
    dc->selectedBitmap->selectedIn++;
    dc->SetTargetBitmap(dc->selectedBitmap);
    return dc;
}

// The bitmap selected in the context survives and is the caller's to delete.
BOOL DeleteDC(HDC dc) {
    if (!dc)
        return FALSE;
    delete dc;
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    return NewBitmapHandle(width, height);
}

HBITMAP CreateBitmap(int width, int height, UINT, UINT bitCount, const void* bits) {
    HBITMAP b = NewBitmapHandle(width, height);
    // Initial pixels are taken just for 32-bit data, as top-down rows of width * 4 bytes without
    // further padding. With other depths the bits are not read.
    if (bits && bitCount == 32 && !b->image.isNull()) {
        for (int y = 0; y < height; ++y)
            std::memcpy(b->image.scanLine(y), static_cast<const uint8_t*>(bits) + y * width * 4,
                        static_cast<size_t>(width) * 4);
    }
    return b;
}

// Replaces one attribute and returns the old handle, so that the caller can select it back. The
// record is copied, so a later change of the object reaches the context when it is selected again.
// The casts trust `kind` to match the object's real type.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!dc || !object)
        return nullptr;
    switch (object->kind) {
    case GdiKind::Font: {
        HGDIOBJ old = dc->st.fontHandle;
        dc->st.fontHandle = static_cast<HFONT>(object);
        dc->st.font = dc->st.fontHandle->lf;
        return old;
    }
    case GdiKind::Pen: {
        HGDIOBJ old = dc->st.penHandle;
        dc->st.penHandle = static_cast<HPEN>(object);
        dc->st.pen = dc->st.penHandle->lp;
        return old;
    }
    case GdiKind::Brush: {
        HGDIOBJ old = dc->st.brushHandle;
        dc->st.brushHandle = static_cast<HBRUSH>(object);
        dc->st.brush = dc->st.brushHandle->lb;
        return old;
    }
    case GdiKind::Bitmap: {
        // A context that is not a memory context draws on a device and has no bitmap to swap.
        if (!dc->memoryDC)
            return nullptr;
        auto* bmp = static_cast<HBITMAP>(object);
        HBITMAP old = dc->selectedBitmap;
        // Must come before the count check: a bitmap already selected here has a count above zero
        // and would be refused.
        if (bmp == old)
            return old;
        if (bmp->selectedIn > 0 && !bmp->stock)
            return nullptr; // one context at a time, as GDI has it
        // The old painter ends while the old bitmap is still counted as selected; then the counts
        // move and the new image becomes the target.
        dc->SetTargetImage(nullptr);
        if (old)
            --old->selectedIn;
        dc->selectedBitmap = bmp;
        ++bmp->selectedIn;
        dc->SetTargetBitmap(bmp);
        return old;
    }
    case GdiKind::Region:
        SelectClipRgn(dc, static_cast<HRGN>(object));
        // For a region the answer is a result code in the shape of a handle. It must not be
        // dereferenced, selected back or deleted.
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SIMPLEREGION));
    }
    return nullptr;
}

// The context does not own the handles it answers. Types without a case, regions included, give
// null.
HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_PEN:
        return dc->st.penHandle;
    case OBJ_BRUSH:
        return dc->st.brushHandle;
    case OBJ_FONT:
        return dc->st.fontHandle;
    case OBJ_BITMAP:
        return dc->selectedBitmap;
    default:
        return nullptr;
    }
}

// Stock objects report success and stay. A bitmap that is still selected is refused, because its
// context points at the image inside it. Pens, brushes and fonts are not counted; contexts draw
// from their own copies of those records.
BOOL DeleteObject(HGDIOBJ object) {
    if (!object)
        return FALSE;
    if (object->stock)
        return TRUE;
    if (object->kind == GdiKind::Bitmap && object->selectedIn > 0)
        return FALSE;
    delete object;
    return TRUE;
}

HGDIOBJ GetStockObject(int index) {
    // 20 is the size of the stock table's array. A valid index whose slot is unfilled also answers
    // null.
    if (index < 0 || index >= 20)
        return nullptr;
    return Stock().objects[index];
}

namespace {
// GetObject's size protocol: no buffer asks for the size, a short one gets nothing.
template <typename T> int CopyObjectRecord(const T& record, int size, void* out) {
    if (!out)
        return sizeof(T);
    // A larger buffer is accepted, and just sizeof(T) bytes of it are written.
    if (size < static_cast<int>(sizeof(T)))
        return 0;
    *static_cast<T*>(out) = record;
    return sizeof(T);
}
} // namespace

// Answers the record an object was made from, or for a bitmap one worked out from its image.
// Regions have no such record and answer 0.
int GetObject(HGDIOBJ object, int size, void* out) {
    if (!object)
        return 0;
    switch (object->kind) {
    case GdiKind::Bitmap: {
        const QImage& img = static_cast<HBITMAP>(object)->image;
        BITMAP bm;
        bm.bmWidth = img.width();
        bm.bmHeight = img.height();
        // Four bytes per pixel without padding, so a 100 pixel wide bitmap reports 400.
        bm.bmWidthBytes = img.width() * 4;
        bm.bmBitsPixel = 32;
        return CopyObjectRecord(bm, size, out);
    }
    case GdiKind::Font:
        return CopyObjectRecord(static_cast<HFONT>(object)->lf, size, out);
    case GdiKind::Pen:
        return CopyObjectRecord(static_cast<HPEN>(object)->lp, size, out);
    case GdiKind::Brush:
        return CopyObjectRecord(static_cast<HBRUSH>(object)->lb, size, out);
    default:
        return 0;
    }
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto* b = new GdiBrush;
    b->lb.lbStyle = BS_SOLID;
    // The top byte is cleared, so a colour read back through GetObject is a plain RGB.
    b->lb.lbColor = color & 0xFFFFFF;
    return b;
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    auto* b = new GdiBrush;
    b->lb.lbStyle = BS_HATCHED;
    b->lb.lbColor = color & 0xFFFFFF;
    b->lb.lbHatch = static_cast<ULONG_PTR>(hatch);
    return b;
}

// Copies the record as given. A stray top byte in the colour does no harm when drawing, since
// QColorFromColorRef ignores it.
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb)
        return nullptr;
    auto* b = new GdiBrush;
    b->lb = *lb;
    return b;
}

HBRUSH GetSysColorBrush(int index) {
    // One stock brush per index, following later changes of the table.
    static HBRUSH brushes[COLOR_ENDCOLORS + 1] = {};
    // Guards the creation and recolouring of the cached brushes. GetSysColor takes the colour
    // table's own mutex while this one is held, so code holding that mutex must not call back into
    // this function.
    static std::mutex mutex;
    if (index < 0 || index > COLOR_ENDCOLORS)
        return nullptr;
    std::lock_guard lock(mutex);
    if (!brushes[index])
        brushes[index] = StockBrush(BS_SOLID, 0);
    // Refreshed on each call, under the same handle. A context that selected the brush earlier
    // keeps the old colour in its copy until the brush is selected again.
    brushes[index]->lb.lbColor = GetSysColor(index);
    return brushes[index];
}

// The width is stored as given, so GetObject reports a 0 as 0; MakePen raises it to one pixel when
// drawing.
HPEN CreatePen(int style, int width, COLORREF color) {
    auto* p = new GdiPen;
    p->lp.lopnStyle = static_cast<UINT>(style);
    p->lp.lopnWidth.x = width;
    p->lp.lopnColor = color & 0xFFFFFF;
    return p;
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
    if (!lp)
        return nullptr;
    auto* p = new GdiPen;
    p->lp = *lp;
    return p;
}

HFONT CreateFontIndirect(const LOGFONTA* lf) {
    if (!lf)
        return nullptr;
    auto* f = new GdiFont;
    f->lf = *lf;
    // The caller's array may be full without a terminator. Cutting it at the last byte keeps later
    // reads inside the name.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return f;
}

// Packs the separate arguments into a record and passes it on. The values stored as BYTE keep just
// their low 8 bits, and a null face leaves the record's initial name.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* face) {
    LOGFONTA lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (face)
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// Pushes a copy of the attributes (objects, colours, origins, clip, position) and answers the new
// depth, so the first save is 1 and 0 means failure. The selected bitmap is not part of the state
// and is not saved.
int SaveDC(HDC dc) {
    if (!dc)
        return 0;
    dc->saved.push_back(dc->st);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC dc, int savedDC) {
    if (!dc || savedDC == 0)
        return FALSE;
    const int count = static_cast<int>(dc->saved.size());
    // Positive numbers are depths from SaveDC, negative ones count back from the newest. With
    // three saves, -1 gives index 2 and 1 gives index 0.
    const int index = savedDC < 0 ? count + savedDC : savedDC - 1;
    if (index < 0 || index >= count)
        return FALSE;
    dc->st = dc->saved[static_cast<size_t>(index)];
    // Drops the restored level and those saved after it. Restoring 1 out of three leaves nothing
    // saved, and the numbers given out for the later levels are no longer valid.
    dc->saved.resize(static_cast<size_t>(index));
    return TRUE;
}

// Capabilities are worked out from what the context draws on. Width and height come from
// DeviceRect, so a base transform that scales is already taken into account.
int GetDeviceCaps(HDC dc, int index) {
    if (!dc)
        return 0;
    const QRect r = dc->DeviceRect();
    switch (index) {
    case LOGPIXELSX:
        return dc->DpiX();
    case LOGPIXELSY:
        return dc->DpiY();
    case HORZRES:
    case PHYSICALWIDTH:
        return r.width();
    case VERTRES:
    case PHYSICALHEIGHT:
        return r.height();
    case HORZSIZE:
        // Pixels to millimetres at 25.4 per inch, with both factors times ten to stay in integers:
        // 1920 pixels at 96 dpi give 1920 * 254 / 960 = 508.
        return MulDiv(r.width(), 254, dc->DpiX() * 10);
    case VERTSIZE:
        return MulDiv(r.height(), 254, dc->DpiY() * 10);
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Attributes.

namespace {
// Every attribute setter answers the old value, or `failed` without a context.
template <typename T, typename F> T Exchange(HDC dc, F GdiDC::State::*field, T value, T failed) {
    // The pointer to member picks the field, so one body serves the attributes below. T is the
    // type callers see and F the one stored, which is why the value is cast both ways.
    if (!dc)
        return failed;
    const T old = static_cast<T>(dc->st.*field);
    dc->st.*field = static_cast<F>(value);
    return old;
}
template <typename T, typename F> T Read(HDC dc, F GdiDC::State::*field, T failed) {
    return dc ? static_cast<T>(dc->st.*field) : failed;
}
} // namespace

// Colours are cut to 24 bits before storing, so the failure value 0xFFFFFFFF cannot be mistaken
// for an old colour.
COLORREF SetTextColor(HDC dc, COLORREF color) {
    return Exchange<COLORREF>(dc, &GdiDC::State::textColor, color & 0xFFFFFF, 0xFFFFFFFF);
}
COLORREF GetTextColor(HDC dc) {
    return Read<COLORREF>(dc, &GdiDC::State::textColor, 0xFFFFFFFF);
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
    return Exchange<COLORREF>(dc, &GdiDC::State::bkColor, color & 0xFFFFFF, 0xFFFFFFFF);
}
COLORREF GetBkColor(HDC dc) {
    return Read<COLORREF>(dc, &GdiDC::State::bkColor, 0xFFFFFFFF);
}
int SetBkMode(HDC dc, int mode) {
    // An unknown mode is refused and the old one stays. 0 is neither mode, so it can signal
    // failure.
    if (mode != OPAQUE && mode != TRANSPARENT)
        return 0;
    return Exchange<int>(dc, &GdiDC::State::bkMode, mode, 0);
}
int GetBkMode(HDC dc) {
    return Read<int>(dc, &GdiDC::State::bkMode, 0);
}
// The mode is stored unchecked; Rop2Mode later treats one it does not know as a plain copy.
int SetROP2(HDC dc, int mode) {
    return Exchange<int>(dc, &GdiDC::State::rop2, mode, 0);
}
int GetROP2(HDC dc) {
    return Read<int>(dc, &GdiDC::State::rop2, 0);
}
int SetStretchBltMode(HDC dc, int mode) {
    return Exchange<int>(dc, &GdiDC::State::stretchMode, mode, 0);
}
int GetStretchBltMode(HDC dc) {
    return Read<int>(dc, &GdiDC::State::stretchMode, 0);
}
// Failure is 0xFFFFFFFF here because 0 is a valid alignment (left and top).
UINT SetTextAlign(HDC dc, UINT align) {
    return Exchange<UINT>(dc, &GdiDC::State::textAlign, align, 0xFFFFFFFFu);
}
UINT GetTextAlign(HDC dc) {
    return Read<UINT>(dc, &GdiDC::State::textAlign, 0xFFFFFFFFu);
}

namespace {
// The point attributes (origins, current position) answer the old value through `old`.
BOOL ExchangePoint(HDC dc, QPoint GdiDC::State::*field, int x, int y, POINT* old) {
    if (!dc)
        return FALSE;
    // The old point is read out before the field is overwritten. `old` may be null when the caller
    // does not need it.
    if (old)
        *old = POINT{(dc->st.*field).x(), (dc->st.*field).y()};
    dc->st.*field = QPoint(x, y);
    return TRUE;
}
BOOL ReadPoint(HDC dc, QPoint GdiDC::State::*field, POINT* out) {
    if (!dc || !out)
        return FALSE;
    *out = POINT{(dc->st.*field).x(), (dc->st.*field).y()};
    return TRUE;
}
} // namespace

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
    return ExchangePoint(dc, &GdiDC::State::viewportOrg, x, y, old);
}
BOOL GetViewportOrgEx(HDC dc, POINT* out) {
    return ReadPoint(dc, &GdiDC::State::viewportOrg, out);
}
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old) {
    if (!dc)
        return FALSE;
    // Adds to the current origin, so repeated calls build up; `old` receives the origin from
    // before this step.
    return SetViewportOrgEx(dc, dc->st.viewportOrg.x() + dx, dc->st.viewportOrg.y() + dy, old);
}
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old) {
    return ExchangePoint(dc, &GdiDC::State::windowOrg, x, y, old);
}
BOOL GetWindowOrgEx(HDC dc, POINT* out) {
    return ReadPoint(dc, &GdiDC::State::windowOrg, out);
}
BOOL SetBrushOrgEx(HDC dc, int, int, POINT* old) {
    if (old)
        *old = POINT{};
    return dc ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------------
// Lines and shapes.

BOOL MoveToEx(HDC dc, int x, int y, POINT* old) {
    return ExchangePoint(dc, &GdiDC::State::pos, x, y, old);
}

BOOL GetCurrentPositionEx(HDC dc, POINT* out) {
    return ReadPoint(dc, &GdiDC::State::pos, out);
}

// Draws from the current position and moves it to the end point, so successive calls form a
// connected line.
BOOL LineTo(HDC dc, int x, int y) {
    if (!dc)
        return FALSE;
    const QPoint from = dc->st.pos;
    // Moved before the painter is asked for, so the position advances even when nothing can be
    // drawn.
    dc->st.pos = QPoint(x, y);
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    p->setPen(MakePen(dc->st.pen));
    p->drawLine(from, QPoint(x, y));
    return TRUE;
}

namespace {

// Shapes share one rule: the brush fills the inside, the pen outlines it within the bounds;
// the right and bottom edges are excluded, as GDI has it.
template <class Fill, class Outline>
BOOL DrawShape(HDC dc, int l, int t, int r, int b, Fill fill, Outline outline) {
    if (!dc)
        return FALSE;
    // Corners may come in either order; the size calculations below need left <= right and top <=
    // bottom.
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    const QPen pen = MakePen(dc->st.pen);
    const QBrush brush = MakeBrush(dc->st.brush);
    // Without a pen the shape is one pixel smaller to the right and below, as in GDI: 0 to 10
    // fills pixels 0 to 8.
    if (pen.style() == Qt::NoPen) {
        p->setPen(Qt::NoPen);
        p->setBrush(brush);
        fill(p, QRectF(l, t, r - l - 1, b - t - 1));
        return TRUE;
    }
    // The stroke is centred on its path, so the path is moved in by half the pen width to stay
    // inside the bounds. A pen of 4 on 0 to 20 runs from 2 to 18, and its ink covers 0 to 20.
    const double w = pen.widthF();
    // Filling and outlining are separate passes because the two may need different rectangles. The
    // outline goes second and covers the edge of the fill.
    p->setPen(Qt::NoPen);
    p->setBrush(brush);
    if (brush.style() != Qt::NoBrush)
        fill(p, QRectF(l + w / 2, t + w / 2, r - l - w, b - t - w));
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    // A one-pixel pen works on whole pixels: for 0 to 10 the outline runs from pixel 0 to pixel 9,
    // the last one inside.
    if (w <= 1)
        outline(p, QRectF(l, t, r - l - 1, b - t - 1));
    else
        outline(p, QRectF(l + w / 2, t + w / 2, r - l - w, b - t - w));
    return TRUE;
}

} // namespace

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    // The fill is widened to whole pixels. With a one-pixel pen on 0 to 10 it gets 0.5 to 9.5,
    // which becomes the full 0 to 10, and the outline then paints over the border pixels.
    return DrawShape(
        dc, left, top, right, bottom,
        [](QPainter* p, const QRectF& r) { p->fillRect(r.toAlignedRect(), p->brush()); },
        [](QPainter* p, const QRectF& r) {
            // Integer coordinates keep a thin outline on exact pixels; a wide pen needs the
            // half-pixel positions that DrawShape worked out.
            if (p->pen().widthF() <= 1)
                p->drawRect(r.toRect());
            else
                p->drawRect(r);
        });
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    return DrawShape(
        dc, left, top, right, bottom, [](QPainter* p, const QRectF& r) { p->drawEllipse(r); },
        [](QPainter* p, const QRectF& r) { p->drawEllipse(r); });
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
    // The arguments are the full width and height of the corner ellipse, while Qt takes radii: 20
    // becomes 10.
    const double rx = width / 2.0;
    const double ry = height / 2.0;
    return DrawShape(
        dc, left, top, right, bottom,
        [rx, ry](QPainter* p, const QRectF& r) { p->drawRoundedRect(r, rx, ry); },
        [rx, ry](QPainter* p, const QRectF& r) { p->drawRoundedRect(r, rx, ry); });
}

namespace {
// Polygons and polylines: at least two points, drawn with the context's pen.
template <class Draw> BOOL DrawPoints(HDC dc, const POINT* points, int count, Draw draw) {
    // Fewer than two points make no line, and that is reported as failure before a painter is
    // opened.
    if (!dc || !points || count < 2)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].x, points[i].y);
    p->setPen(MakePen(dc->st.pen));
    draw(p, poly);
    return TRUE;
}
} // namespace

// The outline is closed from the last point to the first, and overlapping parts alternate between
// filled and empty. The brush is set here and not in DrawPoints because a polyline has no inside.
BOOL Polygon(HDC dc, const POINT* points, int count) {
    return DrawPoints(dc, points, count, [dc](QPainter* p, const QPolygon& poly) {
        p->setBrush(MakeBrush(dc->st.brush));
        p->drawPolygon(poly, Qt::OddEvenFill);
    });
}

// Leaves the shape open and unfilled. The context's current position is neither used nor moved.
BOOL Polyline(HDC dc, const POINT* points, int count) {
    return DrawPoints(dc, points, count,
                      [](QPainter* p, const QPolygon& poly) { p->drawPolyline(poly); });
}

BOOL PolyBezier(HDC dc, const POINT* points, DWORD count) {
    // One start point and three more for each curve are needed, so 4, 7 and 10 are valid counts.
    // Testing count < 4 first also keeps the unsigned count - 1 from wrapping at 0.
    if (!dc || !points || count < 4 || (count - 1) % 3 != 0)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    QPainterPath path(QPointF(points[0].x, points[0].y));
    // Each round takes two control points and an end point, which is where the next curve begins.
    // The condition adds to i instead of subtracting from the unsigned count.
    for (DWORD i = 1; i + 2 < count; i += 3)
        path.cubicTo(QPointF(points[i].x, points[i].y), QPointF(points[i + 1].x, points[i + 1].y),
                     QPointF(points[i + 2].x, points[i + 2].y));
    p->setPen(MakePen(dc->st.pen));
    p->setBrush(Qt::NoBrush);
    p->drawPath(path);
    return TRUE;
}

namespace {

// The three differ in how the ends are joined: not at all, through the centre, or by a straight
// line. The last two are filled with the brush.
enum class ArcKind { Arc, Pie, Chord };

BOOL DrawArcKind(HDC dc, ArcKind kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    if (!dc)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    // One less in each direction, so that a one-pixel outline stays inside the excluded right and
    // bottom edges.
    const QRectF box(l, t, r - l - 1, b - t - 1);
    // The two points need not lie on the ellipse; just their direction from the centre counts.
    const double a0 = AngleOf(box, xs, ys);
    double a1 = AngleOf(box, xe, ye);
    double span = a1 - a0;
    // From 0 to 90 degrees the span is 90. From 90 to 0 it is -90, which becomes 270, the long way
    // round. Equal directions give 0 and so 360, the whole ellipse.
    if (span <= 0)
        span += 360; // counter-clockwise from start to end
    // Qt measures arcs in sixteenths of a degree, with positive values counter-clockwise: 90
    // degrees is 1440.
    const int qa0 = static_cast<int>(std::lround(a0 * 16));
    const int qspan = static_cast<int>(std::lround(span * 16));
    p->setPen(MakePen(dc->st.pen));
    switch (kind) {
    case ArcKind::Arc:
        p->setBrush(Qt::NoBrush);
        p->drawArc(box, qa0, qspan);
        break;
    case ArcKind::Pie:
        p->setBrush(MakeBrush(dc->st.brush));
        p->drawPie(box, qa0, qspan);
        break;
    case ArcKind::Chord:
        p->setBrush(MakeBrush(dc->st.brush));
        p->drawChord(box, qa0, qspan);
        break;
    }
    return TRUE;
}

} // namespace

BOOL Arc(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return DrawArcKind(dc, ArcKind::Arc, l, t, r, b, xs, ys, xe, ye);
}
BOOL Pie(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return DrawArcKind(dc, ArcKind::Pie, l, t, r, b, xs, ys, xe, ye);
}
BOOL Chord(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return DrawArcKind(dc, ArcKind::Chord, l, t, r, b, xs, ys, xe, ye);
}

// Paints with the brush passed in, not the selected one. The right and bottom edges are left out,
// and an empty rectangle counts as success with nothing drawn.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!dc || !rect || !brush)
        return 0;
    QPainter* p = dc->Prepare();
    if (!p)
        return 0;
    const QRect r = ToQRect(*rect);
    if (r.isEmpty())
        return 1;
    // Undoes the mode that Prepare took from SetROP2, which applies to pens and shapes and not to
    // this call.
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->fillRect(r, MakeBrush(brush->lb));
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!dc || !rect || !brush)
        return 0;
    QPainter* p = dc->Prepare();
    if (!p)
        return 0;
    const QRect r = ToQRect(*rect);
    if (r.isEmpty())
        return 1;
    const QBrush b = MakeBrush(brush->lb);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Four strips one pixel thick along the inside of the rectangle. QRect's right() and bottom()
    // are already the last pixels inside, so no further correction is needed.
    p->fillRect(QRect(r.left(), r.top(), r.width(), 1), b);
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), b);
    p->fillRect(QRect(r.left(), r.top(), 1, r.height()), b);
    p->fillRect(QRect(r.right(), r.top(), 1, r.height()), b);
    return 1;
}

BOOL InvertRect(HDC dc, const RECT* rect) {
    if (!dc || !rect)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    // This operation inverts the destination and ignores the source colour, so black is just a
    // placeholder. Calling it twice restores the pixels.
    p->setCompositionMode(QPainter::RasterOp_NotDestination);
    p->fillRect(ToQRect(*rect), Qt::black);
    return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
    if (!dc || !rect)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    const QRect r = ToQRect(*rect);
    if (r.isEmpty())
        return TRUE;
    // Every other pixel of the outline inverted, so a second call takes it away.
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p->setPen(Qt::NoPen);
    // Exclusive or with white flips all the colour bits of one pixel.
    auto dot = [&](int x, int y) { p->fillRect(QRect(x, y, 1, 1), Qt::white); };
    // Both horizontal edges are dotted from the same left pixel, so their patterns line up.
    for (int x = r.left(); x <= r.right(); x += 2) {
        dot(x, r.top());
        // In a rectangle one pixel high both edges are the same row; drawing it twice would cancel
        // the dots. The test for the right edge below does the same for one pixel of width.
        if (r.bottom() != r.top())
            dot(x, r.bottom());
    }
    // Starts two below the top and stops before the bottom, because the corner rows already belong
    // to the horizontal edges and a second inversion would erase their dots.
    for (int y = r.top() + 2; y < r.bottom(); y += 2) {
        dot(r.left(), y);
        if (r.right() != r.left())
            dot(r.right(), y);
    }
    return TRUE;
}

// Draws up to two nested one-pixel rings, with `edge` choosing which rings and their direction and
// `flags` choosing the sides. Colours are looked up on each call, so a changed system colour shows
// at once.
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
    if (!dc || !rect)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    QRect r = ToQRect(*rect);
    // Outer then inner ring; raised: light top-left, dark bottom-right.
    struct Ring {
        // `raised` and `sunken` are the edge bits that turn the ring on; `light` and `dark` are
        // system colour indexes, swapped when the ring is sunken.
        UINT raised, sunken;
        int light, dark;
    };
    const Ring rings[2] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW},
                           {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW}};
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const Ring& ring : rings) {
        // A ring with neither bit set is skipped without shrinking the rectangle, so a lone inner
        // ring is drawn at the outer border. The size test stops when the first ring has used up a
        // tiny rectangle.
        if (!(edge & (ring.raised | ring.sunken)) || r.width() <= 0 || r.height() <= 0)
            continue;
        // If both bits of a ring are set, raised wins.
        const bool raised = (edge & ring.raised) != 0;
        const QColor tl = QColorFromColorRef(GetSysColor(raised ? ring.light : ring.dark));
        const QColor br = QColorFromColorRef(GetSysColor(raised ? ring.dark : ring.light));
        // The right and bottom strips are painted last and so own the corners they share with the
        // top and left ones.
        if (flags & BF_TOP)
            p->fillRect(QRect(r.left(), r.top(), r.width(), 1), tl);
        if (flags & BF_LEFT)
            p->fillRect(QRect(r.left(), r.top(), 1, r.height()), tl);
        if (flags & BF_BOTTOM)
            p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br);
        if (flags & BF_RIGHT)
            p->fillRect(QRect(r.right(), r.top(), 1, r.height()), br);
        // Moves in just on the sides that were drawn, so the next ring touches this one and still
        // reaches the full length on open sides.
        r.adjust(flags & BF_LEFT ? 1 : 0, flags & BF_TOP ? 1 : 0, flags & BF_RIGHT ? -1 : 0,
                 flags & BF_BOTTOM ? -1 : 0);
    }
    // Gives back the area inside the rings, with 1 added because QRect's edges are inclusive. Two
    // rings on four sides turn (0, 0, 20, 20) into (2, 2, 18, 18).
    if (flags & BF_ADJUST)
        *rect = TRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    return TRUE;
}

// Fills without a source image. StretchImpl and BitBlt pass the raster codes here that need no
// source pixels.
BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop) {
    if (!dc)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    // Negative sizes are turned into a positive rectangle before filling.
    const QRect r = QRect(x, y, w, h).normalized();
    switch (rop) {
    // BLACKNESS and WHITENESS use fixed colours and leave the selected brush out of it.
    case BLACKNESS:
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(r, Qt::black);
        break;
    case WHITENESS:
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(r, Qt::white);
        break;
    case DSTINVERT:
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        p->fillRect(r, Qt::black);
        break;
    case PATINVERT:
        // Combines the brush with the destination by exclusive or, so with a solid brush a second
        // identical call restores the colours.
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p->fillRect(r, MakeBrush(dc->st.brush));
        break;
    // PATCOPY and codes without a case paint with the selected brush; a null brush leaves the
    // pixels as they are.
    default:
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->fillRect(r, MakeBrush(dc->st.brush));
        break;
    }
    return TRUE;
}

// Answers the colour asked for, not one read back, so a pixel outside the clip still reports
// success. 0xFFFFFFFF means there was no context or nothing to draw on.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    if (!dc)
        return 0xFFFFFFFF;
    QPainter* p = dc->Prepare();
    if (!p)
        return 0xFFFFFFFF;
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(QRect(x, y, 1, 1), QColorFromColorRef(color));
    return color & 0xFFFFFF;
}

// Reads the image directly after moving the point by Offset(). A context without a readable image
// and a point outside it both answer 0xFFFFFFFF. The clip plays no part in reading.
COLORREF GetPixel(HDC dc, int x, int y) {
    if (!dc)
        return 0xFFFFFFFF;
    const QImage* img = dc->SourceImage();
    const QPoint d = QPoint(x, y) + dc->Offset();
    if (!img || !img->rect().contains(d))
        return 0xFFFFFFFF;
    // QRgb keeps red in the high colour byte and COLORREF in the low one, so the value is taken
    // apart and packed again, without its alpha.
    const QRgb c = reinterpret_cast<const QRgb*>(img->constScanLine(d.y()))[d.x()];
    return RGB(static_cast<BYTE>(qRed(c)), static_cast<BYTE>(qGreen(c)),
               static_cast<BYTE>(qBlue(c)));
}

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
    if (!dc || !region || !brush)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    // Regions are device coordinates.
    p->setTransform(dc->BaseTransform());
    // The clip from Prepare still holds although the transform was changed, as Qt fixes a clip
    // under the transform in force when it is set.
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const QRect& r : region->region)
        p->fillRect(r, MakeBrush(brush->lb));
    return TRUE;
}

BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int w, int h) {
    if (!dc || !region || !brush)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    // Drops the origin offset, since region coordinates are device coordinates.
    p->setTransform(dc->BaseTransform());
    // A pixel is inner when the pixels w to its left and right and h above and below also lie in
    // the region. For a 10x10 square with w and h of 1 that leaves 8x8, and the frame is the
    // one-pixel rim.
    const QRegion inner = region->region.translated(w, 0)
                              .intersected(region->region.translated(-w, 0))
                              .intersected(region->region.translated(0, h))
                              .intersected(region->region.translated(0, -h));
    const QRegion frame = region->region.subtracted(inner);
    for (const QRect& r : frame)
        p->fillRect(r, MakeBrush(brush->lb));
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Text.

namespace {

int TextWidthPx(const QFontMetrics& fm, const QString& s) {
    return fm.horizontalAdvance(s);
}

// The line shortened with "..." to fit the width (or the first character with fewer dots).
QString ElideEnd(const QFontMetrics& fm, const QString& line, int width) {
    // Text that already fits is returned untouched, which also covers the empty line for widths
    // from 0 up.
    if (TextWidthPx(fm, line) <= width)
        return line;
    // Cutting is done on whole code points, so a character stored as a surrogate pair is not
    // split.
    const QList<uint> cps = line.toUcs4();
    int lo = 0;
    int hi = static_cast<int>(cps.size());
    auto prefix = [&](int n) {
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), n);
    };
    // Longest prefix that fits with the dots.
    while (lo < hi) {
        // Rounds up, so that `lo = mid` makes progress: with lo 3 and hi 4, rounding down would
        // try 3 for ever.
        const int mid = (lo + hi + 1) / 2;
        if (TextWidthPx(fm, prefix(mid) + QStringLiteral("...")) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo > 0)
        return prefix(lo) + QStringLiteral("...");
    // Not even one character fits with the dots, so the first one and three dots are returned
    // anyway; the result can be wider than asked.
    return prefix(std::min<int>(1, static_cast<int>(cps.size()))) + QStringLiteral("...");
}

QString ElidePath(const QFontMetrics& fm, const QString& line, int width) {
    if (TextWidthPx(fm, line) <= width)
        return line;
    // Cutting in the middle keeps both the start of the path and the file name. Qt may insert the
    // single ellipsis character, which is turned into three dots after the width was measured.
    return fm.elidedText(line, Qt::ElideMiddle, width).replace(QChar(0x2026), "...");
}

QString ExpandTabs(const QString& s, int tabChars) {
    QString out;
    for (QChar c : s) {
        if (c == u'\t') {
            // Fills up to the next multiple of tabChars: after "ab" with 8 that is 6 blanks, and
            // at column 8 a full 8. tabChars must be positive because it is a divisor;
            // DrawTextImpl puts 8 in place of anything else.
            const int n = tabChars - static_cast<int>(out.size() % tabChars);
            out += QString(n, u' ');
        } else {
            out += c;
        }
    }
    return out;
}

// Greedy word wrap of one paragraph; a word wider than the width stays whole unless breakWords.
QStringList WrapParagraph(const QFontMetrics& fm, const QString& para, int width, bool breakWords) {
    QStringList lines;
    // An empty paragraph still yields one line, so a blank line in the text keeps its height.
    if (para.isEmpty()) {
        lines << QString();
        return lines;
    }
    QString current;
    qsizetype i = 0;
    while (i < para.size()) {
        // Next token: a run of blanks or a word.
        qsizetype j = i;
        // Tokens are runs of one sort, blank or not. Just the space character counts as blank.
        const bool blank = para[i] == u' ';
        while (j < para.size() && (para[j] == u' ') == blank)
            ++j;
        const QString token = para.mid(i, j - i);
        i = j;
        // Blanks are added without measuring, so spaces hanging over the edge do not start a new
        // line by themselves.
        if (blank) {
            current += token;
            continue;
        }
        const QString candidate = current + token;
        // A word joins the line if it fits, or if the line holds nothing but blanks, since moving
        // it down would gain no room. With room for 10 equal characters, "hello big world" keeps
        // "hello big" (9) and carries "world" over.
        if (TextWidthPx(fm, candidate) <= width || current.trimmed().isEmpty()) {
            if (current.trimmed().isEmpty() && TextWidthPx(fm, candidate) > width && breakWords) {
                // Break the word between characters.
                QString piece = current;
                for (QChar c : token) {
                    // A line gets at least one character before it is closed, so the loop moves on
                    // even when the width is smaller than a single character.
                    if (!piece.isEmpty() && TextWidthPx(fm, piece + c) > width) {
                        lines << piece;
                        piece.clear();
                    }
                    piece += c;
                }
                // The rest of the broken word stays open, so following words can continue on the
                // same line.
                current = piece;
            } else {
                current = candidate;
            }
        } else {
            // Trailing blanks of the line are dropped.
            while (current.endsWith(u' '))
                current.chop(1);
            lines << current;
            current = token;
        }
    }
    // Trailing blanks go here too, but a line made up of nothing but blanks keeps one.
    while (current.endsWith(u' ') && current.size() > 1)
        current.chop(1);
    lines << current;
    return lines;
}

// Paints the box with a plain copy and then puts the mode back, because the text drawn next should
// still use the context's raster operation.
void FillTextBackground(QPainter* p, const QRect& r, COLORREF bk) {
    const auto mode = p->compositionMode();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->fillRect(r, QColorFromColorRef(bk));
    p->setCompositionMode(mode);
}

// Works in stages: prefixes and tabs, splitting into lines, wrapping, shortening, measuring,
// drawing. Each stage changes the text that the next one measures, so the order matters. The
// string is taken by value because it is edited.
int DrawTextImpl(HDC dc, QString text, RECT* rect, UINT format, int tabLength) {
    if (!dc || !rect)
        return 0;
    const QFont font = dc->Font();
    const QFontMetrics fm(font);
    // Prefix marks are removed before measuring, so they take no room; no underline is drawn for
    // them.
    if (!(format & DT_NOPREFIX))
        text = StripHotkeyPrefix(text);
    if (format & DT_EXPANDTABS)
        text = ExpandTabs(text, tabLength > 0 ? tabLength : 8);
    const int width = rect->right - rect->left;
    QStringList lines;
    if (format & DT_SINGLELINE) {
        // The pair is replaced first, so that a CR LF becomes one blank and not two. The
        // multi-line branch does the same to avoid an extra empty line.
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        text.replace(u'\n', u' ');
        text.replace(u'\r', u' ');
        lines << text;
    } else {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        // Empty parts are kept: "a\n" gives two lines, the second one empty, and both count in the
        // height.
        const QStringList paras = text.split(u'\n');
        for (const QString& para : paras) {
            if (format & DT_WORDBREAK)
                lines << WrapParagraph(fm, para, std::max(1, width),
                                       (format & DT_EDITCONTROL) != 0);
            else
                lines << para;
        }
    }
    // Shortening works line by line, after any wrapping. The path form wins when several ellipsis
    // flags are set.
    if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) {
        for (QString& line : lines)
            line = (format & DT_PATH_ELLIPSIS) ? ElidePath(fm, line, width)
                                               : ElideEnd(fm, line, width);
    }
    // fm.height() is ascent plus descent; the gap the font suggests between lines is added on
    // request.
    const int lineHeight = fm.height() + ((format & DT_EXTERNALLEADING) ? fm.leading() : 0);
    const int total = lineHeight * static_cast<int>(lines.size());
    int maxWidth = 0;
    for (const QString& line : lines)
        maxWidth = std::max(maxWidth, TextWidthPx(fm, line));

    // Measuring returns before Prepare, so it works on a context that has nothing to draw on.
    if (format & DT_CALCRECT) {
        // The widest line, also when it is narrower than the rectangle given.
        rect->right = rect->left + maxWidth;
        rect->bottom = rect->top + total;
        return total;
    }

    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
    }
    QPainter* p = dc->Prepare();
    if (!p)
        return 0;
    // Narrows the clip that Prepare has just set. It needs no undoing, because the next Prepare
    // sets the clip again.
    if (!(format & DT_NOCLIP))
        p->setClipRect(ToQRect(*rect), Qt::IntersectClip);
    p->setFont(font);
    p->setPen(QColorFromColorRef(dc->st.textColor));
    for (const QString& line : lines) {
        const int w = TextWidthPx(fm, line);
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (width - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        // Opaque mode colours just the box behind each line, not the whole rectangle.
        if (dc->st.bkMode == OPAQUE && !line.isEmpty())
            FillTextBackground(p, QRect(x, y, w, lineHeight), dc->st.bkColor);
        // Qt places text by its baseline, so the ascent is added to the top of the line.
        p->drawText(QPoint(x, y + fm.ascent()), line);
        y += lineHeight;
    }
    // Answers the distance from the rectangle's top to the end of the text: in the example of a 14
    // high line starting 3 down, 17.
    if (format & (DT_VCENTER | DT_BOTTOM))
        return y - rect->top;
    return total;
}

// Common body of the TextOut and ExtTextOut functions. It turns the reference point into the top
// left corner of the text, then paints background and text.
BOOL ExtTextOutImpl(HDC dc, int x, int y, UINT options, const RECT* rect, const QString& text,
                    const INT* dx) {
    if (!dc)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    const QFont font = dc->Font();
    const QFontMetrics fm(font);
    int width = 0;
    // dx needs one entry for each UTF-16 unit of the text, and their sum replaces the measured
    // width in the alignment below.
    if (dx) {
        for (qsizetype i = 0; i < text.size(); ++i)
            width += dx[i];
    } else {
        width = TextWidthPx(fm, text);
    }
    // In this mode the text starts at the context's current position and the x and y passed in are
    // not used.
    if (dc->st.textAlign & TA_UPDATECP) {
        x = dc->st.pos.x();
        y = dc->st.pos.y();
    }
    // In the Windows values TA_CENTER includes the bit of TA_RIGHT, so the masked value is
    // compared as a whole; testing single bits would take centred text for right-aligned.
    const UINT h = dc->st.textAlign & (TA_CENTER | TA_RIGHT);
    if (h == TA_CENTER)
        x -= width / 2;
    else if (h == TA_RIGHT)
        x -= width;
    // Handled the same way, as TA_BASELINE includes the bit of TA_BOTTOM. Afterwards y is the top
    // of the text box whichever alignment was chosen.
    const UINT v = dc->st.textAlign & TA_BASELINE;
    if (v == TA_BASELINE)
        y -= fm.ascent();
    else if (v == TA_BOTTOM)
        y -= fm.height();
    // Fills the whole rectangle even when the text is empty, so the call can serve as a plain
    // rectangle fill. It comes before the text clip is set.
    if (rect && (options & ETO_OPAQUE))
        FillTextBackground(p, ToQRect(*rect), dc->st.bkColor);
    if (rect && (options & ETO_CLIPPED))
        p->setClipRect(ToQRect(*rect), Qt::IntersectClip);
    if (!text.isEmpty()) {
        // Skipped when ETO_OPAQUE was asked for, which takes the place of the box behind the text.
        if (dc->st.bkMode == OPAQUE && !(options & ETO_OPAQUE))
            FillTextBackground(p, QRect(x, y, width, fm.height()), dc->st.bkColor);
        p->setFont(font);
        p->setPen(QColorFromColorRef(dc->st.textColor));
        // With given advances each UTF-16 unit is drawn on its own, at a position that is the sum
        // of the advances before it.
        if (dx) {
            int cx = x;
            for (qsizetype i = 0; i < text.size(); ++i) {
                p->drawText(QPoint(cx, y + fm.ascent()), QString(text[i]));
                cx += dx[i];
            }
        } else {
            p->drawText(QPoint(x, y + fm.ascent()), text);
        }
    }
    // Moves the position on by the text's width, so that the next call can carry on from there.
    if (dc->st.textAlign & TA_UPDATECP)
        dc->st.pos.setX(dc->st.pos.x() + width);
    return TRUE;
}

// Measures one line: the height is the font's, also for an empty string, and line breaks do not
// add to it. No painter is needed.
BOOL TextExtent(HDC dc, const QString& s, SIZE* size) {
    if (!dc || !size)
        return FALSE;
    const QFontMetrics fm(dc->Font());
    size->cx = TextWidthPx(fm, s);
    size->cy = fm.height();
    return TRUE;
}

} // namespace

BOOL TextOut(HDC dc, int x, int y, const char* text, int length) {
    return ExtTextOutImpl(dc, x, y, 0, nullptr, ToQString(text, length), nullptr);
}
BOOL TextOut(HDC dc, int x, int y, const char16_t* text, int length) {
    return ExtTextOutImpl(dc, x, y, 0, nullptr, ToQString(text, length), nullptr);
}
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT length,
                const INT* dx) {
    // dx counts UTF-16 units after conversion; narrow callers pass it for ASCII text.
    return ExtTextOutImpl(
        dc, x, y, options, rect,
        text ? QString::fromUtf8(text, static_cast<qsizetype>(length)) : QString(), dx);
}
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char16_t* text,
                UINT length, const INT* dx) {
    return ExtTextOutImpl(
        dc, x, y, options, rect,
        text ? QString::fromUtf16(text, static_cast<qsizetype>(length)) : QString(), dx);
}
int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format) {
    return DrawTextImpl(dc, ToQString(text, length), rect, format, 8);
}
int DrawText(HDC dc, const char16_t* text, int length, RECT* rect, UINT format) {
    return DrawTextImpl(dc, ToQString(text, length), rect, format, 8);
}
int DrawTextEx(HDC dc, const char* text, int length, RECT* rect, UINT format,
               DRAWTEXTPARAMS* params) {
    if (!params)
        return DrawTextImpl(dc, ToQString(text, length), rect, format, 8);
    if (!rect)
        return 0;
    // The margins are applied to a copy, so the caller's rectangle changes just when a size is
    // asked for.
    RECT inner = *rect;
    inner.left += params->iLeftMargin;
    inner.right -= params->iRightMargin;
    const int h = DrawTextImpl(dc, ToQString(text, length), &inner, format,
                               params->iTabLength > 0 ? params->iTabLength : 8);
    // Puts the right margin back around the measured text. With left at 10, both margins 5 and
    // text 40 wide, inner runs from 15 to 55 and the right edge becomes 60.
    if (format & DT_CALCRECT) {
        rect->right = inner.right + params->iRightMargin;
        rect->bottom = inner.bottom;
    }
    // Reports the length of the text passed in, in bytes, whether or not parts of it were clipped
    // or shortened.
    params->uiLengthDrawn = static_cast<UINT>(length < 0 && text ? std::strlen(text) : length);
    return h;
}
BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size) {
    return TextExtent(dc, ToQString(text, length), size);
}
BOOL GetTextExtentPoint32(HDC dc, const char16_t* text, int length, SIZE* size) {
    return TextExtent(dc, ToQString(text, length), size);
}

// Fills the record from the font Qt really picked for measuring, while weight, style and character
// set repeat what was asked for.
BOOL GetTextMetrics(HDC dc, TEXTMETRICA* tm) {
    if (!dc || !tm)
        return FALSE;
    const QFont f = dc->Font();
    const QFontMetrics fm(f);
    *tm = TEXTMETRICA();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    tm->tmHeight = fm.ascent() + fm.descent();
    // The part of the line height beyond the nominal character size, kept from going below zero.
    tm->tmInternalLeading = std::max(0, tm->tmHeight - f.pixelSize());
    tm->tmExternalLeading = std::max(0, fm.leading());
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    // A requested weight of 0 means "no preference" in GDI and is reported as normal.
    tm->tmWeight = dc->st.font.lfWeight ? dc->st.font.lfWeight : FW_NORMAL;
    tm->tmItalic = dc->st.font.lfItalic;
    tm->tmUnderlined = dc->st.font.lfUnderline;
    tm->tmStruckOut = dc->st.font.lfStrikeOut;
    tm->tmCharSet = dc->st.font.lfCharSet;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Clipping and regions.

namespace {

// The code answered by the clip functions. The update region of a bound painter counts as well, so
// a simple clip can still be reported as complex or empty.
int ClipResult(HDC dc) {
    QRegion r;
    if (!dc->EffectiveClip(r))
        return SIMPLEREGION;
    return RegionType(r);
}

// With no clip set, the whole device area is the starting point, which gives the combining
// functions a finite region to cut from.
QRegion CurrentClip(HDC dc) {
    return dc->st.hasClip ? dc->st.clip : QRegion(dc->DeviceRect());
}

} // namespace

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    if (!dc)
        return ERROR;
    // The rectangle is moved to device coordinates before it is stored, so a later change of
    // origin does not move the clip. With an offset of (10, 10), 0 to 50 is kept as 10 to 60.
    const QRect r = ToQRect(left, top, right, bottom).translated(dc->Offset());
    dc->st.clip = CurrentClip(dc).intersected(r);
    dc->st.hasClip = true;
    return ClipResult(dc);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    if (!dc)
        return ERROR;
    const QRect r = ToQRect(left, top, right, bottom).translated(dc->Offset());
    // On a context without a clip this leaves the device area with a hole in it, which is why
    // hasClip is then set.
    dc->st.clip = CurrentClip(dc).subtracted(r);
    dc->st.hasClip = true;
    return ClipResult(dc);
}

// The region is taken as device coordinates, without the origin offset. Its value is copied, so
// the caller may delete or change the handle afterwards.
int SelectClipRgn(HDC dc, HRGN region) {
    if (!dc)
        return ERROR;
    // Null removes the program's clip; the limits of a bound painter stay in force.
    if (!region) {
        dc->st.hasClip = false;
        dc->st.clip = QRegion();
        return SIMPLEREGION;
    }
    dc->st.clip = region->region;
    dc->st.hasClip = true;
    return ClipResult(dc);
}

int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
    if (!dc)
        return ERROR;
    // RGN_COPY is a plain selection. A null region in the other modes clears the clip, and the
    // code below can then rely on having a region.
    if (mode == RGN_COPY || !region)
        return SelectClipRgn(dc, mode == RGN_COPY ? region : nullptr);
    const QRegion cur = CurrentClip(dc);
    switch (mode) {
    case RGN_AND:
        dc->st.clip = cur.intersected(region->region);
        break;
    case RGN_OR:
        dc->st.clip = cur.united(region->region);
        break;
    case RGN_XOR:
        dc->st.clip = cur.xored(region->region);
        break;
    case RGN_DIFF:
        dc->st.clip = cur.subtracted(region->region);
        break;
    // An unknown mode leaves the clip and its flag as they were.
    default:
        return ERROR;
    }
    dc->st.hasClip = true;
    return ClipResult(dc);
}

// Answers the bounds of what can be painted, including the outside painter's limits. Going back to
// logical coordinates subtracts the offset, and 1 is added for GDI's excluded edges.
int GetClipBox(HDC dc, RECT* rect) {
    if (!dc || !rect)
        return ERROR;
    const QRegion r = dc->VisibleRegion();
    if (r.isEmpty()) {
        *rect = TRect();
        return NULLREGION;
    }
    const QRect box = r.boundingRect().translated(-dc->Offset());
    *rect = TRect(box.left(), box.top(), box.right() + 1, box.bottom() + 1);
    return RegionType(r);
}

// Three answers: -1 for a missing argument, 0 for no clip with `region` left untouched, 1 when the
// clip was copied into it. The update region is not included.
int GetClipRgn(HDC dc, HRGN region) {
    if (!dc || !region)
        return -1;
    if (!dc->st.hasClip)
        return 0;
    region->region = dc->st.clip;
    return 1;
}

// Accepts corners in either order. A rectangle without area still gives a valid handle to an empty
// region, which callers use as the destination of CombineRgn.
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto* r = new GdiRegion;
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    if (right > left && bottom > top)
        r->region = QRegion(ToQRect(left, top, right, bottom));
    return r;
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    auto* r = new GdiRegion;
    r->region = QRegion(ToQRect(left, top, right, bottom), QRegion::Ellipse);
    return r;
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int w, int h) {
    auto* r = new GdiRegion;
    QPainterPath path;
    // w and h are the full size of the corner ellipse and are halved into radii. The curved
    // outline is then turned into a polygon with whole-number points, as regions are made of
    // pixels.
    path.addRoundedRect(QRectF(left, top, right - left, bottom - top), w / 2.0, h / 2.0);
    r->region = QRegion(path.toFillPolygon().toPolygon());
    return r;
}

// A null point list gives an empty region. Mode 2 fills by winding; other values fill overlaps
// alternately.
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    auto* r = new GdiRegion;
    QPolygon poly;
    for (int i = 0; points && i < count; ++i)
        poly << QPoint(points[i].x, points[i].y);
    r->region = QRegion(poly, fillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    return r;
}

// Each result is complete before it is assigned, so dst may be the same handle as a or b. RGN_COPY
// does not look at b, and on ERROR dst keeps its old region.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
    if (!dst || !a)
        return ERROR;
    if (mode == RGN_COPY) {
        dst->region = a->region;
        return RegionType(dst->region);
    }
    if (!b)
        return ERROR;
    switch (mode) {
    case RGN_AND:
        dst->region = a->region.intersected(b->region);
        break;
    case RGN_OR:
        dst->region = a->region.united(b->region);
        break;
    case RGN_XOR:
        dst->region = a->region.xored(b->region);
        break;
    case RGN_DIFF:
        dst->region = a->region.subtracted(b->region);
        break;
    default:
        return ERROR;
    }
    return RegionType(dst->region);
}

int OffsetRgn(HRGN region, int dx, int dy) {
    if (!region)
        return ERROR;
    region->region.translate(dx, dy);
    return RegionType(region->region);
}

BOOL PtInRegion(HRGN region, int x, int y) {
    return region && region->region.contains(QPoint(x, y));
}

// True when at least one pixel is shared; the rectangle's right and bottom edges do not count.
BOOL RectInRegion(HRGN region, const RECT* rect) {
    return region && rect && region->region.intersects(ToQRect(*rect));
}

// Bounds are given with the right and bottom edges excluded; an empty region gives an empty
// rectangle.
int GetRgnBox(HRGN region, RECT* rect) {
    if (!region || !rect)
        return ERROR;
    const QRect b = region->region.boundingRect();
    *rect = region->region.isEmpty() ? TRect()
                                     : TRect(b.left(), b.top(), b.right() + 1, b.bottom() + 1);
    return RegionType(region->region);
}

BOOL EqualRgn(HRGN a, HRGN b) {
    return a && b && a->region == b->region;
}

// Unlike CreateRectRgn, reversed corners are not swapped here; they make the region empty.
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    if (!region)
        return FALSE;
    region->region =
        (right > left && bottom > top) ? QRegion(ToQRect(left, top, right, bottom)) : QRegion();
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Blits.

namespace {

// The source pixels of a rectangle in the source context's logical coordinates; parts outside
// the image are black.
QImage SourcePart(HDC src, int sx, int sy, int sw, int sh) {
    const QImage* img = src ? src->SourceImage() : nullptr;
    if (!img || sw == 0 || sh == 0)
        return {};
    const QPoint o = src->Offset();
    // A negative size means the rectangle runs left or up from the given point. With sx 20 and sw
    // -10 the pixels 10 to 19 are taken and then mirrored.
    QRect r(sx + o.x(), sy + o.y(), std::abs(sw), std::abs(sh));
    if (sw < 0)
        r.moveLeft(sx + o.x() + sw);
    if (sh < 0)
        r.moveTop(sy + o.y() + sh);
    // The pixels are copied out before anything is drawn, so a blit within one bitmap does not
    // read what it has just written.
    QImage part = img->copy(r);
    // The loops and memcpy calls that work on the result need four bytes per pixel, so other
    // formats are converted here.
    if (part.format() != QImage::Format_RGB32 && part.format() != QImage::Format_ARGB32 &&
        part.format() != QImage::Format_ARGB32_Premultiplied)
        part = part.convertToFormat(QImage::Format_RGB32);
    if (sw < 0 || sh < 0)
        part = part.mirrored(sw < 0, sh < 0);
    return part;
}

// Makes every fourth byte 255, so the copy draws opaque whatever the bytes said.
void ForceOpaque(QImage& img) {
    // Just relabels the pixels without converting them, which works because SourcePart delivers
    // 32-bit formats. The old alpha values are overwritten in the loop.
    img.reinterpretAsFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] |= 0xFF000000u;
    }
}

// Maps raster codes that combine source and destination. `ok` tells an unknown code apart from
// SRCCOPY, as both answer the same mode.
QPainter::CompositionMode BlitMode(DWORD rop, bool& ok) {
    ok = true;
    switch (rop) {
    case SRCCOPY:
        return QPainter::CompositionMode_Source;
    case SRCPAINT:
        return QPainter::RasterOp_SourceOrDestination;
    case SRCAND:
        return QPainter::RasterOp_SourceAndDestination;
    case SRCINVERT:
        return QPainter::RasterOp_SourceXorDestination;
    case SRCERASE:
        return QPainter::RasterOp_SourceAndNotDestination;
    case NOTSRCCOPY:
        return QPainter::RasterOp_NotSource;
    case NOTSRCERASE:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case MERGEPAINT:
        return QPainter::RasterOp_NotSourceOrDestination;
    default:
        ok = false;
        return QPainter::CompositionMode_Source;
    }
}

// A same-size copy onto an image copies the four bytes of each pixel unchanged, as GDI does;
// only the clip limits it.
bool RawCopy(HDC dst, const QRect& dstRect, const QImage& part) {
    // A bound context is refused because its device may be transformed or not an image; false
    // sends the caller to the painter.
    if (dst->IsBound() || !dst->TargetImage())
        return false;
    // This ends the context's painter, which opens again at the next drawing call.
    QImage* img = dst->MutableImage();
    if (!img || img->isNull())
        return false;
    // Cutting to the image and then to the clip keeps the memcpy below inside the destination's
    // rows.
    QRegion area(dstRect.translated(dst->Offset()));
    area = area.intersected(img->rect());
    QRegion clip;
    if (dst->EffectiveClip(clip))
        area = area.intersected(clip);
    // Source positions are counted from the uncut rectangle, so a cut piece still gets the right
    // pixels: a copy placed at x -5 starts at destination 0 with source column 5.
    const QPoint origin = dstRect.topLeft() + dst->Offset();
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const int py = y - origin.y();
            const int px = r.left() - origin.x();
            std::memcpy(img->scanLine(y) + static_cast<size_t>(r.left()) * 4,
                        part.constScanLine(py) + static_cast<size_t>(px) * 4,
                        static_cast<size_t>(r.width()) * 4);
        }
    }
    // True also when nothing was left to copy, since the clip has then done its work.
    return true;
}

// Common path of BitBlt and StretchBlt: fetch the source part, settle mirroring, then try the
// direct copy before drawing through a painter.
BOOL StretchImpl(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                 DWORD rop) {
    if (!dst || !src)
        return FALSE;
    if (rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT || rop == PATCOPY ||
        rop == PATINVERT)
        return PatBlt(dst, x, y, w, h, rop);
    bool known = false;
    // The code is checked before any pixels are copied.
    const QPainter::CompositionMode mode = BlitMode(rop, known);
    if (!known)
        return FALSE;
    QImage part = SourcePart(src, sx, sy, sw, sh);
    if (part.isNull())
        return FALSE;
    // A negative destination size mirrors the image and is then made positive: x 50 with width -20
    // becomes x 30 with width 20. BitBlt passes the same size for both sides, so its two
    // mirrorings cancel out.
    if (w < 0 || h < 0) {
        part = part.mirrored(w < 0, h < 0);
        if (w < 0) {
            x += w;
            w = -w;
        }
        if (h < 0) {
            y += h;
            h = -h;
        }
    }
    // The direct copy keeps the fourth byte, so alpha survives for a later AlphaBlend. It is tried
    // after the sizes have been made positive, so a mirrored copy qualifies too.
    if (rop == SRCCOPY && w == part.width() && h == part.height() &&
        RawCopy(dst, QRect(x, y, w, h), part))
        return TRUE;
    // For drawing through the painter the fourth byte must be 255, or a bitmap whose alpha bytes
    // are 0 would be treated as transparent.
    ForceOpaque(part);
    QPainter* p = dst->Prepare();
    if (!p)
        return FALSE;
    p->setCompositionMode(mode);
    // Set after Prepare, which switches smoothing off. Other stretch modes pick the nearest
    // pixels.
    p->setRenderHint(QPainter::SmoothPixmapTransform, dst->st.stretchMode == HALFTONE);
    p->drawImage(QRect(x, y, w, h), part);
    return TRUE;
}

} // namespace

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
    // Tested here before StretchImpl looks at the source, so these codes work with a null source
    // context.
    if (rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT || rop == PATCOPY ||
        rop == PATINVERT)
        return PatBlt(dst, x, y, w, h, rop);
    return StretchImpl(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                DWORD rop) {
    return StretchImpl(dst, x, y, w, h, src, sx, sy, sw, sh, rop);
}

BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                    UINT keyColor) {
    // Negative sizes are refused here, so there is no mirroring in this call.
    if (!dst || !src || w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return FALSE;
    QImage part = SourcePart(src, sx, sy, sw, sh);
    if (part.isNull())
        return FALSE;
    part.reinterpretAsFormat(QImage::Format_ARGB32);
    // The key arrives with red in the low byte and pixels have it in the high one, so it is
    // rebuilt in pixel order. qRgb sets alpha to 255, and the mask removes it for the comparison.
    const QRgb key =
        qRgb(GetRValue(keyColor), GetGValue(keyColor), GetBValue(keyColor)) & 0x00FFFFFFu;
    // Pixels equal to the key become fully transparent and the others opaque. This happens at
    // source size, and smoothing is off when scaling, so the key colour does not bleed into the
    // edges.
    for (int yy = 0; yy < part.height(); ++yy) {
        auto* line = reinterpret_cast<uint32_t*>(part.scanLine(yy));
        for (int xx = 0; xx < part.width(); ++xx)
            line[xx] = (line[xx] & 0x00FFFFFFu) == key ? 0u : (line[xx] | 0xFF000000u);
    }
    QPainter* p = dst->Prepare();
    if (!p)
        return FALSE;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(QRect(x, y, w, h), part);
    return TRUE;
}

BOOL AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend) {
    if (!dst || !src || w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return FALSE;
    QImage part = SourcePart(src, sx, sy, sw, sh);
    if (part.isNull())
        return FALSE;
    // The source colours are expected to be multiplied by their alpha already, so the bytes are
    // relabelled and not converted.
    if (blend.AlphaFormat & AC_SRC_ALPHA) {
        part.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        // Colour bytes above alpha are not valid premultiplied values; clamp them.
        for (int yy = 0; yy < part.height(); ++yy) {
            auto* line = reinterpret_cast<uint32_t*>(part.scanLine(yy));
            for (int xx = 0; xx < part.width(); ++xx) {
                const uint32_t c = line[xx];
                // Example: with alpha 0x40 a red of 0x80 is lowered to 0x40, while a green of 0x20
                // stays.
                const uint32_t a = c >> 24;
                const uint32_t r = std::min((c >> 16) & 0xFF, a);
                const uint32_t g = std::min((c >> 8) & 0xFF, a);
                const uint32_t b = std::min(c & 0xFF, a);
                line[xx] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        }
    } else {
        // Without per-pixel alpha the fourth byte means nothing, so it is made opaque and the
        // constant alpha alone decides.
        ForceOpaque(part);
    }
    QPainter* p = dst->Prepare();
    if (!p)
        return FALSE;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The constant acts on top of the per-pixel alpha: 255 leaves it as it is, and 128 lets about
    // half through.
    p->setOpacity(blend.SourceConstantAlpha / 255.0);
    // Smoothing is used just when scaling; a same-size copy keeps its exact pixels.
    p->setRenderHint(QPainter::SmoothPixmapTransform, w != sw || h != sh);
    p->drawImage(QRect(x, y, w, h), part);
    p->setOpacity(1.0);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Device-independent bits.

namespace {

// Rows of a DIB are padded to a multiple of four bytes. Five pixels of 24 bits are 120 bits,
// rounded up to 128, so a row takes 16 bytes for 15 of data.
int DibStride(int width, int bits) {
    return ((width * bits + 31) / 32) * 4;
}

} // namespace

// Decodes 24- and 32-bit DIBs into an image with its own pixels, so the caller's buffer may go
// afterwards. Other depths and sizes without area give a null image, which StretchDIBits reports
// as 0.
QImage ImageFromDIB(const void* bits, const BITMAPINFO* info) {
    if (!bits || !info)
        return {};
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int width = h.biWidth;
    const int height = std::abs(h.biHeight);
    if (width <= 0 || height <= 0 || (h.biBitCount != 32 && h.biBitCount != 24))
        return {};
    // A positive height means that the first row in memory is the lowest of the picture, a
    // negative one that it is the top.
    const bool bottomUp = h.biHeight > 0;
    const int stride = DibStride(width, h.biBitCount);
    QImage img(width, height, QImage::Format_RGB32);
    if (img.isNull())
        return {};
    for (int y = 0; y < height; ++y) {
        // For a bottom-up DIB of height 3, image row 0 is read from memory row 2.
        const int row = bottomUp ? height - 1 - y : y;
        const auto* src = static_cast<const uint8_t*>(bits) + static_cast<size_t>(row) * stride;
        auto* out = img.scanLine(y);
        if (h.biBitCount == 32) {
            // The fourth byte is carried over as it is, whereas 24-bit pixels get 255 below.
            std::memcpy(out, src, static_cast<size_t>(width) * 4);
        } else {
            for (int x = 0; x < width; ++x) {
                out[x * 4] = src[x * 3];
                out[x * 4 + 1] = src[x * 3 + 1];
                out[x * 4 + 2] = src[x * 3 + 2];
                out[x * 4 + 3] = 0xFF;
            }
        }
    }
    return img;
}

// Two calls in one: without a buffer it describes the bitmap in the header, with one it copies
// rows out. The header's depth and height sign choose the layout.
int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT) {
    if (!bitmap || !info)
        return 0;
    const QImage& img = bitmap->image;
    BITMAPINFOHEADER& h = info->bmiHeader;
    // A caller's wish for 24 bits is kept, and anything else becomes 32. The height is set
    // positive, so a following call with the same header gets bottom-up rows.
    if (!bits) {
        h.biWidth = img.width();
        h.biHeight = img.height();
        h.biPlanes = 1;
        if (h.biBitCount != 24)
            h.biBitCount = 32;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(DibStride(img.width(), h.biBitCount) * img.height());
        return img.height();
    }
    // The width has to match because rows are copied whole.
    if (h.biWidth != img.width() || (h.biBitCount != 32 && h.biBitCount != 24) || img.isNull())
        return 0;
    const int height = img.height();
    const bool bottomUp = h.biHeight > 0;
    const int stride = DibStride(img.width(), h.biBitCount);
    int done = 0;
    // Asking for more rows than there are is allowed: with height 10, start 8 and 5 lines, rows 8
    // and 9 are copied and 2 is returned.
    for (UINT i = start; i < start + lines && static_cast<int>(i) < height; ++i) {
        const int row = bottomUp ? height - 1 - static_cast<int>(i) : static_cast<int>(i);
        const auto* src = img.constScanLine(row);
        // The first requested row lands at the start of the buffer, which therefore needs room
        // just for the rows asked for.
        auto* out = static_cast<uint8_t*>(bits) + static_cast<size_t>(i - start) * stride;
        if (h.biBitCount == 32) {
            std::memcpy(out, src, static_cast<size_t>(img.width()) * 4);
        } else {
            for (int x = 0; x < img.width(); ++x) {
                // Both layouts store blue, green, red in this order; the fourth byte is left out.
                out[x * 3] = src[x * 4];
                out[x * 3 + 1] = src[x * 4 + 1];
                out[x * 3 + 2] = src[x * 4 + 2];
            }
        }
        ++done;
    }
    return done;
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT) {
    if (!bitmap || !info || !bits)
        return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    QImage& img = bitmap->image;
    if (img.isNull() || h.biWidth != img.width() || (h.biBitCount != 32 && h.biBitCount != 24))
        return 0;
    // Ends a painter open on the bitmap before its rows are written.
    bitmap->ReleasePainter();
    const int height = img.height();
    // The DIB may be taller or shorter than the bitmap, so rows are placed by the DIB's own
    // height.
    const int dibHeight = std::abs(h.biHeight);
    const bool bottomUp = h.biHeight > 0;
    const int stride = DibStride(img.width(), h.biBitCount);
    int done = 0;
    for (UINT i = start; i < start + lines && static_cast<int>(i) < dibHeight; ++i) {
        // Scan line i of the DIB counts from its bottom when bottom-up.
        const int row = bottomUp ? dibHeight - 1 - static_cast<int>(i) : static_cast<int>(i);
        // Rows that fall outside the bitmap are skipped and not counted in the answer.
        if (row < 0 || row >= height)
            continue;
        const auto* src =
            static_cast<const uint8_t*>(bits) + static_cast<size_t>(i - start) * stride;
        auto* out = img.scanLine(row);
        if (h.biBitCount == 32) {
            std::memcpy(out, src, static_cast<size_t>(img.width()) * 4);
        } else {
            for (int x = 0; x < img.width(); ++x) {
                out[x * 4] = src[x * 3];
                out[x * 4 + 1] = src[x * 3 + 1];
                out[x * 4 + 2] = src[x * 3 + 2];
                out[x * 4 + 3] = 0xFF;
            }
        }
        ++done;
    }
    return done;
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT, UINT,
                      const void* bits, const BITMAPINFO* info, UINT) {
    // The same size goes in for source and destination, so no scaling takes place and SRCCOPY may
    // use the direct copy.
    return StretchDIBits(dc, x, y, static_cast<int>(w), static_cast<int>(h), sx, sy,
                         static_cast<int>(w), static_cast<int>(h), bits, info, DIB_RGB_COLORS,
                         SRCCOPY) > 0
               ? static_cast<int>(h)
               : 0;
}

int StretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                  const void* bits, const BITMAPINFO* info, UINT, DWORD rop) {
    if (!dc)
        return 0;
    QImage img = ImageFromDIB(bits, info);
    if (img.isNull())
        return 0;
    // A temporary context around the decoded image lets StretchBlt do the scaling, clipping and
    // raster operations. It only borrows the image, which is declared before it and so outlives
    // it.
    GdiDC src;
    src.SetTargetImage(&img);
    // Source y of a DIB counts from its bottom when bottom-up.
    const int srcY = info->bmiHeader.biHeight > 0 ? img.height() - sy - sh : sy;
    // For a bottom-up DIB the rectangle is turned over: with an image 100 high, sy 10 and sh 20,
    // srcY is 70.
    const BOOL ok = StretchBlt(dc, x, y, w, h, &src, sx, srcY, sw, sh, rop);
    src.SetTargetImage(nullptr);
    // Answers the number of source rows asked for, not the number that became visible.
    return ok ? sh : 0;
}
