// Page display, zoom, scroll bars and page turns of the preview frame.
#include "app/preview/FramePreview.h"

#include "app/preview/ImageView5.h"
#include "platform/skin/SkinBars.h"
#include "platform/skin/SkinEdits.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/graphics/Canvas.h"
#include "platform/vcl/graphics/GraphicsObjects.h"
#include "services/mediacore/MediaCore.h"

#include <cmath>

namespace {
constexpr int kPresetCount = static_cast<int>(std::size(TFrameDocumentPreview::kZoomPresets));
constexpr double kInchPerMm = 0.03937007874015748;

// Cuts towards zero, so computed pixel sizes are rounded down and never up.
int Trunc(double v) {
    return static_cast<int>(std::trunc(v));
}
} // namespace

int TFrameDocumentPreview::ViewWidth() const {
    return ImageView->Width();
}

int TFrameDocumentPreview::ViewHeight() const {
    return ImageView->Height();
}

// In thumbnail mode this moves the selection instead of the page, and previous and next count from
// selThumb_. A target outside the grid keeps the selection, but the controls and overlay are still
// brought up to date.
void TFrameDocumentPreview::GoToPage(int reference) {
    if (pageMode_) {
        ShowPage(reference, kZoomKeep, 0, 0);
        return;
    }
    const int count = thumbs_ ? thumbs_->Count() : 0;
    int target = reference;
    if (reference == kPagePrev)
        target = selThumb_ - 1;
    else if (reference == kPageNext)
        target = selThumb_ + 1;
    if (thumbs_ && target >= 0 && target < count) {
        thumbs_->Select(target);
        selThumb_ = target;
        ShowPageNumber(target + 1);
    }
    UpdateControls(true);
    RefreshOverlay();
}

void TFrameDocumentPreview::ShowPage(int reference, LONG zoomCode, double x, double y) {
    if (!file_)
        return;
    const int count = PageCount();
    int target;
    if (reference == kPagePrev) {
        if (curPage_ <= 0)
            return;
        // x and y are percentages of the scroll range at which the new page opens, so y = 100
        // starts at its bottom. They are stored only after the edge test, so a refused turn leaves
        // the present scroll place alone. The other references ignore them.
        cx_ = x;
        cy_ = y;
        target = curPage_ - 1;
    } else if (reference == kPageNext) {
        if (curPage_ + 1 >= count)
            return;
        cx_ = x;
        cy_ = y;
        target = curPage_ + 1;
    } else if (reference == kPageFirst) {
        target = 0;
    } else {
        target = reference;
    }
    // A typed 0 (or any other index before the first page) turns no page.
    if (target == curPage_ || target < 0 || target >= count)
        return;
    DisplayPage(target, zoomCode);
}

// The order matters: the zoom needs the page size, DrawPage needs the output size the zoom gives
// to file_, and the bars and centre need the new scale. Automatic refresh stays off meanwhile, so
// half-finished states are not painted.
void TFrameDocumentPreview::DisplayPage(int target, LONG zoomCode) {
    curPage_ = target;
    ImageView->SetAutoRefresh(false);
    // A word-processing record has its size read again for each page. Other records keep the size
    // already read, until one of its sides is 0.
    if ((record_ && record_->IsWordProcessing()) || pageW_ == 0 || pageH_ == 0)
        ReadPageSize(target);
    if (zoomCode == kZoomKeep) {
        const int i = cmbZoomPreset->ItemIndex();
        // Applying the chosen entry again makes a fit entry work out its scale anew for this page.
        // With no usable entry, the page is fitted whole and the box is set to match.
        if (i >= 0 && i < kPresetCount)
            ApplyZoom(kZoomPresets[i], false);
        else
            ApplyZoom(kZoomFitPage, true);
    } else {
        ApplyZoom(zoomCode, true);
    }
    DrawPage();
    UpdateScrollBars();
    ApplyViewCentre();
    // The picture was rendered at the wanted scale already, so the view must not enlarge it again.
    ImageView->SetviewZoom(1);
    ImageView->SetAutoRefresh(true);
    ShowPageNumber(curPage_ + 1);
    UpdateControls(false);
    RefreshOverlay();
}

