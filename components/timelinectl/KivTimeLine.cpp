/*
 * Joins a container of lines, two scroll bars, a row of buttons and a ruler supplied from outside
 * into one control and keeps them in step. A move of the horizontal bar goes through HScrollChange
 * to the ruler, and the ruler's changes come back through ChangeArea, which sets the bar and zooms
 * the lines. Vertically, VertScrollBarCreate measures the lines, sets up the bar and hands its
 * position to the container. Bounds are set in IsHeadChange, which Relayout forces and FLayingOut
 * guards against re-entry. The ruler and the container can both go away, so much of the code tests
 * for null before forwarding.
 */
#include "components/timelinectl/KivTimeLine.h"

#include <algorithm>
#include <cmath>

#include "components/timeline/KivTimelineMath.h"
#include "platform/vcl/Messages.h"

// The order matters: the horizontal bar and the services must exist before CreateContainer and the
// first layout use them, and the hint list before SetButtonCount reads it.
TKivTimeLine3::TKivTimeLine3(TComponent* AOwner) : TspSkinCustomControl(AOwner) {
    SetTabStop(true);
    FHScroll = new TspSkinScrollBar(this);
    FHScroll->SetKind(sbHorizontal);
    FHScroll->SetParent(this);
    FHScroll->SetBounds(0, 0, 100, ScrollBarWidth());
    FHScroll->SetVisible(false);
    FHScroll->OnChange = [this](TObject*) { HScrollChange(); };
    FServices.FullCursor = true;
    FServices.FullSelBound = true;
    FServices.Relayout = [this] { Relayout(); };
    CreateContainer();
    // The container's own defaults differ from the timeline's for these.
    FContainer->Param->DrawMoveRectIfSelectChange = true;
    FContainer->MoveOnlySelectedObject = true;
    FButtonHint = std::make_unique<TStringList>();
    FButtonHint->OnChange = [this](TObject*) { ButtonHintChange(); };
    // Three buttons match the built-in actions in OnTLButtonClick: zoom in, zoom out and full
    // view. This call also runs a layout, so the container has to exist by now.
    SetButtonCount(3);
    SetShowHint(true);
    TControlStyle style;
    style << csOpaque << csDoubleClicks;
    SetControlStyle(style);
    FSkinDataName = "KivTimeline";
    IsHeadChange();
}

// Cuts each callback that captures this before the base classes destroy the child controls, since
// a child could otherwise call into a timeline that is half gone.
TKivTimeLine3::~TKivTimeLine3() {
    if (FScale)
        UnhookScale();
    FServices.Ruler = nullptr;
    FServices.Container = nullptr;
    FServices.Relayout = nullptr;
    FHScroll->OnChange = nullptr;
    if (FVScroll)
        FVScroll->OnChange = nullptr;
    for (TspSkinButton* b : FButtons)
        b->OnClick = nullptr;
    if (FImageList)
        FImageList->RemoveFreeNotification(this);
    if (FButtonHint)
        FButtonHint->OnChange = nullptr;
    if (FContainer) {
        FContainer->OnKeyDown = nullptr;
        FContainer->OnKeyUp = nullptr;
        FContainer->OnKeyPress = nullptr;
        FContainer->OnWMChar = nullptr;
        FContainer->OnDragOver = nullptr;
        FContainer->OnDragDrop = nullptr;
        FContainer->OnEndDrag = nullptr;
        // The container outlives this body (it is a child): nothing may call back here.
        FContainer->Markers->SetOnChange(nullptr);
        FContainer->OnHeadWidthChange = nullptr;
        FContainer->OnScrollBarUpdate = nullptr;
        FContainer->MarkerLinePixel = nullptr;
        FContainer->VertScrollBar = nullptr;
        // Param must not go on pointing at the timeline as its sender, so the container takes that
        // place.
        FContainer->Param->sender = FContainer;
        FContainer->Param->GetParentParametr = nullptr;
        FContainer->Param->GetParentColor = nullptr;
    }
}

