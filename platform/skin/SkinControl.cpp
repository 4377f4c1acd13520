/*
 * Ties controls and components to a skin and turns the record they are bound to into pixels. A
 * binding registers as a client of its TspSkinData and drops its pointers when told that the skin
 * is being freed; a changed skin or name leads to ChangeSkinData, which refreshes the binding and,
 * for controls, repaints. Paint draws through RenderImage, which chooses the skinned or the
 * default look by whether FSD is set and builds it off screen. Windowed controls start from an
 * opaque background, graphic ones from a transparent one.
 */
#include "platform/skin/SkinControl.h"

#include <QPainter>

namespace spskin {

QColor ToQColor(TColor c) {
    // System colours are resolved first, as their constants are not RGB values. Red is the lowest
    // byte: 0x0080FF gives red 255, green 128, blue 0.
    const TColor rgb = ColorToRGB(c);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

QFont SkinFont(const std::string& name, int height, TFontStyles style) {
    TFont f;
    // An empty name becomes Arial, and a height of 0 or below becomes 14.
    f.SetName(name.empty() ? std::string("Arial") : name);
    f.SetHeight(height > 0 ? height : 14);
    f.SetStyle(style);
    return f.ToQFont();
}

bool DrawRecordPiece(QPainter& p, const TspSkinData* sd, const TspDataSkinCustomControl* rec,
                     const TRect& piece, int x, int y, int w, int h) {
    if (!sd || !rec)
        return false;
    const QImage img = CreateRecordImage(rec, sd->Picture(rec->PictureIndex), piece, w, h);
    // Nothing has been painted when false is returned, so the caller can draw its default look
    // instead.
    if (img.isNull())
        return false;
    p.drawImage(x, y, img);
    return true;
}

bool DrawPicturePiece(QPainter& p, const TspSkinData* sd, int pictureIndex, const TRect& piece,
                      int x, int y) {
    if (!sd || piece.IsEmpty())
        return false;
    const QImage& pic = sd->Picture(pictureIndex);
    // The right and bottom edges are exclusive, so a piece may end exactly at the picture's size.
    // One that reaches further is refused, not clipped.
    if (pic.isNull() || piece.left < 0 || piece.top < 0 || piece.right > pic.width() ||
        piece.bottom > pic.height())
        return false;
    p.drawImage(QPoint(x, y), pic, QRect(piece.left, piece.top, piece.Width(), piece.Height()));
    return true;
}

TspSkinColors ColorsOf(const TspSkinData* sd) {
    if (sd && !sd->Empty())
        return sd->SkinColors;
    // The system's look, as the class library's colours give it.
    TspSkinColors c;
    c.cBtnFace = ColorToRGB(clBtnFace);
    c.cBtnText = ColorToRGB(clBtnText);
    c.cBtnHighLight = ColorToRGB(clBtnHighlight);
    c.cBtnShadow = ColorToRGB(clBtnShadow);
    c.cWindow = ColorToRGB(clWindow);
    c.cWindowText = ColorToRGB(clWindowText);
    c.cHighLight = ColorToRGB(clHighlight);
    c.cHighLightText = ColorToRGB(clHighlightText);
    c.cGrayText = ColorToRGB(clGrayText);
    c.cInfoBk = ColorToRGB(clInfoBk);
    c.cInfoText = ColorToRGB(clInfoText);
    return c;
}

void DrawDefaultFace(QPainter& p, const QRect& r, const TspSkinData* sd, bool raised, bool hot,
                     bool down) {
    const TspSkinColors c = ColorsOf(sd);
    QColor face = ToQColor(c.cBtnFace);
    // Pressed wins over hot when both are set.
    if (down)
        face = face.darker(115);
    else if (hot)
        face = ToQColor(c.cHotHighLight);
    p.fillRect(r, face);
    p.setPen(ToQColor(raised ? c.cBtnShadow : c.cBtnShadow));
    p.setBrush(Qt::NoBrush);
    // The pen outline covers one pixel more than the rectangle's size, so it is shrunk by one to
    // stay inside r.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

} // namespace spskin

// ---- binding

TspSkinBinding::~TspSkinBinding() {
    // Without this the skin would keep a pointer to a destroyed client and notify it later.
    if (FSkinData)
        FSkinData->RemoveClient(this);
}

bool TspSkinBinding::StoreSkinData(TspSkinData* Value) {
    // Returning early for the same skin keeps the binding from registering again; true tells the
    // setter that a refresh is due.
    if (Value == FSkinData)
        return false;
    if (FSkinData)
        FSkinData->RemoveClient(this);
    FSkinData = Value;
    if (FSkinData)
        FSkinData->AddClient(this);
    return true;
}

bool TspSkinBinding::StoreSkinDataName(const std::string& Value) {
    if (Value == FSkinDataName)
        return false;
    FSkinDataName = Value;
    return true;
}

bool TspSkinBinding::FindSkinRecord() {
    TspDataSkinControl* old = FSD;
    // Cleared first, so a failed lookup leaves no record of an earlier skin behind.
    FSD = nullptr;
    FIndex = -1;
    if (FSkinData && !FSkinData->Empty()) {
        const int i = FSkinData->GetControlIndex(FSkinDataName);
        // A record of a type the control does not accept counts as not found, and the control
        // takes its default look.
        if (i >= 0 && AcceptsRecord(FSkinData->CtrlList()[i])) {
            FIndex = i;
            FSD = FSkinData->CtrlList()[i];
        }
    }
    // Compares addresses only: true means another record, or none where there was one, or the
    // reverse.
    return old != FSD;
}

void TspSkinBinding::SkinDataChanged(TspSkinData*) {
    OnSkinChanged();
}

void TspSkinBinding::SkinDataFreed(TspSkinData* Sender) {
    // A notice from a skin other than the bound one is ignored. The pointers are cleared before
    // OnSkinChanged, so whatever it runs no longer reaches the dying skin.
    if (Sender != FSkinData)
        return;
    FSkinData = nullptr;
    FSD = nullptr;
    FIndex = -1;
    OnSkinChanged();
}

// ---- controls

template <class Base> void TspSkinControlOf<Base>::SetSkinData(TspSkinData* Value) {
    if (StoreSkinData(Value))
        ChangeSkinData();
}

template <class Base> void TspSkinControlOf<Base>::SetSkinDataName(const std::string& Value) {
    if (StoreSkinDataName(Value))
        ChangeSkinData();
}

template <class Base> void TspSkinControlOf<Base>::ChangeSkinData() {
    GetSkinData();
    this->Invalidate();
}

template <class Base>
void TspSkinControlOf<Base>::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    CalcSize(AWidth, AHeight);
    Base::SetBounds(ALeft, ATop, AWidth, AHeight);
}

template <class Base> QImage TspSkinControlOf<Base>::RenderImage() {
    // At least 1x1, so a caller other than Paint gets a valid image from a control without size.
    TBitmap B(std::max(this->Width(), 1), std::max(this->Height(), 1));
    if (FSD)
        CreateControlSkinImage(&B);
    else
        CreateControlDefaultImage(&B);
    return B.Image().convertToFormat(QImage::Format_ARGB32);
}

template <class Base> void TspSkinControlOf<Base>::Paint() {
    if (this->Width() <= 0 || this->Height() <= 0)
        return;
    TBitmap B;
    B.SetImage(RenderImage());
    if constexpr (kWindowed) {
        this->Canvas()->Draw(0, 0, &B);
    } else {
        // The transparent pixels count only with the alpha format set; it lets the parent show
        // around the drawn parts.
        B.SetAlphaFormat(afDefined);
        // Clamped before the cast, which would otherwise wrap: 300 would become 44 and not 255.
        if (AlphaBlend)
            this->Canvas()->Draw(0, 0, &B, static_cast<BYTE>(std::clamp(AlphaBlendValue, 0, 255)));
        else
            this->Canvas()->Draw(0, 0, &B);
    }
}

template <class Base> void TspSkinControlOf<Base>::CreateControlSkinImage(TBitmap* B) {
    QImage img(B->Width(), B->Height(), QImage::Format_ARGB32);
    if constexpr (kWindowed)
        img.fill(spskin::ToQColor(spskin::ColorsOf(FSkinData).cBtnFace));
    else
        img.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is handed on.
        QPainter p(&img);
        PaintSkin(p);
    }
    B->SetImage(img);
}

