/*
 * Keeps the settings of fonts, pens and brushes and turns them into GDI records and handles on
 * demand. A changed setting goes through Changed(), which raises the revision and tells the
 * listener. GDI data is not touched at that moment: Handle() compares the revision with the one it
 * last wrote and refills the same handle object when they differ. The destructors delete that
 * object, so a handle must not outlive its owner.
 */
#include "platform/vcl/graphics/GraphicsObjects.h"

#include <cstdlib>
#include <cstring>

// The revision goes up before the listener runs, so a listener that calls Handle() already gets
// the new settings.
void TGraphicsObject::Changed() {
    ++revision_;
    if (OnChange)
        OnChange(this);
}

// ---------------------------------------------------------------------------------------------

TFont::TFont() = default;

TFont::~TFont() {
    if (handle_)
        DeleteObject(handle_);
}

// Copies the fields directly instead of through the setters, so the listener hears one change, not
// nine. The target keeps its own OnChange and handle.
void TFont::Assign(const TFont* source) {
    if (!source || source == this)
        return;
    name_ = source->name_;
    height_ = source->height_;
    ppi_ = source->ppi_;
    color_ = source->color_;
    style_ = source->style_;
    charset_ = source->charset_;
    pitch_ = source->pitch_;
    quality_ = source->quality_;
    orientation_ = source->orientation_;
    Changed();
}

void TFont::SetName(const std::string& name) {
    if (name.empty())
        return;
    Update(name_, name);
}

// Height -11 at 96 ppi gives 11 * 72 / 96 = 8.25, which MulDiv rounds to 8. A positive height
// gives a negative size.
int TFont::Size() const {
    return -MulDiv(height_, 72, ppi_);
}

// Only the height is stored: 8 points at 96 ppi are 10.67 pixels, kept as -11. A later change of
// ppi leaves that height alone and so alters what Size() answers.
void TFont::SetSize(int points) {
    SetHeight(-MulDiv(points, ppi_, 72));
}

void TFont::SetHeight(int pixels) {
    Update(height_, pixels);
}

void TFont::SetPixelsPerInch(int ppi) {
    if (ppi <= 0)
        return;
    Update(ppi_, ppi);
}

void TFont::SetColor(TColor c) {
    Update(color_, c);
}

void TFont::SetStyle(TFontStyles s) {
    Update(style_, s);
}

void TFont::SetCharset(TFontCharset c) {
    Update(charset_, c);
}

void TFont::SetPitch(TFontPitch p) {
    Update(pitch_, p);
}

void TFont::SetQuality(TFontQuality q) {
    Update(quality_, q);
}

void TFont::SetOrientation(int tenthsOfDegree) {
    Update(orientation_, tenthsOfDegree);
}

LOGFONTA TFont::ToLogFont() const {
    LOGFONTA lf;
    lf.lfHeight = height_;
    lf.lfEscapement = orientation_;
    lf.lfOrientation = orientation_;
    lf.lfWeight = style_.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = style_.Contains(fsItalic) ? 1 : 0;
    lf.lfUnderline = style_.Contains(fsUnderline) ? 1 : 0;
    lf.lfStrikeOut = style_.Contains(fsStrikeOut) ? 1 : 0;
    lf.lfCharSet = charset_;
    lf.lfQuality = static_cast<BYTE>(quality_);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitch_);
    std::strncpy(lf.lfFaceName, name_.c_str(), LF_FACESIZE - 1);
    return lf;
}

QFont TFont::ToQFont() const {
    return FontFromLogFont(ToLogFont());
}

HFONT TFont::Handle() {
    // One handle for the font's life, refreshed in place, so a handle someone kept from a
    // SelectObject never dangles.
    if (!handle_)
        handle_ = new GdiFont;
    // handleRevision_ starts at 0 and the revision at 1, so a new handle is filled on its first
    // request.
    if (handleRevision_ != Revision()) {
        handle_->lf = ToLogFont();
        handleRevision_ = Revision();
    }
    return handle_;
}

