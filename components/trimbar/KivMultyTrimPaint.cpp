// How the trim bar draws itself: both scales, selections, lines, the zoom band, markers and
// the thumb, each offered first to OnCustomDraw.
#include <algorithm>

#include "components/KivDrawUtils.h"
#include "components/trimbar/KivMultyTrim.h"
#include "platform/gdiplus/Gdiplus.h"

namespace {
// The right and bottom edges are built from the left and top plus the full size, so odd sizes lose
// no pixel to the halving: width 9 centred on 50 gives 46..55.
TRect CentredOn(int cx, int cy, const TRect& piece) {
    const int w = piece.Width(), h = piece.Height();
    return TRect(cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h);
}

// ColorToRGB turns system colours such as clBtnFace into real ones first. The result holds red in
// the low byte and blue in the third, while the GDI+ constructor takes alpha, red, green, blue;
// 255 makes the colour opaque.
Gdiplus::Color GdipColor(TColor c) {
    const TColor rgb = ColorToRGB(c);
    return Gdiplus::Color(255, rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}
} // namespace

void TKivMultyTrim::CreateControlDefaultImage(TBitmap* B) {
    DrawControl(B, false);
}

// An empty SkinRect leaves nothing to stretch, so the bar then falls back to the unskinned look.
// Skinned() is tested first because Rec() is only read when a skin record is in use.
void TKivMultyTrim::CreateControlSkinImage(TBitmap* B) {
    DrawControl(B, Skinned() && !Rec()->SkinRect.IsEmpty());
}

TBitmap* TKivMultyTrim::SkinPicture() {
    return Skinned() ? FPieces.Picture(FSkinData, Rec()->PictureIndex) : nullptr;
}

void TKivMultyTrim::SkinPiece(TCanvas* c, const TRect& dest, const TRect& source) {
    if (Skinned())
        FPieces.Piece(c, FSkinData, Rec()->PictureIndex, dest, source, Rec()->TransparentColor);
}

// The answer starts as true, so a handler that leaves DefaultDraw alone keeps the standard look
// and has merely drawn underneath it.
bool TKivMultyTrim::CustomDraw(MTTypeDraw type, int index, bool up, TCanvas* c, const TRect& rc) {
    bool def = true;
    if (OnCustomDraw)
        OnCustomDraw(this, type, index, up, c, rc, def);
    return def;
}

// The order sets what covers what. The zoom area comes after the upper scale so the band lies over
// it, the lower scale follows the trapezoid that ends at its top, and markers and thumbs go last
// on top of the selections.
void TKivMultyTrim::DrawControl(TBitmap* B, bool skinned) {
    TCanvas* c = B->Canvas();
    if (FShowZoom) {
        // The parent shows through between the scales.
        c->Brush()->SetColor(Parent() ? Parent()->Color() : clBtnFace);
        c->FillRect(TRect(0, 0, B->Width(), B->Height()));
    }
    DrawScale(B, true, skinned);
    if (FShowZoom) {
        DrawZoomArea(B, skinned);
        DrawScale(B, false, skinned);
    }
    DrawMarkers(B, FUpper, true, skinned);
    if (FShowThumb)
        DrawThumb(B, true, skinned);
    if (FShowZoom) {
        DrawMarkers(B, FLower, false, skinned);
        if (FShowThumb)
            DrawThumb(B, false, skinned);
    }
}

// Draws one scale with its selections and lines. When the handler turns off mtdScale, the
// background and the lines are skipped, but the selections are still drawn and offered separately.
void TKivMultyTrim::DrawScale(TBitmap* B, bool up, bool skinned) {
    TCanvas* c = B->Canvas();
    const TRect R = up ? FUpper : FLower;
    const int W = B->Width();
    const bool def = CustomDraw(mtdScale, 0, up, c, R);
    if (def && !skinned) {
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(R);
        c->Brush()->SetColor(clBtnShadow);
        c->FrameRect(R);
        // The groove is a two-pixel-high frame around the middle row, kept 4 pixels away from both
        // sides.
        const int mid = R.top + R.Height() / 2;
        DrawFrameRect(c, clBtnShadow, false, 4, mid - 1, W - 4, mid + 1);
    } else if (def) {
        const TKivMultyTrimSkinData* r = Rec();
        // With two scales the skin background keeps its own height, because each scale copies only
        // some of its rows; with one scale it is stretched to fill the whole scale.
        const int bh = FShowZoom ? r->SkinRect.Height() : R.Height();
        if (!FBackground || FBackground->Width() != W || FBackground->Height() != bh) {
            // A size of at least 1 keeps the bitmap valid when the control has no width or height
            // yet.
            FBackground = std::make_unique<TBitmap>(std::max(W, 1), std::max(bh, 1));
            if (TBitmap* pic = SkinPicture())
                DrawSkinRect(pic, FBackground.get(), TRect(0, 0, W, bh), r->SkinRect, r->ClRect,
                             r->LTPoint, r->RTPoint, r->LBPoint, r->RBPoint);
        }
        if (!FShowZoom) {
            c->Draw(0, R.top, FBackground.get());
        } else if (up) {
            // The upper scale takes the background from its first row to the bottom of the track,
            // and the lower scale from the top of the track to the last row. With a 30-row
            // background and a track at 8..22, each gets 22 rows, the first set at the top of the
            // image and the second at its bottom.
            const int rows = r->TrackArea.bottom;
            c->CopyRect(TRect(0, 0, W, rows), FBackground->Canvas(), TRect(0, 0, W, rows));
        } else {
            const int rows = bh - r->TrackArea.top;
            const int top = B->Height() - rows;
            c->CopyRect(TRect(0, top, W, top + rows), FBackground->Canvas(),
                        TRect(0, r->TrackArea.top, W, bh));
        }
    }
    DrawSelections(B, R, up, skinned);
    if (def)
        DrawLines(B, R, up, skinned);
}

void TKivMultyTrim::DrawSkinPart(TBitmap* B, const TRect& box, bool body, bool leftEnd,
                                 bool rightEnd) {
    TBitmap* pic = SkinPicture();
    // Parts with no area or wholly beside the bitmap are dropped before any stretching, which
    // matters for zoomed selections far outside the view.
    if (!pic || box.IsEmpty() || box.right < 0 || box.left > B->Width())
        return;
    const TKivMultyTrimSkinData* r = Rec();
    TRect source = body ? r->FadeRect : r->SelectionRect;
    TRect client = body ? r->ClFadeRect : r->ClSelRect;
    TPoint lt = body ? r->LTFadePoint : r->LTSelPoint, rt = body ? r->RTFadePoint : r->RTSelPoint;
    TPoint lb = body ? r->LBFadePoint : r->LBSelPoint, rb = body ? r->RBFadePoint : r->RBSelPoint;
    // Moving the left corner points and the client area to 0 gives the left column no width, so
    // the stretched middle reaches the edge and no end cap appears. The right side below does the
    // same with the source width.
    if (!leftEnd) {
        lt.x = lb.x = 0;
        client.left = 0;
    }
    if (!rightEnd) {
        rt.x = rb.x = source.Width();
        client.right = source.Width();
    }
    DrawSkinRect(pic, B, box, source, client, lt, rt, lb, rb);
}

// Selections are drawn in index order. Unskinned ones are plain rectangles centred in the scale;
// skinned ones take their heights and rows from the record.
void TKivMultyTrim::DrawSelections(TBitmap* B, const TRect& R, bool up, bool skinned) {
    TCanvas* c = B->Canvas();
    const int w = GetThumbWidth();
    const bool lower = !up;
    for (int i = 0; i < FSelections->GetCount(); ++i) {
        const TKivMTSelection* s = FSelections->GetSelection(i);
        const bool fades = s->UseFade();
        if (!skinned) {
            // The cast to int matters: in unsigned arithmetic a bar taller than its scale would
            // wrap. With h 8 and S 10, (h - S) / 2 is -1 as int, so the bar just sticks out a
            // little on both sides.
            const int t = R.top, h = R.Height(), S = static_cast<int>(FSizeSelectBar);
            const int top = t + (h - S) / 2, bottom = t + (h + S) / 2;
            auto part = [&](MTTypeDraw type, int a, int b, TColor colour) {
                const TRect box(ValueToX(a, up), top, ValueToX(b, up), bottom);
                if (CustomDraw(type, i, up, c, box)) {
                    c->Brush()->SetColor(colour);
                    c->Rectangle(box);
                }
            };
            if (fades) {
                part(mtdFadeIn, s->Start(), s->FadeIn(), clRed);
                part(mtdFadeOut, s->FadeOut(), s->End(), clRed);
                // The body comes after both fades, so its outline lies on top where the rectangles
                // meet.
                part(mtdSelection, s->FadeIn(), s->FadeOut(), clGreen);
            } else {
                part(mtdSelection, s->Start(), s->End(), clRed);
            }
            if (FShowBoundaryThumb) {
                c->Brush()->SetColor(clBtnFace);
                const int xs = ValueToX(s->Start(), up), xe = ValueToX(s->End(), up);
                if (CustomDraw(mtdLeftBoundary, i, up, c, TRect(xs - w / 2, t, xs, t + h)))
                    c->Polygon({TPoint(xs, t), TPoint(xs - w / 2, t), TPoint(xs - w / 2, t + h / 2),
                                TPoint(xs, t + h), TPoint(xs, t)});
                if (CustomDraw(mtdRightBoundary, i, up, c, TRect(xe, t, xe + w / 2, t + h)))
                    c->Polygon({TPoint(xe, t), TPoint(xe + w / 2, t), TPoint(xe + w / 2, t + h / 2),
                                TPoint(xe, t + h), TPoint(xe, t)});
            }
            continue;
        }
        const TKivMultyTrimSkinData* r = Rec();
        // Skin rows count from the top of the skin picture, but the lower scale begins at the
        // track. Taking off FTrack.top lets the same record offsets serve both scales: with
        // FLower.top 40, FTrack.top 8 and TrackArea 8..22, top is 32 and the centre row is 32 + 15
        // = 47.
        const int top = R.top - (lower ? FTrack.top : 0);
        const int cy = top + (r->TrackArea.top + r->TrackArea.bottom) / 2;
        // Skinned parts ask ValueToX for clamped positions, unlike the unskinned ones, so a
        // selection that runs out of the view is cut there.
        auto x = [&](int v) { return ValueToX(v, up, true); };
        auto skinPart = [&](MTTypeDraw type, int a, int b, bool body, bool leftEnd, bool rightEnd) {
            const int h = (body ? r->SelectionRect : r->FadeRect).Height();
            const TRect box(x(a), cy - h / 2, x(b), cy - h / 2 + h);
            if (CustomDraw(type, i, up, c, box))
                DrawSkinPart(B, box, body, leftEnd, rightEnd);
        };
        if (fades) {
            // On the lower scale an end that lies outside the view gets no cap, as the part goes
            // on beyond the edge. With FStartView 2000, a selection starting at 1500 is drawn with
            // a straight left side.
            skinPart(mtdFadeIn, s->Start(), s->FadeIn(), false, !(lower && s->Start() < FStartView),
                     !(lower && s->FadeIn() > FEndView));
            skinPart(mtdFadeOut, s->FadeOut(), s->End(), false,
                     !(lower && s->FadeOut() < FStartView), !(lower && s->End() > FEndView));
            // Between fades the body has no caps, because both of its sides join a fade part.
            skinPart(mtdSelection, s->FadeIn(), s->FadeOut(), true, false, false);
        } else {
            skinPart(mtdSelection, s->Start(), s->End(), true, !(lower && s->Start() < FStartView),
                     !(lower && s->End() > FEndView));
        }
        if (FShowBoundaryThumb) {
            // The boundary handles sit outside the range: the left piece ends at the pixel of
            // Start and the right piece begins at the pixel of End, so neither hides the
            // selection. A fixed edge gets no handle here.
            const int by = top + r->YForBoundaryRect;
            const TRect& lp = r->LeftBoundaryRect;
            const TRect& rp = r->RightBoundaryRect;
            if (!s->FixedStart) {
                const TRect box(x(s->Start()) - lp.Width(), by, x(s->Start()), by + lp.Height());
                if (CustomDraw(mtdLeftBoundary, i, up, c, box))
                    SkinPiece(c, box, lp);
            }
            if (!s->FixedEnd) {
                const TRect box(x(s->End()), by, x(s->End()) + rp.Width(), by + rp.Height());
                if (CustomDraw(mtdRightBoundary, i, up, c, box))
                    SkinPiece(c, box, rp);
            }
            if (fades) {
                // Fade handles are centred on their values, unlike the boundary handles, and are
                // drawn without asking OnCustomDraw; the fade types there stand for the fade
                // parts.
                const int fy = top + r->YForFadeRect;
                const TRect& lf = r->LeftFadeRect;
                const TRect& rf = r->RightFadeRect;
                if (!s->FixedFadeIn) {
                    const int fx = x(s->FadeIn()) - lf.Width() / 2;
                    SkinPiece(c, TRect(fx, fy, fx + lf.Width(), fy + lf.Height()), lf);
                }
                if (!s->FixedFadeOut) {
                    const int fx = x(s->FadeOut()) - rf.Width() / 2;
                    SkinPiece(c, TRect(fx, fy, fx + rf.Width(), fy + rf.Height()), rf);
                }
            }
        }
    }
}

// Draws the position line and the hover line over the selections of one scale.
void TKivMultyTrim::DrawLines(TBitmap* B, const TRect& R, bool up, bool skinned) {
    TCanvas* c = B->Canvas();
    const TRect border = skinned ? Rec()->ResizeBorderRect : TRect();
    if (ShowPositionLine) {
        const int x = ValueToX(PositionLine, up);
        if (!skinned) {
            c->Pen()->SetColor(clRed);
            c->Pen()->SetWidth(1);
            c->MoveTo(x, R.top);
            c->LineTo(x, R.bottom);
        } else {
            SkinPiece(c, TRect(x - 1, R.top, x - 1 + border.Width(), R.top + 2 * R.Height()),
                      border);
        }
    }
    // The hovered value is compared with the first value of the scale, so with a range from 0 the
    // initial -1 draws nothing, and the lower scale omits a value that lies before its view.
    if (FHover >= (up ? FMinValue : FStartView)) {
        const int x = ValueToX(FHover, up);
        if (!skinned) {
            const int mid = R.top + R.Height() / 2, S = static_cast<int>(FSizeSelectBar);
            c->Pen()->SetColor(clRed);
            c->Pen()->SetWidth(2);
            c->MoveTo(x, mid + S / 2 - 1);
            c->LineTo(x, mid - S / 2 + 1);
            // The width goes back to 1 because later rectangles and polygons are outlined with the
            // same pen.
            c->Pen()->SetWidth(1);
        } else {
            const int top = R.top + (up ? FTrack.top : 0);
            SkinPiece(c, TRect(x - 1, top, x - 1 + border.Width(), top + 2 * FTrack.Height()),
                      border);
        }
    }
    // Selections of the lower scale and unskinned markers are outlined with whatever pen colour is
    // current, so it is put back to black here.
    c->Pen()->SetColor(clBlack);
}

// Draws the trapezoid linking the view on the upper scale to the lower scale, then the two
// handles, then the band. x1 and x2 are the upper-scale pixels of the view's start and end.
void TKivMultyTrim::DrawZoomArea(TBitmap* B, bool skinned) {
    TCanvas* c = B->Canvas();
    const int x1 = ValueToX(FStartView), x2 = ValueToX(FEndView);
    const TKivMultyTrimSkinData* r = skinned ? Rec() : nullptr;
    if (CustomDraw(mtdZoomTrapezoid, 0, true, c,
                   TRect(FTrack.left, FBand.top, FTrack.right, FLower.top))) {
        const TColor fill = r ? r->TriangleColor : clBtnFace;
        const TColor edge = r ? r->TriangleBorderColor : clBtnFace;
        // The Graphics object lives only inside this block, so it is gone before plain GDI calls
        // use the same canvas again.
        Gdiplus::Graphics g(c->Handle());
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        // The points run from the view's left end down to the track's left end, across, and back
        // up to the view's right end. Only the two slanted sides are outlined below, 0 to 1 and 3
        // to 2, so the shape stays open towards both scales.
        const Gdiplus::PointF pts[4] = {
            Gdiplus::PointF(x1, FBand.top), Gdiplus::PointF(FTrack.left, FLower.top),
            Gdiplus::PointF(FTrack.right, FLower.top), Gdiplus::PointF(x2, FBand.top)};
        Gdiplus::SolidBrush brush(GdipColor(fill));
        g.FillPolygon(&brush, pts, 4);
        Gdiplus::Pen pen(GdipColor(edge), 1.0f);
        g.DrawLine(&pen, pts[0], pts[1]);
        g.DrawLine(&pen, pts[3], pts[2]);
    }
    const int w = GetThumbWidth();
    if (!r) {
        const int H1 = FUpper.Height();
        const bool skinData =
            FSkinData && !FSkinData->Empty() && !ComponentState().Contains(csDesigning);
        // The unskinned look still borrows the button colour of a loaded skin, except in the
        // designer.
        c->Brush()->SetColor(skinData ? spskin::ColorsOf(FSkinData).cBtnFace : clBtnFace);
        if (CustomDraw(mtdZoomLeft, 0, true, c, TRect(x1 - w / 2, 0, x1, H1)))
            c->Polygon({TPoint(x1, 0), TPoint(x1 - w / 2, H1 / 2), TPoint(x1 - w / 2, H1),
                        TPoint(x1, H1), TPoint(x1, 0)});
        if (CustomDraw(mtdZoomRight, 0, true, c, TRect(x2, 0, x2 + w / 2, H1)))
            c->Polygon({TPoint(x2, 0), TPoint(x2 + w / 2, H1 / 2), TPoint(x2 + w / 2, H1),
                        TPoint(x2, H1), TPoint(x2, 0)});
        if (CustomDraw(mtdZoomBand, 0, true, c, FBand))
            c->FillRect(FBand);
        c->Brush()->SetColor(clGreen);
        return;
    }
    const int cy = r->YForChangeZoomArea;
    const TRect& lp = r->ZoomRectLeft;
    const TRect& rp = r->ZoomRectRight;
    // Like the selection handles, the zoom handles stand outside the band: the left one ends at x1
    // and the right one starts at x2.
    const TRect left(x1 - lp.Width(), cy - lp.Height() / 2, x1, cy - lp.Height() / 2 + lp.Height());
    if (CustomDraw(mtdZoomLeft, 0, true, c, left))
        SkinPiece(c, left, lp);
    const TRect right(x2, cy - rp.Height() / 2, x2 + rp.Width(),
                      cy - rp.Height() / 2 + rp.Height());
    if (CustomDraw(mtdZoomRight, 0, true, c, right))
        SkinPiece(c, right, rp);
    // The handler is asked even for an empty band; the size test only spares the standard drawing.
    if (!CustomDraw(mtdZoomBand, 0, true, c, FBand) || FBand.IsEmpty())
        return;
    const TRect& zm = r->ZoomMoveRect;
    TBitmap* pic = SkinPicture();
    if (!pic)
        return;
    // The limit is the width of the two end columns together. For a picture 20 wide with corner
    // points at 6 and 14 it is 20 + 6 - 14 = 12, so a band of 11 pixels has no room for a middle
    // column and is joined from two halves.
    if (FBand.Width() < zm.Width() + r->LTZMPoint.x - r->RBZMPoint.x) {
        // Too narrow for the nine parts: the picture's two ends meet in the middle.
        const int half = FBand.Width() / 2, ph = zm.Width() / 2;
        c->CopyRect(TRect(FBand.left, FBand.top, FBand.left + half, FBand.bottom), pic->Canvas(),
                    TRect(zm.left, zm.top, zm.left + ph, zm.bottom));
        c->CopyRect(TRect(FBand.left + half, FBand.top, FBand.right, FBand.bottom), pic->Canvas(),
                    TRect(zm.right - (FBand.Width() - half), zm.top, zm.right, zm.bottom));
    } else {
        DrawSkinRect(pic, B, FBand, zm, r->ClZMRect, r->LTZMPoint, r->RTZMPoint, r->LBZMPoint,
                     r->RBZMPoint);
    }
}

void TKivMultyTrim::DrawMarkers(TBitmap* B, const TRect& R, bool up, bool skinned) {
    TCanvas* c = B->Canvas();
    const int t = R.top, h = R.Height(), S = static_cast<int>(FSizeSelectBar);
    const bool skinData =
        FSkinData && !FSkinData->Empty() && !ComponentState().Contains(csDesigning);
    const TColor face = skinData ? spskin::ColorsOf(FSkinData).cBtnFace : clBtnFace;
    for (int i = 0; i < FMarkers->GetCount(); ++i) {
        const TKivMTMarker* mk = FMarkers->GetMarker(i);
        if (!up && (mk->Value() < FMinValue || mk->Value() > FMaxValue))
            continue;
        const int x = ValueToX(mk->Value(), up);
        if (!skinned) {
            const TRect box(x - S / 2, t + (h - S) / 2, x + S / 2, t + (h + S) / 2);
            if (CustomDraw(mtdMarker, i, up, c, box)) {
                c->Brush()->SetColor(face);
                c->Pen()->SetColor(face);
                c->Polygon({TPoint(x, t + (h - S) / 2), TPoint(x - S / 2, t + h / 2),
                            TPoint(x, t + (h + S) / 2), TPoint(x + S / 2, t + h / 2)});
                // Markers change the shared pen to the face colour, so black is restored for
                // whatever is outlined next.
                c->Pen()->SetColor(clBlack);
            }
            continue;
        }
        const TKivMultyTrimSkinData* r = Rec();
        // Fixed wins over selected: a marker that is both shows the fixed picture.
        const TRect& piece = mk->Fixed()            ? r->FixedMarkerRect
                             : i == FSelectedMarker ? r->ActiveMarkerRect
                                                    : r->MarkerRect;
        // YForMarker counts from the top of the skin picture, while the lower scale starts at the
        // track, so the rows above the track are taken off. With YForMarker 15 and a track top of
        // 8, the marker's centre is 7 rows below FLower.top.
        const int y = up ? r->YForMarker : r->YForMarker - r->TrackArea.top;
        const TRect box = CentredOn(x, t + y, piece);
        if (CustomDraw(mtdMarker, i, up, c, box))
            SkinPiece(c, box, piece);
    }
}

void TKivMultyTrim::DrawThumb(TBitmap* B, bool up, bool skinned) {
    TCanvas* c = B->Canvas();
    const int x = GetThumbPos(up);
    // The value may lie outside the zoomed view; the thumb is then left off the lower scale
    // instead of being pinned to its edge.
    if (!up && (x < FTrack.left || x > FTrack.right))
        return;
    const int w = GetThumbWidth();
    // Adding the full width to the left edge keeps odd widths exact, as the skinned copy below
    // needs a box of the thumb's true size.
    TRect box(x - w / 2, FThumbTop, x - w / 2 + w, FThumbBottom);
    if (!up) {
        // Both edges move by the same distance, so the height is kept: with FLower.top 40 and
        // FTrack.top 8 the thumb goes down 32 rows.
        box.top += FLower.top - FTrack.top;
        box.bottom += FLower.top - FTrack.top;
    }
    if (box.IsEmpty())
        return;
    // Dragging counts as lit by itself, so the thumb keeps its active look during a drag whatever
    // IsActive answers.
    const bool lit = FThumbDragging || IsActive();
    if (!skinned) {
        if (!CustomDraw(mtdThumb, 0, up, c, box))
            return;
        const TColor frame = lit ? clNavy : clBtnShadow;
        const TColor fill = FThumbDragging ? TColor(RGB(133, 147, 181))
                            : lit          ? TColor(RGB(182, 189, 210))
                                           : clBtnFace;
        c->Brush()->SetColor(frame);
        c->FrameRect(box);
        c->Brush()->SetColor(fill);
        // The fill is one pixel smaller on each side so that the frame just drawn stays visible.
        c->FillRect(TRect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1));
        return;
    }
    const TKivMultyTrimSkinData* r = Rec();
    // The skinned thumb is composed in a scratch bitmap filled with the transparent colour.
    // BrushCopy leaves out pixels of that colour, so the scale shows through around a thumb that
    // is not rectangular, and also where no skin picture could be copied.
    TBitmap thumb(box.Width(), box.Height());
    thumb.Canvas()->Brush()->SetColor(r->TransparentColor);
    thumb.Canvas()->FillRect(TRect(0, 0, box.Width(), box.Height()));
    if (!CustomDraw(mtdThumb, 0, up, thumb.Canvas(), TRect(0, 0, box.Width(), box.Height())))
        return;
    const TRect& piece = FThumbType == ttCenter
                             ? (lit ? r->ActiveButtonRect : r->ButtonRect)
                             : (lit ? r->ActiveSmallButtonRect : r->SmallButtonRect);
    if (TBitmap* pic = SkinPicture())
        thumb.Canvas()->CopyRect(TRect(0, 0, box.Width(), box.Height()), pic->Canvas(), piece);
    c->BrushCopy(box, &thumb, TRect(0, 0, box.Width(), box.Height()), r->TransparentColor);
}
