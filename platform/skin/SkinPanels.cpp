/*
 * Paints skinned panels, a bevel and labels: a bound skin record supplies pictures, colours and
 * fonts, and button colours or the control's own font stand in without one. A skin change runs
 * ChangeSkinData, which calls GetSkinData before it reads the record or asks for a repaint. Panels
 * paint through RenderImage, which fills the background and picks PaintSkin or PaintDefault, the
 * two steps that derived panels override. Panel and bevel drawing goes to an off-screen image
 * first, and DrawOn puts that on the canvas.
 */
#include "platform/skin/SkinPanels.h"

#include <QPainter>

namespace {

// Strips the accelerator marks from a caption. A doubled ampersand is parked as character 1 so
// that removing the single ones can't take it, then comes back as one: "Save && &Exit" gives "Save
// & Exit".
QString CaptionText(const std::string& s) {
    QString t = QString::fromStdString(s);
    t.replace("&&", QChar(0x1));
    t.remove('&');
    t.replace(QChar(0x1), "&");
    return t;
}

void DrawOn(TCanvas* canvas, const QImage& img) {
    TBitmap B;
    B.SetImage(img);
    // Makes the canvas use the image's own alpha, so transparent pixels keep what is already drawn
    // beneath.
    B.SetAlphaFormat(afDefined);
    canvas->Draw(0, 0, &B);
}

// Takes the record's font, or the saved default without a record.
template <class R> void ApplyFont(TFont* font, const TFont& def, const R* rec, bool useSkin) {
    if (rec && useSkin) {
        font->SetName(rec->FontName);
        font->SetHeight(rec->FontHeight);
        font->SetStyle(rec->FontStyle);
        font->SetColor(rec->FontColor);
    } else {
        // Undoes an earlier record's name, height, style and colour once the record is gone or the
        // skin font is switched off.
        font->Assign(&def);
    }
}

} // namespace

// ---- panel

TspSkinPanel::TspSkinPanel(TComponent* AOwner) : TCustomPanel(AOwner) {
    FSkinDataName = "panel";
}

void TspSkinPanel::ChangeSkinData() {
    GetSkinData();
    Invalidate();
}

QImage TspSkinPanel::RenderImage() {
    // At least 1 x 1, because QPainter can't paint on the null image that a zero size would give.
    QImage img(std::max(Width(), 1), std::max(Height(), 1), QImage::Format_ARGB32);
    img.fill(spskin::ToQColor(
        FSkinData && !FSkinData->Empty() ? spskin::ColorsOf(FSkinData).cBtnFace : Color()));
    QPainter p(&img);
    if (FSD)
        PaintSkin(p);
    else
        PaintDefault(p);
    return img;
}

void TspSkinPanel::Paint() {
    if (Width() > 0 && Height() > 0)
        DrawOn(Canvas(), RenderImage());
}

// A record's alignment wins over the control's own; flags adds the vertical part.
void TspSkinPanel::PaintCaption(QPainter& p, const QRect& r, int flags) {
    if (Caption().empty())
        return;
    auto* rec = Rec();
    const int align = (rec ? rec->Alignment : Alignment()) == taLeftJustify    ? Qt::AlignLeft
                      : (rec ? rec->Alignment : Alignment()) == taRightJustify ? Qt::AlignRight
                                                                               : Qt::AlignHCenter;
    if (rec) {
        p.setFont(spskin::SkinFont(rec->FontName, rec->FontHeight, rec->FontStyle));
        p.setPen(spskin::ToQColor(rec->FontColor));
    } else {
        p.setFont(Font()->ToQFont());
        p.setPen(spskin::ToQColor(spskin::ColorsOf(FSkinData).cBtnText));
    }
    p.drawText(r, align | flags | Qt::TextSingleLine, CaptionText(Caption()));
}

void TspSkinPanel::PaintSkin(QPainter& p) {
    auto* rec = Rec();
    // When the piece can't be drawn the plain look takes over, caption included, hence the early
    // return.
    if (!spskin::DrawRecordPiece(p, FSkinData, rec, rec->SkinRect, 0, 0, Width(), Height())) {
        PaintDefault(p);
        return;
    }
    PaintCaption(p, QRect(4, 0, Width() - 8, Height()), Qt::AlignVCenter);
}

void TspSkinPanel::PaintDefault(QPainter& p) {
    const TspSkinColors c = spskin::ColorsOf(FSkinData);
    if (BevelOuter() != bvNone) {
        p.setPen(spskin::ToQColor(c.cBtnShadow));
        // A one-pixel pen makes drawRect cover one pixel more than its size, so the minus one
        // keeps the right and bottom edges inside.
        p.drawRect(0, 0, Width() - 1, Height() - 1);
    }
    PaintCaption(p, QRect(4, 0, Width() - 8, Height()), Qt::AlignVCenter);
}

