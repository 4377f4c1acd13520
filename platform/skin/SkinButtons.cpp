/*
 * Draws and operates the clickable controls: push, colour and speed buttons, and the check or
 * radio box. Mouse and key handlers change the state and invalidate; the next paint picks a piece
 * of the skin record and a font colour from that state, and falls back to PaintDefault when the
 * piece cannot be drawn. A group has no object of its own: a control that goes down or gets
 * checked walks its parent's children and releases those of its kind with the same GroupIndex.
 * State is stored before siblings or event handlers are called, so they already see the new value.
 */
#include "platform/skin/SkinButtons.h"

#include <QColorDialog>
#include <QFontMetrics>
#include <QPainter>

#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"

namespace {

// A state piece counts only when it has the size of the normal one.
TRect StatePiece(const TRect& normal, const TRect& state) {
    // A state piece of another size falls back to the normal one: with a normal piece of 60x20, a
    // pressed piece of 60x21 is passed over and only the font colour shows the state.
    return state.IsEmpty() || state.Width() != normal.Width() || state.Height() != normal.Height()
               ? normal
               : state;
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The class library's "&" accelerator marker is not drawn.
QString CaptionText(const std::string& s) {
    // The doubled marker is parked as character 1 while single ones are removed, or a literal
    // ampersand would vanish too: "Save && E&xit" becomes "Save & Exit".
    QString t = Q(s);
    t.replace("&&", QChar(0x1));
    t.remove('&');
    t.replace(QChar(0x1), "&");
    return t;
}

void DrawImage(QPainter& p, TCustomImageList* list, int index, int x, int y, bool enabled) {
    // An index of -1 or one past the end of the list draws nothing, so callers need not check the
    // upper bound.
    if (!list || index < 0 || index >= list->Count())
        return;
    // Greyed but still see-through: a grey conversion alone would paint the clear pixels black.
    p.drawImage(x, y, enabled ? list->Image(index) : vcl::GreyedImage(list->Image(index)));
}

} // namespace

// ---- push button

TspSkinButton::TspSkinButton(TComponent* AOwner) : TspSkinControl(AOwner) {
    FSkinDataName = "button";
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
}

void TspSkinButton::SetDown(bool v) {
    if (v == downState_)
        return;
    // Stored before the loop. The nested SetDown(false) calls skip the loop because v is false, so
    // the recursion ends after one level.
    downState_ = v;
    if (v && GroupIndex != 0 && Parent()) {
        for (int i = 0; i < Parent()->ControlCount(); ++i) {
            // The cast limits a group to push buttons and classes derived from them; a speed
            // button with the same GroupIndex is not touched. Only direct children of the same
            // parent are searched.
            auto* other = dynamic_cast<TspSkinButton*>(Parent()->Controls(i));
            if (other && other != this && other->GroupIndex == GroupIndex)
                other->SetDown(false);
        }
    }
    Invalidate();
}

void TspSkinButton::Click() {
    // Without AllowAllUp, clicking the button that is already down asks for true again, and
    // SetDown returns early, so one button of the group stays down.
    if (GroupIndex != 0)
        SetDown(AllowAllUp ? !downState_ : true);
    // A ModalResult of 0 leaves the form's result alone. The result is set before the base Click,
    // so an OnClick handler can still replace it.
    if (modalResult_ != 0)
        if (TForm* f = GetParentForm(this))
            f->SetModalResult(modalResult_);
    TspSkinControl::Click();
}

int TspSkinButton::CaptionWidth() const {
    auto* rec = Rec();
    // The same font choice as in PaintCaption for the skinned look; if the two differ, a width
    // measured here no longer fits the drawn caption.
    const QFont f = rec && UseSkinFont
                        ? spskin::SkinFont(rec->FontName, rec->FontHeight, rec->FontStyle)
                        : Font()->ToQFont();
    return QFontMetrics(f).horizontalAdvance(CaptionText(Caption()));
}

void TspSkinButton::PaintCaption(QPainter& p, const QRect& r, TColor color, bool skinFont) {
    auto* rec = Rec();
    // PaintDefault passes skinFont as false, which selects the control's own font even while a
    // record is bound.
    QFont f = skinFont && rec && UseSkinFont
                  ? spskin::SkinFont(rec->FontName, rec->FontHeight, rec->FontStyle)
                  : Font()->ToQFont();
    // The font must be set before th is read below, since p.fontMetrics() measures the painter's
    // current font.
    p.setFont(f);
    p.setPen(spskin::ToQColor(color));
    QRect text = r;
    if (ImageList && ImageIndex >= 0) {
        const int iw = ImageList->Width(), ih = ImageList->Height();
        const bool alone = Caption().empty();
        const int th = alone ? 0 : p.fontMetrics().height();
        // Start with the image centred on both axes; each layout below then replaces one
        // coordinate and cuts the caption's rectangle to the space left over.
        int x = r.left() + (r.width() - iw) / 2, y = r.top() + (r.height() - ih) / 2;
        // An image without a caption takes the top layout with a text height of 0, whatever Layout
        // says.
        switch (alone ? blGlyphTop : Layout) {
        case blGlyphLeft:
            x = r.left() + 6;
            // setLeft moves only the left edge, so the rectangle narrows and the caption is
            // centred in the strip beside the image.
            text.setLeft(x + iw + 2);
            break;
        case blGlyphRight:
            x = r.right() - 6 - iw;
            text.setRight(x - 2);
            break;
        case blGlyphTop:
            // Image, gap of 2 and text are centred as one block: with height 40, image 16 and text
            // 14, y is 4 and the text runs from 22 to 36, leaving 4 on either side. setTop keeps
            // the bottom edge, so setHeight has to follow it.
            y = r.top() + (r.height() - ih - th - 2) / 2;
            text.setTop(y + ih + 2);
            text.setHeight(th);
            break;
        case blGlyphBottom:
            // The same block with the text first: for 40, 16 and 14, y is 20 and the text starts
            // at 4.
            y = r.top() + (r.height() + th + 2 - ih) / 2;
            text.setTop(y - th - 2);
            text.setHeight(th);
            break;
        }
        DrawImage(p, ImageList, ImageIndex, x, y, Enabled());
        if (alone)
            return;
    }
    p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, CaptionText(Caption()));
}

