/*
 * Gives drawing code a bitmap with a stack of saved canvas states, and keeps private copies of the
 * regions that partial repaints carry. PushState and PopState work as a pair, last in, first out.
 */
#include "itemview/UcpDrawDescriptor.h"

UcpInvalidateInfo::UcpInvalidateInfo(HRGN Region) : region_(CopyRegion(Region)) {}

UcpInvalidateInfo::~UcpInvalidateInfo() {
    if (region_)
        DeleteObject(region_);
}

HRGN UcpInvalidateInfo::CopyRegion(HRGN source) {
    if (!source)
        return nullptr;
    // CombineRgn needs an existing region as its target, so an empty one is made first; the result
    // belongs to the caller.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, source, nullptr, RGN_COPY);
    return copy;
}

UcpDrawDescriptor::UcpDrawDescriptor(TBitmap* Bitmap, const TRect& DrawRect,
                                     UcpInvalidateInfo* Info)
    : bitmap_(Bitmap), drawRect_(DrawRect), info_(Info) {}

UcpDrawDescriptor::UcpDrawDescriptor(const UcpDrawDescriptor* Parent) {
    if (Parent) {
        bitmap_ = Parent->bitmap_;
        drawRect_ = Parent->drawRect_;
        info_ = Parent->info_;
    }
}

UcpDrawDescriptor::~UcpDrawDescriptor() {
    while (!states_.empty())
        PopState();
}

void UcpDrawDescriptor::PushState() {
    UcpState s;
    s.DrawRect = drawRect_;
    if (TCanvas* c = Canvas()) {
        s.SavedDC = SaveDC(c->Handle());
        s.Font = std::make_unique<TFont>();
        s.Font->Assign(c->Font());
    }
    states_.push_back(std::move(s));
}

void UcpDrawDescriptor::PopState() {
    if (states_.empty())
        return;
    // Taken off the stack before anything is restored, so StateCount is already right and the
    // entry frees its font on return.
    UcpState s = std::move(states_.back());
    states_.pop_back();
    if (TCanvas* c = Canvas()) {
        if (s.SavedDC)
            RestoreDC(c->Handle(), s.SavedDC);
        // The context now holds the saved objects; the canvas must select its own again.
        c->Refresh();
        if (s.Font)
            c->Font()->Assign(s.Font.get());
    }
    drawRect_ = s.DrawRect;
}