// Builds the container and the vertical bar as a pair and wires them together. A second call does
// nothing while a container exists.
void TKivTimeLine3::CreateContainer() {
    if (FContainer)
        return;
    FContainer = new TKivLineContainer3(this);
    // The lines need a ruler to turn positions into pixels, so without one the container starts
    // disabled.
    FContainer->SetEnabled(FScale != nullptr && Enabled());
    FContainer->SetParent(this);
    FContainer->OnScrollBarUpdate = [this] { VertScrollBarCreate(); };
    FContainer->Param->GetParentParametr = [this](int s, double v) {
        return FServices.GetParentParametr(s, v);
    };
    FContainer->Param->GetParentColor = [this](int s, int i) {
        return FServices.GetParentColor(s, i);
    };
    FContainer->Param->sender = this;
    FContainer->MarkerLinePixel = [this](int m) { return FServices.MarkerLinePixel(m); };
    // The layout is renewed before OnHeadChange fires, so the handler sees the children in their
    // new places.
    FContainer->OnHeadWidthChange = [this](TObject*, int) {
        IsHeadChange();
        if (OnHeadChange)
            OnHeadChange(this, FContainer->GetLineHeaderWidth());
        Invalidate();
    };
    FServices.Container = FContainer;
    // Keys reach the focused container; the timeline's handlers see them as its own.
    FContainer->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) {
        if (OnKeyDown)
            OnKeyDown(this, key, shift);
    };
    FContainer->OnKeyUp = [this](TObject*, WORD& key, TShiftState shift) {
        if (OnKeyUp)
            OnKeyUp(this, key, shift);
    };
    FContainer->OnKeyPress = [this](TObject*, char16_t& key) {
        if (OnKeyPress)
            OnKeyPress(this, key);
    };
    FContainer->OnWMChar = [this](TObject*, TMessage& m) {
        if (OnWMChar)
            OnWMChar(this, m);
    };
    // Outside drags over the container reach the timeline's own drag events.
    FContainer->OnDragOver = [this](TObject*, TObject* src, int x, int y, TDragState st,
                                    bool& accept) {
        // The drag is refused when the timeline has no OnDragOver handler. With one, acceptance
        // starts as true and the handler may turn it down.
        accept = static_cast<bool>(OnDragOver);
        if (OnDragOver)
            OnDragOver(this, src, x, y, st, accept);
    };
    FContainer->OnDragDrop = [this](TObject*, TObject* src, int x, int y) {
        if (OnDragDrop)
            OnDragDrop(this, src, x, y);
    };
    FContainer->OnEndDrag = [this](TObject*, TObject* target, int x, int y) {
        if (OnEndDrag)
            OnEndDrag(this, target, x, y);
    };
    FVScroll = new TspSkinScrollBar(this);
    FVScroll->SetKind(sbVertical);
    FVScroll->SetParent(this);
    FVScroll->SetBounds(0, -1, ScrollBarWidth(), 100);
    // The container can be removed while the bar still exists, which is why it is tested on each
    // change.
    FVScroll->OnChange = [this](TObject*) {
        if (FContainer)
            FContainer->ScrollChange();
    };
    FVScroll->SetVisible(FShowV == svAlways);
    FContainer->VertScrollBar = FVScroll;
    // SetTabStop ran in the constructor before there was a container, so the value is passed on
    // here.
    FContainer->SetTabStop(TabStop());
}

// IsHeadChange skips the bounds while the header width is unchanged, so the stale flag is needed
// to force them. If this is called while bounds are being set, the call returns early and leaves
// the flag for the next pass.
void TKivTimeLine3::Relayout() {
    FHeadStale = true;
    IsHeadChange();
}

// FScale must not be null. Only the hooks and the free notification are dropped; the pointer
// itself and the parent are left to the caller.
void TKivTimeLine3::UnhookScale() {
    FScale->OnChangeArea = nullptr;
    FScale->OnChangeFullLine = nullptr;
    FScale->OnGetParentParametr = nullptr;
    FScale->OnGetParentColor = nullptr;
    FScale->EventSender = FScale;
    FScale->RemoveFreeNotification(this);
}

TspSkinButton* TKivTimeLine3::NewButton() {
    auto* b = new TspSkinButton(this);
    b->SetParent(this);
    b->SetSkinData(SkinData());
    b->SetSkinDataName("timeline_button");
    return b;
}

// Null outside the range. While the placeholder is shown, index 0 returns the placeholder.
TspSkinButton* TKivTimeLine3::Button(int i) const {
    return i >= 0 && i < static_cast<int>(FButtons.size()) ? FButtons[i] : nullptr;
}

// Buttons are removed and added at the end, so the remaining ones keep their index, tag and
// handler. Going from 3 to 1 deletes the buttons 2 and 1. Negative counts are taken as 0.
void TKivTimeLine3::SetButtonCount(int n) {
    n = std::max(n, 0);
    // The placeholder goes first, or the loops below would count it as button 0, and it has
    // neither a click handler nor an image.
    if (FPlaceholder) {
        delete FButtons.back();
        FButtons.clear();
        FPlaceholder = false;
    }
    while (static_cast<int>(FButtons.size()) > n) {
        delete FButtons.back();
        FButtons.pop_back();
    }
    while (static_cast<int>(FButtons.size()) < n) {
        const int index = static_cast<int>(FButtons.size());
        TspSkinButton* b = NewButton();
        b->SetTabStop(false);
        b->CanFocused = false;
        b->SetTag(index);
        b->ImageIndex = index;
        b->ImageList = FImageList;
        b->SetShowHint(ShowHint());
        if (FButtonHint && index < FButtonHint->Count())
            b->SetHint(FButtonHint->Strings(index));
        // The index is captured by value, so each button reports its own number after the loop has
        // moved on.
        b->OnClick = [this, index](TObject*) { OnTLButtonClick(index); };
        FButtons.push_back(b);
    }
    // With no buttons one disabled button fills the header corner. FPlaceholder marks it so that
    // hints, enabling and layout treat it apart.
    if (n == 0) {
        TspSkinButton* b = NewButton();
        b->SetEnabled(false);
        FButtons.push_back(b);
        FPlaceholder = true;
    }
    Relayout();
    Invalidate();
}

