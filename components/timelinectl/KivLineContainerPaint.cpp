// Painting of the line container: a back buffer with the background, caption and items, a
// frame buffer with the drag marks and marker lines on it, and the moving play cursor.
#include <algorithm>

#include "components/KivDrawUtils.h"
#include "components/timeline/KivTimelineMath.h"
#include "components/timelinectl/KivLineContainer.h"
#include "platform/gdiplus/Gdiplus.h"

// Asks the parent for the colour and uses the fallback only when no callback is set. ColorToRGB
// turns system colours such as clBtnFace into plain RGB values before they reach a brush.
TColor TKivLineContainer3::ColorOf(int selector, int index, TColor fallback) const {
    return ColorToRGB(Param->GetParentColor ? Param->GetParentColor(selector, index) : fallback);
}

double TKivLineContainer3::MarkerLinePixelOf(int m) const {
    if (MarkerLinePixel)
        return MarkerLinePixel(m);
    // Without the timeline's own answer: the marker's time (selector 13), then its pixel.
    const double v = Query(13, m);
    return v < 0 ? -1 : Query(4, v);
}

void TKivLineContainer3::DrawMarkLine(TCanvas* c, int x, TColor colour, int dash) {
    c->Brush()->SetColor(colour);
    DrawDotVertLineRect(c, x, 0, Height(), dash);
}

// Rebuilds the back buffer when full is set or a buffer is missing. Otherwise it only recomposes
// the frame, so a caller that changed just the drag marks can pass false and reuse the painted
// items.
void TKivLineContainer3::RedrawContainer(bool full) {
    const bool service = static_cast<bool>(Param->GetParentParametr);
    // Leaves before either buffer is touched, so the frame buffer may still be null afterwards.
    // Paint tests for that.
    if (service && Query(3, 0.0) == Query(3, 1.0))
        return;
    // Inside an update bracket an existing picture is kept. Move cursor mode and a pending
    // FullRedraw both get past this test.
    if (UpdateCount != 0 && FBackBuffer && !MoveCursorMode && !FullRedraw)
        return;
    const int W = std::max(ClientWidth(), 1), H = std::max(ClientHeight(), 1);
    const int HW = Param->HeadWidth;
    if (full || !FBackBuffer || !FFrameBuffer) {
        FullRedraw = false;
        FBackBuffer = std::make_unique<TBitmap>(W, H);
        FFrameBuffer = std::make_unique<TBitmap>(W, H);
        TCanvas* bc = FBackBuffer->Canvas();
        bc->SetFont(Font());
        if (!service || Query(14, 0.0) == 0) {
            bc->Brush()->SetColor(ColorOf(6, 0, clBtnFace));
            bc->FillRect(TRect(0, 0, W, H));
        }
        if (!FCaption.empty())
            DrawAlignText(bc, FCaption, TRect(0, 0, W, H), Font(), TLTextAlign);
        Gdiplus::Graphics g(bc->Handle());
        // Items go from last to first, so where two overlap the one with the lower index ends up
        // on top.
        for (int i = ItemCount() - 1; i >= 0; --i) {
            TKivBaseLine3* item = Items()[i];
            if (!ItemIsVisible(item) || item->DrawRect.top > H || item->DrawRect.bottom < 0)
                continue;
            // The rectangle is only ever widened to the client's right edge here, so an item does
            // not end short of it after the control has grown.
            if (item->DrawRect.right < W) {
                TRect r = item->DrawRect;
                r.right = W;
                item->SetDrawRect(r, true);
            }
            item->Draw(FBackBuffer.get(), &g);
        }
    }
    TCanvas* fc = FFrameBuffer->Canvas();
    // The frame starts as a fresh copy of the back buffer. Marks drawn from here on never reach
    // the back buffer, so the next pass removes them without repainting the items.
    fc->Draw(0, 0, FBackBuffer.get());
    if (Mode == 1000)
        DrawMoveLineRect(FFrameBuffer.get());
    else if (Mode == 1001)
        DrawMoveSelectionRect(FFrameBuffer.get(), false);
    else if (Mode == 2)
        if (TKivLine3* l = AsLine(PressedItem);
            l && (l->MouseMode == 3 || l->MouseMode == 4) && l->ActiveSelectionIndex >= 0)
            DrawMoveSelectionRect(FFrameBuffer.get(), true);
    if (DropShown)
        DrawDropSelectionRect(FFrameBuffer.get());
    if (Markers && Markers->Count() > 0) {
        const TColor colour = ColorOf(3, 0, clRed);
        const int dash = service ? kivtl::Trunc(Query(3, -1.0)) : 0;
        for (int i = 0; i < Markers->Count(); ++i) {
            const double v = Markers->GetMarker(i)->Value;
            if (v < 0)
                continue;
            // A marker's Value is a pixel offset from the right edge of the head, not a time. With
            // a head of 120 and a Value of 30 the line stands at x = 150.
            const int x = kivtl::Trunc(v + HW);
            if (x >= HW)
                DrawMarkLine(fc, x, colour, dash);
        }
    }
    if (service && Query(3, -5.0) != 0) {
        const int n = kivtl::Trunc(Query(2, 0));
        // Marker lines count from 10 in the parent's numbering. If n is 12, i runs over 10 and 11,
        // which are markers 0 and 1, and their dashes are asked for with -10 and -11.
        for (int i = 10; i < n; ++i) {
            const int m = i - 10;
            if (Query(16, m) == 0)
                continue;
            const int px = kivtl::Trunc(MarkerLinePixelOf(m));
            if (px >= 0)
                DrawMarkLine(fc, HW + px, ColorOf(4, m, clGreen), kivtl::Trunc(Query(3, -i)));
        }
    }
    if (service && Query(11, 8.0) != 0) {
        const int px = kivtl::Trunc(Query(3, 6.0));
        if (px >= 0)
            DrawMarkLine(fc, HW + px, ColorOf(0, 0, clRed), kivtl::Trunc(Query(3, -1.0)));
    }
    // When Paint made the call it copies the frame itself, and a Repaint here would enter Paint
    // again.
    if (!FInPaint) {
        // The screen takes the picture just composed; the paint does not build it again.
        FFramesReady = true;
        Repaint();
        FFramesReady = false;
    }
}

