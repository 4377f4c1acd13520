/*
 * Keeps a row of skinned buttons inside a panel, laying them side by side and scrolling them when
 * they do not fit. Adding, inserting or deleting a button reassigns the skin names, since its
 * place in the row decides its look, and then calls UpdateItems, which works out the positions
 * afresh from widths, overlaps and the scroll offset. The scroll buttons feed Step, directly on a
 * click and through a delay timer followed by a repeat timer while held. Skin changes and layout
 * call each other, and FSkinChanging stops that loop after one round.
 */
#include "components/buttons/KivActionButton.h"

#include "platform/skin/SkinData.h"
#include "platform/skin/SkinRecords.h"

#include <algorithm>

namespace {

// Milliseconds between repeats, in integer arithmetic: speed 1 gives 200 - 19 = 181, speed 3 gives
// 200 - 59 = 141 and speed 10 gives 1. Speed 11 would already be negative, so the clamp in
// SetAutoScrollSpeed matters here.
int RepeatInterval(int speed) {
    return 200 - (199 * speed) / 10;
}

} // namespace

TKivActionButton::TKivActionButton(TComponent* AOwner) : TspSkinPanel(AOwner) {
    auto scrollButton = [this](int left, int image) {
        auto* b = new TspSkinButton(this);
        b->SetParent(this);
        b->SetBounds(left, 0, kScrollWidth, Height());
        b->UseSkinSize = false;
        b->SetSkinData(SkinData());
        b->ImageIndex = image;
        b->OnClick = [this](TObject* s) { ScrollButtonClick(s); };
        b->OnMouseDown = [this](TObject* s, TMouseButton, TShiftState, int, int) {
            ScrollButtonMouseDown(s);
        };
        b->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) {
            ScrollButtonMouseUp();
        };
        b->SetVisible(false);
        return b;
    };
    FLeftScrollButton = scrollButton(0, 0);
    FRightScrollButton = scrollButton(Width() - kScrollWidth, 1);
    FDelayTimer = new TTimer(this);
    FDelayTimer->SetEnabled(false);
    // OnDelayTimer adds up these 10 ms ticks, so a changed AutoScrollDelay needs no new interval.
    FDelayTimer->SetInterval(10);
    FDelayTimer->OnTimer = [this](TObject*) { OnDelayTimer(); };
    FRepeatTimer = new TTimer(this);
    FRepeatTimer->SetEnabled(false);
    FRepeatTimer->SetInterval(RepeatInterval(FAutoScrollSpeed));
    FRepeatTimer->OnTimer = [this](TObject*) { OnRepeatTimer(); };
}

TKivActionButton::~TKivActionButton() {
    // Both timers stop first, so no tick can reach Step while the buttons it moves are being
    // freed.
    FDelayTimer->SetEnabled(false);
    FRepeatTimer->SetEnabled(false);
    Clear();
}

TspSkinButton* TKivActionButton::NewButton() {
    auto* b = new TspSkinButton(this);
    b->SetParent(this);
    b->UseSkinSize = true;
    b->SetSkinData(SkinData());
    b->SendToBack();
    return b;
}

void TKivActionButton::ApplyNames() {
    SetLeftSkinDataName(FLeftSkinDataName);
    SetMiddleSkinDataName(FMiddleSkinDataName);
    SetRightSkinDataName(FRightSkinDataName);
}

// A new button copies the width of the one before it; the first is square. ApplyNames has to
// follow push_back because the former last button may have become a middle one.
TspSkinButton* TKivActionButton::AddButton() {
    TspSkinButton* b = NewButton();
    if (FButtons.empty()) {
        b->SetBounds(0, 0, Height(), Height());
    } else {
        TspSkinButton* last = FButtons.back();
        b->SetBounds(last->Left() + last->Width(), last->Top(), last->Width(), Height());
    }
    FButtons.push_back(b);
    ApplyNames();
    UpdateItems();
    return b;
}

