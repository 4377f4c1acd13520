// Skinned containers and static controls: panel, roll panel, group box, bevel and labels. Each
// is the class library's control of that kind drawing from its skin entry.
#pragma once

#include "platform/skin/SkinControl.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

// The binding members of skinned controls that stand on a class-library control.
#define SP_SKIN_BINDING_MEMBERS                                                                    \
public:                                                                                            \
    virtual void SetSkinData(TspSkinData* Value) {                                                 \
        if (StoreSkinData(Value))                                                                  \
            ChangeSkinData();                                                                      \
    }                                                                                              \
    virtual void SetSkinDataName(const std::string& Value) {                                       \
        if (StoreSkinDataName(Value))                                                              \
            ChangeSkinData();                                                                      \
    }                                                                                              \
    virtual void ChangeSkinData();                                                                 \
                                                                                                   \
protected:                                                                                         \
    void OnSkinChanged() override {                                                                \
        ChangeSkinData();                                                                          \
    }                                                                                              \
                                                                                                   \
public:

// A panel drawn from a "panel" record: the picture stretched in nine parts, the caption in
// the record's font.
class TspSkinPanel : public TCustomPanel, public TspSkinBinding {
    SP_SKIN_BINDING_MEMBERS
    SP_SKIN_RECORD_CLASS(TspDataSkinPanelControl)
public:
    explicit TspSkinPanel(TComponent* AOwner);
    QImage RenderImage();

protected:
    void Paint() override;
    virtual void PaintSkin(QPainter& p);
    virtual void PaintDefault(QPainter& p);
    void PaintCaption(QPainter& p, const QRect& r, int flags);
};

// A panel with a caption bar whose roll button folds it to the bar and back.
class TspSkinExPanel : public TspSkinPanel {
public:
    explicit TspSkinExPanel(TComponent* AOwner);
    bool RollState() const { return rolled_; }
    void SetRollState(bool v);
    int CaptionHeight() const { return captionHeight_; }
    void SetCaptionHeight(int h);
    bool ShowRollButton = true;
    // Runs instead of the roll when bound.
    TNotifyEvent OnClickRollButton;
    TNotifyEvent OnChangeRollState;
    TRect ClientRect() const override;

protected:
    void PaintSkin(QPainter& p) override;
    void PaintDefault(QPainter& p) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    void PaintBar(QPainter& p);
    bool rolled_ = false;
    int captionHeight_ = 21;
    int unrolledHeight_ = 0;
};

class TspSkinGroupBox : public TspSkinPanel {
public:
    explicit TspSkinGroupBox(TComponent* AOwner);

protected:
    void PaintSkin(QPainter& p) override;
    void PaintDefault(QPainter& p) override;
};

// A bevel in the colours of its "bevel" record.
class TspSkinBevel : public TBevel, public TspSkinBinding {
    SP_SKIN_BINDING_MEMBERS
    SP_SKIN_RECORD_CLASS(TspDataSkinBevel)
public:
    explicit TspSkinBevel(TComponent* AOwner);

protected:
    void Paint() override;
};

// A text label in the font of its "stdlabel" record, drawn on its parent.
class TspSkinStdLabel : public TCustomLabel, public TspSkinBinding {
    SP_SKIN_BINDING_MEMBERS
    SP_SKIN_RECORD_CLASS(TspDataSkinStdLabelControl)
public:
    explicit TspSkinStdLabel(TComponent* AOwner);
    bool UseSkinFont = true;
    TFont* DefaultFont() { return &defaultFont_; }

protected:
    TFont defaultFont_;
};

// A label with a frame picture from its "label" record and the text in the record's font.
class TspSkinLabel : public TCustomLabel, public TspSkinBinding {
    SP_SKIN_BINDING_MEMBERS
    SP_SKIN_RECORD_CLASS(TspDataSkinLabelControl)
public:
    explicit TspSkinLabel(TComponent* AOwner);
    bool UseSkinFont = true;
    TFont* DefaultFont() { return &defaultFont_; }

protected:
    void Paint() override;
    TFont defaultFont_;
};
