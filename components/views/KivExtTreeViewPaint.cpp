// Painting of the tree view: the header, the rows with their glyphs, lines and texts, the grid
// and the stripes, all into off-screen bitmaps in one pass.
#include <algorithm>
#include <cmath>

#include <QImage>
#include <QRegion>
#include <QWidget>

#include "components/KivStrings.h"
#include "components/views/KivExtTreeView.h"
#include "components/views/KivExtTreeViewLook.h"
#include "platform/skin/SkinImage.h"

namespace {

// A piece of a skin picture with the transparent colour keyed out, at most maxWidth wide.
void DrawKeyedPiece(TCanvas* c, const TspSkinData* sd, int pictureIndex, const TRect& piece,
                    TColor transparent, int x, int y, int maxWidth) {
    // The width left in a column can be zero or negative, so callers may pass it on unchecked and
    // nothing is drawn. A piece that is too wide is cut on its right side, not scaled.
    if (!sd || piece.IsEmpty() || maxWidth <= 0)
        return;
    const QImage& pic = sd->Picture(pictureIndex);
    if (pic.isNull())
        return;
    const int w = std::min<int>(piece.Width(), maxWidth);
    QImage img =
        pic.copy(piece.left, piece.top, w, piece.Height()).convertToFormat(QImage::Format_ARGB32);
    // The comparison masks out alpha and looks at the colour alone. A match is set to 0, which is
    // fully transparent, and afDefined below makes the drawing respect that alpha.
    const QRgb key = spskin::ToQColor(transparent).rgb() & 0xFFFFFF;
    for (int row = 0; row < img.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(row));
        for (int col = 0; col < img.width(); ++col)
            if ((line[col] & 0xFFFFFF) == key)
                line[col] = 0;
    }
    TBitmap b;
    b.SetImage(img);
    b.SetAlphaFormat(afDefined);
    c->Draw(x, y, &b);
}

void FillSolid(TCanvas* c, const TRect& r, TColor colour) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(colour);
    c->FillRect(r);
}

void Line(TCanvas* c, int x1, int y1, int x2, int y2) {
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
}

} // namespace

void TKivExtTreeView::ChangeSkinData() {
    TspSkinCustomControl::ChangeSkinData();
    // Starts from the built-in values, so a skin without an entry leaves nothing behind from the
    // previous skin.
    Look fresh;
    auto* rec = FSkinData ? FSkinData->FindRecord<TKivExtTreeViewSkinData>(FSkinDataName) : nullptr;
    if (rec) {
        fresh.rec = rec;
        // Either lookup may find nothing. DrawHeader and the check box drawing test for null and
        // fall back to simple frames.
        fresh.header = FSkinData->FindRecord<TspDataSkinButtonControl>(rec->SkinHeaderName);
        fresh.check = FSkinData->FindRecord<TspDataSkinCheckRadioControl>(rec->SkinCheckBoxName);
        vScroll_->SetSkinDataName(rec->SkinVScrollName);
        hScroll_->SetSkinDataName(rec->SkinHScrollName);
        // The glyph sizes fall back to 11 and 9 pixels, the same as without a skin, when the entry
        // has no usable piece, so the layout never gets a zero size.
        checkSize_ = {11, 11};
        if (fresh.check) {
            const TRect& r = fresh.check->CheckImageRect;
            checkSize_ = {r.Width() > 0 ? r.Width() : 11, r.Height() > 0 ? r.Height() : 11};
        }
        expandSize_ = rec->Expand.Width() > 0 ? rec->Expand.Width() : 9;
        fresh.fontName = rec->FontName;
        fresh.fontStyle = rec->FontStyle;
        fresh.fontHeight = rec->FontHeight;
        fresh.fontColor = rec->FontColor;
        fresh.rootFontName = rec->RootItemFontName;
        fresh.rootFontStyle = rec->RootItemFontStyle;
        fresh.rootFontHeight = rec->RootItemFontHeight;
        fresh.rootFontColor = rec->RootItemFontColor;
        fresh.itemColor = rec->ItemColor;
        fresh.itemSecondColor = rec->ItemSecondColor;
        fresh.activeColor = rec->ItemActiveColor;
        fresh.gridColor = rec->GridColor;
        fresh.levelColor = rec->LevelDrawColor;
        fresh.transparentColor = rec->TransparentColor;
        fresh.activeFontColor = rec->ActiveFontColor;
        fresh.selectedFontColor = rec->SelectedFontColor;
        fresh.disabledFontColor = rec->DisabledFontColor;
    } else {
        checkSize_ = {11, 11};
        expandSize_ = 9;
    }
    *look_ = fresh;
    if (vScroll_) {
        vScroll_->SetSkinData(FSkinData);
        hScroll_->SetSkinData(FSkinData);
        edit_->SetSkinData(FSkinData);
        // The layout comes last, when the glyph sizes and the skin of the scroll bars are already
        // set.
        ResizeComponent();
    }
}

