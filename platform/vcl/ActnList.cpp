/*
 * Lets several controls and menu items share one action and follow its state. A setter that
 * changes a value calls Changed, which runs the callback each client gave to AddClient. Running an
 * action refreshes it first, then offers it to its list and last to its own OnExecute. Action and
 * list point at each other, so each destructor breaks the link from its side. Loops over the
 * clients walk a copy, because a callback may add or remove one.
 */
#include "platform/vcl/ActnList.h"

#include <algorithm>

bool TBasicAction::Execute() {
    if (OnExecute) {
        OnExecute(this);
        return true;
    }
    return false;
}
bool TBasicAction::Update() {
    if (OnUpdate) {
        OnUpdate(this);
        return true;
    }
    return false;
}

TAction::TAction(TComponent* AOwner) : TBasicAction(AOwner) {}
TAction::~TAction() {
    Destroying();
    // Letting go removes the client from the list: walk a copy.
    for (auto& [c, apply] : std::vector(clients_)) {
        if (auto* ctl = dynamic_cast<TControl*>(c); ctl && ctl->Action() == this)
            ctl->SetAction(nullptr);
        if (auto* item = dynamic_cast<TMenuItem*>(c); item && item->Action() == this)
            item->SetAction(nullptr);
        RemoveFreeNotification(c);
    }
    clients_.clear();
    SetActionList(nullptr);
}
void TAction::SetActionList(TActionList* l) {
    if (l == list_)
        return;
    if (list_)
        std::erase(list_->actions_, this);
    list_ = l;
    if (l)
        l->actions_.push_back(this);
}
void TAction::Changed() {
    for (auto& [c, apply] : std::vector(clients_))
        apply(this);
}
void TAction::SetCaption(const std::string& c) {
    if (c == caption_)
        return;
    caption_ = c;
    Changed();
}
void TAction::SetChecked(bool v) {
    if (v == checked_)
        return;
    // The flag is set before the group is cleared, so callbacks of the other actions already see
    // this one checked. Unchecking leaves the group alone, so it may end with none checked.
    checked_ = v;
    // Actions of one group check exclusively.
    if (v && GroupIndex > 0 && list_)
        for (auto* a : list_->actions_)
            if (a != this && a->GroupIndex == GroupIndex && a->checked_) {
                a->checked_ = false;
                a->Changed();
            }
    Changed();
}
void TAction::SetEnabled(bool v) {
    if (v == enabled_)
        return;
    enabled_ = v;
    Changed();
}
void TAction::SetVisible(bool v) {
    if (v == visible_)
        return;
    visible_ = v;
    Changed();
}
void TAction::SetHint(const std::string& h) {
    if (h == hint_)
        return;
    hint_ = h;
    Changed();
}
bool TAction::Execute() {
    // OnUpdate may change the enabled state, so it runs before the test.
    Update();
    if (!enabled_)
        return false;
    // Toggled before the handlers run, so they read the new state.
    if (AutoCheck)
        SetChecked(!checked_);
    if (list_ && list_->OnExecute) {
        bool handled = false;
        list_->OnExecute(this, handled);
        if (handled)
            return true;
    }
    return TBasicAction::Execute();
}
void TAction::AddClient(TComponent* c, std::function<void(TAction*)> apply) {
    // A client added twice keeps only its latest callback.
    RemoveClient(c);
    clients_.emplace_back(c, std::move(apply));
    FreeNotification(c);
    // Brings the client to the current state at once instead of at the next change.
    clients_.back().second(this);
}
void TAction::RemoveClient(TComponent* c) {
    std::erase_if(clients_, [c](auto& p) { return p.first == c; });
}
void TAction::Notification(TComponent* c, TOperation op) {
    TBasicAction::Notification(c, op);
    if (op == opRemove) {
        // The callback may hold a bare pointer to the component, so it must not outlive it.
        RemoveClient(c);
        if (c == list_)
            list_ = nullptr;
    }
}

TActionList::TActionList(TComponent* AOwner) : TComponent(AOwner) {}
TActionList::~TActionList() {
    // The pointers are cleared directly, so an action destroyed later finds no list to leave.
    for (auto* a : std::vector(actions_))
        a->list_ = nullptr;
    actions_.clear();
}
bool TActionList::IsShortCut(TShortCut sc) {
    for (auto* a : std::vector(actions_)) {
        if (a->ShortCut() != sc)
            continue;
        a->Update();
        // A disabled match does not end the search: a later action may share the shortcut.
        if (!a->Enabled())
            continue;
        return a->Execute() || true;
    }
    return false;
}
void TActionList::UpdateActions() {
    for (auto* a : std::vector(actions_)) {
        bool handled = false;
        // The list's handler goes first; setting handled keeps the action's own OnUpdate from
        // running.
        if (OnUpdate)
            OnUpdate(a, handled);
        if (!handled)
            a->Update();
    }
}

void LinkControlToAction(TControl* control, TAction* action) {
    // The control holds the action so that a click runs it; SetAction comes back here.
    if (control->Action() != action) {
        control->SetAction(action);
        return;
    }
    if (!action)
        return;
    action->AddClient(control, [control](TAction* a) {
        control->SetCaption(a->Caption());
        control->SetEnabled(a->Enabled());
        control->SetVisible(a->Visible());
        control->SetHint(a->Hint());
    });
}
void LinkMenuItemToAction(TMenuItem* item, TAction* action) {
    // As for controls, a pass that finds another action hands over to SetAction, and only one that
    // finds this action already set registers the callback.
    if (item->Action() != action) {
        item->SetAction(action);
        return;
    }
    if (!action)
        return;
    action->AddClient(item, [item](TAction* a) {
        item->SetCaption(a->Caption());
        item->SetEnabled(a->Enabled());
        item->SetVisible(a->Visible());
        item->SetChecked(a->Checked());
        item->SetShortCut(a->ShortCut());
        item->Hint = a->Hint();
        item->ImageIndex = a->ImageIndex;
    });
}

namespace {
// The forms ask the action lists they own for shortcuts.
struct RegisterActions {
    // Runs during static initialisation, so no caller has to set it up; components other than
    // action lists answer false.
    RegisterActions() {
        vcl::RegisterShortCutProvider([](TComponent* c, TShortCut sc) {
            auto* list = dynamic_cast<TActionList*>(c);
            return list && list->IsShortCut(sc);
        });
    }
} g_registerActions;
} // namespace
