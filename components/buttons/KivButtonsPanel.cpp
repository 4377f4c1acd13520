/*
 * Keeps one child button per collection item and turns mouse input on the buttons into clicks,
 * choices and swaps. Collection notifications create or delete buttons, while item changes arrive
 * through Update and refresh a single button. A table pairs item IDs with buttons in the order of
 * adding; indexes given to callers refer to that table, but the grid is laid out in collection
 * order. A left press stores its button and point, and the following move or release decides
 * between a drag and a click.
 */
#include "components/buttons/KivButtonsPanel.h"

#include <QWidget>

#include <cstdlib>

namespace {

// Given to all buttons in group style; 0 takes them out of the group. Buttons that share a nonzero
// group index behave as radio buttons.
constexpr int kGroupIndex = 7;
// The pointer must move by more than this on one axis: 5 pixels still count as a click, 6 start a
// drag.
constexpr int kDragStartDistance = 5;

} // namespace

// ---- items and collection

void TKivButtonItem::Assign(TPersistent* Source) {
    // Writes the fields directly instead of calling the three setters, so the copy ends in one
    // change notice rather than up to three redraws.
    if (auto* other = dynamic_cast<TKivButtonItem*>(Source)) {
        FAction = other->FAction;
        FImageIndex = other->FImageIndex;
        FSkinDataName = other->FSkinDataName;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

void TKivButtonItem::SetAction(TBasicAction* Value) {
    // An unchanged value returns early here and in the next two setters, which spares a redraw of
    // the button.
    if (Value == FAction)
        return;
    FAction = Value;
    Changed(false);
}

void TKivButtonItem::SetImageIndex(int Value) {
    if (Value == FImageIndex)
        return;
    FImageIndex = Value;
    Changed(false);
}

void TKivButtonItem::SetSkinDataName(const std::string& Value) {
    if (Value == FSkinDataName)
        return;
    FSkinDataName = Value;
    Changed(false);
}

// The factory makes the collection create TKivButtonItem objects, which is what the static_cast in
// Item() relies on.
TKivButtonsCollection::TKivButtonsCollection(TKivButtonsPanel* panel)
    : TCollection([](TCollection* c) { return new TKivButtonItem(c); }), FPanel(panel) {}

// The panel's handler runs before the base class, so an added item has its button before the base
// handles the notice.
void TKivButtonsCollection::Notify(TCollectionItem* item, TCollectionNotification action) {
    DoItemChange(item, action);
    TCollection::Notify(item, action);
}

// A given item refreshes the look and size of its own button; null stands for a change to the
// whole collection and lays out the grid again.
void TKivButtonsCollection::Update(TCollectionItem* item) {
    if (item)
        FPanel->Redraw(item);
    else
        FPanel->Redraw();
    TCollection::Update(item);
}

void TKivButtonsCollection::DoItemChange(TCollectionItem* item, TCollectionNotification action) {
    if (OnItemChange)
        OnItemChange(item, action);
}

// ---- drag button and object

TKivDragButton::TKivDragButton(TComponent* AOwner) : TspSkinButton(AOwner) {
    SetControlStyle(ControlStyle() << csDisplayDragImage);
}

QImage TKivDragButton::GetDragImages() {
    // A snapshot of the live widget. Before the button has a widget the result is a null image.
    return Peer() ? Peer()->grab().toImage() : QImage();
}

QImage TKivDragObject::GetDragImage() {
    auto* button = dynamic_cast<TKivDragButton*>(Control);
    return button ? button->GetDragImages() : QImage();
}

// ---- panel

TKivButtonsPanel::TKivButtonsPanel(TComponent* AOwner) : TspSkinPanel(AOwner) {
    SetSkinDataName("panel");
    SetControlStyle(ControlStyle() << csDisplayDragImage);
    // The handler is attached right after the collection is made, before items can be added, so no
    // item misses getting its button.
    FItems = new TKivButtonsCollection(this);
    FItems->OnItemChange = [this](TCollectionItem* item, TCollectionNotification n) {
        ItemChange(item, n);
    };
}

TKivButtonsPanel::~TKivButtonsPanel() {
    // Must come before the delete: it sets csDestroying, so a redraw set off while the collection
    // is torn down returns at once instead of touching a half-destroyed panel.
    Destroying();
    delete FItems;
    FItems = nullptr;
}

TKivDragButton* TKivButtonsPanel::ButtonOf(int tableIndex) const {
    return tableIndex >= 0 && tableIndex < ButtonCount() ? FButtonTable[tableIndex].button
                                                         : nullptr;
}

// Matches by ID because an item keeps its ID when the collection is reordered, while its index
// changes. Returns null if the item has no button.
TKivDragButton* TKivButtonsPanel::ButtonOfItem(TCollectionItem* Item) const {
    for (const Entry& e : FButtonTable)
        if (e.id == Item->ID())
            return e.button;
    return nullptr;
}

// A notification other than cnAdded is taken as a removal. On adding, the button must be created
// first, since Redraw(Item) finds it through the table; the final Redraw then places the buttons.
void TKivButtonsPanel::ItemChange(TCollectionItem* Item, TCollectionNotification Notification) {
    if (Notification == cnAdded) {
        AddButton(Item);
        Redraw(Item);
    } else {
        DeleteButton(Item);
    }
    Redraw();
}

void TKivButtonsPanel::AddButton(TCollectionItem* Item) {
    if (!Item)
        return;
    FButtonTable.push_back({Item->ID(), CreateButton(Item)});
}

TKivDragButton* TKivButtonsPanel::CreateButton(TCollectionItem*) {
    auto* b = new TKivDragButton(this);
    // The drag handlers find a button's panel through its parent, so a button with another parent
    // could not take part in a swap.
    b->SetParent(this);
    b->UseSkinSize = false;
    b->CanFocused = false;
    b->SetTabStop(false);
    b->Layout = blGlyphTop;
    b->SetShowHint(true);
    b->OnMouseDown = [this](TObject* s, TMouseButton btn, TShiftState, int x, int y) {
        ButtonMouseDown(s, btn, x, y);
    };
    b->OnMouseUp = [this](TObject* s, TMouseButton btn, TShiftState, int x, int y) {
        ButtonMouseUp(s, btn, x, y);
    };
    b->OnMouseMove = [this](TObject* s, TShiftState, int x, int y) { ButtonMouseMove(s, x, y); };
    b->OnDragOver = [this](TObject* s, TObject* src, int, int, TDragState, bool& accept) {
        ButtonDragOver(s, src, accept);
    };
    b->OnDragDrop = [this](TObject* s, TObject* src, int, int) { ButtonDragDrop(s, src); };
    b->OnEndDrag = [](TObject*, TObject*, int, int) {};
    b->OnStartDrag = [this](TObject* s, TDragObject*& d) { ButtonStartDrag(s, d); };
    return b;
}

// The entry leaves the table before the button is deleted, so the table never holds a dangling
// pointer. The erase invalidates the iterator, hence the return straight after.
void TKivButtonsPanel::DeleteButton(TCollectionItem* Item) {
    for (auto it = FButtonTable.begin(); it != FButtonTable.end(); ++it)
        if (it->id == Item->ID()) {
            TKivDragButton* b = it->button;
            FButtonTable.erase(it);
            // Forgets a press whose index no longer exists. With three buttons and index 2
            // pressed, a removal leaves two, and 2 >= 2 drops the press.
            if (FPressIndex >= ButtonCount())
                FPressed = false;
            delete b;
            return;
        }
}

int TKivButtonsPanel::IndexOf(TControl* Button) const {
    for (int i = 0; i < ButtonCount(); ++i)
        if (FButtonTable[i].button == Button)
            return i;
    return -1;
}

// Returns the first match, so of two buttons sharing an action the one added earlier is found. A
// null action finds the first button without one.
int TKivButtonsPanel::IndexOfAction(TBasicAction* Action) const {
    for (int i = 0; i < ButtonCount(); ++i)
        if (FButtonTable[i].button->Action() == Action)
            return i;
    return -1;
}

// Brings one button in line with its item and the panel settings. It keeps the position, which is
// the job of the other overload, and does nothing while the item has no button.
void TKivButtonsPanel::Redraw(TCollectionItem* Item) {
    if (ComponentState().Contains(csDestroying) || !Item)
        return;
    TKivDragButton* b = ButtonOfItem(Item);
    if (!b)
        return;
    // The panel's skin name goes in first as the default; an item with a name of its own overrides
    // it below.
    b->SetSkinDataName(FButtonSkinName);
    b->SetBounds(b->Left(), b->Top(), FButtonWidth, FButtonHeight);
    b->GroupIndex = FGroupStyle ? kGroupIndex : 0;
    if (auto* item = dynamic_cast<TKivButtonItem*>(Item)) {
        b->SetAction(item->Action());
        b->ImageIndex = item->ImageIndex();
        if (!item->SkinDataName().empty())
            b->SetSkinDataName(item->SkinDataName());
    }
    b->ImageList = FImageList;
    b->SetSkinData(SkinData());
    b->Invalidate();
}

// Sets positions only, filling rows from the left in collection order. With the default sizes and
// a client width of 200, three buttons fit in a row, so item 4 goes to row 1, column 1: left 1 *
// 58 + 4 = 62, top 1 * 56 + 4 = 60.
void TKivButtonsPanel::Redraw() {
    if (ComponentState().Contains(csDestroying) || !FItems)
        return;
    const int n = CalcButtonsCountInRow();
    // Too narrow for a single button: the buttons stay where they are, and the division by n below
    // is avoided.
    if (n == 0)
        return;
    for (int i = 0; i < FItems->Count(); ++i) {
        TKivDragButton* b = ButtonOfItem(FItems->Items(i));
        if (!b)
            continue;
        b->SetTop((i / n) * (FButtonHeight + FButtonMargin) + FMargin);
        b->SetLeft((i % n) * (FButtonWidth + FButtonMargin) + FMargin);
    }
}

int TKivButtonsPanel::CalcButtonsCountInRow() const {
    // One gap is added back because the last button of a row needs none after it. With the
    // defaults, three buttons need 3 * 56 + 2 * 2 + 8 = 180 pixels: (180 - 8 + 2) / 58 = 3, while
    // a width of 179 gives 2.
    return (ClientWidth() - 2 * FMargin + FButtonMargin) / (FButtonWidth + FButtonMargin);
}

int TKivButtonsPanel::CalcButtonsCountInCol() const {
    return (ClientHeight() - 2 * FMargin + FButtonMargin) / (FButtonHeight + FButtonMargin);
}

// Takes panel coordinates and returns a table index, or -1 in the gaps and margins. Points outside
// the client area miss even if a button reaches beyond it.
int TKivButtonsPanel::IndexAt(int X, int Y) const {
    if (!(X > 0 && X < ClientWidth() && Y > 0 && Y < ClientHeight()))
        return -1;
    for (int i = 0; i < ButtonCount(); ++i)
        if (FButtonTable[i].button->BoundsRect().Contains(TPoint(X, Y)))
            return i;
    return -1;
}

void TKivButtonsPanel::Resize() {
    TspSkinPanel::Resize();
    // The number of buttons per row depends on the client width, so the grid is laid out anew
    // after the base class has resized.
    Redraw();
}

void TKivButtonsPanel::SetImageList(TspPngImageList* Value) {
    if (Value == FImageList)
        return;
    // The free notification moves from the old list to the new one. Without it Notification would
    // not hear that the list is being destroyed, and the panel and its buttons would keep a dead
    // pointer.
    if (FImageList)
        FImageList->RemoveFreeNotification(this);
    FImageList = Value;
    if (Value)
        Value->FreeNotification(this);
    for (const Entry& e : FButtonTable) {
        e.button->ImageList = Value;
        e.button->Invalidate();
    }
}

void TKivButtonsPanel::SetButtonWidth(int Value) {
    // The minimum of 6, together with a button margin that is never negative, keeps the divisor in
    // CalcButtonsCountInRow above zero. SetButtonHeight does the same for the column count.
    if (Value == FButtonWidth || Value < 6)
        return;
    FButtonWidth = Value;
    // Redraw moves buttons without resizing them, so the new width is applied here first.
    for (const Entry& e : FButtonTable)
        e.button->SetWidth(Value);
    Redraw();
}

void TKivButtonsPanel::SetButtonHeight(int Value) {
    if (Value == FButtonHeight || Value < 6)
        return;
    FButtonHeight = Value;
    for (const Entry& e : FButtonTable)
        e.button->SetHeight(Value);
    Redraw();
}

void TKivButtonsPanel::SetButtonMargin(int Value) {
    // Zero is allowed and lets the buttons touch; a negative gap is ignored.
    if (Value == FButtonMargin || Value < 0)
        return;
    FButtonMargin = Value;
    Redraw();
}

void TKivButtonsPanel::SetMargin(int Value) {
    if (Value == FMargin || Value < 0)
        return;
    FMargin = Value;
    Redraw();
}

void TKivButtonsPanel::SetGroupStyle(bool Value) {
    if (Value == FGroupStyle)
        return;
    FGroupStyle = Value;
    for (const Entry& e : FButtonTable)
        e.button->GroupIndex = Value ? kGroupIndex : 0;
    // Switching the style on chooses the first button at once. If that button has a TAction, the
    // action is executed and OnButtonClick is raised, so setting this property can run application
    // code.
    if (Value && ButtonCount() > 0)
        SetItemIndex(0);
}

int TKivButtonsPanel::ItemIndex() const {
    if (!FGroupStyle)
        return -1;
    for (int i = 0; i < ButtonCount(); ++i)
        if (FButtonTable[i].button->Down())
            return i;
    return -1;
}

// Works in group style only. An index outside the table clears the choice; a valid one checks the
// action, presses the button, executes the action and then raises OnButtonClick. Choosing the
// current index again repeats the execution and the event.
void TKivButtonsPanel::SetItemIndex(int Index) {
    if (!FGroupStyle)
        return;
    if (Index < 0 || Index >= ButtonCount()) {
        for (const Entry& e : FButtonTable)
            if (auto* a = dynamic_cast<TAction*>(e.button->Action())) {
                a->SetChecked(false);
                if (e.button->Down())
                    e.button->SetDown(false);
            }
        return;
    }
    TKivDragButton* b = FButtonTable[Index].button;
    auto* a = dynamic_cast<TAction*>(b->Action());
    // A button without a TAction cannot be chosen from code: the call ends before the button is
    // pressed or the event raised.
    if (!a)
        return;
    a->SetChecked(true);
    if (!b->Down())
        b->SetDown(true);
    a->Execute();
    if (OnButtonClick)
        OnButtonClick(this, Index);
}

void TKivButtonsPanel::SetSkinData(TspSkinData* Value) {
    for (const Entry& e : FButtonTable)
        e.button->SetSkinData(Value);
    TspSkinPanel::SetSkinData(Value);
}

void TKivButtonsPanel::Notification(TComponent* AComponent, TOperation Operation) {
    TspSkinPanel::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == SkinData()) {
        // The skin data is going away, so the buttons and then the panel let go of it before it
        // can be used again.
        for (const Entry& e : FButtonTable)
            e.button->SetSkinData(nullptr);
        TspSkinPanel::SetSkinData(nullptr);
    }
    if (FImageList && AComponent == static_cast<TComponent*>(FImageList)) {
        // Cleared directly, not through SetImageList, which would call RemoveFreeNotification on a
        // list that is already being destroyed.
        FImageList = nullptr;
        for (const Entry& e : FButtonTable)
            e.button->ImageList = nullptr;
    }
}

// ---- clicks and drags

void TKivButtonsPanel::ButtonMouseDown(TObject* Sender, TMouseButton Button, int X, int Y) {
    // Other mouse buttons leave the stored press alone. The point is kept in the button's own
    // coordinates, the same ones ButtonMouseMove compares with.
    if (Button != mbLeft)
        return;
    FPressed = true;
    FPressX = X;
    FPressY = Y;
    if (auto* b = dynamic_cast<TspSkinButton*>(Sender))
        FPressIndex = IndexOf(b);
}

void TKivButtonsPanel::ButtonMouseUp(TObject* Sender, TMouseButton Button, int X, int Y) {
    auto* b = dynamic_cast<TspSkinButton*>(Sender);
    if (Button != mbLeft || !b)
        return;
    // The release point is relative to the pressed button and may lie outside it, so it is
    // converted to panel coordinates by way of the screen. With the defaults, x = 70 on a button
    // at left 62 becomes 132, which falls on the next button at 120, so no click is raised.
    const TPoint at = ScreenToClient(b->ClientToScreen(TPoint(X, Y)));
    if (FPressed && IndexAt(at.x, at.y) == FPressIndex && FPressIndex >= 0 && OnButtonClick)
        OnButtonClick(this, FPressIndex);
    FPressed = false;
}

void TKivButtonsPanel::ButtonMouseMove(TObject* Sender, int X, int Y) {
    if (!FPressed || !DragButtons)
        return;
    if (std::abs(X - FPressX) > kDragStartDistance || std::abs(Y - FPressY) > kDragStartDistance) {
        FPressX = FPressY = 0;
        // Cleared before BeginDrag, so later moves do not start a second drag and the release at
        // its end does not count as a click.
        FPressed = false;
        if (auto* c = dynamic_cast<TControl*>(Sender))
            c->BeginDrag(true, -1);
        Invalidate();
    }
}

void TKivButtonsPanel::ButtonStartDrag(TObject* Sender, TDragObject*& DragObject) {
    auto* b = dynamic_cast<TKivDragButton*>(Sender);
    if (!b)
        return;
    auto* d = new TKivDragObject(b);
    d->OwnedByDrag = true;
    d->HotSpot = TPoint(FPressX, FPressY);
    DragObject = d;
    Invalidate();
}

namespace {

// Null for a null control and for one whose parent is not a buttons panel, so callers need a
// single test.
TKivButtonsPanel* PanelOf(TControl* c) {
    return c ? dynamic_cast<TKivButtonsPanel*>(c->Parent()) : nullptr;
}

} // namespace

// Can only refuse: a suitable target leaves Accept as it came in. Refused are sources that are not
// drag objects, a button over itself, buttons outside a buttons panel and panels with DragButtons
// off. Drag objects of other kinds are left undecided.
void TKivButtonsPanel::ButtonDragOver(TObject* Sender, TObject* Source, bool& Accept) {
    auto* drag = dynamic_cast<TDragObject*>(Source);
    if (!drag) {
        Accept = false;
        return;
    }
    auto* kiv = dynamic_cast<TKivDragObject*>(drag);
    if (!kiv)
        return;
    auto* target = dynamic_cast<TControl*>(Sender);
    TKivButtonsPanel* targetPanel = PanelOf(target);
    if (target == kiv->Control || !targetPanel || !PanelOf(kiv->Control) ||
        !targetPanel->DragButtons)
        Accept = false;
}

void TKivButtonsPanel::ButtonDragDrop(TObject* Sender, TObject* Source) {
    // The source may come wrapped in a TKivDragObject or as the bare button. Another kind of drag
    // object leaves it null, and the drop is ignored.
    TKivDragButton* source = nullptr;
    if (auto* kiv = dynamic_cast<TKivDragObject*>(Source))
        source = dynamic_cast<TKivDragButton*>(kiv->Control);
    else if (!dynamic_cast<TDragObject*>(Source))
        source = dynamic_cast<TKivDragButton*>(Source);
    auto* target = dynamic_cast<TKivDragButton*>(Sender);
    TKivButtonsPanel* sourcePanel = PanelOf(source);
    TKivButtonsPanel* targetPanel = PanelOf(target);
    if (!source || !target || !sourcePanel || !targetPanel)
        return;
    const int i = sourcePanel->IndexOf(source), j = targetPanel->IndexOf(target);
    if (i < 0 || j < 0)
        return;
    // The table follows the order items were added in; the item of a button is found by its
    // ID, not by the table index (which reordering the collection does not change).
    auto itemOf = [](TKivButtonsPanel* p, int tableIndex) -> TKivButtonItem* {
        return dynamic_cast<TKivButtonItem*>(p->FItems->FindItemID(p->FButtonTable[tableIndex].id));
    };
    TKivButtonItem* si = itemOf(sourcePanel, i);
    TKivButtonItem* ti = itemOf(targetPanel, j);
    if (!si || !ti)
        return;
    // Saved first, because the next setters overwrite the source item. Action and picture change
    // places; the skin name stays with its item.
    TBasicAction* sourceAction = si->Action();
    const int sourceImage = si->ImageIndex();
    si->SetAction(ti->Action());
    si->SetImageIndex(ti->ImageIndex());
    sourcePanel->Redraw(si);
    source->Invalidate();
    ti->SetAction(sourceAction);
    ti->SetImageIndex(sourceImage);
    targetPanel->Redraw(ti);
    // ItemIndex is -1 outside group style and an item's index is not, so there a swap executes no
    // action.
    if (sourcePanel->ItemIndex() == si->Index() && source->Action())
        if (auto* a = dynamic_cast<TBasicAction*>(source->Action()))
            a->Execute();
    if (targetPanel->ItemIndex() == ti->Index() && target->Action())
        if (auto* a = dynamic_cast<TBasicAction*>(target->Action()))
            a->Execute();
}
