/*
 * Implements the items that a timeline draws and the base of its lines. An item paints itself into
 * a bitmap of its own size and keeps the result in ItemCache; Draw repaints when Changed is set
 * and otherwise copies the cached picture. Most setters go through RedrawMe, which sets Changed
 * and tells the listener. SkinCache keeps the skin body last drawn and is dropped when the size,
 * state or skin index changes. The owner and the callbacks come through param, which may be null
 * and is tested before each use.
 */
#include "components/timeline/KivDrawItem.h"

#include "components/skinrecords/KivTimelineSkinRecords.h"
#include "platform/vcl/graphics/Gdi.h"

// Null stands for no skin, an index out of range or an empty picture, so callers need a single
// test. The caller owns the new bitmap.
std::unique_ptr<TBitmap> KivSkinPicture(const TspSkinData* skin, int index) {
    if (!skin || index < 0 || index >= skin->PictureCount() || skin->Picture(index).isNull())
        return nullptr;
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(skin->Picture(index));
    return bitmap;
}

TKivDrawItem3::TKivDrawItem3() : Font(std::make_unique<TFont>()) {}

TKivDrawItem3::~TKivDrawItem3() = default;

int TKivDrawItem3::GetHeight() {
    return Height;
}

TFont* TKivDrawItem3::GetFont() {
    return Font.get();
}

// Treats an empty skin like a missing one, so a non-null result has data to look up.
TspSkinData* TKivDrawItem3::OwnerSkin() const {
    if (!param || !param->owner)
        return nullptr;
    TspSkinData* skin = param->owner->OwnerSkinData();
    return skin && !skin->Empty() ? skin : nullptr;
}

// Looks the skin name up again and gives -1 without a skin. Draw calls this on each paint of a
// visible item, because the owner's skin can change between paints.
void TKivDrawItem3::GetSkinData() {
    const int old = SkinIndex;
    TspSkinData* skin = OwnerSkin();
    SkinIndex = skin ? skin->GetControlIndex(SkinName) : -1;
    if (SkinIndex != old)
        SkinCache.reset();
}

void TKivDrawItem3::SetSkinName(const std::string& name) {
    if (name == SkinName)
        return;
    SkinName = name;
    GetSkinData();
    RedrawMe();
}

void TKivDrawItem3::SetCaption(const std::string& caption) {
    if (caption == Caption)
        return;
    Caption = caption;
    RedrawMe();
}

// Copies the settings and leaves the caller's font with the caller. Null and the item's own font
// are ignored.
void TKivDrawItem3::SetFont(TFont* font) {
    if (!font || font == Font.get())
        return;
    if (!Font)
        Font = std::make_unique<TFont>();
    Font->Assign(font);
    RedrawMe();
}

void TKivDrawItem3::SetTLTextAlign(TKivAlignStyle align) {
    if (align == TLTextAlign)
        return;
    TLTextAlign = align;
    RedrawMe();
}

void TKivDrawItem3::SetShowHint(bool v) {
    ShowHint = v;
}

void TKivDrawItem3::SetEnabled(bool e) {
    if (e == Enabled)
        return;
    // The cached body was drawn for the other state, perhaps from a different source rectangle.
    SkinCache.reset();
    Enabled = e;
    RedrawMe();
}

// A disabled item cannot be selected but can be deselected, and then neither redraws nor tells the
// container.
void TKivDrawItem3::SetSelected(bool s) {
    if ((!Enabled && s) || s == Selected)
        return;
    SkinCache.reset();
    Selected = s;
    if (Enabled) {
        RedrawMe();
        // Selected is already set here, so a container that calls SetSelected(true) again returns
        // at once instead of looping.
        if (s && param && param->SelectItemInContainer)
            param->SelectItemInContainer(nullptr, this);
    }
}

