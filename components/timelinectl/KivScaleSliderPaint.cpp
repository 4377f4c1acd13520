// How the time ruler draws itself: background, the owner's bound lines, capacity bands, the
// critical line, ticks with labels, markers, the playback cursor and the thumb.
#include <algorithm>

#include "components/KivDrawUtils.h"
#include "components/KivTime.h"
#include "components/timeline/KivTimelineMath.h"
#include "components/timelinectl/KivScaleSlider.h"

namespace {
// Right and bottom are built from the left and top plus the full size, so an odd piece isn't cut
// by the halving. With cx 50 and a width of 7 the result runs from 47 to 54, still 7 wide.
TRect CentredOn(int cx, int cy, const TRect& piece) {
    const int w = piece.Width(), h = piece.Height();
    return TRect(cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h);
}
} // namespace

// Both paint entries end in DrawControl. The choice between skin art and plain drawing is made
// again inside each step through Skinned().
void TKivScaleSlider3::CreateControlDefaultImage(TBitmap* B) {
    DrawControl(B);
}

void TKivScaleSlider3::CreateControlSkinImage(TBitmap* B) {
    DrawControl(B);
}

// Null without a skin, so callers have to test the result before drawing from it.
TBitmap* TKivScaleSlider3::SkinPicture() {
    return Skinned() ? FPieces.Picture(FSkinData, Rec()->PictureIndex) : nullptr;
}

// Does nothing without a skin. The record's transparent colour is passed along so that pieces such
// as the thumb can leave the background visible around them.
void TKivScaleSlider3::SkinPiece(TCanvas* c, const TRect& dest, const TRect& source) {
    if (Skinned())
        FPieces.Piece(c, FSkinData, Rec()->PictureIndex, dest, source, Rec()->TransparentColor);
}

// The order is the stacking order: bands cover the bound lines, ticks and markers lie on the
// bands, and the thumb comes last so nothing hides it.
void TKivScaleSlider3::DrawControl(TBitmap* B) {
    // A snapshot replaces all the steps below. It is passed over in move-cursor mode, because
    // ShowMoveCursor would otherwise not be reached.
    if (FSnapshot && !FMoveCursorMode) {
        B->Canvas()->Draw(0, 0, FSnapshot.get());
        return;
    }
    DrawScale(B);
    DrawLineFromParent(B);
    DrawAreas(B);
    DrawCriticalSection(B);
    DrawCaptions(B);
    DrawMarkers(B);
    ShowMoveCursor(B);
    if (FShowThumb)
        DrawThumb(B);
}

void TKivScaleSlider3::DrawScale(TBitmap* B) {
    TCanvas* c = B->Canvas();
    const int W = B->Width(), H = Height();
    if (Skinned() && !Rec()->SkinRect.IsEmpty()) {
        // The cache is keyed by size alone, so a new skin at the same size shows up only once
        // FBackground has been reset.
        if (!FBackground || FBackground->Width() != W || FBackground->Height() != H) {
            // The lower bound of 1 keeps the bitmap valid when the control has no width or height
            // yet.
            FBackground = std::make_unique<TBitmap>(std::max(W, 1), std::max(H, 1));
            if (TBitmap* pic = SkinPicture()) {
                const TKivScaleSliderSkinData3* r = Rec();
                DrawSkinRect(pic, FBackground.get(), TRect(0, 0, W, H), r->SkinRect, r->ClRect,
                             r->LTPoint, r->RTPoint, r->LBPoint, r->RBPoint);
            }
        }
        c->Draw(0, 0, FBackground.get());
        return;
    }
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect(0, 0, W, H));
    DrawFrameRect(c, clBtnShadow, FStyle != sRect3D, 0, 0, W, H);
}

// The hook is asked for everything on each paint, so the bound lines follow the owner's current
// state and nothing is stored here.
void TKivScaleSlider3::DrawLineFromParent(TBitmap* B) {
    if (!OnGetParentParametr || OnGetParentParametr(11, 10.0) == 0)
        return;
    TCanvas* c = B->Canvas();
    for (int i = 0; i < OnGetParentParametr(0, 0); ++i) {
        const int x = kivtl::Trunc(OnGetParentParametr(1, i));
        // A negative x marks a line left of the visible ruler, and only that line is skipped.
        if (x < 0)
            continue;
        c->Brush()->SetColor(OnGetParentColor ? OnGetParentColor(3, 0) : clGreen);
        DrawDotVertLineRect(c, x, 0, Height(), FCursorStyle);
    }
}