void TspSkinButton::PaintSkin(QPainter& p) {
    // RenderImage takes the skin path only while FSD is set, so rec is used here without a null
    // test.
    auto* rec = Rec();
    TRect piece = rec->SkinRect;
    TColor color = rec->FontColor;
    // The order of the tests is the priority: disabled, down, hot, focused. A pressed button looks
    // released while the pointer is outside it, but downState_ keeps it down wherever the pointer
    // is. Focus changes the piece and leaves the normal font colour.
    if (!Enabled()) {
        piece = StatePiece(rec->SkinRect, rec->DisabledSkinRect);
        color = rec->DisabledFontColor;
    } else if ((down_ && mouseIn_) || downState_) {
        piece = StatePiece(rec->SkinRect, rec->DownSkinRect);
        color = rec->DownFontColor;
    } else if (mouseIn_) {
        piece = StatePiece(rec->SkinRect, rec->ActiveSkinRect);
        color = rec->ActiveFontColor;
    } else if (Focused()) {
        piece = StatePiece(rec->SkinRect, rec->FocusedSkinRect);
    }
    // PaintDefault draws its own caption, so the method returns to keep the text from being drawn
    // twice.
    if (!spskin::DrawRecordPiece(p, FSkinData, rec, piece, 0, 0, Width(), Height())) {
        PaintDefault(p);
        return;
    }
    PaintCaption(p, QRect(0, 0, Width(), Height()), color, true);
}

void TspSkinButton::PaintDefault(QPainter& p) {
    spskin::DrawDefaultFace(p, QRect(0, 0, Width(), Height()), FSkinData, true,
                            mouseIn_ && Enabled(), (down_ && mouseIn_) || downState_);
    const TspSkinColors c = spskin::ColorsOf(FSkinData);
    // The inner frame marks the default button as well as the focused one; the skinned look shows
    // only the focus. A pen outline covers one pixel more than the given size, so at width 75 the
    // frame spans 1 to 73, just inside the outer border.
    if (Focused() || default_) {
        p.setPen(spskin::ToQColor(c.cHighLight));
        p.drawRect(1, 1, Width() - 3, Height() - 3);
    }
    PaintCaption(p, QRect(0, 0, Width(), Height()), Enabled() ? c.cBtnText : c.cGrayText, false);
}

void TspSkinButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft && Enabled()) {
        down_ = true;
        // A press counts as inside even if no MouseEnter came first; otherwise the pressed look,
        // which needs both flags, would not appear.
        mouseIn_ = true;
        if (CanFocused && CanFocus())
            SetFocus();
        Invalidate();
    }
    TspSkinControl::MouseDown(Button, Shift, X, Y);
}

void TspSkinButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The class library runs Click before MouseUp for a release inside the control.
    down_ = false;
    Invalidate();
    TspSkinControl::MouseUp(Button, Shift, X, Y);
}