void TFrameDocumentPreview::ReadPageSize(int page) {
    double wmm = 210, hmm = 297;
    if (!file_ || FAILED(file_.GetPageSize(page, &wmm, &hmm))) {
        // A failed call may have changed the variables, so A4 is set again. At 96 dpi it gives 793
        // x 1122 pixels.
        wmm = 210;
        hmm = 297;
    }
    const int dpi = Screen->PixelsPerInch();
    pageW_ = Trunc(dpi * wmm * kInchPerMm);
    pageH_ = Trunc(dpi * hmm * kInchPerMm);
}

// Turns a zoom code into scale_ and passes the resulting size on to file_ and the watermark. It
// returns false only when a zoom step finds no further preset, and then nothing has changed.
bool TFrameDocumentPreview::ApplyZoom(LONG code, bool updateBox) {
    double s = scale_;
    if (code >= 1) {
        s = code * 0.01;
    } else if (code == kZoomIn || code == kZoomOut) {
        bool found = false;
        if (code == kZoomIn) {
            // Steps leave out the first two entries and rely on the rest rising in order. From a
            // scale of 0.67 the first entry above 67 is taken; zooming out searches from the other
            // end for the first one below.
            for (int i = 2; i < kPresetCount && !found; ++i)
                if (kZoomPresets[i] > s * 100) {
                    s = kZoomPresets[i] * 0.01;
                    found = true;
                }
        } else {
            for (int i = kPresetCount - 1; i >= 2 && !found; --i)
                if (kZoomPresets[i] < s * 100) {
                    s = kZoomPresets[i] * 0.01;
                    found = true;
                }
        }
        if (!found)
            return false;
    } else if (code == kZoomFitPage || code == kZoomFitWidth) {
        const int vw = ViewWidth(), vh = ViewHeight();
        s = 1.0;
        // Takes the largest whole percentage, from 200 down, that stays strictly inside the view.
        // A page of 793 x 1122 in a view of 800 x 600 gives 53 for the whole page (594.66 high)
        // and 100 for the width. If not even 1 percent fits, the scale stays 1.0.
        for (int n = 200; n >= 1; --n) {
            const bool widthFits = pageW_ * n / 100.0 < vw;
            if (widthFits && (code == kZoomFitWidth || pageH_ * n / 100.0 < vh)) {
                s = n / 100.0;
                break;
            }
        }
    }
    scale_ = s;
    const int W = Trunc(pageW_ * s), H = Trunc(pageH_ * s);
    if (file_) {
        file_.SetWidth(W);
        file_.SetHeight(H);
        file_.SetResizeMode(1);
    }
    // The watermark depends on the rendered size, so it is fetched anew with each scale; DrawPage
    // hands it to the view.
    wmXml_ = Bindings.GetPreviewWatermarkXml ? Bindings.GetPreviewWatermarkXml(W, H, s)
                                             : std::u16string();
    if (updateBox) {
        // The first entry equal to the code or to the resulting percentage is chosen; without a
        // match it is entry 0.
        int entry = 0;
        for (int i = 0; i < kPresetCount; ++i)
            if (kZoomPresets[i] == code || kZoomPresets[i] == Trunc(s * 100)) {
                entry = i;
                break;
            }
        SelectZoomEntry(entry);
    }
    return true;
}

void TFrameDocumentPreview::SelectZoomEntry(int index) {
    // The handler is taken off while the index changes. Otherwise cmbZoomPreset_Change could run
    // and apply the zoom a second time.
    auto keep = cmbZoomPreset->OnChange;
    cmbZoomPreset->OnChange = nullptr;
    cmbZoomPreset->SetItemIndex(index);
    cmbZoomPreset->OnChange = keep;
    cmbZoomPreset->Repaint();
    if (index >= 0 && index < static_cast<int>(ZoomItems.size()))
        ZoomItems[index]->SetChecked(true);
}

// Each failure returns before the view is touched, so the previous picture and its watermark stay
// on screen.
void TFrameDocumentPreview::DrawPage() {
    if (!file_ || curPage_ < 0 || curPage_ >= PageCount())
        return;
    com::ComPtr<IUnknown> page;
    if (FAILED(file_.ReadPage(curPage_, page)) || !page)
        return;
    com::ComPtr<IKivUncompressedVideoFrame> frame;
    if (FAILED(
            page->QueryInterface(IID_IKivUncompressedVideoFrame, reinterpret_cast<void**>(&frame))))
        return;
    // The view copies the pixels, so the page and frame may be released when this method ends.
    ImageView->SetMediaData(frame.Get());
    ImageView->SetAdditionalParam("SetText", wmText_);
    ImageView->SetAdditionalParam("SetTextXmlEffect", wmXml_);
}