// Paints one capacity band between two pixel columns. The skin path needs a non-empty box, a
// picture and a non-empty source piece. If one of them is missing, the band falls back to a plain
// fill that leaves one row free at the top and bottom.
void TKivScaleSlider3::DrawBand(TBitmap* B, int left, int right, TColor fill, const TRect& source,
                                const TRect& client, TPoint lt, TPoint rt, TPoint lb, TPoint rb) {
    const int H = Height();
    if (Skinned()) {
        const TKivScaleSliderSkinData3* r = Rec();
        // The band keeps the skin's own top and bottom margins. With a skin 30 high, LBPoint.y at
        // 26 and a control 40 high, the bottom is 40 + 26 - 30 = 36, again 4 above the edge.
        const int t = r->LTPoint.y, b = H + r->LBPoint.y - r->SkinRect.Height();
        const TRect box(left, t, right, b);
        TBitmap* pic = SkinPicture();
        if (!box.IsEmpty() && pic && !source.IsEmpty()) {
            DrawSkinRect(pic, B, box, source, client, lt, rt, lb, rb);
            return;
        }
    }
    B->Canvas()->Brush()->SetColor(fill);
    B->Canvas()->FillRect(TRect(left, 1, right, H - 1));
}

// The bands follow each other from left to right. With a small size of 100, a big size of 500 and
// a critical position of 400, yellow runs up to 100, green from 100 to 400 and red from 400 to
// 500.
void TKivScaleSlider3::DrawAreas(TBitmap* B) {
    const bool skinned = Skinned();
    const TKivScaleSliderSkinData3* r = skinned ? Rec() : nullptr;
    const int skinLeft = r ? r->LTPoint.x : 0;
    const double S = FStartView, E = FEndView;
    // The critical position splits the big band only when it lies strictly inside it. At -1, or at
    // or beyond FBigAreaSize, green runs the whole way and no red band is drawn.
    const bool criticalInside = 0 < FCriticalPos && FCriticalPos < FBigAreaSize;
    // A band that ends at or before the start of the view has nothing to show and is skipped.
    if (FSmallAreaSize > S) {
        if (r)
            DrawBand(B, skinLeft, PosToPixel(FSmallAreaSize, false), clYellow, r->SelectAreaRect,
                     r->ClSARect, r->LTSAPoint, r->RTSAPoint, r->LBSAPoint, r->RBSAPoint);
        else
            DrawBand(B, 0, PosToPixel(FSmallAreaSize, false), clYellow, TRect(), TRect(), {}, {},
                     {}, {});
    }
    if (FBigAreaSize > S) {
        int left = FSmallAreaSize != -1 ? PosToPixel(FSmallAreaSize, false) : 0;
        // A left of exactly 0 is moved to the skin's left inset, so the band doesn't paint over
        // the border art.
        if (r && left == 0)
            left = skinLeft;
        const int right = PosToPixel(criticalInside ? FCriticalPos : FBigAreaSize, false);
        if (r)
            DrawBand(B, left, right, clGreen, r->BigSelectAreaRect, r->ClBSRect, r->LTBSPoint,
                     r->RTBSPoint, r->LBBSPoint, r->RBBSPoint);
        else
            DrawBand(B, left, right, clGreen, TRect(), TRect(), {}, {}, {}, {});
    }
    if (FBigAreaSize > S && criticalInside && FCriticalPos < E) {
        int left = PosToPixel(FCriticalPos, false);
        if (r && left == 0)
            left = skinLeft;
        const int right = PosToPixel(FBigAreaSize, false);
        if (r)
            DrawBand(B, left, right, clRed, r->CriticalSelectAreaRect, r->ClCSRect, r->LTCSPoint,
                     r->RTCSPoint, r->LBCSPoint, r->RBCSPoint);
        else
            DrawBand(B, left, right, clRed, TRect(), TRect(), {}, {}, {}, {});
    }
}