void TKivDrawItem3::SetVisible(bool v) {
    if (v == Visible)
        return;
    Visible = v;
    // The container's callback takes the place of the redraw, not an addition to it.
    if (param && param->SetVisibleItem)
        param->SetVisibleItem(this);
    else
        RedrawMe();
}

// Edges count as visible: with a client height of 100, an item whose top is 100 passes and one at
// 101 does not. Without an owner there is no far limit, and without param nothing is visible.
bool TKivDrawItem3::IsVisible() {
    if (!Visible || !param || DrawRect.bottom < 0 || DrawRect.right < 0)
        return false;
    if (!param->owner)
        return true;
    return param->owner->OwnerClientHeight() >= DrawRect.top &&
           param->owner->OwnerClientWidth() >= DrawRect.left;
}

void TKivDrawItem3::SetDrawRect(TRect r, bool) {
    // A move alone keeps the cached picture: going from (0, 0, 50, 20) to (0, 30, 50, 50) leaves
    // 50 x 20 as it was. A new size needs a repaint.
    if (r.Width() != Width || r.Height() != Height) {
        Changed = true;
        SkinCache.reset();
    }
    DrawRect = r;
    PaintRect = r;
    Height = r.Height();
    Width = r.Width();
}

// True means that the point was inside, whether or not a handler is set.
bool TKivDrawItem3::DblClick(TPoint pt) {
    if (!DrawRect.Contains(pt))
        return false;
    if (param && param->OnDblClick)
        param->OnDblClick(param->sender, this, 0);
    return true;
}

void TKivDrawItem3::RedrawMe() {
    Changed = true;
    if (OnRedraw)
        OnRedraw(this);
}

// The caller owns the bitmap. The item's font is set first, so text drawn on its canvas uses it.
TBitmap* TKivDrawItem3::CreateBitmap(int w, int h) {
    auto* bitmap = new TBitmap(w, h);
    if (TFont* f = GetFont())
        bitmap->Canvas()->Font()->Assign(f);
    return bitmap;
}

void TKivDrawItem3::DrawItemRect(TBitmap* bitmap, TRect r, TColor color) {
    if (!DefaultDraw || !bitmap)
        return;
    HDC dc = bitmap->Canvas()->Handle();
    const COLORREF old = SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(color)));
    // With ETO_OPAQUE and no text this fills the rectangle with the background colour, which is
    // then restored for later text.
    ExtTextOut(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
    SetBkColor(dc, old);
}

void TKivDrawItem3::DrawPlainBody(TBitmap* bitmap) {
    const int w = bitmap->Width(), h = bitmap->Height();
    TColor face = ColorToRGB(clBtnFace);
    if (Enabled && Selected)
        face = ColorChannelsChange(face, 30);
    DrawItemRect(bitmap, TRect(0, 0, w, h), face);
    DrawFrameRect(bitmap->Canvas(), clBtnShadow, true, 0, 0, w, h);
}

// False means that the record has no skin area and nothing was drawn. Disabled is tested before
// active, and a state without a rectangle of its own falls back to SkinRect.
bool TKivDrawItem3::DrawSkinBody(TBitmap* bitmap, const TKivSelectionSkinData* record,
                                 bool active) {
    if (record->SkinRect.IsEmpty())
        return false;
    TRect source = record->SkinRect;
    if (!Enabled && !record->DisabledRect.IsEmpty())
        source = record->DisabledRect;
    else if (active && !record->ActivedRect.IsEmpty())
        source = record->ActivedRect;
    if (std::unique_ptr<TBitmap> picture = KivSkinPicture(OwnerSkin(), record->PictureIndex))
        DrawSkinRect(picture.get(), bitmap, TRect(0, 0, bitmap->Width(), bitmap->Height()), source,
                     record->ClRect, record->LTPoint, record->RTPoint, record->LBPoint,
                     record->RBPoint);
    SkinCache = CacheOf(bitmap);
    return true;
}

void TKivDrawItem3::DrawInternalArea(TBitmap*, Gdiplus::Graphics*, TRect) {}