// With fewer hints than buttons, the buttons beyond the list keep the hint they had.
void TKivTimeLine3::ButtonHintChange() {
    if (FPlaceholder)
        return;
    const int n = std::min(static_cast<int>(FButtons.size()), FButtonHint->Count());
    for (int i = 0; i < n; ++i)
        FButtons[i]->SetHint(FButtonHint->Strings(i));
}

// The list belongs to someone else. The free notification lets Notification clear the pointer here
// and in the buttons when the list is destroyed first.
void TKivTimeLine3::SetImageList(TCustomImageList* list) {
    if (list == FImageList)
        return;
    if (FImageList)
        FImageList->RemoveFreeNotification(this);
    FImageList = list;
    if (FImageList)
        FImageList->FreeNotification(this);
    for (size_t i = 0; i < FButtons.size(); ++i) {
        FButtons[i]->ImageList = FImageList;
        FButtons[i]->ImageIndex = static_cast<int>(i);
        FButtons[i]->Invalidate();
    }
}

void TKivTimeLine3::SetShowHint(bool v) {
    TspSkinCustomControl::SetShowHint(v);
    if (FContainer)
        FContainer->SetShowHintItems(v);
    for (TspSkinButton* b : FButtons)
        b->SetShowHint(v);
}

// An OnButtonClick handler replaces the built-in zooming altogether. Without one, buttons from
// index 3 on do nothing.
void TKivTimeLine3::OnTLButtonClick(int index) {
    if (OnButtonClick) {
        OnButtonClick(this, index);
        return;
    }
    if (index == 0)
        ZoomIn();
    else if (index == 1)
        ZoomOut();
    else if (index == 2)
        ZoomFull();
}

// Attaches, swaps or, with null, detaches the ruler. The old one is unhooked before the pointer
// changes, because UnhookScale works on FScale.
void TKivTimeLine3::SetScale(TKivScaleSlider3* slider) {
    if (slider == FScale)
        return;
    if (FScale) {
        UnhookScale();
        // The old ruler isn't destroyed. It moves up to the timeline's own parent.
        FScale->SetParent(Parent());
    }
    FScale = slider;
    FServices.Ruler = slider;
    FLastHeadWidth = -1;
    if (FScale) {
        // Asks to be told when the ruler is destroyed, so that Notification can drop the pointer.
        FScale->FreeNotification(this);
        FScale->SetParent(this);
        FScale->OnChangeArea = [this](bool w) { ChangeArea(w); };
        FScale->OnChangeFullLine = [this](bool) { RedrawLines(false); };
        FScale->EventSender = this;
        FScale->OnGetParentParametr = [this](int s, double v) {
            return FServices.GetParentParametr(s, v);
        };
        FScale->OnGetParentColor = [this](int s, int i) { return FServices.GetParentColor(s, i); };
        // The markers live in the container but are also reflected on the ruler, so a change there
        // repaints it. FScale is read at the time of the call, not captured, and may be null by
        // then.
        FContainer->Markers->SetOnChange([this](TKivMarker3*) {
            if (FScale)
                FScale->Invalidate();
        });
        SetHScrolParameter();
    } else {
        FHScroll->SetVisible(false);
        FContainer->Markers->SetOnChange(nullptr);
    }
    // Has to follow the pointer change, since the lines are usable only with a ruler.
    FContainer->SetEnabled(FScale != nullptr && Enabled());
    Relayout();
    Invalidate();
}

void TKivTimeLine3::Notification(TComponent* AComponent, TOperation Operation) {
    TspSkinCustomControl::Notification(AComponent, Operation);
    // The ruler is on its way out, so only the references to it are dropped and none of its
    // members are touched. The lines are disabled as in a detach.
    if (Operation == opRemove && AComponent == FScale) {
        FScale = nullptr;
        FServices.Ruler = nullptr;
        if (FContainer) {
            FContainer->SetEnabled(false);
            FContainer->Markers->SetOnChange(nullptr);
        }
    }
    if (Operation == opRemove && FImageList && AComponent == FImageList) {
        FImageList = nullptr;
        for (TspSkinButton* b : FButtons)
            b->ImageList = nullptr;
    }
    // Once this is null the forwarders below turn into calls that do nothing or return null or -1.
    if (Operation == opRemove && AComponent == FContainer) {
        FContainer = nullptr;
        FServices.Container = nullptr;
    }
}

// ---- layout