// Only nodes at level 0 can get the root font; a null node gets the ordinary one. This also sets
// the colour, so a caller that wants a colour for a state must set it afterwards, as DrawItem
// does.
void TKivExtTreeView::SelectFont(TCanvas* c, const TKivExtTreeViewNode* node) const {
    const bool root = useSkinRootFont_ && node && node->GetLevel() == 0;
    TFont* f = c->Font();
    f->SetName(root ? look_->rootFontName : look_->fontName);
    f->SetHeight(root ? look_->rootFontHeight : look_->fontHeight);
    f->SetStyle(root ? look_->rootFontStyle : look_->fontStyle);
    f->SetColor(root ? look_->rootFontColor : look_->fontColor);
}

// Y comes before X in the parameters. Only the width and height of clip count, not its position:
// an image 16 wide with a clip 10 wide shows its left 10 columns. An index outside the list draws
// nothing.
void TKivExtTreeView::DrawImageFromList(TCustomImageList* list, int index, TBitmap* bitmap, int Y,
                                        int X, const TRect& clip) {
    if (!list || index < 0 || index >= list->Count() || clip.IsEmpty())
        return;
    const QImage& img = list->Image(index);
    const int w = std::min<int>(clip.Width(), img.width());
    const int h = std::min<int>(clip.Height(), img.height());
    if (w <= 0 || h <= 0)
        return;
    TBitmap b;
    b.SetImage(img.copy(0, 0, w, h).convertToFormat(QImage::Format_ARGB32));
    b.SetAlphaFormat(afDefined);
    bitmap->Canvas()->Draw(X, Y, &b);
}