// ---- roll panel

TspSkinExPanel::TspSkinExPanel(TComponent* AOwner) : TspSkinPanel(AOwner) {
    FSkinDataName = "expanel";
}

void TspSkinExPanel::SetCaptionHeight(int h) {
    if (h == captionHeight_ || h < 0)
        return;
    captionHeight_ = h;
    // ClientRect starts below the bar, so the children need a new layout when the bar's height
    // changes.
    Realign();
    Invalidate();
}

TRect TspSkinExPanel::ClientRect() const {
    // The minimum keeps the top from passing the bottom: a panel 10 high with a bar of 21 gets an
    // empty area starting at 10.
    return TRect(0, std::min(captionHeight_, Height()), Width(), Height());
}

void TspSkinExPanel::SetRollState(bool v) {
    if (v == rolled_)
        return;
    rolled_ = v;
    if (v) {
        // Must be read before SetHeight: a panel 150 high with a bar of 21 stores 150, shrinks to
        // 21 and later returns to 150. Unrolling with nothing stored leaves the height alone.
        unrolledHeight_ = Height();
        SetHeight(captionHeight_);
    } else if (unrolledHeight_ > 0) {
        SetHeight(unrolledHeight_);
    }
    // Runs after the new height is set; a call that repeats the current state returns before this.
    if (OnChangeRollState)
        OnChangeRollState(this);
    Invalidate();
}

void TspSkinExPanel::PaintBar(QPainter& p) {
    const TspSkinColors c = spskin::ColorsOf(FSkinData);
    const QRect bar(0, 0, Width(), std::min(captionHeight_, Height()));
    // With a record the fill is skipped, as it would cover the picture already drawn.
    if (!Rec())
        p.fillRect(bar, spskin::ToQColor(c.cBtnFace).darker(108));
    // The right 22 pixels stay free of text, the same zone that MouseUp takes as the roll button.
    PaintCaption(p, bar.adjusted(6, 0, -22, 0), Qt::AlignVCenter);
    if (ShowRollButton) {
        // A chevron pointing where the panel will go.
        const int cx = Width() - 12, cy = bar.center().y();
        p.setPen(QPen(spskin::ToQColor(c.cBtnText), 2));
        // Flips the chevron: in a 21-pixel bar cy is 10, so unrolled the ends lie at 12 and the
        // tip at 8, pointing up; rolled, the ends lie at 8 and the tip at 12.
        const int d = rolled_ ? 1 : -1;
        p.drawLine(cx - 4, cy - 2 * d, cx, cy + 2 * d);
        p.drawLine(cx, cy + 2 * d, cx + 4, cy - 2 * d);
    }
}

void TspSkinExPanel::PaintSkin(QPainter& p) {
    auto* rec = Rec();
    if (!spskin::DrawRecordPiece(p, FSkinData, rec, rec->SkinRect, 0, 0, Width(), Height())) {
        PaintDefault(p);
        return;
    }
    PaintBar(p);
}

void TspSkinExPanel::PaintDefault(QPainter& p) {
    const TspSkinColors c = spskin::ColorsOf(FSkinData);
    p.setPen(spskin::ToQColor(c.cBtnShadow));
    p.drawRect(0, 0, Width() - 1, Height() - 1);
    PaintBar(p);
}

void TspSkinExPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TspSkinPanel::MouseUp(Button, Shift, X, Y);
    if (Button == mbLeft && ShowRollButton && Y >= 0 && Y < captionHeight_ && X >= Width() - 22 &&
        X < Width()) {
        // A bound handler does the rolling itself (it may need the state before and after).
        if (OnClickRollButton)
            OnClickRollButton(this);
        else
            SetRollState(!rolled_);
    }
}

// ---- group box

TspSkinGroupBox::TspSkinGroupBox(TComponent* AOwner) : TspSkinPanel(AOwner) {
    FSkinDataName = "groupbox";
}

void TspSkinGroupBox::PaintSkin(QPainter& p) {
    auto* rec = Rec();
    if (!spskin::DrawRecordPiece(p, FSkinData, rec, rec->SkinRect, 0, 0, Width(), Height())) {
        PaintDefault(p);
        return;
    }
    PaintCaption(p, QRect(8, 0, Width() - 16, 18), Qt::AlignVCenter);
}

