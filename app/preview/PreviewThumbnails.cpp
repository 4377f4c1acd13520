/*
 * Connects a grid of page thumbnails to a selection callback and an open callback, and manages the
 * single worker that asks for the thumbnails. CreateThread leaves a worker waiting until
 * ResumeThread starts it, and DrawThumbnail puts a finished thumbnail into the collection and
 * repaints the container. The shared state is thread_, which is cleared as soon as a worker ends
 * by itself or is given up.
 */
#include "app/preview/PreviewThumbnails.h"

#include "app/thumbnails/CustomItemView.h"
#include "app/thumbnails/ThreadWaitThumbnail.h"
#include "app/thumbnails/ThumbnailDraw.h"
#include "itemview/UcpSelectedItems.h"

TPreviewThumbnails::TPreviewThumbnails(TComponent* owner, TWinControl* panel) {
    PagesContainer = vcl::MakeChild<UcpContainer>(owner, panel, "PagesContainer");
    PagesContainer->SetAlign(alClient);
    LineView = new UcpWrappedLineView(owner);
    LineView->SetName("LineView");
    ListCollection = new UcpStandardListCollection(owner);
    ListCollection->SetName("ListCollection");
    painter_ = std::make_unique<CCustomItemView>();
    AppThumbnails::SetupGrid(PagesContainer, LineView, ListCollection, painter_.get());
    painter_->SetSkinDataName("UcpItemView");
    LineView->OnSelectionChange = [this](TObject*, UcpEventDescription* desc) {
        auto* d = dynamic_cast<UcpSelectionChangeEventDesc*>(desc);
        if (!d || !OnSelectionChange)
            return;
        // Other kinds of selection change are dropped; the callback's second argument is true for
        // a deselection.
        if (d->Kind == ucpscSelected || d->Kind == ucpscDeselected)
            OnSelectionChange(d->Index, d->Kind == ucpscDeselected);
    };
    LineView->OnDblClick = [this](TObject*, TMouseButton, TShiftState, int, int) {
        if (OnOpen)
            OnOpen();
    };
    PagesContainer->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if (key == VK_RETURN && OnOpen)
            OnOpen();
    };
}

TPreviewThumbnails::~TPreviewThumbnails() {
    DetachThread();
    // The container belongs to the owner and can outlive this object, while painter_ dies with it,
    // so the view is unhooked first.
    PagesContainer->SetItemView(nullptr);
}

void TPreviewThumbnails::CreateThread(IKivOfficeFile* file, HWND target) {
    TerminateThread();
    thread_ = new TThreadWaitThumbnail();
    thread_->SetFile(file);
    thread_->SetWindow(target);
    // A started worker frees itself; its pointer goes before that.
    thread_->OnTerminate = [this](TObject*) { thread_ = nullptr; };
}

bool TPreviewThumbnails::ThreadSuspended() const {
    return thread_ && thread_->Suspended();
}

void TPreviewThumbnails::ResumeThread() {
    if (ThreadSuspended())
        thread_->Start();
}

void TPreviewThumbnails::TerminateThread() {
    if (!thread_)
        return;
    TThreadWaitThumbnail* t = thread_;
    // Cleared first, so the object no longer refers to a worker that is being deleted or left to
    // end alone.
    thread_ = nullptr;
    if (t->Suspended()) {
        delete t; // never ran: freed here with its reference
        return;
    }
    // The handler captures this object, and a running worker may end after it is gone. Terminate
    // is a request and nothing here waits for it, so the handler and the target window are removed
    // beforehand.
    t->OnTerminate = nullptr;
    t->SetWindow(nullptr);
    t->Terminate();
}

void TPreviewThumbnails::DetachThread() {
    if (thread_)
        thread_->SetWindow(nullptr);
    TerminateThread();
}

void TPreviewThumbnails::DrawThumbnail(const AppServices::KivOfficeFile& file, LPARAM page) {
    if (AppThumbnails::DrawThumbnail(file, static_cast<LONG>(page), ListCollection))
        PagesContainer->Invalidate();
}

int TPreviewThumbnails::Count() const {
    return ListCollection->GetCount();
}

int TPreviewThumbnails::Selected() const {
    UcpSelectedItems* s = LineView->GetSelectedItems();
    if (!s || s->GetCount() == 0)
        return -1;
    UcpItem* item = s->GetItem(0);
    // The grid's position of the first selected item is the page index; -1 stands for no
    // selection.
    return item ? ListCollection->IndexOf(item) : -1;
}

void TPreviewThumbnails::Select(int index) {
    if (index < 0 || index >= Count())
        return;
    LineView->MakeVisible(index, false);
    UcpSelectedItems* s = LineView->GetSelectedItems();
    s->Select(index);
    // The keys go on from the page on show.
    s->SetFocusedItemIndex(index);
}

void TPreviewThumbnails::Clear() {
    ListCollection->Clear();
}

void TPreviewThumbnails::Centre() {
    AppThumbnails::CentreGrid(PagesContainer, LineView);
}

TWinControl* TPreviewThumbnails::FocusControl() const {
    return PagesContainer;
}