// The rows go into a bitmap of their own, which is then copied below the header. Its edges cut off
// the rows that are only partly in view, so none can paint over the header or the scroll bars.
void TKivExtTreeView::DrawItems(TBitmap* bitmap) {
    bitmap->SetSize(std::max(Width(), 1), std::max(Height(), 1));
    FillSolid(bitmap->Canvas(), TRect(0, 0, Width(), Height()), look_->itemColor);
    DrawHeader(bitmap);
    const TRect area(0, hh(), Width() - VBarWidth(), Height() - HBarHeight());
    // Set again only if the row holding the embedded control gets drawn. The last lines of this
    // method hide the control when that row is scrolled away or nothing is selected.
    controlPlaced_ = false;
    if (area.Width() > 0 && area.Height() > 0) {
        TBitmap rows(area.Width(), area.Height());
        TCanvas* c = rows.Canvas();
        const int hpos = hScroll_->Visible() ? hScroll_->Position() : 0;
        // Display-order row number of the first drawn row, so stripes do not jump on scroll.
        TKivExtTreeViewNode* first = GetFirstVisibleNode();
        int row = 0;
        // Counts the visible rows above the first drawn one, so the cost grows with the scroll
        // distance. If seven rows lie above, drawing starts with row 7, an odd one, in itemColor.
        for (auto* n = nodes_->GetFirstNode(); n && n != first; n = n->GetNextVisible())
            ++row;
        // Can be negative when the first row is partly scrolled out at the top.
        int top = first ? GetItemPosition(first) : 0;
        TKivExtTreeViewNode* selected = control_ ? GetSelected() : nullptr;
        auto stripe = [&](int r) { return r % 2 == 0 ? look_->itemSecondColor : look_->itemColor; };
        for (auto* n = first; n && top < area.Height(); n = n->GetNextVisible(), ++row) {
            const int h = RowHeight(n);
            // The embedded control takes the place of the selected row across the full width, so
            // the row's texts are not drawn, only the stripe behind it and the grid line.
            if (control_ && n == selected) {
                control_->SetBounds(0, area.top + top, area.Width(), control_->Height());
                controlPlaced_ = true;
                ClipControl(top, area.Height());
                FillSolid(c, TRect(0, top, area.Width(), top + h), stripe(row));
                if (showGrid_) {
                    c->Pen()->SetColor(look_->gridColor);
                    c->Pen()->SetWidth(1);
                    Line(c, 0, top + h - 1, area.Width(), top + h - 1);
                }
            } else {
                // With horizontal scrolling the rectangle is shifted left by the position and
                // spans the whole scroll range, so that all sections can be drawn from its left
                // edge. Its height is itemHeight_; DrawItem works out the real row height itself.
                const TRect r = hScroll_->Visible()
                                    ? TRect(-hpos, top, hScroll_->Max() - hpos, top + itemHeight_)
                                    : TRect(0, top, area.Width(), top + itemHeight_);
                DrawItem(&rows, n, stripe(row), r);
                if (OnCustomDrawItem)
                    OnCustomDrawItem(this, c, n, r);
            }
            top += h;
        }
        // Continues stripes and grid below the last node, with row carrying on so the alternation
        // isn't broken. itemHeight_ must be above 0, or this loop never ends.
        for (; top < area.Height(); top += itemHeight_, ++row) {
            FillSolid(c, TRect(0, top, area.Width(), top + itemHeight_), stripe(row));
            if (showGrid_) {
                c->Pen()->SetColor(look_->gridColor);
                c->Pen()->SetWidth(1);
                Line(c, 0, top + itemHeight_ - 1, area.Width(), top + itemHeight_ - 1);
            }
        }
        // The vertical lines follow the rows, whose backgrounds would otherwise cover them. Each
        // sits on the last pixel of its section: widths 100 and 50 without scrolling give lines at
        // 99 and 149.
        if (showGrid_) {
            c->Pen()->SetColor(look_->gridColor);
            c->Pen()->SetWidth(1);
            int x = -hpos;
            for (const auto& s : sections_) {
                x += s.Width;
                Line(c, x - 1, 0, x - 1, area.Height());
            }
        }
        // This handler gets the canvas of the rows bitmap, where y 0 is the top of the item area,
        // not of the control.
        if (OnCustomDrawAfterItems)
            OnCustomDrawAfterItems(this, c);
        bitmap->Canvas()->Draw(area.left, area.top, &rows);
    }
    // Neither scroll bar covers the corner where the two meet, so it is filled here.
    if (vScroll_->Visible() && hScroll_->Visible())
        FillSolid(bitmap->Canvas(),
                  TRect(Width() - VBarWidth(), Height() - HBarHeight(), Width(), Height()),
                  look_->itemColor);
    if (control_)
        control_->SetVisible(controlPlaced_);
}

// The native child widget paints itself, so the edges of the rows bitmap can't cut it; a mask has
// to do that.
void TKivExtTreeView::ClipControl(int top, int areaHeight) {
    QWidget* peer = control_->Peer();
    if (!peer)
        return;
    const int h = control_->Height();
    if (top < 0 || top + h > areaHeight) {
        // Only the part inside the item area shows (never over the header or below it).
        const int visibleTop = std::max(0, -top);
        const int visibleBottom = std::min(h, areaHeight - top);
        peer->setMask(
            QRegion(0, visibleTop, control_->Width(), std::max(0, visibleBottom - visibleTop)));
        regionCleared_ = false;
    } else if (!regionCleared_) {
        // regionCleared_ records that no mask is set, so a control fully in view isn't unmasked
        // again on each paint.
        peer->clearMask();
        regionCleared_ = true;
    }
}

