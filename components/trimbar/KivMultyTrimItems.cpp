/*
 * Edits the bar's selections and markers, ignoring input that would break their order and
 * reporting accepted edits through the handler given to the list. Each list copies that handler
 * into the items it creates, so item setters and list operations end in the same call, made after
 * the fields are written. Lists report 0, 0, while items pass their own values. The lists own
 * their items, so a raw pointer from Insert or a getter dies with Delete or Clear.
 */
#include "components/trimbar/KivMultyTrimItems.h"

void TKivMTSelection::Changed() {
    if (FOnChange)
        FOnChange(FStart, FEnd);
}

// With fades the limit is FadeIn, otherwise End. For Start 100 and FadeIn 200 with fades on, 200
// is accepted and 300 is ignored.
void TKivMTSelection::SetStart(int v) {
    if (v == FStart || (FUseFade ? v > FFadeIn : v > FEnd))
        return;
    FStart = v;
    // Without fades FadeIn follows Start, so the fade-in part stays empty if fades are switched on
    // later.
    if (!FUseFade)
        FFadeIn = v;
    Changed();
}

void TKivMTSelection::SetEnd(int v) {
    if (v == FEnd || (FUseFade ? v < FFadeOut : v < FStart))
        return;
    FEnd = v;
    if (!FUseFade)
        FFadeOut = v;
    Changed();
}

void TKivMTSelection::SetFadeIn(int v) {
    if (v == FFadeIn || !FUseFade || v > FFadeOut)
        return;
    FFadeIn = v;
    Changed();
}

void TKivMTSelection::SetFadeOut(int v) {
    if (v == FFadeOut || !FUseFade || v < FFadeIn)
        return;
    FFadeOut = v;
    Changed();
}

// Note the parameter order: FadeOut comes before FadeIn. Checking all four together allows moves
// the single setters refuse in some orders: taking 100..200 to 300..400 by SetStart(300) first
// fails because 300 is past End. It also reports once instead of several times.
void TKivMTSelection::SetBounds(int Start, int End, int FadeOut, int FadeIn) {
    if (!(Start <= FadeIn && FadeIn <= FadeOut && FadeOut <= End))
        return;
    if (Start == FStart && End == FEnd && FadeIn == FFadeIn && FadeOut == FFadeOut)
        return;
    FStart = Start;
    FEnd = End;
    FFadeIn = FadeIn;
    FFadeOut = FadeOut;
    Changed();
}

TKivMTSelections::TKivMTSelections(TKivMTChangeEvent onChange) : FOnChange(std::move(onChange)) {}

// Destruction does not call Changed, so tearing down a list never calls back into its owner.
TKivMTSelections::~TKivMTSelections() = default;

void TKivMTSelections::Changed() {
    if (FOnChange)
        FOnChange(0, 0);
}

TKivMTSelection* TKivMTSelections::GetSelection(int index) const {
    return index >= 0 && index < GetCount() ? items_[index].get() : nullptr;
}

// Only the flags change: fade positions stay as they are and no change is reported, so the caller
// has to repaint.
void TKivMTSelections::SetUseFade(bool v) {
    FUseFade = v;
    for (auto& s : items_)
        s->FUseFade = v;
}

// The new item is 0..0, so set End before Start, or use SetBounds; SetStart(100) on it is refused.
// Overlap with neighbours is not checked here.
TKivMTSelection* TKivMTSelections::Insert(int index) {
    if (index < 0 || index > GetCount())
        return nullptr;
    auto item = std::make_unique<TKivMTSelection>();
    item->FUseFade = FUseFade;
    item->FOnChange = FOnChange;
    TKivMTSelection* raw = item.get();
    items_.insert(items_.begin() + index, std::move(item));
    Changed();
    return raw;
}

// The existing object becomes the second part and moves to index + 1, so pointers to it now mean
// the right-hand piece. With 0/100/400/500 as Start, FadeIn, FadeOut and End, a cut at 250 gives
// 0/100/250/250 and 250/250/400/500, leaving no fade at the cut.
bool TKivMTSelections::Split(int index, int v) {
    TKivMTSelection* old = GetSelection(index);
    if (!old || v <= old->FStart || v >= old->FEnd)
        return false;
    const int S = old->FStart, FI = old->FFadeIn, FO = old->FFadeOut;
    auto first = std::make_unique<TKivMTSelection>();
    first->FUseFade = old->FUseFade;
    first->FOnChange = FOnChange;
    first->FStart = S;
    first->FEnd = v;
    // A cut inside the fade-in, say at 50, makes the first part all fade-in (0/50/50/50); the
    // second keeps the rest as 50/100/400/500.
    if (v < FI) {
        first->FFadeIn = first->FFadeOut = v;
        old->FStart = v; // FadeIn and FadeOut stay
    } else if (v < FO) {
        first->FFadeIn = FI;
        first->FFadeOut = v;
        old->FStart = old->FFadeIn = v;
    } else {
        // A cut inside the fade-out, say at 450, gives 0/100/400/450 and a second part that is all
        // fade-out, 450/450/450/500.
        first->FFadeIn = FI;
        first->FFadeOut = FO;
        old->FStart = old->FFadeIn = old->FFadeOut = v;
    }
    items_.insert(items_.begin() + index, std::move(first));
    Changed();
    return true;
}

void TKivMTSelections::Delete(int index) {
    if (index < 0 || index >= GetCount())
        return;
    items_.erase(items_.begin() + index);
    Changed();
}

void TKivMTSelections::Clear() {
    items_.clear();
    Changed();
}

void TKivMTMarker::SetValue(int v) {
    if (v == FValue)
        return;
    FValue = v;
    if (FOnChange)
        FOnChange(v, 0);
}

void TKivMTMarker::SetFixed(bool v) {
    if (v == FFixed)
        return;
    FFixed = v;
    if (FOnChange)
        FOnChange(FValue, 0);
}

TKivMTMarkers::TKivMTMarkers(TKivMTChangeEvent onChange) : FOnChange(std::move(onChange)) {}

TKivMTMarkers::~TKivMTMarkers() = default;

void TKivMTMarkers::Changed() {
    if (FOnChange)
        FOnChange(0, 0);
}

TKivMTMarker* TKivMTMarkers::GetMarker(int index) const {
    return index >= 0 && index < GetCount() ? items_[index].get() : nullptr;
}

// The change is reported while the marker still has value 0, before the caller can place it; a
// following SetValue reports again.
TKivMTMarker* TKivMTMarkers::Insert(int index) {
    if (index < 0 || index > GetCount())
        return nullptr;
    auto item = std::make_unique<TKivMTMarker>();
    item->FOnChange = FOnChange;
    TKivMTMarker* raw = item.get();
    items_.insert(items_.begin() + index, std::move(item));
    Changed();
    return raw;
}

void TKivMTMarkers::Delete(int index) {
    if (index < 0 || index >= GetCount())
        return;
    items_.erase(items_.begin() + index);
    Changed();
}

void TKivMTMarkers::Clear() {
    items_.clear();
    Changed();
}
