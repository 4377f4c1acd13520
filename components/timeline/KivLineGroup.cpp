/*
 * Lays out, hit-tests and paints the header row of a line group, and passes its enabled state on
 * to the lines. The group does not hold its lines: it finds them in the shared item list by
 * counting on from its own GlobalIndex, so that index and LineCount must agree with the list. The
 * button rectangle comes from the skin, or from a fixed plain box without one, and hit-testing,
 * painting and the caption's position depend on it. Height and expand requests go to the
 * container's callbacks when these are set, and are applied here otherwise.
 */
#include "components/timeline/KivLineGroup.h"

#include "components/skinrecords/KivTimelineSkinRecords.h"
#include "components/timeline/KivLine.h"
#include "platform/vcl/graphics/Gdi.h"

TKivLineGroup3::TKivLineGroup3() {
    ItemKind = 1;
    SkinName = "KivGroupLine";
    SkinIndex = -1;
}

void TKivLineGroup3::SelectHeader(bool s) {
    if (s == HeaderSelected)
        return;
    HeaderSelected = s;
    if (Enabled)
        Changed = true;
}

TKivLine3* TKivLineGroup3::GetLine(int i) const {
    if (!param || !param->ItemList || i < 0 || i >= LineCount)
        return nullptr;
    const int at = GlobalIndex + 1 + i;
    if (at < 0 || at >= static_cast<int>(param->ItemList->size()))
        return nullptr;
    return dynamic_cast<TKivLine3*>((*param->ItemList)[at]);
}

void TKivLineGroup3::SetHideLineIfHideGroup(bool v) {
    if (v == HideLineIfHideGroup)
        return;
    HideLineIfHideGroup = v;
    // Twice, so the container re-applies its rule to the lines and the group ends as it was.
    SetVisible(!Visible);
    SetVisible(!Visible);
}

void TKivLineGroup3::SetLineCount(int n) {
    // The button is painted only for a group that has lines, so the picture changes when the count
    // leaves or reaches zero; going from 2 lines to 3 leaves it as it is.
    if ((n == 0) != (LineCount == 0))
        Changed = true;
    LineCount = n;
    LayoutButton();
}

void TKivLineGroup3::SetEnabled(bool e) {
    for (int i = 0; i < LineCount; ++i)
        if (TKivLine3* line = GetLine(i))
            line->SetEnabled(e);
    TKivBaseLine3::SetEnabled(e);
}

void TKivLineGroup3::ExpandCollapse(bool expand) {
    if (expand == Expanded)
        return;
    // With a callback set, Expanded is not written here, so it changes only if the receiver does
    // it. The redraw is requested in both cases.
    if (OnCollapseExpand)
        OnCollapseExpand(GlobalIndex, expand);
    else
        Expanded = expand; // no container to open or close the lines
    RedrawMe();
}

void TKivLineGroup3::SetHeight(int h) {
    if (h == Height)
        return;
    // A callback takes over the whole change: the rectangle stays as it is here and no redraw is
    // requested.
    if (OnChangeHeight) {
        OnChangeHeight(nullptr, this, h);
        return;
    }
    TRect r = DrawRect;
    r.bottom = r.top + h;
    SetDrawRect(r, false);
    RedrawMe();
}

int TKivLineGroup3::WidthHead() {
    return param ? param->GroupButtonWidth : 0;
}

TRect TKivLineGroup3::GetRectForPaint() {
    auto* record = SkinIndex != -1 ? SkinRecord<TKivGroupLineSkinData>() : nullptr;
    // A skin's DrawOffset raises the top edge: with a top of 40 and an offset of 3, painting
    // starts at 37.
    return TRect(DrawRect.left + HorzOffset, DrawRect.top - (record ? record->DrawOffset : 0),
                 DrawRect.right, DrawRect.bottom);
}

void TKivLineGroup3::SetDrawRect(TRect r, bool flag) {
    TKivBaseLine3::SetDrawRect(r, flag);
    LayoutButton();
}

const TRect* TKivLineGroup3::ButtonSource() const {
    auto* record = SkinIndex != -1 ? SkinRecord<TKivGroupLineSkinData>() : nullptr;
    if (!record)
        return nullptr;
    // The disabled picture wins over the selected one, and an empty rectangle falls through to the
    // next choice. Null means there is no skin record, which callers answer with the plain button.
    const bool selected = HeaderSelected || Selected;
    if (Expanded) {
        if (!Enabled && !record->OpenHeaderDisabledRect.IsEmpty())
            return &record->OpenHeaderDisabledRect;
        if (selected && !record->OpenHeaderSelectedRect.IsEmpty())
            return &record->OpenHeaderSelectedRect;
        return &record->OpenHeaderRect;
    }
    if (!Enabled && !record->HeaderDisabledRect.IsEmpty())
        return &record->HeaderDisabledRect;
    if (selected && !record->HeaderSelectedRect.IsEmpty())
        return &record->HeaderSelectedRect;
    return &record->HeaderRect;
}