template <class Base> void TspSkinControlOf<Base>::CreateControlDefaultImage(TBitmap* B) {
    QImage img(B->Width(), B->Height(), QImage::Format_ARGB32);
    if constexpr (kWindowed)
        img.fill(spskin::ToQColor(this->Color()));
    else
        img.fill(Qt::transparent);
    // With DrawDefault off, only the background filled above remains.
    if (DrawDefault) {
        QPainter p(&img);
        PaintDefault(p);
    }
    B->SetImage(img);
}

template <class Base> void TspSkinControlOf<Base>::PaintSkin(QPainter& p) {
    // Fallback for classes without their own skin painting: the normal piece over the whole
    // control, or the default face if the record has another type or cannot be drawn.
    auto* rec = dynamic_cast<TspDataSkinCustomControl*>(FSD);
    if (!rec || !spskin::DrawRecordPiece(p, FSkinData, rec, rec->SkinRect, 0, 0, this->Width(),
                                         this->Height()))
        PaintDefault(p);
}

template <class Base> void TspSkinControlOf<Base>::PaintDefault(QPainter& p) {
    spskin::DrawDefaultFace(p, QRect(0, 0, this->Width(), this->Height()), FSkinData, true);
}

template <class Base> void TspSkinControlOf<Base>::MouseEnter() {
    // Set before the base call, so code it runs already sees the hover state; the repaint then
    // shows it.
    mouseIn_ = true;
    Base::MouseEnter();
    this->Invalidate();
}

template <class Base> void TspSkinControlOf<Base>::MouseLeave() {
    mouseIn_ = false;
    Base::MouseLeave();
    this->Invalidate();
}

// The template bodies stand in this source file, so a further base class needs its own line here
// to link.
template class TspSkinControlOf<TCustomControl>;
template class TspSkinControlOf<TGraphicControl>;

TspSkinControl::TspSkinControl(TComponent* AOwner) : TspSkinControlOf(AOwner) {}

TspGraphicSkinControl::TspGraphicSkinControl(TComponent* AOwner) : TspSkinControlOf(AOwner) {}

// ---- component

TspSkinComponent::TspSkinComponent(TComponent* AOwner) : TComponent(AOwner) {}

TspSkinComponent::~TspSkinComponent() = default;

void TspSkinComponent::SetSkinData(TspSkinData* Value) {
    if (StoreSkinData(Value))
        ChangeSkinData();
}

void TspSkinComponent::SetSkinDataName(const std::string& Value) {
    if (StoreSkinDataName(Value))
        ChangeSkinData();
}

void TspSkinComponent::ChangeSkinData() {
    // A component has no surface of its own, so unlike the controls it refreshes the binding
    // without a repaint.
    GetSkinData();
}