void TKivTimeLine3::IsHeadChange() {
    // Setting the bounds of a child can lead back here through its callbacks. The flag stops such
    // a nested pass from working with half-set positions.
    if (!FContainer || FLayingOut)
        return;
    FLayingOut = true;
    const int W = Width(), H = Height();
    const int vw = FVScroll && FVScroll->Visible() ? ScrollBarWidth() : 0;
    const int head = FContainer->GetLineHeaderWidth();
    // Bounds are set only when the header width has changed or Relayout has marked them stale. The
    // steps after this block run in either case.
    if (head != FLastHeadWidth || FHeadStale) {
        FLastHeadWidth = head;
        FHeadStale = false;
        int top;
        // The ruler's height sets the height of the top strip. Without a ruler the strip is a
        // third of the header width, so a header of 150 gives 50.
        if (FScale) {
            int sh = FScale->Height();
            if (sh == 0)
                sh = FScale->CalcMinHeight();
            // The ruler starts where the header ends and stops before the vertical bar, so its
            // pixels line up with the lines below. A width of 800 with a header of 150 and a bar
            // of 17 leaves 633.
            FScale->SetBounds(head, 0, std::max(W - head - vw, 0), sh);
            top = sh;
        } else {
            top = head / 3;
        }
        const int hh = FHScroll->Visible() ? FHScroll->Height() : 0;
        if (FHScroll->Visible())
            FHScroll->SetBounds(0, H - hh, std::max(W - vw, 0), hh);
        if (vw)
            FVScroll->SetBounds(W - vw, top, vw, std::max(H - hh - top, 0));
        FContainer->SetBounds(0, top, std::max(W - vw, 0), std::max(H - top - hh, 0));
        if (FPlaceholder) {
            FButtons[0]->SetBounds(0, 0, head, top);
        } else if (!FButtons.empty()) {
            const int n = static_cast<int>(FButtons.size());
            const int bw = head / n;
            for (int i = 0; i < n; ++i) {
                const int left = i * bw;
                // The last button takes what the division leaves over. A header of 100 with three
                // buttons gives 33, 33 and 34.
                const int width = i == n - 1 ? head - left : bw;
                FButtons[i]->SetBounds(left, 0, width, top);
            }
        }
    }
    // Cleared before the next call, because VertScrollBarCreate returns at once while it is set.
    // That call may show or hide the bar and start a fresh layout of its own.
    FLayingOut = false;
    VertScrollBarCreate();
    FContainer->Zoom(false);
    FServices.InvalidateSkinBackground();
}

// Works out from the lines' drawn rectangles how far they are scrolled and how much is hidden,
// then shows, sets up or hides the vertical bar to match.
void TKivTimeLine3::VertScrollBarCreate() {
    if (!FContainer || !FVScroll || FLayingOut)
        return;
    TKivLineContainer3* c = FContainer;
    const int ch = c->ClientHeight();
    const bool wasVisible = FVScroll->Visible();
    if (c->ItemCount() == 0) {
        // An empty container in automatic mode loses its bar and goes back to position 0. With
        // svAlways the code runs on and sets up a bar for no content.
        if (FShowV == svAuto && wasVisible) {
            FVScroll->SetVisible(false);
            FVScroll->SetPosition(0);
            c->ScrollPos = 0;
            Relayout();
        }
        if (FShowV != svAlways)
            return;
    }
    // How far the content is scrolled now, and how much lies below the view.
    int scrolled = 0;
    // Fixed lines stay at the top and the others slide beneath them, so the scroll distance is the
    // overlap. If the last fixed line ends at 40 and the next one starts at 10, 30 pixels are
    // scrolled. Without fixed lines it is how far the first line sits above 0.
    const int first = c->FixedLineCount;
    TKivBaseLine3* top = c->GetNextVisibleItem(first - 1);
    if (top && first > 0) {
        TKivBaseLine3* before = c->GetPreviosVisibleItem(top);
        if (before && before->DrawRect.bottom > top->DrawRect.top)
            scrolled = before->DrawRect.bottom - top->DrawRect.top;
    } else if (top && top->DrawRect.top < 0) {
        scrolled = -top->DrawRect.top;
    }
    TKivBaseLine3* last = c->GetPreviosVisibleItem(c->ItemCount());
    // Adding the scrolled part back makes this independent of the current position. With 30
    // scrolled, the last bottom at 370 and a client height of 300, the overflow is 100.
    const int overflow = last ? scrolled + last->DrawRect.bottom - ch : 0;
    if ((overflow > 0 && FShowV == svAuto) || FShowV == svAlways) {
        FVScroll->SmallChange = std::max(c->GetLineHeight() / 10, 1);
        FVScroll->LargeChange = std::max(c->GetLineHeight(), 1);
        const int sum = overflow + ch;
        // The page is the visible share in percent, here 100 * 300 / 400 = 75. It is added to the
        // overflow for the maximum of 175, so the last position, maximum less page, is the
        // overflow of 100.
        const int page = sum > 0 ? kivtl::MulDiv(100, ch, sum) : FVScroll->Max();
        const int max = overflow >= 0 ? overflow + page : 0;
        Quietly(FVScroll, [&] {
            FVScroll->SetPageSize(page);
            // If the content has shrunk, the position is cut to the last one that still makes
            // sense.
            FVScroll->SetParams(std::min(scrolled, std::max(max - page, 0)), 0, max);
        });
        c->ScrollPos = FVScroll->Position();
        if (!wasVisible) {
            FVScroll->SetVisible(true);
            // The bar now takes width from the ruler and the container. The layout leads back
            // here, but then finds the bar visible and ends the recursion.
            Relayout();
        }
    } else if (wasVisible || scrolled) {
        FVScroll->SetVisible(false);
        Quietly(FVScroll, [&] { FVScroll->SetPosition(0); });
        c->ScrollPos = 0;
        // Lines that are still shifted are moved back by that distance, or the top ones would stay
        // out of reach without a bar.
        if (scrolled)
            c->ChangePosY(0, c->ItemCount() - 1, false, scrolled);
        Relayout();
    }
}