void TspSkinButton::KeyDown(WORD& Key, TShiftState Shift) {
    // The base call comes first and gets Key by reference; if it sets Key to 0, the key no longer
    // triggers a click here.
    TspSkinControl::KeyDown(Key, Shift);
    if (Key == VK_SPACE || Key == VK_RETURN) {
        Key = 0;
        Click();
    }
}

// ---- colour button

std::function<bool(TspSkinColorButton*, TColor&)> TspSkinColorButton::ColorDialogHook;

TspSkinColorButton::TspSkinColorButton(TComponent* AOwner) : TspSkinButton(AOwner) {}

void TspSkinColorButton::SetColorValue(TColor c) {
    // Setting the same colour again fires nothing. A change made by code fires OnChangeColor just
    // as a chosen one does.
    if (c == colorValue_)
        return;
    colorValue_ = c;
    Invalidate();
    if (OnChangeColor)
        OnChangeColor(this);
}

void TspSkinColorButton::Click() {
    TColor chosen = colorValue_;
    bool ok = false;
    if (ColorDialogHook) {
        ok = ColorDialogHook(this, chosen);
    } else {
        // A cancelled dialog returns an invalid colour, which leaves ok false and the old colour
        // in place.
        const QColor c = QColorDialog::getColor(spskin::ToQColor(colorValue_), Peer());
        if (c.isValid()) {
            // TColor keeps red in the lowest byte: red 255, green 128, blue 0 gives 0x0080FF, the
            // layout that ToQColor takes apart.
            chosen = static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
            ok = true;
        }
    }
    // The colour is stored before the base Click, so OnClick reads the new value. The base Click
    // runs after a cancelled choice as well.
    if (ok)
        SetColorValue(chosen);
    TspSkinButton::Click();
}

void TspSkinColorButton::PaintSwatch(QPainter& p) {
    // At height 25 the swatch is 13 high and 21 wide, starting at 6, 6. The minimum of 4 keeps it
    // visible on very low buttons.
    const int s = std::max(4, Height() - 12);
    const QRect r(6, (Height() - s) / 2, s + 8, s);
    p.fillRect(r, spskin::ToQColor(colorValue_));
    p.setPen(spskin::ToQColor(spskin::ColorsOf(FSkinData).cBtnShadow));
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

void TspSkinColorButton::PaintSkin(QPainter& p) {
    // The swatch goes on last so that the face does not cover it. If the base falls back, its
    // virtual PaintDefault call has already painted the swatch, and painting it again gives the
    // same pixels.
    TspSkinButton::PaintSkin(p);
    PaintSwatch(p);
}

void TspSkinColorButton::PaintDefault(QPainter& p) {
    TspSkinButton::PaintDefault(p);
    PaintSwatch(p);
}

// ---- speed button

TspSkinSpeedButton::TspSkinSpeedButton(TComponent* AOwner) : TspGraphicSkinControl(AOwner) {
    FSkinDataName = "toolbutton";
    SetBounds(0, 0, 25, 25);
}

void TspSkinSpeedButton::SetDown(bool v) {
    if (v == downState_)
        return;
    // Works as in TspSkinButton, but the cast below accepts speed buttons only, so the two kinds
    // form separate groups even with equal numbers.
    downState_ = v;
    if (v && GroupIndex != 0 && Parent()) {
        for (int i = 0; i < Parent()->ControlCount(); ++i) {
            auto* other = dynamic_cast<TspSkinSpeedButton*>(Parent()->Controls(i));
            if (other && other != this && other->GroupIndex == GroupIndex)
                other->SetDown(false);
        }
    }
    Invalidate();
}

void TspSkinSpeedButton::Click() {
    // A button outside a group keeps its down state on a click; only SetDown from code changes it.
    if (GroupIndex != 0)
        SetDown(AllowAllUp ? !downState_ : true);
    TspGraphicSkinControl::Click();
}

int TspSkinSpeedButton::CaptionWidth() const {
    auto* rec = Rec();
    const QFont f = rec && UseSkinFont
                        ? spskin::SkinFont(rec->FontName, rec->FontHeight, rec->FontStyle)
                        : Font()->ToQFont();
    return QFontMetrics(f).horizontalAdvance(CaptionText(Caption()));
}

void TspSkinSpeedButton::PaintContent(QPainter& p, TColor color) {
    auto* rec = Rec();
    p.setFont(rec && UseSkinFont ? spskin::SkinFont(rec->FontName, rec->FontHeight, rec->FontStyle)
                                 : Font()->ToQFont());
    const QString caption = CaptionText(Caption());
    QRect text(0, 0, Width(), Height());
    if (ImageList && ImageIndex >= 0) {
        // The image stands at 4 with a gap of 2 behind it. On a button 25 wide with 16 pixel
        // images the text gets 3 pixels, so nearly every caption gives way to the image, which is
        // then centred at 4.
        text.setLeft(6 + ImageList->Width());
        // An image button that took a long caption (from its action, say) shows the image
        // alone: a caption cut to the strip beside the image reads as a stray mark.
        if (caption.isEmpty() || p.fontMetrics().horizontalAdvance(caption) > text.width()) {
            DrawImage(p, ImageList, ImageIndex, (Width() - ImageList->Width()) / 2,
                      (Height() - ImageList->Height()) / 2, Enabled());
            return;
        }
        DrawImage(p, ImageList, ImageIndex, 4, (Height() - ImageList->Height()) / 2, Enabled());
    }
    p.setPen(spskin::ToQColor(color));
    p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, caption);
}