TspSkinButton* TKivActionButton::InsertButton(int Index) {
    if (Index >= Count() - 1)
        return AddButton();
    if (Index < 0)
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    // Past both checks Index lies between 0 and Count() - 2, so the neighbour read below exists.
    TspSkinButton* b = NewButton();
    if (Index <= 0) {
        TspSkinButton* next = FButtons[0];
        b->SetBounds(next->Left() - next->Width(), 0, next->Width(), Height());
    } else {
        TspSkinButton* prev = FButtons[Index - 1];
        b->SetBounds(prev->Left() + prev->Width(), 0, prev->Width(), Height());
    }
    FButtons.insert(FButtons.begin() + Index, b);
    ApplyNames();
    UpdateItems();
    return b;
}

void TKivActionButton::DeleteItems(int Index) {
    if (Index < 0 || Index >= Count())
        return;
    // The rest moves by the distance between left edges, not by the width, as neighbours may
    // overlap: edges at 40 and 75 give 35. Removing the last button leaves 0.
    int d = 0;
    if (Index < Count() - 1)
        d = FButtons[Index + 1]->Left() - FButtons[Index]->Left();
    delete FButtons[Index];
    FButtons.erase(FButtons.begin() + Index);
    for (int i = Index; i < Count(); ++i)
        FButtons[i]->SetLeft(FButtons[i]->Left() - d);
    // Deleting an end button promotes its neighbour to that end, so the names are dealt out again.
    ApplyNames();
    UpdateItems();
}

void TKivActionButton::Clear() {
    for (TspSkinButton* b : FButtons)
        delete b;
    FButtons.clear();
}

int TKivActionButton::IndexOf(TspSkinButton* Button) const {
    auto it = std::find(FButtons.begin(), FButtons.end(), Button);
    return it == FButtons.end() ? -1 : static_cast<int>(it - FButtons.begin());
}

TspSkinButton* TKivActionButton::Button(int Index) const {
    return Index >= 0 && Index < Count() ? FButtons[Index] : nullptr;
}

void TKivActionButton::SetScrollSkinDataName(const std::string& Value) {
    FScrollSkinDataName = Value;
    FLeftScrollButton->SetSkinDataName(Value);
    FRightScrollButton->SetSkinDataName(Value);
}

void TKivActionButton::SetLeftSkinDataName(const std::string& Value) {
    FLeftSkinDataName = Value;
    if (!FButtons.empty())
        FButtons.front()->SetSkinDataName(Value);
}

// Both ends are left out: with four buttons this reaches 1 and 2, with two or fewer none.
void TKivActionButton::SetMiddleSkinDataName(const std::string& Value) {
    FMiddleSkinDataName = Value;
    for (int i = 1; i < Count() - 1; ++i)
        FButtons[i]->SetSkinDataName(Value);
}

// A lone button counts as the left piece, so the right name needs at least two.
void TKivActionButton::SetRightSkinDataName(const std::string& Value) {
    FRightSkinDataName = Value;
    if (Count() >= 2)
        FButtons.back()->SetSkinDataName(Value);
}

void TKivActionButton::SetImageList(TCustomImageList* Value) {
    FImageList = Value;
    FLeftScrollButton->ImageList = Value;
    FRightScrollButton->ImageList = Value;
    FLeftScrollButton->Invalidate();
    FRightScrollButton->Invalidate();
}

void TKivActionButton::SetAutoScrollSpeed(int Value) {
    if (Value == FAutoScrollSpeed)
        return;
    FAutoScrollSpeed = std::clamp(Value, 1, 10);
    FRepeatTimer->SetInterval(RepeatInterval(FAutoScrollSpeed));
}

// No timer is touched: OnDelayTimer reads the field on each tick, so a new value counts even
// during a press.
void TKivActionButton::SetAutoScrollDelay(int Value) {
    if (Value == FAutoScrollDelay)
        return;
    FAutoScrollDelay = std::clamp(Value, 50, 700);
}

int TKivActionButton::Overlap(const std::string& name) const {
    if (!SkinData())
        return -1;
    auto* rec = SkinData()->FindRecord<TspDataSkinButtonControl>(name);
    return rec ? rec->LTPoint.x : -1; // -1: no entry
}

