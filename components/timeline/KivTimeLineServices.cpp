/*
 * Answers numeric and colour queries by selector number, drawing on a time ruler, a line container
 * and an optional skin record. GetParentParametr is the numeric entry: it stops at a missing
 * ruler, then reads marker data, converts between times and pixels, or passes on to RulerValue,
 * Command or PaintSkinBackground, so the first two use the ruler unchecked. GetParentColor needs
 * neither ruler nor skin, falling back to fixed colours. Ruler, container and skin are plain
 * pointers that are not deleted here, while the painted skin background is owned and kept between
 * calls.
 */
#include "components/timeline/KivTimeLineServices.h"

#include "components/KivDrawUtils.h"
#include "components/skinrecords/KivTimelineSkinRecords.h"
#include "components/timeline/KivDrawItem.h"
#include "components/timeline/KivTimelineMath.h"
#include "platform/skin/SkinData.h"

using kivtl::Trunc;

TKivTimeLineServices::TKivTimeLineServices() = default;
TKivTimeLineServices::~TKivTimeLineServices() = default;

TKivTimelineSkinData* TKivTimeLineServices::SkinRecord() const {
    return SkinData ? SkinData->FindRecord<TKivTimelineSkinData>(SkinDataName) : nullptr;
}

// One number carries a code, a marker or a time, so the order of the tests matters. The codes -5
// to -1 must match exactly, which leaves -1.5 to be converted as a time at the end. From 0 to 10
// the fraction is dropped, so 3.7 is code 3. Above that the value is a marker index plus 10: 12
// gives the pixel of marker 2, or -1 when it is hidden or missing.
double TKivTimeLineServices::RulerValue(double v) const {
    const TKivTimeLineRuler& r = *Ruler;
    if (v == -5)
        return r.RulerVisible() ? 1 : 0;
    if (v == -4)
        return r.RulerEnabled() ? 1 : 0;
    if (v == -3)
        return r.PosToPixel(r.StartView());
    if (v == -2)
        return r.PosToPixel(r.EndView());
    if (v == -1)
        return r.CursorStyle();
    switch (Trunc(v)) {
    case 0:
        return r.StartView();
    case 1:
        return r.EndView();
    case 2:
        return r.PosToPixel(r.MinPos());
    case 3:
        return r.PosToPixel(r.MaxPos());
    case 4:
        return r.MinPos();
    case 5:
        return r.MaxPos();
    case 6:
        return r.PosToPixel(r.SelectPos());
    case 7:
        return r.MoveCursorActive() ? r.MoveCursorPos() : -1;
    case 8:
        return r.SelectPos();
    case 9:
        return r.MinCursorPos();
    case 10:
        return r.MaxCursorPos();
    default:
        break;
    }
    if (v >= 10) {
        const TKivMarkers3* markers = r.Markers();
        const TKivMarker3* m = markers ? markers->GetMarker(Trunc(v - 10)) : nullptr;
        return m && m->Visible ? r.PosToPixel(m->Value) : -1;
    }
    return r.PosToPixel(v);
}

double TKivTimeLineServices::MarkerLinePixel(int m) const {
    if (!Ruler || !Ruler->Markers())
        return -1;
    const TKivMarker3* marker = Ruler->Markers()->GetMarker(m);
    return marker && marker->Visible ? Ruler->PosToPixel(marker->Value) : -1;
}

double TKivTimeLineServices::Command(int command, double v) {
    switch (command) {
    case 0:
        if (Container)
            Container->BeginUpdate();
        return 0;
    case 1:
        if (Container)
            Container->EndUpdate();
        return 0;
    case 2:
        MovingCursor = true;
        if (Container)
            Container->BeginMoveCursor();
        return 0;
    case 3:
        MovingCursor = false;
        if (Container)
            Container->EndMoveCursor();
        return 0;
    case 4:
        return 0;
    case 5:
        // The container is invalidated before the moving cursor is drawn, so this case has to run
        // on into the next one.
        if (FullCursor && Container)
            Container->InvalidateTL(false);
        [[fallthrough]];
    case 6:
        if (Container)
            Container->DrawMoveCursor(Ruler->MoveCursorPos());
        return 0;
    case 7:
        return AlignInterval;
    case 8:
        return FullCursor ? 1 : 0;
    case 10:
        return FullSelBound ? 1 : 0;
    default:
        // A time arrives here untruncated, so 12.5 is aligned as 12.5, but only when its whole
        // part is not a command number. Selector 15 aligns without that restriction.
        return Container ? Container->FindAlign(v) : v;
    }
}