void TspSkinSpeedButton::PaintSkin(QPainter& p) {
    auto* rec = Rec();
    // Held by the mouse with the pointer inside, or latched by its group. There is no focused look
    // here, unlike the push button.
    const bool down = (pressed_ && mouseIn_) || downState_;
    TRect piece = rec->SkinRect;
    TColor color = rec->FontColor;
    if (!Enabled()) {
        piece = StatePiece(rec->SkinRect, rec->DisabledSkinRect);
        color = rec->DisabledFontColor;
    } else if (down) {
        piece = StatePiece(rec->SkinRect, rec->DownSkinRect);
        color = rec->DownFontColor;
    } else if (mouseIn_) {
        piece = StatePiece(rec->SkinRect, rec->ActiveSkinRect);
        color = rec->ActiveFontColor;
    }
    if (!spskin::DrawRecordPiece(p, FSkinData, rec, piece, 0, 0, Width(), Height())) {
        PaintDefault(p);
        return;
    }
    PaintContent(p, color);
}

void TspSkinSpeedButton::PaintDefault(QPainter& p) {
    const bool down = (pressed_ && mouseIn_) || downState_;
    // An idle button paints no face, so the transparent image lets the parent show through. A
    // latched button keeps its face even when disabled.
    if ((mouseIn_ && Enabled()) || down)
        spskin::DrawDefaultFace(p, QRect(0, 0, Width(), Height()), FSkinData, true, !down, down);
    const TspSkinColors c = spskin::ColorsOf(FSkinData);
    PaintContent(p, Enabled() ? c.cBtnText : c.cGrayText);
}

void TspSkinSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft && Enabled()) {
        pressed_ = true;
        mouseIn_ = true;
        Invalidate();
    }
    TspGraphicSkinControl::MouseDown(Button, Shift, X, Y);
}

void TspSkinSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    pressed_ = false;
    Invalidate();
    TspGraphicSkinControl::MouseUp(Button, Shift, X, Y);
}

// ---- check box and radio button

TspSkinCheckRadioBox::TspSkinCheckRadioBox(TComponent* AOwner) : TspSkinControl(AOwner) {
    FSkinDataName = "checkbox";
    SetTabStop(true);
    SetBounds(0, 0, 120, 20);
}

void TspSkinCheckRadioBox::SetRadio(bool v) {
    if (v == radio_)
        return;
    radio_ = v;
    // Only the default name of the other mode is replaced; a name chosen by the form stays.
    // SetSkinDataName also refreshes the binding, which a plain assignment to the field would not.
    if (FSkinDataName == (v ? "checkbox" : "radiobox"))
        SetSkinDataName(v ? "radiobox" : "checkbox");
    Invalidate();
}

void TspSkinCheckRadioBox::SetChecked(bool v) {
    if (v == checked_)
        return;
    // Stored before the siblings are unchecked. Each sibling that was checked fires its own
    // OnClick first, and this control fires last, so a radio change reports two events.
    checked_ = v;
    if (v && radio_ && Parent()) {
        for (int i = 0; i < Parent()->ControlCount(); ++i) {
            auto* other = dynamic_cast<TspSkinCheckRadioBox*>(Parent()->Controls(i));
            if (other && other != this && other->radio_ && other->GroupIndex == GroupIndex)
                other->SetChecked(false);
        }
    }
    Invalidate();
    if (OnClick)
        OnClick(this);
}

void TspSkinCheckRadioBox::Toggle() {
    if (!Enabled())
        return;
    // A click cannot uncheck a radio button. On one already checked, SetChecked returns early and
    // OnClick does not fire.
    SetChecked(radio_ ? true : !checked_);
}