void TKivLineContainer3::Paint() {
    if (UpdateCount != 0 && FBackBuffer) {
        // Inside an update bracket the last picture stands, with the play cursor over it.
        Canvas()->Draw(0, 0, FBackBuffer.get());
        if (MoveCursorLocked)
            PaintMoveCursor(Canvas(), MoveCursorPos);
        return;
    }
    if (!FFramesReady) {
        FInPaint = true;
        RedrawContainer(true);
        FInPaint = false;
    }
    if (FFrameBuffer)
        Canvas()->Draw(0, 0, FFrameBuffer.get());
}

// Draws straight onto the canvas it is given. Paint passes the screen canvas, so the cursor is in
// neither buffer and the next copy of the back buffer wipes the old one.
void TKivLineContainer3::PaintMoveCursor(TCanvas* c, double pos) {
    if (!MoveCursorLocked)
        return;
    if (Param->GetParentParametr && pos < Query(3, 0.0))
        return;
    const int HW = Param->HeadWidth;
    const int x = kivtl::Trunc(Query(4, pos) + HW);
    if (x < HW || x > Width() + 1)
        return;
    const int dash = Param->GetParentParametr ? kivtl::Trunc(Query(3, -1.0)) : 0;
    c->Brush()->SetColor(ColorOf(1, 0, TColor(0x008000)));
    DrawDotVertLineRect(c, x, 0, Height(), dash);
}

void TKivLineContainer3::DrawMoveCursor(double pos) {
    // Only the position is stored. The drawing happens in Paint, in the branch for an open update
    // bracket that BeginMoveCursor keeps open.
    if (MoveCursorLocked)
        MoveCursorPos = pos;
    Invalidate();
}

void TKivLineContainer3::BeginMoveCursor() {
    MoveCursorMode = 1;
    // The lock pairs one BeginUpdate with one EndUpdate, so repeated calls do not deepen the
    // bracket.
    if (!MoveCursorLocked) {
        BeginUpdate();
        MoveCursorLocked = true;
    }
}

void TKivLineContainer3::EndMoveCursor() {
    MoveCursorMode = 0;
    if (MoveCursorLocked) {
        MoveCursorLocked = false;
        EndUpdate();
    }
    if (UpdateCount > 0) {
        // Other brackets are still open. The count is cut to 1 so that this EndUpdate acts as the
        // outermost one, the lines are redrawn, and the bracket is reopened at its saved depth so
        // that the callers' own EndUpdate calls still match.
        const int saved = UpdateCount;
        UpdateCount = 1;
        EndUpdate();
        RedrawLines(true);
        BeginUpdate();
        UpdateCount = saved;
    } else {
        Invalidate();
    }
}

void TKivLineContainer3::InvalidateTL(bool full) {
    // Passing false does not cancel a full redraw that was asked for earlier.
    if (full)
        FullRedraw = true;
    Invalidate();
}

void TKivLineContainer3::DrawMoveLineRect(TBitmap* b) {
    if (!DragAccepted || ItemCount() == 0)
        return;
    // A target past the end means "after the last item". With 3 items a TargetIndex of 7 becomes 3
    // and the line lies on the bottom edge of item 2. Otherwise it lies on the target's top edge,
    // from one pixel above to one below.
    if (TargetIndex > ItemCount() - 1) {
        TargetIndex = ItemCount();
        const TRect r = Items().back()->DrawRect;
        MoveLineRect = TRect(r.left, r.bottom - 1, r.right, r.bottom + 1);
    } else {
        const TRect r = Items()[std::max(TargetIndex, 0)]->DrawRect;
        MoveLineRect = TRect(r.left, r.top - 1, r.right, r.top + 1);
    }
    b->Canvas()->Brush()->SetColor(ColorOf(7, 0, clBtnFace));
    b->Canvas()->FillRect(MoveLineRect);
}

