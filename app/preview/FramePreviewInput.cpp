// Dragging, the wheel, the keys and the page-number edit of the preview frame.
#include "app/preview/FramePreview.h"

#include "app/preparation/ApplicationFlags.h"
#include "app/preview/ImageView5.h"
#include "platform/skin/SkinBars.h"
#include "platform/skin/SkinEdits.h"
#include "platform/skin/SkinPanels.h"

#include <cmath>

// Adds d to the bar's position without a range check of its own. In this code the picture follows
// through the bar's change handlers, which turn the position into a view centre.
void TFrameDocumentPreview::ScrollBy(TspSkinScrollBar* bar, int d) {
    bar->SetPosition(bar->Position() + d);
}

// Asks for the turn by message instead of calling ShowPage. Without a record or a bound PostNotify
// nothing is sent, so callers need no check of their own.
void TFrameDocumentPreview::PostNext() {
    if (record_ && Bindings.PostNotify)
        Bindings.PostNotify(WM_NEXTPAGE, record_->Id, 0);
}

// The value v travels as the message's LPARAM: the wheel, Up and Page Up pass 100, while Home and
// Left pass 0.
void TFrameDocumentPreview::PostPrevious(LPARAM v) {
    if (record_ && Bindings.PostNotify)
        Bindings.PostNotify(WM_PREVPAGE, record_->Id, v);
}

void TFrameDocumentPreview::ImageView_MouseDown(TObject*, TMouseButton Button, TShiftState, int X,
                                                int Y) {
    if (Button == mbLeft) {
        // -1 means no drag is running. It is set before the cursor is read, so a failed
        // GetCursorPos cannot leave an old anchor behind.
        dragX_ = dragY_ = -1;
        if (X > 0 && Y > 0) {
            POINT p{};
            if (GetCursorPos(&p)) {
                // The anchor is in screen coordinates because ImageView_MouseMove compares it with
                // GetCursorPos, not with the view's own X and Y.
                dragX_ = p.x;
                dragY_ = p.y;
                if (sbarPreviewH->Visible() || sbarPreviewV->Visible())
                    Screen->SetCursor(kDragCursor);
            }
        }
    }
    // KeyDown handles its page keys only while the view has the focus, so a click with any button
    // takes it.
    if (!ImageView->Focused() && ImageView->CanFocus())
        ImageView->SetFocus();
}

void TFrameDocumentPreview::ImageView_MouseMove(TObject*, TShiftState, int, int) {
    POINT p{};
    if (!GetCursorPos(&p))
        return;
    // The picture follows the cursor: with the anchor at 500 and the cursor now at 480, the bar
    // moves by +20. The anchor then becomes 480, so the next move adds only its own distance.
    if (sbarPreviewH->Visible() && dragX_ > 0 && p.x != dragX_) {
        ScrollBy(sbarPreviewH, static_cast<int>(std::trunc(dragX_ - p.x)));
        dragX_ = p.x;
    }
    if (sbarPreviewV->Visible() && dragY_ > 0 && p.y != dragY_) {
        ScrollBy(sbarPreviewV, static_cast<int>(std::trunc(dragY_ - p.y)));
        dragY_ = p.y;
    }
}

void TFrameDocumentPreview::ImageView_MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    dragX_ = dragY_ = -1;
    Screen->SetCursor(crDefault);
}

// A drag cut short by switching to another application may never see its button release, so it is
// ended here as well.
void TFrameDocumentPreview::AppDeactivate(TMessage& Message) {
    dragX_ = dragY_ = -1;
    Screen->SetCursor(crDefault);
    Message.Result = 0;
}

void TFrameDocumentPreview::MouseWheel(TMessage& Message) {
    if (ApplicationClosing || !PanelImageView->Visible())
        return;
    // The high word holds a signed distance, and the cast through SHORT keeps a turn towards the
    // user negative. The coordinates below need the same cast, since they are negative on a screen
    // left of or above the main one.
    const int delta = static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(Message.WParam)));
    const TPoint screen(static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(Message.LParam))),
                        static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(Message.LParam))));
    const TPoint p = PanelImageView->ScreenToClient(screen);
    // A wheel turn outside the image panel is answered with 0 and moves nothing.
    if (delta == 0 || p.x < 0 || p.y < 0 || p.x >= PanelImageView->Width() ||
        p.y >= PanelImageView->Height()) {
        Message.Result = 0;
        return;
    }
    TspSkinScrollBar* bar = sbarPreviewV;
    // The division comes before the factor 8 and drops fractions. With LargeChange 10, a full
    // notch of 120 gives -80, while a fine step of 30 gives 300 / 120 = 2 and so -16.
    const int step = -(delta * bar->LargeChange / 120 * 8);
    // A hidden bar counts as being at its edge, so on a page that fits the view each notch turns a
    // page.
    if (delta > 0) {
        if (bar->Visible() && bar->Position() > 0) {
            ScrollBy(bar, step);
            Message.Result = 0;
        } else if (file_ && curPage_ > 0) {
            PostPrevious(100);
        }
    } else {
        if (bar->Visible() && bar->Position() < bar->Max() - bar->PageSize()) {
            ScrollBy(bar, step);
            Message.Result = 0;
        } else if (file_ && curPage_ + 1 < PageCount()) {
            PostNext();
        }
    }
}