void TFrameDocumentPreview::UpdateScrollBars() {
    const int W = Trunc(pageW_ * scale_), H = Trunc(pageH_ * scale_);
    const int vw = ViewWidth(), vh = ViewHeight();
    sbarPreviewH->SetVisible(vw < W);
    sbarPreviewV->SetVisible(vh < H);
    // A LargeChange below 2 makes both change handlers return at once. The steps below can then
    // move the bars without overwriting cx_ and cy_.
    sbarPreviewH->LargeChange = 1;
    sbarPreviewV->LargeChange = 1;
    // The position is taken from the centre before the bar moves (its changes feed back).
    const auto place = [](TspSkinScrollBar* bar, int size, int page, double percent) {
        // With a size of 1000, a page of 400 and 25 percent, the position is 150.
        const int position = Trunc((size - page) * percent * 0.01);
        bar->SetPageSize(0);
        bar->SetParams(0, 0, size);
        bar->SetPageSize(page);
        // Wakes the change handler again just before the final position is set, so that one change
        // reaches the view.
        bar->LargeChange = 10;
        bar->SetPosition(position);
    };
    if (sbarPreviewH->Visible())
        place(sbarPreviewH, W, vw - (sbarPreviewV->Visible() ? sbarPreviewV->Width() : 0), cx_);
    if (sbarPreviewV->Visible())
        place(sbarPreviewV, H, vh - (sbarPreviewH->Visible() ? sbarPreviewH->Height() : 0), cy_);
}

void TFrameDocumentPreview::sbarPreviewH_Change(TObject*) {
    TspSkinScrollBar* bar = sbarPreviewH;
    if (bar->LargeChange < 2)
        return;
    const int range = bar->Max() - bar->PageSize();
    // Gives the picture point for the middle of the view. With Max 1000 and PageSize 400, position
    // 0 gives 200 and position 600 gives 800, so the view stops exactly at the page's edges.
    ImageView->SetviewCenterX(bar->Max() / 2 + bar->Position() - range / 2);
    if (range > 0)
        cx_ = bar->Position() * 100 / range;
}

// The vertical twin of sbarPreviewH_Change. The percentage is an integer division, so cy_ gets
// whole numbers: position 250 in a range of 600 gives 41.
void TFrameDocumentPreview::sbarPreviewV_Change(TObject*) {
    TspSkinScrollBar* bar = sbarPreviewV;
    if (bar->LargeChange < 2)
        return;
    const int range = bar->Max() - bar->PageSize();
    ImageView->SetviewCenterY(bar->Max() / 2 + bar->Position() - range / 2);
    if (range > 0)
        cy_ = bar->Position() * 100 / range;
}

// Sets the centre from the percentages and the full view size, replacing what the bar handlers
// set. With W = 1000, a view of 400 and 25 percent, x is 350, which shows 150 to 550. An axis that
// fits is centred and its percentage returns to 0.
void TFrameDocumentPreview::ApplyViewCentre() {
    const int W = Trunc(pageW_ * scale_), H = Trunc(pageH_ * scale_);
    const int vw = ViewWidth(), vh = ViewHeight();
    int x = W / 2, y = H / 2;
    if (vw < W)
        x = W / 2 - ((W - vw) / 2 - Trunc((W - vw) * cx_ * 0.01));
    else
        cx_ = 0;
    if (vh < H)
        y = H / 2 - ((H - vh) / 2 - Trunc((H - vh) * cy_ * 0.01));
    else
        cy_ = 0;
    ImageView->SetviewCenterX(x);
    ImageView->SetviewCenterY(y);
}