// Sets the horizontal bar from the ruler's view and shows it when svAlways asks for it or, in
// automatic mode, when the view is only part of the whole range.
void TKivTimeLine3::SetHScrolParameter() {
    if (!FScale)
        return;
    const bool wasVisible = FHScroll->Visible();
    // The small tolerance keeps rounding left over from zooming from counting as a partial view.
    const bool partial = std::abs(FScale->StartView() - FScale->MinPos()) > 0.0001 ||
                         std::abs(FScale->EndView() - FScale->MaxPos()) > 0.0001;
    if (FShowH == svAlways || (FShowH == svAuto && partial)) {
        // Page and range are in position units. A range of 0..9000 with a view of 1000..4000 gives
        // a page of 3000, a range of 9000, a large step of 450 and a small step of 150.
        const int page = kivtl::Trunc(FScale->EndView() - FScale->StartView());
        const int range = kivtl::Trunc(FScale->MaxPos() - FScale->MinPos());
        Quietly(FHScroll, [&] {
            FHScroll->SetPageSize(page);
            FHScroll->LargeChange = kivtl::Trunc(range * 0.05);
            FHScroll->SmallChange = std::max(kivtl::Trunc(page * 0.05), 1);
            // FScrollSync is false when the ruler has moved by itself, and the bar then takes the
            // ruler's start. Otherwise the bar keeps its own position, since the ruler is
            // following it.
            const int pos = FScrollSync ? FHScroll->Position() : kivtl::Trunc(FScale->StartView());
            FHScroll->SetParams(pos, 0, range);
        });
        FHScrollConfigured = true;
        if (!wasVisible) {
            FHScroll->SetVisible(true);
            Relayout();
        }
    } else if (wasVisible) {
        FHScroll->SetVisible(false);
        Relayout();
    }
    // The next change is measured from here, and with the flag back on HScrollChange reacts again.
    FLastHPos = FHScroll->Position();
    FScrollSync = true;
}

void TKivTimeLine3::HScrollChange() {
    // The configured flag replaces the old page-size-100 test, which ignored a real view that
    // happened to be 100 units wide.
    if (!FScale || !FContainer || !FScrollSync || !FHScrollConfigured)
        return;
    // The ruler is given the distance moved, not the position. From 1000 to 1200 it scrolls by
    // 200.
    const int p = FHScroll->Position();
    FScale->Scrolling(p - FLastHPos);
    FLastHPos = p;
}

// Called by the ruler when its view changes. It brings the bar into line first and then redraws
// the lines in the new view.
void TKivTimeLine3::ChangeArea(bool zoomChanged) {
    if (!FScale)
        return;
    // When the bar caused the change the two already agree and nothing happens here. When they
    // differ, clearing the flag makes HScrollChange ignore the bar's update, so the movement isn't
    // sent back to the ruler.
    if (FHScroll->Position() != kivtl::Trunc(FScale->StartView())) {
        FScrollSync = false;
        SetHScrolParameter();
        FLastHPos = kivtl::Trunc(FScale->StartView());
    }
    FContainer->Param->ZoomChanged = zoomChanged;
    const bool wasVisible = FHScroll->Visible();
    if (zoomChanged)
        SetHScrolParameter();
    // If the bar has appeared or vanished, Relayout has already zoomed the container at its new
    // size, and a second zoom would repeat that work.
    if (wasVisible == FHScroll->Visible())
        FContainer->Zoom(true);
    // True is the resting value, and only the Zoom call above may see a plain scroll marked as
    // false.
    FContainer->Param->ZoomChanged = true;
}

