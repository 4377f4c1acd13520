// Skinned buttons: push button, speed button, check box and radio button.
#pragma once

#include <functional>

#include "platform/skin/SkinControl.h"

class TCustomImageList;

// Where a button's picture stands against its caption.
enum TspButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// A push button drawn from a "button" record: a piece per state (normal, hot, pressed,
// focused, disabled) stretched in nine parts, the caption in the state's font colour.
class TspSkinButton : public TspSkinControl, public vcl::DialogButton {
    SP_SKIN_RECORD_CLASS(TspDataSkinButtonControl)
public:
    explicit TspSkinButton(TComponent* AOwner);
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int r) { modalResult_ = r; }
    bool Default() const override { return default_; }
    void SetDefault(bool v) { default_ = v; }
    bool Cancel() const override { return cancel_; }
    void SetCancel(bool v) { cancel_ = v; }
    TCustomImageList* ImageList = nullptr;
    int ImageIndex = -1;
    TspButtonLayout Layout = blGlyphLeft;
    // Takes the focus when clicked.
    bool CanFocused = true;
    // Kept for forms that set it; the button keeps the size it is given.
    bool UseSkinSize = true;
    // Buttons of one group (not 0) beside each other stay down one at a time.
    int GroupIndex = 0;
    bool AllowAllUp = false;
    bool Down() const { return downState_; }
    void SetDown(bool v);
    // The group's down state moves here; the form's modal result takes ModalResult; then
    // OnClick.
    void Click() override;
    // How wide the caption is drawn (in the skin's font when it has one): a layout gives the
    // button at least this plus the skin's margins.
    int CaptionWidth() const;

protected:
    void PaintSkin(QPainter& p) override;
    void PaintDefault(QPainter& p) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void TextChanged() override { Invalidate(); }
    void PaintCaption(QPainter& p, const QRect& r, TColor color, bool skinFont);
    bool down_ = false; // pressed by the mouse
    bool downState_ = false;

private:
    int modalResult_ = 0;
    bool default_ = false;
    bool cancel_ = false;
};

// A button showing a colour swatch; a click asks for a new colour.
class TspSkinColorButton : public TspSkinButton {
public:
    explicit TspSkinColorButton(TComponent* AOwner);
    TColor ColorValue() const { return colorValue_; }
    void SetColorValue(TColor c);
    TNotifyEvent OnChangeColor;
    // Asks for a colour (true: chosen); replaceable so that tests answer without a dialog.
    static std::function<bool(TspSkinColorButton*, TColor&)> ColorDialogHook;
    void Click() override;

protected:
    void PaintSkin(QPainter& p) override;
    void PaintDefault(QPainter& p) override;

private:
    void PaintSwatch(QPainter& p);
    TColor colorValue_ = 0;
};

// A windowless flat button of tool bars; drawn from its record, or flat until hovered.
class TspSkinSpeedButton : public TspGraphicSkinControl {
    SP_SKIN_RECORD_CLASS(TspDataSkinButtonControl)
public:
    explicit TspSkinSpeedButton(TComponent* AOwner);
    TCustomImageList* ImageList = nullptr;
    int ImageIndex = -1;
    int GroupIndex = 0;
    bool AllowAllUp = false;
    bool Down() const { return downState_; }
    void SetDown(bool v);
    void Click() override;
    // How wide the caption is drawn (in the skin's font when it has one).
    int CaptionWidth() const;

protected:
    void PaintSkin(QPainter& p) override;
    void PaintDefault(QPainter& p) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void TextChanged() override { Invalidate(); }

private:
    void PaintContent(QPainter& p, TColor color);
    bool pressed_ = false;
    bool downState_ = false;
};

// Check box, or radio button with Radio set: the glyph piece of the state beside the caption.
class TspSkinCheckRadioBox : public TspSkinControl {
    SP_SKIN_RECORD_CLASS(TspDataSkinCheckRadioControl)
public:
    explicit TspSkinCheckRadioBox(TComponent* AOwner);
    bool Checked() const { return checked_; }
    // Fires OnClick; a radio button unchecks the radio buttons of its group beside it.
    void SetChecked(bool v);
    bool Radio() const { return radio_; }
    void SetRadio(bool v);
    int GroupIndex = 0;
    void Click() override;
    // How wide the caption is drawn; the glyph and its gap come before it.
    int CaptionWidth() const;

protected:
    void PaintSkin(QPainter& p) override;
    void PaintDefault(QPainter& p) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void TextChanged() override { Invalidate(); }

private:
    void Toggle();
    void PaintText(QPainter& p, int left, TColor color, bool skinFont);
    bool checked_ = false;
    bool radio_ = false;
};

class TspSkinCheckBox : public TspSkinCheckRadioBox {
public:
    using TspSkinCheckRadioBox::TspSkinCheckRadioBox;
};

class TspSkinRadioButton : public TspSkinCheckRadioBox {
public:
    explicit TspSkinRadioButton(TComponent* AOwner);
};