// Stretches the old picture from scale a to scale b as an interim view until the page is rendered
// anew.
void TFrameDocumentPreview::KeepCentre(double a, double b) {
    if (a == 0)
        return;
    const double ratio = b / a;
    ImageView->SetviewZoom(ratio);
    const auto centre = [&](int size, int view, double percent) -> double {
        const int o = Trunc(a * size), l = Trunc(b * size), d = l - view;
        if (l < view)
            return size / 2;
        // Finds the centre at the new scale, then divides by the ratio, because the view still
        // holds the old picture. For size 1000, scales 1 and 2, a view of 400 and 25 percent, it
        // is 500 - 400 / 2 = 300.
        return o / 2 - Trunc(d / 2 - d * percent * 0.01) / ratio;
    };
    if (cx_ != 0)
        ImageView->SetviewCenterX(centre(pageW_, ViewWidth(), cx_));
    if (cy_ != 0)
        ImageView->SetviewCenterY(centre(pageH_, ViewHeight(), cy_));
    // Painting is asked for directly, since SetZoom calls this with automatic refresh off.
    ImageView->Repaint();
    Repaint();
}

void TFrameDocumentPreview::SetZoom(LONG zoomCode) {
    ImageView->SetAutoRefresh(false);
    const double old = scale_;
    if (ApplyZoom(zoomCode, true)) {
        UpdateScrollBars();
        KeepCentre(old, scale_);
        DrawPage();
        ApplyViewCentre();
        // The new picture carries the scale itself, so the interim stretch must end here.
        ImageView->SetviewZoom(1);
    }
    ImageView->SetAutoRefresh(true);
}

void TFrameDocumentPreview::cmbZoomPreset_Change(TObject*) {
    const int i = cmbZoomPreset->ItemIndex();
    if (i < 0 || i >= kPresetCount)
        return;
    const LONG code = kZoomPresets[i];
    ImageView->SetAutoRefresh(false);
    const double old = scale_;
    // The box already shows the user's choice, so it is not set again.
    ApplyZoom(code, false);
    UpdateScrollBars();
    if (code != kZoomFitPage && code != kZoomFitWidth)
        KeepCentre(old, scale_);
    DrawPage();
    ApplyViewCentre();
    ImageView->SetviewZoom(1);
    if (record_ && record_->SourceFormat() != kNoPreviewFormat && file_)
        ApplyWatermark();
    ImageView->SetAutoRefresh(true);
    if (i < static_cast<int>(ZoomItems.size()))
        ZoomItems[i]->SetChecked(true);
    if (pageMode_) {
        // Gives the focus back to the page or the grid, so that the keys work there after a choice
        // in the box.
        if (ImageView->CanFocus())
            ImageView->SetFocus();
    } else if (TWinControl* f = thumbs_ ? thumbs_->FocusControl() : nullptr; f && f->CanFocus()) {
        f->SetFocus();
    }
}

void TFrameDocumentPreview::RefitPage() {
    const int i = cmbZoomPreset->ItemIndex();
    if (file_ && i >= 0 && i < kPresetCount) {
        const LONG code = kZoomPresets[i];
        // After a size change only the two fit entries need a new scale and a new rendering. A
        // fixed percentage keeps its picture and only has its bars and centre adjusted.
        if (code == kZoomFitPage || code == kZoomFitWidth) {
            const double old = scale_;
            ApplyZoom(code, true);
            KeepCentre(old, scale_);
            ImageView->SetAutoRefresh(false);
            DrawPage();
            // A page fitted by width can still be taller than the view.
            if (code == kZoomFitWidth)
                UpdateScrollBars();
            ApplyViewCentre();
            ImageView->SetviewZoom(1);
            ImageView->SetAutoRefresh(true);
        } else {
            UpdateScrollBars();
            ApplyViewCentre();
        }
    }
    RefreshOverlay();
}

std::string TFrameDocumentPreview::ZoomFaceText(int Index) const {
    if (Index < 0 || Index >= kPresetCount)
        return {};
    const LONG code = kZoomPresets[Index];
    // The selected fit entry shows the percentage it came to, for example "50 %" at a scale of
    // 0.5.
    if (Index == cmbZoomPreset->ItemIndex() && (code == kZoomFitPage || code == kZoomFitWidth))
        return std::to_string(Trunc(scale_ * 100)) + " %";
    return cmbZoomPreset->Items()->Strings(Index);
}

void TFrameDocumentPreview::cmbZoomPreset_ComboBoxDrawItem(TObject*, TCanvas* Canvas, int Index,
                                                           const TRect& Rect, bool) {
    if (!Canvas)
        return;
    Canvas->Font()->Assign(cmbZoomPreset->Font());
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->TextOut(Rect.left + 2, Rect.top + 1, ZoomFaceText(Index));
}