// Copies the handlers as they are now. One assigned to the timeline later doesn't reach the
// container until this is called again.
void TKivTimeLine3::SetContainerEvent() {
    TKivLineContainer3* c = FContainer;
    if (!c)
        return;
    c->OnSelectionChange = OnSelectionChange;
    c->OnSelectionChangeing = OnSelectionChangeing;
    c->OnAddEnvelopePoint = OnAddEnvelopePoint;
    c->OnDeleteEnvelopePoint = OnDeleteEnvelopePoint;
    c->OnChangeEnvelopePoint = OnChangeEnvelopePoint;
    c->OnStartSelDrag = OnStartSelDrag;
    c->OnMoveSelDrag = OnMoveSelDrag;
    c->OnEndSelDrag = OnEndSelDrag;
    c->OnStartLineDrag = OnStartLineDrag;
    c->OnMoveLineDrag = OnMoveLineDrag;
    c->OnEndLineDrag = OnEndLineDrag;
    c->OnStartGroupDrag = OnStartGroupDrag;
    c->OnMoveGroupDrag = OnMoveGroupDrag;
    c->OnEndGroupDrag = OnEndGroupDrag;
    c->OnLineResizeing = OnLineResizeing;
    c->OnLineResize = OnLineResize;
    c->OnGroupExpanding = OnGroupExpanding;
    c->OnGroupExpand = OnGroupExpand;
    c->OnSelectItem = OnSelectItem;
    c->OnMouseDownItem = OnMouseDownItem;
    c->OnMouseUpItem = OnMouseUpItem;
    c->OnMouseMoveItem = OnMouseMoveItem;
    c->OnDropRectDraw = OnDropRectDraw;
    c->OnDragRectDraw = OnDragRectDraw;
    c->OnTryChangeCursor = OnTryChangeCursor;
    c->OnContextPopupTL = OnContextPopupTL;
    c->Param->OnDblClick = OnDblClick;
    c->Param->OnBeginDraw = OnBeginDraw;
    c->Param->OnEndDraw = OnEndDraw;
    // The lines keep their own copies of the envelope events.
    c->SetEvents();
}

// ---- forwarders

TKivLine3* TKivTimeLine3::AddLine(TKivLineGroup3* group) {
    // Adding, inserting and deleting need a ruler as well as a container. Without both, the calls
    // return null or -1 or do nothing.
    return FScale && FContainer ? FContainer->AddLine(group) : nullptr;
}

TKivLineGroup3* TKivTimeLine3::AddGroup() {
    return FScale && FContainer ? FContainer->AddGroup() : nullptr;
}

void TKivTimeLine3::DeleteLine(int index) {
    if (FScale && FContainer)
        FContainer->DeleteLine(index);
}

void TKivTimeLine3::DeleteGroup(int index, bool withLines) {
    if (FScale && FContainer)
        FContainer->DeleteGroup(index, withLines);
}

int TKivTimeLine3::AddLineToGroup(int lineIndex, int groupIndex) {
    return FScale && FContainer ? FContainer->AddLineToGroup(lineIndex, groupIndex) : -1;
}

TKivLine3* TKivTimeLine3::InsertLine(TKivLineGroup3* group, int index) {
    return FScale && FContainer ? FContainer->InsertLine(group, index) : nullptr;
}

void TKivTimeLine3::InsertLine(TKivLineGroup3* group, int index, TKivLine3* line) {
    if (FScale && FContainer)
        FContainer->InsertLine(group, index, line);
}

TKivLineGroup3* TKivTimeLine3::InsertGroup(int index) {
    return FScale && FContainer ? FContainer->InsertGroup(index) : nullptr;
}

void TKivTimeLine3::InsertGroup(int index, TKivLineGroup3* group) {
    if (FScale && FContainer)
        FContainer->InsertGroup(index, group);
}

// Goes through the index overload, so the test for a ruler applies here too.
void TKivTimeLine3::DeleteLine(TKivLine3* line) {
    if (line)
        DeleteLine(line->Index);
}

void TKivTimeLine3::DeleteGroup(TKivLineGroup3* group, bool withLines) {
    if (group)
        DeleteGroup(group->Index, withLines);
}

// Unlike adding or deleting, moving needs only the container. The group index is looked up by
// GetGroup first.
void TKivTimeLine3::MoveLine(TKivLine3* line, int groupIndex, int index) {
    if (FContainer)
        FContainer->MoveLine(line, FContainer->GetGroup(groupIndex), index);
}

void TKivTimeLine3::MoveLine(TKivLine3* line, TKivLineGroup3* group, int index) {
    if (FContainer)
        FContainer->MoveLine(line, group, index);
}

// Moves the line within the group it already belongs to.
void TKivTimeLine3::MoveLine(TKivLine3* line, int index) {
    if (FContainer && line)
        FContainer->MoveLine(line, line->Group, index);
}

void TKivTimeLine3::MoveGroup(TKivLineGroup3* group, int index) {
    if (FContainer)
        FContainer->MoveGroup(group, index);
}

void TKivTimeLine3::MoveSelection(TKivSelection3* s, TKivLine3* line, int index) {
    if (FContainer)
        FContainer->MoveSelection(s, line, index);
}

void TKivTimeLine3::DrawDropRect(TKivLine3* line, int start, int end) {
    if (FContainer)
        FContainer->DrawDropRect(line, start, end);
}

// FMovingCursor is set only when a ruler has really started the mode, and DrawMoveCursor does
// nothing without it. The calls belong in the order begin, draw as often as needed, end.
void TKivTimeLine3::BeginMoveCursor() {
    if (!FScale)
        return;
    FScale->BeginMoveCursor();
    FMovingCursor = true;
}

void TKivTimeLine3::EndMoveCursor() {
    if (!FScale)
        return;
    FScale->EndMoveCursor();
    FMovingCursor = false;
}

void TKivTimeLine3::DrawMoveCursor(double pos) {
    if (FScale && FMovingCursor)
        FScale->DrawMoveCursor(pos);
}