void TKivActionButton::UpdateItems() {
    FItemsWidth = 0;
    FLeftScrollButton->SetBounds(0, 0, kScrollWidth, Height());
    FRightScrollButton->SetBounds(Width() - kScrollWidth, 0, kScrollWidth, Height());
    const int middle = Overlap(FMiddleSkinDataName);
    const int last = Overlap(FRightSkinDataName);
    // What button i overlaps its left neighbour by.
    auto overlapOf = [&](int i) {
        if (Count() < 2 || i == 0)
            return 0;
        const int o = i == Count() - 1 ? last : middle;
        return o < 0 ? 0 : o;
    };
    // Widths less overlaps: three buttons of 40 with overlaps of 5 and 8 make 40 + 35 + 32 = 107,
    // which needs scrolling in a panel of 100.
    for (int i = 0; i < Count(); ++i)
        FItemsWidth += FButtons[i]->Width() - overlapOf(i);

    int x = 0;
    const bool scrolling = FItemsWidth > Width();
    FLeftScrollButton->SetVisible(scrolling);
    FRightScrollButton->SetVisible(scrolling);
    if (scrolling)
        x = FLeftScrollButton->Left() - FScrollValue;
    for (int i = 0; i < Count(); ++i) {
        x -= overlapOf(i);
        TspSkinButton* b = FButtons[i];
        // Sent back from left to right, each button ends up behind its left neighbour, which
        // therefore covers the overlap.
        b->SendToBack();
        b->SetBounds(x, 0, b->Width(), Height());
        x += b->Width();
    }
    // SetSkinData leads back here through ChangeSkinData, which raises FSkinChanging first;
    // without this test the calls would never end.
    if (!FSkinChanging)
        SetSkinData(SkinData());
}

void TKivActionButton::SetScrollValue(int Value) {
    // At the limit the row's right end meets the right scroll button: a row of 107 in a panel of
    // 100 has that button at 85, so the limit is 22. A shorter row gives 0, not a negative bound.
    const int limit = std::max(0, FItemsWidth - FRightScrollButton->Left());
    Value = std::clamp(Value, 0, limit);
    if (Value == FScrollValue)
        return;
    for (TspSkinButton* b : FButtons)
        b->SetLeft(b->Left() + (FScrollValue - Value));
    // Stored before UpdateItems, which places a scrolling row from this field.
    FScrollValue = Value;
    UpdateItems();
}

void TKivActionButton::SetSkinData(TspSkinData* Value) {
    StoreSkinData(Value);
    for (TspSkinButton* b : FButtons)
        b->SetSkinData(Value);
    if (FLeftScrollButton)
        FLeftScrollButton->SetSkinData(Value);
    if (FRightScrollButton)
        FRightScrollButton->SetSkinData(Value);
    ChangeSkinData();
}

void TKivActionButton::ChangeSkinData() {
    TspSkinPanel::ChangeSkinData();
    if (!FLeftScrollButton || FSkinChanging)
        return;
    FSkinChanging = true;
    UpdateItems();
    FSkinChanging = false;
}

void TKivActionButton::Resize() {
    TspSkinPanel::Resize();
    if (FLeftScrollButton)
        UpdateItems();
}

void TKivActionButton::Step(TObject* Sender) {
    // A sender other than the left button counts as the right one. Steps past either end are
    // caught by the clamp in SetScrollValue.
    SetScrollValue(Sender == FLeftScrollButton ? FScrollValue - Increment
                                               : FScrollValue + Increment);
}

void TKivActionButton::ScrollButtonClick(TObject* Sender) {
    Step(Sender);
}

void TKivActionButton::ScrollButtonMouseDown(TObject* Sender) {
    FDelayTimer->SetEnabled(true);
    FPressedButton = Sender;
}

void TKivActionButton::ScrollButtonMouseUp() {
    FDelayTimer->SetEnabled(false);
    FRepeatTimer->SetEnabled(false);
    FPressedButton = nullptr;
}

void TKivActionButton::OnDelayTimer() {
    // Counted from zero, the default delay of 200 is met on the twentieth tick, and the repeat
    // timer takes over.
    FDelayElapsed += static_cast<int>(FDelayTimer->Interval());
    if (FDelayElapsed >= FAutoScrollDelay) {
        FDelayElapsed = 0;
        FDelayTimer->SetEnabled(false);
        FRepeatTimer->SetEnabled(true);
    }
}

void TKivActionButton::OnRepeatTimer() {
    if (FPressedButton)
        Step(FPressedButton);
}