void TKivExtTreeView::DrawTreeLines(TCanvas* c, TKivExtTreeViewNode* node, const TRect& rect) {
    if (!showLines_ || (node->GetLevel() == 0 && !showLineFirstLevel_))
        return;
    const int sec0 = GetSectionWidth(0);
    const int limit = sec0 - 2;
    // The lines run through the middle of the expand button's column, also in rows without a
    // button, so they join up from row to row. The x values are content coordinates, and ox adds
    // the scroll shift when drawing.
    const int xc = GetItemOffSet(node, 3) + expandSize_ / 2;
    const int top = rect.top, bottom = rect.top + RowHeight(node);
    const int mid = top + itemHeight_ / 2;
    c->Pen()->SetColor(look_->levelColor);
    c->Pen()->SetWidth(1);
    const int ox = rect.left;
    if (xc <= limit) {
        // With a button the line is broken around it: one part above unless this is the first
        // node, one part below only if a sibling follows.
        if (node->GetHasChildren()) {
            const TRect er = GetExpandRect(node);
            if (!node->IsFirstNode())
                Line(c, ox + xc, top, ox + xc, top + er.top);
            if (node->GetNextSibling())
                Line(c, ox + xc, bottom - 1, ox + xc, top + er.bottom - 1);
        } else {
            // A leaf with no later sibling ends in a corner: with top 40 and itemHeight_ 20 the
            // line runs from 40 to 50 and turns right there. A first node starts at the middle, as
            // nothing lies above it.
            const int from = node->IsFirstNode() ? mid : top;
            const int to = node->GetNextSibling() ? bottom : mid;
            Line(c, ox + xc, from, ox + xc, to);
            const int stub = (expandSize_ + 1) / 2;
            const int end = std::min(xc + stub, limit);
            Line(c, ox + xc, mid, ox + end, mid);
        }
    }
    int x = xc;
    // Each ancestor's column is one indent_ further left, and its line passes straight through
    // this row if that ancestor has a later sibling. The loop goes on when x is beyond the limit,
    // because an outer column may still fit.
    for (auto* a = node->Parent(); a; a = a->Parent()) {
        x -= indent_;
        if (a->GetNextSibling() && x <= limit && x >= 0 &&
            (a->GetLevel() > 0 || showLineFirstLevel_))
            Line(c, ox + x, top, ox + x, bottom);
    }
}