int TspSkinCheckRadioBox::CaptionWidth() const {
    auto* rec = Rec();
    const QFont f = rec && UseSkinFont
                        ? spskin::SkinFont(rec->FontName, rec->FontHeight, rec->FontStyle)
                        : Font()->ToQFont();
    return QFontMetrics(f).horizontalAdvance(CaptionText(Caption()));
}

void TspSkinCheckRadioBox::PaintText(QPainter& p, int left, TColor color, bool skinFont) {
    auto* rec = Rec();
    p.setFont(skinFont && rec && UseSkinFont
                  ? spskin::SkinFont(rec->FontName, rec->FontHeight, rec->FontStyle)
                  : Font()->ToQFont());
    p.setPen(spskin::ToQColor(color));
    p.drawText(QRect(left, 0, Width() - left, Height()), Qt::AlignLeft | Qt::AlignVCenter,
               CaptionText(Caption()));
}

void TspSkinCheckRadioBox::PaintSkin(QPainter& p) {
    auto* rec = Rec();
    p.fillRect(0, 0, Width(), Height(), spskin::ToQColor(spskin::ColorsOf(FSkinData).cBtnFace));
    TRect glyph = checked_ ? rec->CheckImageRect : rec->UnCheckImageRect;
    if (!Enabled()) {
        // The glyphs for the disabled and hot states are optional: an empty rectangle keeps the
        // normal glyph of the same checked state.
        const TRect& d = checked_ ? rec->UnEnabledCheckImageRect : rec->UnEnabledUnCheckImageRect;
        if (!d.IsEmpty())
            glyph = d;
    } else if (mouseIn_) {
        const TRect& a = checked_ ? rec->ActiveCheckImageRect : rec->ActiveUnCheckImageRect;
        if (!a.IsEmpty())
            glyph = a;
    }
    // The glyph keeps its own size and is centred vertically: 13 high in a control of 20 gives y =
    // 3. The caption starts 5 pixels to its right.
    if (!spskin::DrawPicturePiece(p, FSkinData, rec->PictureIndex, glyph, 0,
                                  (Height() - glyph.Height()) / 2)) {
        PaintDefault(p);
        return;
    }
    const TColor color = !Enabled() ? rec->UnEnabledFontColor
                         : mouseIn_ ? rec->ActiveFontColor
                                    : rec->FontColor;
    PaintText(p, glyph.Width() + 5, color, true);
}

void TspSkinCheckRadioBox::PaintDefault(QPainter& p) {
    const TspSkinColors c = spskin::ColorsOf(FSkinData);
    p.fillRect(0, 0, Width(), Height(), spskin::ToQColor(c.cBtnFace));
    const int s = 13, y = (Height() - s) / 2;
    // Smoothing is for the circle only; the square's edges stay sharp without it.
    p.setRenderHint(QPainter::Antialiasing, radio_);
    p.setPen(spskin::ToQColor(c.cBtnShadow));
    p.setBrush(spskin::ToQColor(Enabled() ? c.cWindow : c.cBtnFace));
    if (radio_)
        p.drawEllipse(0, y, s - 1, s - 1);
    else
        p.drawRect(0, y, s - 1, s - 1);
    if (checked_) {
        p.setPen(Qt::NoPen);
        p.setBrush(spskin::ToQColor(Enabled() ? c.cHighLight : c.cGrayText));
        // With no pen the shape is drawn at its exact size: the 7 pixel square starts at 3 and
        // leaves 3 pixels on each side of the 13 pixel box.
        if (radio_)
            p.drawEllipse(3, y + 3, s - 7, s - 7);
        else
            p.drawRect(3, y + 3, s - 6, s - 6);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    PaintText(p, s + 5, Enabled() ? c.cBtnText : c.cGrayText, false);
}

// A click toggles; SetChecked fires OnClick.
void TspSkinCheckRadioBox::Click() {
    // The base Click is left out because it fires OnClick itself, and one click would be reported
    // twice.
    Toggle();
}

void TspSkinCheckRadioBox::KeyDown(WORD& Key, TShiftState Shift) {
    TspSkinControl::KeyDown(Key, Shift);
    // Only the space bar toggles; Return keeps its value for others to handle, unlike in the push
    // button.
    if (Key == VK_SPACE) {
        Key = 0;
        Toggle();
    }
}

TspSkinRadioButton::TspSkinRadioButton(TComponent* AOwner) : TspSkinCheckRadioBox(AOwner) {
    // Runs after the base constructor has set "checkbox", so SetRadio finds that name and changes
    // it to "radiobox".
    SetRadio(true);
}