double TKivTimeLineServices::PaintSkinBackground() {
    TKivTimelineSkinData* record = SkinRecord();
    TBitmap* back = Container ? Container->BackBuffer() : nullptr;
    if (!record || !back)
        return 0;
    // The bitmap takes the back buffer's size once and is not measured again, so a size change
    // needs InvalidateSkinBackground before the next paint. If the skin has no picture, the
    // undrawn bitmap is still kept, copied and reported as 1.
    if (!skinBackground_) {
        skinBackground_ = std::make_unique<TBitmap>(back->Width(), back->Height());
        if (std::unique_ptr<TBitmap> picture = KivSkinPicture(SkinData, record->PictureIndex))
            DrawSkinRect(picture.get(), skinBackground_.get(),
                         TRect(0, 0, back->Width(), back->Height()), record->SkinRect,
                         record->ClRect, record->LTPoint, record->RTPoint, record->LBPoint,
                         record->RBPoint);
    }
    back->Canvas()->Draw(0, 0, skinBackground_.get());
    return 1;
}

double TKivTimeLineServices::GetParentParametr(TKivTLIntParam3 selector, double v) {
    // Without a ruler every selector, commands included, hands v back unchanged.
    if (!Ruler)
        return v;
    switch (selector) {
    case 0: {
        const TKivMarkers3* m = Container ? Container->ContainerMarkers() : nullptr;
        return m ? m->Count() : 0;
    }
    case 1: {
        const TKivMarkers3* m = Container ? Container->ContainerMarkers() : nullptr;
        if (!m || v < 0 || !Container->InDragOperation())
            return -1;
        const TKivMarker3* marker = m->GetMarker(Trunc(v));
        return marker ? marker->Value : -1;
    }
    case 2:
        // The 10 matches the offset RulerValue subtracts: three markers give 13, one past the last
        // marker's code, 12.
        return (Ruler->Markers() ? Ruler->Markers()->Count() : 0) + 10;
    case 3:
        return RulerValue(v);
    case 4:
        return Ruler->PosToPixel(v);
    case 5:
        return Ruler->dPosTodPixel(v);
    case 6:
        return Ruler->PixelToPos(Trunc(v));
    case 7:
        return Ruler->dPixelTodPos(Trunc(v));
    case 8:
        if (Relayout)
            Relayout();
        return -1;
    case 11:
        return Command(Trunc(v), v);
    case 13: {
        const TKivMarker3* m = Ruler->Markers() ? Ruler->Markers()->GetMarker(Trunc(v)) : nullptr;
        return m && m->Visible ? m->Value : -1;
    }
    case 14:
        return PaintSkinBackground();
    case 15:
        return Container ? Container->FindAlign(v) : v;
    case 16: {
        const TKivMarker3* m = Ruler->Markers() ? Ruler->Markers()->GetMarker(Trunc(v)) : nullptr;
        return m && m->FullDraw ? 1 : 0;
    }
    default:
        return -1;
    }
}

TColor TKivTimeLineServices::GetParentColor(TKivTLIntColorParam3 selector, int index) {
    TKivTimelineSkinData* record = SkinRecord();
    auto face = [&] {
        // A record can only come from a non-null SkinData, so testing the record is enough here.
        const TColor base = record ? SkinData->SkinColors.cBtnFace : ColorToRGB(clBtnFace);
        return ColorChannelsChange(base, -25);
    };
    switch (selector) {
    case 0:
        return record ? record->CursorColor : clGreen;
    case 1:
        return record ? record->MoveCursorColor : clGreen;
    case 3:
        return record ? record->FullLineColor : clGreen;
    case 4: {
        const TKivMarkers3* markers = Ruler ? Ruler->Markers() : nullptr;
        const TKivMarker3* m = markers ? markers->GetMarker(index) : nullptr;
        if (!m)
            return face();
        // The active test comes first, so a marker that is both active and fixed gets the active
        // colour.
        if (index == markers->ActivedMarker())
            return record ? record->ActivedMarkerColor : clRed;
        if (m->Fixed)
            return record ? record->FixedMarkerColor : clBlue;
        return record ? record->MarkerColor : clGreen;
    }
    case 6:
        return face();
    case 7:
        return record ? record->MoveRectColor : clBtnShadow;
    default:
        return clNone;
    }
}