void TKivExtTreeView::DrawItem(TBitmap* rows, TKivExtTreeViewNode* node, TColor stripe,
                               const TRect& rect) {
    TCanvas* c = rows->Canvas();
    const int abs = node->GetAbsoluteIndex();
    // While a drop target is set, it alone is highlighted and the real selection is drawn as
    // unselected.
    const bool selected = (dropTarget_ == -1 && node->Selected()) || abs == dropTarget_;
    const bool hot = abs == hotNode_;
    const int rowH = RowHeight(node);
    const int top = rect.top, bottom = rect.top + rowH;
    const int ox = rect.left;
    const int sec0 = GetSectionWidth(0);

    // Selection wins over the node's own background colour, which wins over the stripe.
    TColor bg = selected ? look_->activeColor : node->UseBGColor() ? node->BGColor() : stripe;
    FillSolid(c, TRect(rect.left, top, rect.right, bottom), bg);

    // Expand button.
    if (node->GetHasChildren()) {
        // The second argument picks the part of the row: 3 is the expand button, 2 the check box,
        // 1 the icon and 0 the text. Each part is skipped once it starts beyond section 0.
        const int left = GetItemOffSet(node, 3);
        if (left < sec0) {
            const TRect er = GetExpandRect(node);
            const TRect* piece = nullptr;
            if (look_->rec)
                piece = node->Expanded() ? &look_->rec->Expand : &look_->rec->NotExpand;
            if (piece && !piece->IsEmpty()) {
                DrawKeyedPiece(c, FSkinData, look_->rec->PictureIndex, *piece,
                               look_->transparentColor, ox + left, top + er.top, sec0 - left);
            } else {
                const int s = expandSize_;
                const int bx = ox + left, by = top + (itemHeight_ - s) / 2;
                // A box that crosses the edge of section 0 ends there and loses its right side, so
                // it appears to continue under the next column.
                const bool cut = left + s > sec0;
                const int right = cut ? ox + sec0 : bx + s - 1;
                c->Pen()->SetColor(clBlack);
                c->Pen()->SetWidth(1);
                Line(c, bx, by, right + (cut ? 0 : 1), by);
                Line(c, bx, by + s - 1, right + (cut ? 0 : 1), by + s - 1);
                Line(c, bx, by, bx, by + s);
                if (!cut)
                    Line(c, right, by, right, by + s);
                const int my = by + s / 2, mx = bx + s / 2;
                Line(c, bx + 2, my, std::min(bx + s - 2, ox + sec0), my);
                // The horizontal stroke alone reads as a minus for an expanded node; the vertical
                // one makes it a plus.
                if (!node->Expanded() && mx < ox + sec0)
                    Line(c, mx, by + 2, mx, by + s - 2);
            }
        }
    }

    // Check box.
    if (showCheckBoxes_) {
        const int left = GetItemOffSet(node, 2);
        if (left < sec0) {
            const TRect cr = GetCheckRect(node);
            const TRect* piece = look_->CheckPiece(node, hot, Enabled());
            if (piece && !piece->IsEmpty() && node->Checked() != ckGrayed) {
                DrawKeyedPiece(c, FSkinData, look_->check->PictureIndex, *piece,
                               look_->transparentColor, ox + left, top + cr.top, sec0 - left);
            } else if (piece && !piece->IsEmpty()) {
                // Grayed in a skin without grayed pieces: the checked piece, lightened.
                DrawKeyedPiece(c, FSkinData, look_->check->PictureIndex,
                               look_->check->CheckImageRect, look_->transparentColor, ox + left,
                               top + cr.top, sec0 - left);
            } else {
                const int bx = ox + left, by = top + (itemHeight_ - 11) / 2;
                const int clipRight = ox + sec0;
                c->Pen()->SetColor(clBlack);
                c->Pen()->SetWidth(1);
                c->Brush()->SetStyle(bsClear);
                // Keeps the box and the tick within section 0. The clip has to be removed again
                // after the drawing, or the rest of the row would be cut to this small area.
                c->IntersectClip(TRect(bx, by, clipRight, by + 11));
                c->Rectangle(bx, by, bx + 11, by + 11);
                if (node->Checked() != ckUnchecked) {
                    c->Pen()->SetColor(node->Checked() == ckChecked ? clBlack : clGray);
                    c->Pen()->SetWidth(2);
                    // For a box at 0, 0 the tick runs through (2, 5), (5, 8) and (8, 2). A grayed
                    // node gets the same tick in gray.
                    const int m = bx + 5, b = by + 11;
                    TPoint pts[3] = {{m - 3, b - 6}, {m, b - 3}, {m + 3, by + 2}};
                    c->Polyline(pts, 3);
                }
                c->SetClipRegion(nullptr);
            }
        }
    }

    // Icon.
    if (images_ && node->CurrentImageIndex() >= 0) {
        const int left = GetItemOffSet(node, 1);
        // The icon stops 2 pixels before the edge of section 0: in a section 100 wide, an icon 16
        // wide at 90 shows 8 columns.
        const int w = std::min(images_->Width(), sec0 - 2 - left);
        if (w > 0)
            DrawImageFromList(images_, node->CurrentImageIndex(), rows,
                              top + (itemHeight_ - images_->Height()) / 2, ox + left,
                              TRect(0, 0, w, images_->Height()));
    }

    // Texts.
    SelectFont(c, node);
    // The disabled colour wins over selected, and selected over hot. In the plain state the colour
    // set by SelectFont stays, so a root node keeps its own.
    TColor fc = c->Font()->Color();
    if (!Enabled())
        fc = look_->disabledFontColor;
    else if (selected)
        fc = look_->selectedFontColor;
    else if (hot)
        fc = look_->activeFontColor;
    c->Font()->SetColor(fc);
    c->Brush()->SetStyle(bsClear);
    // A fixed sample is measured instead of the node's text, so all texts in the row share one
    // height. They are centred on the full row height, whereas the glyphs are centred on
    // itemHeight_.
    const int ty = top + (rowH - c->TextHeight("Text")) / 2;
    const int tl = GetItemOffSet(node, 0);
    if (sec0 - 2 - tl > 0) {
        const std::string t = KIVUTILS::ClipString(node->Text(), c, sec0 - tl - 2);
        c->TextRect(TRect(ox + tl, top + 1, ox + sec0 - 2, bottom - 1), ox + tl, ty, t);
    }
    int colLeft = sec0;
    const int subCount = node->SubItems()->Count();
    // Sub item i belongs to section i + 1, since section 0 holds the node's text. Sub items
    // without a section are not drawn.
    for (int i = 0; i < subCount && i < GetSectionsCount() - 1; ++i) {
        const int col = i + 1;
        const int cw = sections_[col].Width;
        const TKivExtTreeSubItem* si = node->SubItems()->GetSubItem(i);
        const int img = selected ? si->SelectedIndex() : si->ImageIndex();
        const bool showImg = images_ && img >= 0 && img < images_->Count();
        const int textW = c->TextWidth(si->Text());
        const int need = textW + (showImg ? images_->Width() + Gap : 0);
        int x;
        // Right and centre alignment apply only if everything fits; otherwise the content starts
        // at the left, so its beginning stays readable. With cw 100 and need 60, centring starts
        // 20 pixels into the section.
        if (Gap + need < cw && sections_[col].TextAlign == taRightJustify)
            x = colLeft + cw - need - Gap;
        else if (Gap + need < cw && sections_[col].TextAlign == taCenter)
            x = colLeft + (cw - need) / 2;
        else
            x = colLeft + Gap + 1;
        if (showImg) {
            const int w = std::min(images_->Width(), colLeft + cw - 2 - x);
            if (w > 0)
                DrawImageFromList(images_, img, rows, top + (itemHeight_ - images_->Height()) / 2,
                                  ox + x, TRect(0, 0, w, images_->Height()));
            // Moves on by the full image width even if the image was cut. The room for the text
            // may then be zero or less, and the text is skipped.
            x += images_->Width() + Gap;
        }
        const int room = colLeft + cw - x;
        if (room > 0) {
            const std::string t = KIVUTILS::ClipString(si->Text(), c, room);
            c->Brush()->SetStyle(bsClear);
            c->TextRect(TRect(ox + x, top + 1, ox + colLeft + cw, bottom - 1), ox + x, ty, t);
        }
        colLeft += cw;
    }

    if (showGrid_) {
        c->Pen()->SetColor(look_->gridColor);
        c->Pen()->SetWidth(1);
        Line(c, rect.left, bottom - 1, rect.right, bottom - 1);
    }
    // Comes last, so the row's background and the glyphs can't cover the lines.
    DrawTreeLines(c, node, rect);
}

