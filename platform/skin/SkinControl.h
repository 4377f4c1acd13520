// The bases of every skinned control: binding to a skin data component, finding the control's
// record by entry name (exact, first match, accepted only of the control's record class),
// and painting off screen from the skin, or with built-in defaults when there is no record.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <string>
#include <type_traits>

#include "platform/skin/SkinData.h"
#include "platform/skin/SkinImage.h"
#include "platform/vcl/Controls.h"

class QPainter;

namespace spskin {
// A TColor (system colours included) as a Qt colour.
QColor ToQColor(TColor c);
// A skin font (name, pixel height, styles); names missing here map to installed families.
QFont SkinFont(const std::string& name, int height, TFontStyles style);
// The piece `piece` of the record's picture grown to w x h by the record's geometry, drawn at
// (x, y). False (nothing drawn) without a picture or when the geometry does not fit.
bool DrawRecordPiece(QPainter& p, const TspSkinData* sd, const TspDataSkinCustomControl* rec,
                     const TRect& piece, int x, int y, int w, int h);
// A piece of a picture drawn unscaled (glyphs, check marks).
bool DrawPicturePiece(QPainter& p, const TspSkinData* sd, int pictureIndex, const TRect& piece,
                      int x, int y);
// The built-in look: a flat face with a one-pixel frame, in the skin's colours when there is
// a skin and the system's otherwise.
void DrawDefaultFace(QPainter& p, const QRect& r, const TspSkinData* sd, bool raised,
                     bool hot = false, bool down = false);
// The colour table of the skin data, or the built-in one.
TspSkinColors ColorsOf(const TspSkinData* sd);
} // namespace spskin

// What every skinned control and component shares: the skin data, the entry name and the
// record found for it.
class TspSkinBinding : public TspSkinClient {
public:
    TspSkinData* SkinData() const { return FSkinData; }
    const std::string& SkinDataName() const { return FSkinDataName; }
    // The record found for SkinDataName, of the control's record class; null draws defaults.
    TspDataSkinControl* SkinRecord() const { return FSD; }
    int SkinIndex() const { return FIndex; }

protected:
    ~TspSkinBinding() override;
    // Stores the value; the caller then runs its ChangeSkinData.
    bool StoreSkinData(TspSkinData* Value);
    bool StoreSkinDataName(const std::string& Value);
    // Finds the record again; true when it changed.
    bool FindSkinRecord();
    // The lookup every ChangeSkinData runs; a control may narrow what it accepts here (set
    // FIndex to -1 and FSD to null for a record it cannot use).
    virtual void GetSkinData() { FindSkinRecord(); }
    // The record class the control accepts.
    virtual bool AcceptsRecord(const TspDataSkinControl* r) const { return r != nullptr; }
    virtual void OnSkinChanged() = 0;
    void SkinDataChanged(TspSkinData* Sender) override;
    void SkinDataFreed(TspSkinData* Sender) override;

    TspSkinData* FSkinData = nullptr;
    std::string FSkinDataName;
    TspDataSkinControl* FSD = nullptr;
    int FIndex = -1;
};

// Accepts only records of class R (or derived from it).
#define SP_SKIN_RECORD_CLASS(R)                                                                    \
protected:                                                                                         \
    bool AcceptsRecord(const TspDataSkinControl* r) const override {                               \
        return dynamic_cast<const R*>(r) != nullptr;                                               \
    }                                                                                              \
    R* Rec() const {                                                                               \
        return static_cast<R*>(FSD);                                                               \
    }                                                                                              \
                                                                                                   \
public:

// A skinned control painted by its own code, over the class-library control it stands on:
// binding, the off-screen picture from the record or the built-in look, and hover tracking.
// A windowed control paints over the skin's face colour; a windowless one over its parent,
// with optional opacity.
template <class Base> class TspSkinControlOf : public Base, public TspSkinBinding {
public:
    explicit TspSkinControlOf(TComponent* AOwner) : Base(AOwner) {}

    virtual void SetSkinData(TspSkinData* Value);
    virtual void SetSkinDataName(const std::string& Value);
    // Looks the record up again and repaints; runs on every new skin.
    virtual void ChangeSkinData();

    // Without a record: draw the built-in look (true) or nothing but the colour (false).
    bool DrawDefault = true;
    // Text in the record's font (true) or in DefaultFont.
    bool UseSkinFont = true;
    TFont* DefaultFont() { return &defaultFont_; }
    // Windowless controls are drawn over the parent with this opacity (0..255) when on.
    bool AlphaBlend = false;
    int AlphaBlendValue = 255;
    bool UseSkinCursor = false;

    // The control as it looks now (what Paint puts on the screen).
    QImage RenderImage();
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    static constexpr bool kWindowed = std::is_base_of_v<TWinControl, Base>;
    // Lets a control correct a new size before it is taken.
    virtual void CalcSize(int& W, int& H) {}
    void OnSkinChanged() override { ChangeSkinData(); }
    void Paint() override;
    // Draw the whole control into B (sized to the control) from the record, or by default.
    virtual void CreateControlSkinImage(TBitmap* B);
    virtual void CreateControlDefaultImage(TBitmap* B);
    // The two hooks above go through these for controls drawn with a painter.
    virtual void PaintSkin(QPainter& p);
    virtual void PaintDefault(QPainter& p);
    // Hover and press tracking for the look of buttons.
    void MouseEnter() override;
    void MouseLeave() override;
    bool mouseIn_ = false;

private:
    TFont defaultFont_;
};

extern template class TspSkinControlOf<TCustomControl>;
extern template class TspSkinControlOf<TGraphicControl>;

// A windowed skinned control.
class TspSkinControl : public TspSkinControlOf<TCustomControl> {
public:
    explicit TspSkinControl(TComponent* AOwner);
};

// The base of custom skinned components of the program (same as TspSkinControl).
class TspSkinCustomControl : public TspSkinControl {
public:
    using TspSkinControl::TspSkinControl;
};

// A windowless skinned control, painted by its parent.
class TspGraphicSkinControl : public TspSkinControlOf<TGraphicControl> {
public:
    explicit TspGraphicSkinControl(TComponent* AOwner);
};

// A non-visual component bound to the skin data.
class TspSkinComponent : public TComponent, public TspSkinBinding {
public:
    explicit TspSkinComponent(TComponent* AOwner);
    ~TspSkinComponent() override;
    virtual void SetSkinData(TspSkinData* Value);
    virtual void SetSkinDataName(const std::string& Value);
    virtual void ChangeSkinData();

protected:
    void OnSkinChanged() override { ChangeSkinData(); }
};