// Drawn after the bands so that the line stays visible on the green and red edge.
void TKivScaleSlider3::DrawCriticalSection(TBitmap* B) {
    if (FCriticalPos == -1)
        return;
    TCanvas* c = B->Canvas();
    const int x = PosToPixel(FCriticalPos, false), H = Height();
    if (Skinned()) {
        // The label piece keeps its own width around x and is stretched over the full height.
        const TRect& piece = Rec()->CriticalLabelRect;
        SkinPiece(c, TRect(x - piece.Width() / 2, 0, x - piece.Width() / 2 + piece.Width(), H),
                  piece);
        return;
    }
    c->Brush()->SetColor(clRed);
    c->FillRect(TRect(x - 2, 0, x + 1, H));
}

// Walks the ruler in equal pixel steps, puts a tick at each and a label wherever enough room has
// built up since the last one.
void TKivScaleSlider3::DrawCaptions(TBitmap* B) {
    TCanvas* c = B->Canvas();
    c->SetFont(Font());
    const int W = Width(), top = 0, bottom = Height();
    // The label for zero serves as the measure of all labels. L is twice its width, which leaves
    // about one label's width of gap between neighbours.
    const std::string sample = (FScaleType ? KIVUTILS::TimeToStr(0, 1) : "0") + FStringAddition;
    const int sampleWidth = c->TextWidth(sample), L = 2 * sampleWidth;
    const int textHeight = c->TextHeight(sample);
    // The aim is about a hundred ticks. If one step covers less than one position unit, it is
    // widened to a whole unit so that neighbouring ticks don't stand for the same value. At width
    // 800 the step is 8; with 20 pixels to a unit it becomes 20.
    int step = W / 100;
    if (kivtl::Trunc(dPixelTodPos(W / 100)) == 0)
        step = dPosTodPixelInt(1);
    // A ruler narrower than 100 pixels, or units thinner than a pixel, can bring the step to 0,
    // and the loop below would then never end.
    if (step <= 0)
        step = 1;
    c->Brush()->SetStyle(bsClear);
    int acc = 0;
    for (int x = 0; x <= W; x += step) {
        // With L at 80 and a step of 8, acc reaches 80 at x = 80, is reset, and reaches it again
        // at 160. The tick at x = 0 has no label because acc starts at 0.
        const bool labelled = acc >= L;
        const int length = labelled ? 6 : 4;
        acc = labelled ? 0 : acc;
        const TRect tick = FMainScaleTicks ? TRect(x, top + 1, x + 1, top + length)
                                           : TRect(x, bottom - length, x + 1, bottom - 1);
        // Set on every pass, since writing a label leaves the brush clear and the next tick would
        // not be filled.
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(cl3DDkShadow);
        c->FillRect(tick);
        if (labelled) {
            const std::string text =
                (FScaleType ? KIVUTILS::TimeToStr(kivtl::Trunc(PixelToPos(x, false)), 1)
                            : std::to_string(x)) +
                FStringAddition;
            c->Brush()->SetStyle(bsClear);
            const int y = FMainScaleTicks ? top + length : bottom - length - textHeight;
            // L / 4 is half the sample width, which centres the text on its tick.
            c->TextOut(x - L / 4, y, text);
        }
        acc += step;
    }
    // Hands a solid brush on to the marker and cursor steps that follow.
    c->Brush()->SetStyle(bsSolid);
}

// Mode 0 draws the triangle at the top, 1 at the bottom and 2 at both. The base is cut to stay
// inside R, so near an edge the triangle becomes lopsided while its tip stays on X.
void TKivScaleSlider3::DrawTriangle(TCanvas* c, int X, int Mode, const TRect& R) {
    auto draw = [&](int y, int dy) {
        const int l = std::max<int>(X - 4, R.left + 1), r = std::min<int>(X + 4, R.right - 1);
        c->Polygon({TPoint(l, y), TPoint(X, y + dy), TPoint(r, y), TPoint(l, y)});
    };
    if (Mode == 0 || Mode == 2)
        draw(R.top, 4);
    if (Mode == 1 || Mode == 2)
        draw(R.bottom - 1, -4);
}