// The ruler's value comes first, the container's own is the fallback, and -1 means there is
// neither.
double TKivTimeLine3::GetMoveCursorPos() const {
    if (FScale)
        return FScale->MoveCursorPos();
    return FContainer ? FContainer->MoveCursorPos : -1;
}

void TKivTimeLine3::Clear() {
    if (!FContainer)
        return;
    FContainer->Clear();
    // With the lines gone, the bar's size and visibility no longer fit and have to be worked out
    // again.
    VertScrollBarCreate();
    Invalidate();
}

// Takes coordinates of the timeline. The container starts at x = 0 but below the ruler, so only y
// is shifted: y = 80 with a top of 50 becomes 30.
TKivDrawItem3* TKivTimeLine3::GetObjectByCoordinate(int x, int y) const {
    return FContainer ? FContainer->GetObjectByCoordinate(x, y - FContainer->Top()) : nullptr;
}

void TKivTimeLine3::GetOjectsListByCoordinate(int x, int y,
                                              std::vector<TKivTLObjectAtPoint>& list) const {
    if (FContainer)
        FContainer->GetOjectsListByCoordinate(x, y - FContainer->Top(), list);
}

void TKivTimeLine3::ZoomIn() {
    if (FScale)
        FScale->ZoomIn();
}

void TKivTimeLine3::ZoomOut() {
    if (FScale)
        FScale->ZoomOut();
}

void TKivTimeLine3::ZoomFull() {
    if (FScale)
        FScale->ZoomFull();
}

// The lock goes to the ruler when there is one and to the container otherwise. Attaching or
// detaching a ruler between begin and end would send the two calls to different objects.
void TKivTimeLine3::BeginUpdate() {
    if (FScale)
        FScale->BeginUpdate();
    else if (FContainer)
        FContainer->BeginUpdate();
}

void TKivTimeLine3::EndUpdate() {
    if (FScale)
        FScale->EndUpdate();
    else if (FContainer)
        FContainer->EndUpdate();
}

// The caller's Y is in timeline coordinates. It is shifted for the container's test and put back
// afterwards, so the record can be used for the next check.
void TKivTimeLine3::CheckDragSelection(TKivDragDrop3& d) {
    if (!FContainer)
        return;
    d.TargetLine = nullptr;
    const int y = d.Y;
    d.Y -= FContainer->Top();
    // The results are reset first, so a drag over empty space leaves -1 and not the values of the
    // previous check.
    d.TargetStart = d.TargetEnd = d.HitStart = d.HitEnd = -1;
    FContainer->CheckDragSelection(d);
    d.Y = y;
}

// Takes the playback cursor off the lines, runs the redraw and puts the cursor back. Mode, lock
// and update count are forced to fixed values for that time and restored at the end, so callers
// find the state as they left it. The container must not be null.
template <class F> void TKivTimeLine3::OutsideMoveCursor(F redraw) {
    TKivLineContainer3* c = FContainer;
    const int mode = c->MoveCursorMode, count = c->UpdateCount;
    const bool locked = c->MoveCursorLocked;
    c->MoveCursorMode = 1;
    c->MoveCursorLocked = true;
    c->UpdateCount = 1;
    c->EndMoveCursor();
    redraw();
    c->BeginMoveCursor();
    c->MoveCursorMode = mode;
    c->MoveCursorLocked = locked;
    c->UpdateCount = count;
}

void TKivTimeLine3::RedrawLines(bool full) {
    if (!FContainer)
        return;
    if (FContainer->MoveCursorMode)
        OutsideMoveCursor([&] { FContainer->RedrawLines(full); });
    else
        FContainer->RedrawLines(full);
}

// With UpdateCount at or below 0 the lines are only invalidated, whatever full says. Above 0 a
// full redraw is requested and painted at once.
void TKivTimeLine3::FullRedrawLines(bool full) {
    if (!FContainer)
        return;
    if (FContainer->MoveCursorMode) {
        OutsideMoveCursor([&] { FContainer->InvalidateTL(full); });
    } else if (FContainer->UpdateCount <= 0) {
        FContainer->InvalidateTL(false);
    } else {
        FContainer->FullRedraw = true;
        FContainer->InvalidateTL(full);
        FContainer->Repaint();
    }
}

// The state goes to each part of the control. The placeholder button is left out because it has to
// stay disabled.
void TKivTimeLine3::SetEnabled(bool v) {
    TspSkinCustomControl::SetEnabled(v);
    if (FScale)
        FScale->SetEnabled(v);
    if (FContainer) {
        // Without a ruler the lines stay disabled whatever the control's state.
        FContainer->SetEnabled(v && FScale);
        if (FContainer->UpdateCount > 0)
            FContainer->RedrawLines(true);
    }
    if (!FPlaceholder)
        for (TspSkinButton* b : FButtons)
            b->SetEnabled(v);
    FHScroll->SetEnabled(v);
    if (FVScroll)
        FVScroll->SetEnabled(v);
}

void TKivTimeLine3::SetTabStop(bool v) {
    TspSkinCustomControl::SetTabStop(v);
    if (FContainer)
        FContainer->SetTabStop(v);
}