void TspSkinGroupBox::PaintDefault(QPainter& p) {
    const TspSkinColors c = spskin::ColorsOf(FSkinData);
    p.setPen(spskin::ToQColor(c.cBtnShadow));
    // The top edge lies at 8, the middle of the 16-pixel caption strip, and the height less 9 puts
    // the bottom edge on the last row.
    p.drawRect(0, 8, Width() - 1, Height() - 9);
    if (!Caption().empty()) {
        p.setFont(Font()->ToQFont());
        // Leaves 4 pixels on each side of the text: for text 40 wide, the patch that hides the
        // frame line covers 6 to 53 and the text 10 to 49.
        const int w = p.fontMetrics().horizontalAdvance(CaptionText(Caption())) + 8;
        p.fillRect(6, 0, w, 16, spskin::ToQColor(c.cBtnFace));
        p.setPen(spskin::ToQColor(c.cBtnText));
        p.drawText(QRect(10, 0, w, 16), Qt::AlignLeft | Qt::AlignVCenter, CaptionText(Caption()));
    }
}

// ---- bevel

TspSkinBevel::TspSkinBevel(TComponent* AOwner) : TBevel(AOwner) {
    FSkinDataName = "bevel";
}

void TspSkinBevel::ChangeSkinData() {
    GetSkinData();
    Invalidate();
}

void TspSkinBevel::Paint() {
    auto* rec = Rec();
    // A loaded skin without a bevel record still lends its button colours; with neither, the base
    // class draws.
    if (!rec && (!FSkinData || FSkinData->Empty())) {
        TBevel::Paint();
        return;
    }
    const TspSkinColors c = spskin::ColorsOf(FSkinData);
    const QColor dark = spskin::ToQColor(rec ? rec->DarkColor : c.cBtnShadow);
    const QColor light = spskin::ToQColor(rec ? rec->LightColor : c.cBtnHighLight);
    const QColor first = Style() == bsLowered ? dark : light;
    const QColor second = Style() == bsLowered ? light : dark;
    QImage img(std::max(Width(), 1), std::max(Height(), 1), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    const int w = Width(), h = Height();
    auto hline = [&](int y) {
        p.setPen(first);
        p.drawLine(0, y, w - 1, y);
        p.setPen(second);
        p.drawLine(0, y + 1, w - 1, y + 1);
    };
    auto vline = [&](int x) {
        p.setPen(first);
        p.drawLine(x, 0, x, h - 1);
        p.setPen(second);
        p.drawLine(x + 1, 0, x + 1, h - 1);
    };
    switch (Shape()) {
    case bsTopLine:
        hline(0);
        break;
    case bsBottomLine:
        // The line is two pixels thick, so starting at h - 2 fills the last two rows.
        hline(h - 2);
        break;
    case bsLeftLine:
        vline(0);
        break;
    case bsRightLine:
        vline(w - 2);
        break;
    case bsSpacer:
        break;
    default:
        // Two frames one pixel apart make the groove: at a width of 10 the first has its sides in
        // columns 0 and 8, the second in 1 and 9.
        p.setPen(first);
        p.drawRect(0, 0, w - 2, h - 2);
        p.setPen(second);
        p.drawRect(1, 1, w - 2, h - 2);
    }
    p.end();
    DrawOn(Canvas(), img);
}

// ---- labels

TspSkinStdLabel::TspSkinStdLabel(TComponent* AOwner) : TCustomLabel(AOwner) {
    FSkinDataName = "stdlabel";
    // Saved before a record is applied, so ApplyFont can restore it. Changes made directly to Font
    // are overwritten at the next skin change.
    defaultFont_.Assign(Font());
    SetTransparent(true);
}

void TspSkinStdLabel::ChangeSkinData() {
    GetSkinData();
    ApplyFont(Font(), defaultFont_, Rec(), UseSkinFont);
    Invalidate();
}

TspSkinLabel::TspSkinLabel(TComponent* AOwner) : TCustomLabel(AOwner) {
    FSkinDataName = "label";
    defaultFont_.Assign(Font());
}

void TspSkinLabel::ChangeSkinData() {
    GetSkinData();
    ApplyFont(Font(), defaultFont_, Rec(), UseSkinFont);
    SetTransparent(Rec() != nullptr);
    Invalidate();
}

void TspSkinLabel::Paint() {
    if (auto* rec = Rec()) {
        QImage img(std::max(Width(), 1), std::max(Height(), 1), QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        // The frame goes down first and the base class writes the text over it; if the piece can't
        // be drawn, the text appears alone.
        if (spskin::DrawRecordPiece(p, FSkinData, rec, rec->SkinRect, 0, 0, Width(), Height())) {
            p.end();
            DrawOn(Canvas(), img);
        }
    }
    TCustomLabel::Paint();
}