void TFrameDocumentPreview::KeyDown(TMessage& Message, bool& Handled) {
    if (ApplicationClosing)
        return;
    const WORD key = static_cast<WORD>(Message.WParam);
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (key == 'T' && ctrl) {
        // Ctrl+T switches modes only when the control of the current mode has the focus. Otherwise
        // the key is left unhandled, but it still goes no further in this method.
        if ((pageMode_ && ImageView->Focused()) ||
            (!pageMode_ && thumbs_ && thumbs_->FocusControl()->Focused())) {
            SetViewMode(pageMode_ ? kModeThumbnails : kModePage);
            Handled = true;
        }
        return;
    }
    if (!pageMode_ || !ImageView->Focused())
        return;
    const int count = PageCount();
    const bool canBack = file_ && curPage_ > 0;
    const bool canForward = file_ && curPage_ + 1 < count;
    bool acted = false;
    // These three helpers record in acted whether the key did something; that decides Handled at
    // the end. A page turn without a record counts as nothing done.
    const auto scroll = [&](TspSkinScrollBar* bar, int d) {
        ScrollBy(bar, d);
        acted = acted || d != 0;
    };
    const auto next = [&] {
        PostNext();
        acted = record_ != nullptr;
    };
    const auto previous = [&](LPARAM v) {
        PostPrevious(v);
        acted = record_ != nullptr;
    };
    TspSkinScrollBar* v = sbarPreviewV;
    // Holding Ctrl takes the vertical bar out of play, so Ctrl with Up, Down, Home or End goes
    // straight to the page turn.
    const bool vBar = v->Visible() && !ctrl;
    // The last position of the bar, where the page's bottom edge is in view: Max 1000 and PageSize
    // 400 give 600.
    const int vEnd = v->Max() - v->PageSize();
    // One view height less 2 percent of the page, so some of the old view stays visible: a view of
    // 600 on a page of 1000 moves by 580.
    const int pageStep = static_cast<int>(std::trunc(ViewHeight() - v->Max() * 0.02));
    switch (key) {
    // At the page's edge the key turns the page, as the wheel does.
    case VK_UP:
    case VK_PRIOR:
        if (vBar && v->Position() > 0)
            scroll(v, key == VK_UP ? -2 * v->LargeChange : -pageStep);
        else if (canBack)
            previous(100);
        break;
    case VK_DOWN:
    case VK_NEXT:
        if (vBar && v->Position() < vEnd)
            scroll(v, key == VK_DOWN ? 2 * v->LargeChange : pageStep);
        else if (canForward)
            next();
        break;
    case VK_END:
        if (vBar) {
            v->SetPosition(vEnd);
        } else if (canForward) {
            // The message only asks for the next page, so the current page is first put just
            // before the last: with 10 pages it becomes 8 and the turn leads to 9. canForward
            // ensures at least two pages, so the index is not negative.
            curPage_ = count - 2;
            next();
        }
        break;
    case VK_HOME:
        if (vBar) {
            v->SetPosition(0);
        } else if (canBack) {
            curPage_ = 1;
            previous(0);
        }
        break;
    case VK_LEFT:
    case VK_RIGHT: {
        TspSkinScrollBar* h = sbarPreviewH;
        // Unlike Up and Down, these keys stop at the edge while the horizontal bar is visible.
        // They turn pages only when it is hidden or Ctrl is held.
        if (h->Visible() && !ctrl) {
            if (key == VK_LEFT && h->Position() >= 1)
                scroll(h, -2 * h->LargeChange);
            else if (key == VK_RIGHT && h->Position() < h->Max() - h->PageSize())
                scroll(h, 2 * h->LargeChange);
        } else if (key == VK_LEFT && canBack) {
            previous(0);
        } else if (key == VK_RIGHT && canForward) {
            next();
        }
        break;
    }
    default:
        break;
    }
    if (acted)
        Handled = true;
}

void TFrameDocumentPreview::txtPageNumber_KeyUp(TObject*, WORD& Key, TShiftState) {
    if (Key != VK_RETURN)
        return;
    // The box counts from 1, the pages and thumbnails from 0.
    int n = static_cast<int>(std::trunc(txtPageNumber->Value() - 1));
    if (pageMode_) {
        ShowPage(n, kZoomKeep, 0, 0);
        // ShowPage ignores a page that does not exist, so the box is refilled from the page really
        // shown. Typing 99 in a document of 10 pages puts the old number back.
        n = curPage_;
    } else {
        if (thumbs_ && n >= 0 && n < thumbs_->Count()) {
            thumbs_->Select(n);
            selThumb_ = n;
        }
        n = selThumb_;
    }
    txtPageNumber->SetValue(n + 1);
    txtPageNumber->SelectAll();
}

// Drops a number that was typed but not confirmed with Enter; with no current page the box shows
// 0.
void TFrameDocumentPreview::txtPageNumber_Exit(TObject*) {
    const int shown = pageMode_ ? curPage_ : selThumb_;
    txtPageNumber->SetValue(curPage_ >= 0 ? shown + 1 : 0);
}