// Draw calls this last, even when the default drawing was turned off.
void TKivDrawItem3::DrawAfterEvent(TBitmap*, Gdiplus::Graphics*) {}

std::unique_ptr<Gdiplus::Bitmap> TKivDrawItem3::CacheOf(TBitmap* bitmap) {
    return std::make_unique<Gdiplus::Bitmap>(bitmap->Handle(), nullptr);
}

void TKivDrawItem3::Draw(TBitmap* target, Gdiplus::Graphics* graphics) {
    if (!target || !graphics || !IsVisible())
        return;
    GetSkinData();
    const TRect rc = GetRectForPaint();
    if (rc.Width() < 0 || rc.Height() < 0)
        return;
    if (rc.Width() == 0 || rc.Height() == 0) {
        // Nothing to show: no empty picture is made (drawing it would find no pixels).
        ItemCache.reset();
        Changed = false;
        return;
    }
    if (Changed) {
        ItemCache.reset();
        std::unique_ptr<TBitmap> bitmap(CreateBitmap(rc.Width(), rc.Height()));
        {
            // In a scope of its own, so that it is destroyed and its drawing finished before
            // CacheOf reads the bitmap.
            Gdiplus::Graphics g(bitmap->Canvas()->Handle());
            const TRect local(0, 0, rc.Width(), rc.Height());
            // Set anew for each repaint, as OnBeginDraw may have cleared it. Cleared, it stops
            // DrawItemRect and OnEndDraw, but DrawItem still runs.
            DefaultDraw = true;
            if (param && param->OnBeginDraw)
                param->OnBeginDraw(param->sender, this, bitmap->Canvas(), local, DefaultDraw);
            DrawItem(bitmap.get(), &g);
            if (DefaultDraw && param && param->OnEndDraw)
                param->OnEndDraw(param->sender, this, bitmap->Canvas(), local);
            DrawAfterEvent(bitmap.get(), &g);
        }
        ItemCache = CacheOf(bitmap.get());
    }
    DrawBitmap(graphics, rc);
    Changed = false;
}

// Uses just the left and top of the rectangle; the cached picture already has the right size.
void TKivDrawItem3::DrawBitmap(Gdiplus::Graphics* graphics, TRect r) {
    if (!graphics || !ItemCache)
        return;
    graphics->DrawImage(ItemCache.get(), static_cast<INT>(r.left), static_cast<INT>(r.top));
}

TKivBaseLine3::TKivBaseLine3() {
    DrawRect = TRect(0, 0, 0, 0);
}

// Uses the painted height while the line is visible and not updating, and the stored height
// otherwise.
int TKivBaseLine3::GetHeight() {
    if (IsVisible() && !Updating)
        return PaintRect.Height();
    return Height;
}

// Shifts a copy by the horizontal offset and the owner's top, so DrawRect keeps its own
// coordinates.
TRect TKivBaseLine3::GetItemRect(bool) {
    TRect r = DrawRect;
    const int top = param && param->owner ? param->owner->OwnerTop() : 0;
    OffsetRect(&r, HorzOffset, top);
    return r;
}

int TKivBaseLine3::HitTest(TPoint, TKivDrawItem3*) {
    return 0;
}

int TKivBaseLine3::MouseDown(TMouseButton button, TShiftState, int, int) {
    // Holds until MouseUp sets it back to 0.
    MouseMode = button == mbRight ? 2 : 7;
    return -1;
}

int TKivBaseLine3::MouseUp(TMouseButton, TShiftState, int, int) {
    MouseMode = 0;
    return -1;
}

int TKivBaseLine3::MouseMove(TShiftState, int, int, const TKivTLTryChangeCursor&, bool&) {
    return -1;
}

void TKivBaseLine3::MakeVisible() {
    if (param && param->owner)
        param->owner->MakeLineVisible(this);
}