void TFont::SetHandle(HFONT font) {
    if (!font)
        return;
    const LOGFONTA& lf = font->lf;
    // The name may fill the whole array without a closing zero, so the length is bounded.
    name_ = std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    if (name_.empty())
        name_ = "Tahoma";
    height_ = lf.lfHeight;
    TFontStyles s;
    // A weight of 600 counts as bold and comes back from ToLogFont() as FW_BOLD.
    if (lf.lfWeight >= 600)
        s << fsBold;
    if (lf.lfItalic)
        s << fsItalic;
    if (lf.lfUnderline)
        s << fsUnderline;
    if (lf.lfStrikeOut)
        s << fsStrikeOut;
    style_ = s;
    charset_ = lf.lfCharSet;
    // Larger values are capped at the last enumerator, so the cast stays within TFontQuality.
    quality_ = static_cast<TFontQuality>(std::min<int>(lf.lfQuality, fqClearTypeNatural));
    orientation_ = lf.lfEscapement;
    Changed();
}

// ---------------------------------------------------------------------------------------------

TPen::~TPen() {
    if (handle_)
        DeleteObject(handle_);
}

void TPen::Assign(const TPen* source) {
    if (!source || source == this)
        return;
    color_ = source->color_;
    width_ = source->width_;
    style_ = source->style_;
    mode_ = source->mode_;
    Changed();
}

void TPen::SetColor(TColor c) {
    Update(color_, c);
}

void TPen::SetWidth(int w) {
    if (w < 0)
        return;
    Update(width_, w);
}

void TPen::SetStyle(TPenStyle s) {
    Update(style_, s);
}

void TPen::SetMode(TPenMode m) {
    Update(mode_, m);
}

int TPen::Rop2() const {
    switch (mode_) {
    case pmBlack:
        return R2_BLACK;
    case pmWhite:
        return R2_WHITE;
    case pmNop:
        return R2_NOP;
    case pmNot:
        return R2_NOT;
    case pmXor:
        return R2_XORPEN;
    case pmNotXor:
        return R2_NOTXORPEN;
    case pmMask:
        return R2_MASKPEN;
    case pmMerge:
        return R2_MERGEPEN;
    default:
        return R2_COPYPEN;
    }
}

LOGPEN TPen::ToLogPen() const {
    LOGPEN lp;
    // The other styles share their numbers with the PS_ constants, such as psDash with 1 and
    // psInsideFrame with 6.
    lp.lopnStyle = style_ == psClear ? PS_NULL : static_cast<UINT>(style_);
    lp.lopnWidth.x = width_;
    lp.lopnColor = static_cast<COLORREF>(ColorToRGB(color_)) & 0xFFFFFF;
    return lp;
}

HPEN TPen::Handle() {
    if (!handle_)
        handle_ = new GdiPen;
    if (handleRevision_ != Revision()) {
        handle_->lp = ToLogPen();
        handleRevision_ = Revision();
    }
    return handle_;
}

// ---------------------------------------------------------------------------------------------

TBrush::~TBrush() {
    if (handle_)
        DeleteObject(handle_);
}

void TBrush::Assign(const TBrush* source) {
    if (!source || source == this)
        return;
    color_ = source->color_;
    style_ = source->style_;
    Changed();
}

void TBrush::SetColor(TColor c) {
    // An equal colour on a clear brush must not return early, because it still has to make the
    // brush solid.
    if (c == color_ && style_ != bsClear)
        return;
    color_ = c;
    if (style_ == bsClear)
        style_ = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle s) {
    Update(style_, s);
}

LOGBRUSH TBrush::ToLogBrush() const {
    LOGBRUSH lb;
    lb.lbColor = static_cast<COLORREF>(ColorToRGB(color_)) & 0xFFFFFF;
    switch (style_) {
    case bsSolid:
        lb.lbStyle = BS_SOLID;
        break;
    case bsClear:
        lb.lbStyle = BS_NULL;
        break;
    default:
        lb.lbStyle = BS_HATCHED;
        // Hatch numbers count from bsHorizontal: bsFDiagonal gives 4 - 2 = 2 (HS_FDIAGONAL),
        // bsDiagCross 7 - 2 = 5.
        lb.lbHatch = static_cast<ULONG_PTR>(style_ - bsHorizontal);
        break;
    }
    return lb;
}

HBRUSH TBrush::Handle() {
    if (!handle_)
        handle_ = new GdiBrush;
    if (handleRevision_ != Revision()) {
        handle_->lb = ToLogBrush();
        handleRevision_ = Revision();
    }
    return handle_;
}