// Each line holds its own copy of the flag, so the existing lines have to be updated along with
// the container.
void TKivTimeLine3::SetReindexSelection(bool v) {
    if (v == FContainer->ReindexSelection)
        return;
    FContainer->ReindexSelection = v;
    for (int i = 0; i < FContainer->ItemCount(); ++i)
        if (TKivLine3* line = AsLine(FContainer->Item(i)))
            line->ReindexSelection = v;
}

void TKivTimeLine3::SetCaption(const std::string& c) {
    if (FContainer && c != FContainer->GetCaption())
        FContainer->SetCaption(c);
}

void TKivTimeLine3::SetFont(const TFont* f) {
    TspSkinCustomControl::SetFont(f);
    // Passes on Font() after the base call, so the lines get the control's own font and not the
    // caller's object.
    if (FContainer)
        FContainer->SetItemsFont(Font());
}

// IsHeadChange is enough here, as it notices the new width by itself.
void TKivTimeLine3::SetHeadWidth(int w) {
    FContainer->SetLineHeadWidth(w);
    IsHeadChange();
}

void TKivTimeLine3::SetFullCursor(bool v) {
    FServices.FullCursor = v;
    FContainer->InvalidateTL(false);
    Invalidate();
}

void TKivTimeLine3::SetFullSelBound(bool v) {
    FServices.FullSelBound = v;
    FContainer->InvalidateTL(false);
    Invalidate();
}

// With svHide, VertScrollBarCreate finds lines that are still scrolled and moves them back, so
// hiding the bar also returns the content to the top.
void TKivTimeLine3::SetShowVScrol(TKivTLScrollVisible v) {
    if (v == FShowV)
        return;
    FShowV = v;
    if (v == svHide)
        FVScroll->SetVisible(false);
    // Showing or hiding the bar doesn't change the header width, so the bounds have to be marked
    // stale by hand.
    FHeadStale = true;
    VertScrollBarCreate();
    IsHeadChange();
}

void TKivTimeLine3::SetShowHScrol(TKivTLScrollVisible v) {
    if (v == FShowH)
        return;
    FShowH = v;
    // Without a ruler there is no range to scroll, so the bar is hidden whatever the setting. The
    // setting is kept and used when a ruler is attached.
    if (!FScale || v == svHide) {
        if (FHScroll->Visible()) {
            FHScroll->SetVisible(false);
            Relayout();
        }
        return;
    }
    SetHScrolParameter();
}

// ---- skin and painting

void TKivTimeLine3::SetSkinData(TspSkinData* Value) {
    // The children and the services receive the skin before the base call, so they hold the new
    // one by the time the timeline handles it. The ruler isn't given it here.
    for (TspSkinButton* b : FButtons)
        b->SetSkinData(Value);
    FHScroll->SetSkinData(Value);
    if (FVScroll)
        FVScroll->SetSkinData(Value);
    if (FContainer)
        FContainer->SetSkinData(Value);
    FServices.SkinData = Value;
    TspSkinCustomControl::SetSkinData(Value);
}

void TKivTimeLine3::ChangeSkinData() {
    TspSkinCustomControl::ChangeSkinData();
    FServices.InvalidateSkinBackground();
    Relayout();
    Invalidate();
}

void TKivTimeLine3::Resize() {
    // A new size doesn't change the header width, so a plain IsHeadChange would leave the old
    // bounds in place.
    Relayout();
    if (FContainer && FContainer->UpdateCount > 0)
        FContainer->RedrawLines(true);
    TspSkinCustomControl::Resize();
}

void TKivTimeLine3::Paint() {
    if (!FContainer || !FVScroll || !FHScroll)
        return;
    // Only the places no child covers: the corner between the bars, the ruler's place
    // without a ruler, the header corner without buttons, the strip above the vertical bar.
    TCanvas* c = Canvas();
    c->Brush()->SetColor(ColorToRGB(FServices.GetParentColor(6, 0)));
    const int W = Width(), H = Height();
    const int head = FContainer->GetLineHeaderWidth();
    const int top = FContainer->Top();
    if (FVScroll->Visible() && FHScroll->Visible())
        c->FillRect(TRect(FHScroll->Width(), FHScroll->Top(), W, H));
    // Without a ruler the whole strip right of the header is bare. With one, only the gap above
    // the vertical bar is left.
    if (!FScale)
        c->FillRect(TRect(head, 0, W, top));
    else if (FVScroll->Visible())
        c->FillRect(TRect(FScale->Left() + FScale->Width(), 0, W, top));
    if (ButtonCount() == 0 && !FPlaceholder)
        c->FillRect(TRect(0, 0, head, top));
}

void TKivTimeLine3::Dispatch(void* Message) {
    auto& m = *static_cast<TMessage*>(Message);
    // Reports the background as erased without doing it. The children cover most of the area and
    // Paint fills the gaps, so erasing would only add flicker.
    if (m.Msg == WM_ERASEBKGND) {
        m.Result = 1;
        return;
    }
    TspSkinCustomControl::Dispatch(Message);
}