void TKivLineContainer3::DrawMoveSelectionRect(TBitmap* b, bool edgeMode) {
    TKivBaseLine3* T = Item(TargetIndex);
    TKivLine3* line = AsLine(T);
    // With no accepted target the marker pair goes back to the edges of the dragged selection.
    // RedrawContainer draws the markers after this call, so the change shows in the same frame. In
    // edgeMode DragAccepted is not needed.
    if (!line || (!DragAccepted && !edgeMode)) {
        if (Markers && Mode != 0 && SelectSelection && DragSelection) {
            Markers->Clear();
            Markers->AddMarker(DragSelection->DrawRect.left);
            Markers->AddMarker(DragSelection->DrawRect.right);
        }
        return;
    }
    TCanvas* c = b->Canvas();
    const int HW = Param->HeadWidth;
    const TColor colour = ColorOf(7, 0, clBtnFace);
    bool def = true;
    if (DropKind == 2 && !edgeMode) {
        const TRect R = line->DrawRect;
        const int half = (R.bottom - R.top) / 2;
        const bool after = InsertIndex > 0;
        // The sign of InsertIndex picks the side and its size the selection, counted from 1. 3
        // means the right edge of selection 2, and -3 means the left edge of selection 2.
        const int k = after ? InsertIndex - 1 : -InsertIndex - 1;
        TKivSelection3* sel = line->GetSelection(k);
        if (!sel)
            return;
        const int x = (after ? sel->DrawRect.right : sel->DrawRect.left) + HW - 2;
        const TRect bar(x, R.top, x + 4, R.bottom);
        if (OnDragRectDraw)
            OnDragRectDraw(Sender(), c, bar, def);
        if (!def)
            return;
        DrawFrameRect(c, colour, true, bar.left, bar.top, bar.right, bar.bottom);
        const int m = R.top + half;
        c->Brush()->SetColor(colour);
        // A small arrowhead beside the bar, pointing into the selection. The columns are 4, 4, 2,
        // 2 and 0 pixels high as i goes from 0 to 4.
        for (int i = 0; i <= 4; ++i) {
            const int cx = after ? x - 1 - i : x + 4 + i;
            c->FillRect(TRect(cx, m - 2 + i / 2, cx + 1, m + 2 - i / 2));
        }
        return;
    }
    TRect r(kivtl::Trunc(Query(4, Param->MoveStartPos) + HW),
            line->DrawRect.top + line->SelectionTopOffset,
            kivtl::Trunc(Query(4, Param->MoveEndPos) + HW),
            line->DrawRect.bottom - line->SelectionBottomOffset);
    if (OnDragRectDraw)
        OnDragRectDraw(Sender(), c, r, def);
    if (def) {
        // The clamp works on a copy. The default frame must not cover the head, while the markers
        // below still need the true edges.
        TRect d = r;
        d.left = std::max<int>(d.left, HW);
        d.right = std::max<int>(d.right, HW);
        DrawFrameRect(c, colour, true, d.left, d.top, d.right, d.bottom);
    }
    if (Markers && Mode != 0 && Param->GetParentParametr && Query(11, 10.0) != 0) {
        Markers->Clear();
        // The right edge of a rectangle is exclusive, hence the extra 1. With a head of 100 and a
        // rectangle from 150 to 200 the markers become 50 and 99.
        Markers->AddMarker(r.left - HW);
        Markers->AddMarker(r.right - HW - 1);
    }
}

void TKivLineContainer3::DrawDropSelectionRect(TBitmap* b) {
    // Checked again at each draw, because the line may have been hidden or collapsed since
    // DrawDropRect accepted it.
    if (!DropLine || !DropLine->Visible || !DropLine->Expanded)
        return;
    const int HW = Param->HeadWidth;
    TRect r(kivtl::Trunc(Query(4, DropLeft) + HW),
            DropLine->DrawRect.top + DropLine->SelectionTopOffset,
            kivtl::Trunc(Query(4, DropRight) + HW),
            DropLine->DrawRect.bottom - DropLine->SelectionBottomOffset);
    bool def = true;
    if (OnDropRectDraw)
        OnDropRectDraw(Sender(), b->Canvas(), r, def);
    if (!def)
        return;
    r.left = std::max<int>(r.left, HW);
    r.right = std::max<int>(r.right, HW);
    DrawFrameRect(b->Canvas(), ColorOf(7, 0, clBtnFace), true, r.left, r.top, r.right, r.bottom);
}

// Keeps the span as positions, not pixels. DrawDropSelectionRect converts them at every draw, so
// the rectangle follows scrolling and zooming. A null, hidden or collapsed line takes the
// rectangle away.
void TKivLineContainer3::DrawDropRect(TKivLine3* line, int start, int end) {
    if (line && line->IsLineVisible() && line->Expanded) {
        DropLine = line;
        DropLeft = start;
        DropRight = end;
        DropShown = true;
    } else {
        DropShown = false;
        DropLine = nullptr;
    }
    DrawLine();
}