void TKivLineGroup3::LayoutButton() {
    // For a height of 30 the top is 11, and the plain button covers x 5 to 14 and y 11 to 20.
    // Without lines the rectangle keeps zero width at x 5, so the caption starts at 10 instead of
    // 19.
    const int top = Height / 2 - 4;
    buttonRect_ = TRect(5, top, 5, top);
    if (LineCount == 0)
        return;
    if (const TRect* source = ButtonSource()) {
        if (!source->IsEmpty())
            buttonRect_ = TRect(5, top, 5 + source->Width(), top + source->Height());
    } else {
        buttonRect_ = TRect(5, top, 14, top + 9);
    }
}

int TKivLineGroup3::HitTest(TPoint pt, TKivDrawItem3*) {
    // buttonRect_ is relative to the row, so the point is shifted first. The button is tested
    // before the header strip because it lies inside that strip; 6 is also the answer for a point
    // outside the row.
    if (buttonRect_.Contains(TPoint(pt.x - DrawRect.left, pt.y - DrawRect.top)))
        return 5;
    if (DrawRect.Contains(pt) && pt.x < 25)
        return 4;
    return 6;
}

int TKivLineGroup3::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (param && x < param->GroupButtonWidth)
        Expanded = !Expanded;
    else
        TKivBaseLine3::MouseDown(button, shift, x, y);
    return 5;
}

int TKivLineGroup3::MouseMove(TShiftState shift, int x, int y, const TKivTLTryChangeCursor& handler,
                              bool& accept) {
    TKivBaseLine3::MouseMove(shift, x, y, handler, accept);
    return 5;
}

int TKivLineGroup3::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TKivBaseLine3::MouseUp(button, shift, x, y);
    if (param && param->owner)
        param->owner->SetOwnerCursor(crDefault, false);
    return 5;
}

void TKivLineGroup3::DrawItem(TBitmap* bitmap, Gdiplus::Graphics* graphics) {
    if (!DefaultDraw || !bitmap)
        return;
    const int w = bitmap->Width(), h = bitmap->Height();
    auto* record = SkinIndex != -1 ? SkinRecord<TKivGroupLineSkinData>() : nullptr;
    if (!record)
        DrawPlainBody(bitmap);
    else if (SkinCache)
        graphics->DrawImage(SkinCache.get(), 0, 0);
    else if (!DrawSkinBody(bitmap, record, HeaderSelected || Selected))
        return;
    DrawInternalArea(bitmap, graphics, TRect(0, 0, w, h));
}

void TKivLineGroup3::DrawInternalArea(TBitmap* bitmap, Gdiplus::Graphics*, TRect) {
    // Expanded, Enabled or the selection may have changed since the last layout and may pick a
    // source of another size, so the button is measured again before it and the caption are drawn.
    LayoutButton();
    TCanvas* canvas = bitmap->Canvas();
    if (LineCount > 0) {
        const TRect* source = ButtonSource();
        if (!source) {
            const TRect& b = buttonRect_;
            canvas->Pen()->SetColor(clBtnFace);
            canvas->Brush()->SetColor(HeaderSelected ? ColorChannelsChange(clBtnFace, 90)
                                                     : clBtnShadow);
            canvas->Rectangle(b);
            canvas->Brush()->SetColor(clBtnShadow);
            canvas->FillRect(TRect(b.left + 2, b.top + 4, b.left + 7, b.top + 5));
            // The bar above is the minus sign; a collapsed group gets this upright stroke too,
            // which makes it a plus centred in the 9-pixel box.
            if (!Expanded)
                canvas->FillRect(TRect(b.left + 4, b.top + 2, b.left + 5, b.top + 7));
        } else {
            if (source->IsEmpty())
                return;
            auto* record = SkinRecord<TKivGroupLineSkinData>();
            if (std::unique_ptr<TBitmap> picture =
                    KivSkinPicture(OwnerSkin(), record ? record->PictureIndex : -1))
                canvas->CopyRect(buttonRect_, picture->Canvas(), *source);
        }
    }
    TColor back = ColorToRGB(clBtnFace);
    if (Enabled && Selected)
        back = ColorChannelsChange(back, 30);
    HDC dc = canvas->Handle();
    const COLORREF old = SetBkColor(dc, static_cast<COLORREF>(back));
    DrawAlignText(canvas, Caption, TRect(buttonRect_.right + 5, 0, Width - 1, Height - 1),
                  GetFont(), TLTextAlign);
    SetBkColor(dc, old);
}