void TKivScaleSlider3::DrawMarkers(TBitmap* B) {
    TCanvas* c = B->Canvas();
    const int W = Width(), top = 0, bottom = Height();
    const bool skinned = Skinned();
    for (int i = 0; i < FMarkers->Count(); ++i) {
        const TKivMarker3* m = FMarkers->GetMarker(i);
        const int x = PosToPixel(m->Value, false);
        // Markers that are hidden or outside 0..W are left out, and the index i still counts them
        // so that it matches ActivedMarker().
        if (!m->Visible || x < 0 || x > W)
            continue;
        const bool active = i == FMarkers->ActivedMarker();
        if (skinned) {
            const TKivScaleSliderSkinData3* r = Rec();
            // Being active wins over being fixed, so an active fixed marker loses its fixed look.
            const TRect& piece = active     ? r->ActivedMarkerRect
                                 : m->Fixed ? r->FixedMarkerRect
                                            : r->MarkerRect;
            SkinPiece(c, CentredOn(x, r->YForMarker, piece), piece);
            continue;
        }
        const TColor colour = active ? clRed : clGreen;
        c->Brush()->SetColor(colour);
        DrawDotVertLineRect(c, x, top, bottom, FCursorStyle);
        if (!m->Caption.empty()) {
            c->Brush()->SetStyle(bsClear);
            c->Font()->SetColor(colour);
            // The caption goes to the side away from the ticks: 11 pixels above the bottom when
            // the ticks are at the top, otherwise one pixel below the top.
            c->TextOut(x + 7, top + (FMainScaleTicks ? bottom - top - 11 : 1), m->Caption);
            c->Brush()->SetStyle(bsSolid);
            // Puts the control's font back so that the marker colour doesn't carry over to later
            // text.
            c->Font()->Assign(Font());
        }
        c->Pen()->SetColor(colour);
        DrawTriangle(c, x, 0, TRect(0, top, W, bottom));
        // The outlines of the playback cursor and the thumb are drawn with this pen afterwards.
        c->Pen()->SetColor(clBlack);
    }
}

void TKivScaleSlider3::ShowMoveCursor(TBitmap* B) {
    if (!FMoveCursorMode)
        return;
    TCanvas* c = B->Canvas();
    const int x = PosToPixel(FMoveCursorPos, false), top = 0, h = Height();
    if (Skinned()) {
        const TKivScaleSliderSkinData3* r = Rec();
        // The centred thumb type uses the large piece at mid-height. The other types use the small
        // piece at the height the skin gives.
        if (FThumbType == ttCenter)
            SkinPiece(c, CentredOn(x, h / 2, r->MoveCursorRect), r->MoveCursorRect);
        else
            SkinPiece(c, CentredOn(x, r->YForMoveCursor, r->SmallMoveCursorRect),
                      r->SmallMoveCursorRect);
        return;
    }
    // The shoulders sit at about two thirds of the way to the tip. With h at 32, d is 56 / 3 = 18
    // and the tip is at 28.
    const int d = top + (2 * h - 8) / 3;
    c->Brush()->SetColor(clBtnFace);
    c->Polygon({TPoint(x - 4, top + 2), TPoint(x - 4, d), TPoint(x, top + h - 4), TPoint(x + 4, d),
                TPoint(x + 4, top + 2)});
}

void TKivScaleSlider3::DrawThumb(TBitmap* B) {
    TCanvas* c = B->Canvas();
    const int x = PosToPixel(FSelectPos, false), top = 0, h = Height();
    if (Skinned()) {
        const TKivScaleSliderSkinData3* r = Rec();
        if (FThumbType == ttCenter)
            SkinPiece(c, CentredOn(x, h / 2, r->CursorRect), r->CursorRect);
        else
            SkinPiece(c, CentredOn(x, r->YForSmallCursor, r->SmallCursorRect), r->SmallCursorRect);
        return;
    }
    // The plain thumb is a pentagon that points down, sized by GetThumbWidth. With h 34 and hw 4
    // the shoulders are at 30 * 2 / 3 = 20 and the tip is at 30.
    const int hw = GetThumbWidth() / 2;
    const int y2 = top + (h - hw) * 2 / 3;
    c->Brush()->SetColor(clBtnFace);
    c->Polygon({TPoint(x - hw, top + 2), TPoint(x - hw, y2), TPoint(x, top + h - hw),
                TPoint(x + hw, y2), TPoint(x + hw, top + 2)});
}