void TKivExtTreeView::DrawHeader(TBitmap* bitmap) {
    if (!showHeader_ || headerHeight_ <= 0)
        return;
    TCanvas* c = bitmap->Canvas();
    const int hpos = hScroll_->Visible() ? hScroll_->Position() : 0;
    auto* hdr = look_->header;
    // Frames: every section, then the filler up to the control's width.
    int x = -hpos;
    const int count = GetSectionsCount();
    // The extra pass with i equal to count draws the filler from the last section to the control's
    // right edge. It is left out when the sections already reach that edge.
    for (int i = 0; i <= count; ++i) {
        const int w = i < count ? sections_[i].Width : Width() - x;
        if (w < 1)
            break;
        if (hdr) {
            // A pressed section takes precedence over a hot one. If the skin has no piece for the
            // state, the normal piece is used.
            const TRect* src = &hdr->SkinRect;
            if (i == pressedSection_ && !hdr->DownSkinRect.IsEmpty())
                src = &hdr->DownSkinRect;
            else if (i == hotSection_ && !hdr->ActiveSkinRect.IsEmpty())
                src = &hdr->ActiveSkinRect;
            QImage img(w, headerHeight_, QImage::Format_ARGB32);
            img.fill(Qt::transparent);
            {
                // The inner block ends the painter before the image is passed on; a QPainter must
                // not be active on an image that is being used elsewhere.
                QPainter p(&img);
                if (!spskin::DrawRecordPiece(p, FSkinData, hdr, *src, 0, 0, w, headerHeight_))
                    spskin::DrawDefaultFace(p, QRect(0, 0, w, headerHeight_), FSkinData, true);
            }
            TBitmap b;
            b.SetImage(img);
            b.SetAlphaFormat(afDefined);
            c->Draw(x, 0, &b);
        } else {
            c->Pen()->SetColor(clGray);
            c->Pen()->SetWidth(1);
            c->Brush()->SetStyle(bsSolid);
            c->Brush()->SetColor(clBtnFace);
            // One pixel wider than the section, so neighbouring frames overlap in a single border
            // line instead of showing a double one.
            c->Rectangle(x, 0, x + w + 1, headerHeight_);
        }
        x += w;
        if (i == count - 1 && x >= Width())
            break;
    }
    // Captions.
    TFont* f = c->Font();
    if (hdr) {
        f->SetName(hdr->FontName);
        f->SetHeight(hdr->FontHeight);
        f->SetStyle(hdr->FontStyle);
    } else {
        f->SetName("Arial");
        f->SetHeight(12);
        f->SetStyle(TFontStyles());
    }
    c->Brush()->SetStyle(bsClear);
    // Measured once with a fixed text, so all captions sit at the same height whatever they
    // contain.
    const int ty = (headerHeight_ - c->TextHeight("Item1")) / 2;
    x = -hpos;
    for (int i = 0; i < count; ++i) {
        const auto& s = sections_[i];
        const bool img = headerImages_ && s.ImageIndex >= 0;
        int need = c->TextWidth(s.Text) + (s.TextAlign != taCenter ? Gap : 0) +
                   (img ? headerImages_->Width() + Gap : 0);
        // A caption that doesn't fit starts at the left edge, so that ClipString shortens its end
        // and not its beginning.
        int off = need < s.Width ? GetTextOffSet(need, s.Width, s.TextAlign) : 0;
        if (s.TextAlign == taLeftJustify)
            off += Gap;
        if (img) {
            const int iw = std::min(headerImages_->Width(), s.Width - off);
            if (iw > 0)
                DrawImageFromList(headerImages_, s.ImageIndex, bitmap,
                                  (headerHeight_ - headerImages_->Height()) / 2, x + off,
                                  TRect(0, 0, iw, headerImages_->Height()));
            // Advances by the full image width even when the image was cut, so the caption can't
            // overlap it.
            off += headerImages_->Width() + Gap;
        }
        TColor fc = clBlack;
        // The state colours need a header entry in the skin; without one the captions stay black.
        // The disabled colour comes first, then pressed, then hot, in the same order as the frames
        // above.
        if (hdr)
            fc = !Enabled()             ? look_->disabledFontColor
                 : i == pressedSection_ ? hdr->DownFontColor
                 : i == hotSection_     ? hdr->ActiveFontColor
                                        : hdr->FontColor;
        f->SetColor(fc);
        const int room = s.Width - off;
        if (room > 0) {
            const std::string t = KIVUTILS::ClipString(s.Text, c, room);
            c->TextRect(TRect(x + off, 0, x + s.Width - 2, headerHeight_), x + off, ty, t);
        }
        x += s.Width;
    }
}
