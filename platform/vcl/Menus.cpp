/*
 * Keeps menus as trees of TMenuItem and shows them through Qt, whose menus are filled from the
 * items by FillQMenu. Item setters climb to the nearest ancestor with OnMenuChanged, where a main
 * menu rebuilds its bar; a popup menu is built afresh each time it opens. Whether it was picked in
 * a Qt menu, by shortcut or by the popup hook, a chosen item ends in TMenuItem::Click.
 * vcl::DispatchShortCut takes shortcuts for a whole form and asks its main menus and the
 * registered providers.
 */
#include "platform/vcl/Menus.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include <algorithm>
#include <mutex>

#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/PeerWidget.h"

TShortCut ShortCut(WORD key, TShiftState shift) {
    // Only the low byte of the key is kept; the modifier flags are stored above it, and
    // ShortCutToKey takes the two apart again.
    TShortCut sc = key & 0xFF;
    if (shift.Contains(ssShift))
        sc |= scShift;
    if (shift.Contains(ssCtrl))
        sc |= scCtrl;
    if (shift.Contains(ssAlt))
        sc |= scAlt;
    return sc;
}

void ShortCutToKey(TShortCut sc, WORD& key, TShiftState& shift) {
    key = sc & 0xFF;
    shift = TShiftState();
    if (sc & scShift)
        shift << ssShift;
    if (sc & scCtrl)
        shift << ssCtrl;
    if (sc & scAlt)
        shift << ssAlt;
}

namespace {
struct KeyName {
    WORD key;
    const char* name;
};
const KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"},      {VK_TAB, "Tab"},    {VK_ESCAPE, "Esc"}, {VK_RETURN, "Enter"},
    {VK_SPACE, "Space"},    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},  {VK_END, "End"},
    {VK_HOME, "Home"},      {VK_LEFT, "Left"},  {VK_UP, "Up"},      {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},      {VK_INSERT, "Ins"}, {VK_DELETE, "Del"}, {VK_ADD, "Num +"},
    {VK_SUBTRACT, "Num -"},
};
} // namespace

std::string ShortCutToText(TShortCut sc) {
    WORD key = sc & 0xFF;
    std::string name;
    // Letter and digit keys have their ASCII codes. Function keys count from VK_F1, so VK_F5 gives
    // 4 + 1 and the name F5.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        name = std::string(1, static_cast<char>(key));
    else if (key >= VK_F1 && key <= VK_F12)
        name = "F" + std::to_string(key - VK_F1 + 1);
    else
        for (auto& k : kKeyNames)
            if (k.key == key)
                name = k.name;
    if (name.empty())
        return {};
    std::string r;
    if (sc & scShift)
        r += "Shift+";
    if (sc & scCtrl)
        r += "Ctrl+";
    if (sc & scAlt)
        r += "Alt+";
    return r + name;
}

TShortCut TextToShortCut(const std::string& text) {
    std::string t = text;
    TShortCut mods = 0;
    for (;;) {
        // Text must follow the plus sign, and modifiers may come in any order: "ctrl+shift+F5"
        // leaves "F5" with both flags set.
        if (t.size() > 6 && SameText(t.substr(0, 6), "Shift+"))
            mods |= scShift, t = t.substr(6);
        else if (t.size() > 5 && SameText(t.substr(0, 5), "Ctrl+"))
            mods |= scCtrl, t = t.substr(5);
        else if (t.size() > 4 && SameText(t.substr(0, 4), "Alt+"))
            mods |= scAlt, t = t.substr(4);
        else
            break;
    }
    // Trying each key through ShortCutToText keeps the two functions in step. Text that matches no
    // key gives 0, which stands for no shortcut.
    for (int key = 1; key < 256; ++key) {
        std::string n = ShortCutToText(static_cast<TShortCut>(key));
        if (!n.empty() && SameText(n, t))
            return static_cast<TShortCut>(key | mods);
    }
    return 0;
}

std::string StripHotkey(const std::string& caption) {
    std::string r;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            // A doubled & stands for one and a single one is dropped: "Save && &Exit" becomes
            // "Save & Exit".
            if (i + 1 < caption.size() && caption[i + 1] == '&')
                r += '&', ++i;
            continue;
        }
        r += caption[i];
    }
    return r;
}

// TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}
TMenuItem::~TMenuItem() {
    Destroying();
    while (!items_.empty()) {
        // The child is taken out and its parent_ cleared before it is deleted, so its destructor
        // does not call Remove on the list being emptied.
        TMenuItem* c = items_.back();
        items_.pop_back();
        c->parent_ = nullptr;
        delete c;
    }
    if (parent_)
        parent_->Remove(this);
    if (auto* a = dynamic_cast<TAction*>(action_))
        a->RemoveClient(this);
}
void TMenuItem::Changed() {
    for (TMenuItem* p = this; p; p = p->parent_)
        if (p->OnMenuChanged) {
            p->OnMenuChanged();
            break;
        }
}
void TMenuItem::SetCaption(const std::string& c) {
    if (c == caption_)
        return;
    caption_ = c;
    Changed();
}
void TMenuItem::SetChecked(bool v) {
    if (v == checked_)
        return;
    checked_ = v;
    // One checked radio item per group among the siblings.
    if (v && radioItem_ && parent_)
        for (auto* s : parent_->items_)
            if (s != this && s->radioItem_ && s->groupIndex_ == groupIndex_)
                s->checked_ = false;
    Changed();
}
void TMenuItem::SetEnabled(bool v) {
    if (v == enabled_)
        return;
    enabled_ = v;
    Changed();
}
void TMenuItem::SetVisible(bool v) {
    if (v == visible_)
        return;
    visible_ = v;
    Changed();
}
void TMenuItem::SetShortCut(TShortCut sc) {
    shortCut_ = sc;
    Changed();
}
void TMenuItem::SetAction(TObject* a) {
    if (a == action_)
        return;
    // The item is taken from its old action before it is linked to the new one. An object that is
    // no TAction is stored without a link.
    if (auto* old = dynamic_cast<TAction*>(action_))
        old->RemoveClient(this);
    action_ = a;
    if (auto* act = dynamic_cast<TAction*>(a))
        LinkMenuItemToAction(this, act);
}
int TMenuItem::MenuIndex() const {
    return parent_ ? parent_->IndexOf(this) : -1;
}
void TMenuItem::Add(TMenuItem* item) {
    Insert(Count(), item);
}
void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item)
        return;
    // An item has one parent at most; to move it, call Remove on the old parent first.
    if (item->parent_)
        throw EMenuError("Menu inserted twice");
    if (index < 0 || index > Count())
        throw EMenuError("Menu index out of range");
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    Changed();
}
void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end())
        throw EMenuError("Sub-menu is not in menu");
    items_.erase(it);
    item->parent_ = nullptr;
    Changed();
}
void TMenuItem::Delete(int index) {
    if (index < 0 || index >= Count())
        throw EMenuError("Menu index out of range");
    TMenuItem* item = items_[index];
    Remove(item);
    delete item;
}
void TMenuItem::Clear() {
    while (Count() > 0)
        Delete(Count() - 1);
}
int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}
TMenuItem* TMenuItem::Find(const std::string& caption) const {
    for (auto* i : items_)
        if (SameText(StripHotkey(i->caption_), StripHotkey(caption)))
            return i;
    return nullptr;
}
void TMenuItem::Click() {
    if (!enabled_)
        return;
    // The mark flips before the handler runs, so the handler sees the new state. With OnClick set,
    // the action is not executed.
    if (AutoCheck)
        SetChecked(!checked_);
    if (OnClick)
        OnClick(this);
    else if (auto* a = dynamic_cast<TBasicAction*>(action_))
        a->Execute();
}
bool TMenuItem::DispatchShortCut(TShortCut sc) {
    if (!sc || !visible_)
        return false;
    for (auto* i : std::vector<TMenuItem*>(items_)) {
        if (!i->visible_)
            continue;
        // An item with children is not clicked itself. A disabled item is passed over and the
        // search goes on, so another item with the same shortcut may take it.
        if (i->shortCut_ == sc && i->enabled_ && i->items_.empty()) {
            i->Click();
            return true;
        }
        if (i->DispatchShortCut(sc))
            return true;
    }
    return false;
}

// The & markers are passed on as they are, since Qt marks access keys the same way.
static QString MenuText(const std::string& caption) {
    return QString::fromStdString(caption);
}

void TMenuItem::FillQMenu(QMenu* menu, TCustomImageList* images) {
    for (TMenuItem* i : items_) {
        if (!i->visible_)
            continue;
        if (i->IsLine()) {
            menu->addSeparator();
            continue;
        }
        if (!i->items_.empty()) {
            QMenu* sub = menu->addMenu(MenuText(i->caption_));
            sub->setEnabled(i->enabled_);
            i->FillQMenu(sub, images);
            continue;
        }
        QAction* a = menu->addAction(MenuText(i->caption_));
        a->setEnabled(i->enabled_);
        // Set before the check mark, which Qt shows only on a checkable action. An item that is
        // merely checked is made checkable for the same reason.
        a->setCheckable(i->checked_ || i->AutoCheck || i->radioItem_);
        a->setChecked(i->checked_);
        if (images && i->ImageIndex >= 0 && i->ImageIndex < images->Count())
            a->setIcon(QIcon(QPixmap::fromImage(images->Image(i->ImageIndex))));
        if (i->shortCut_)
            a->setShortcut(QKeySequence(QString::fromStdString(ShortCutToText(i->shortCut_))));
        a->setShortcutVisibleInContextMenu(true);
        // Shortcuts are served by the form, not by Qt.
        a->setShortcutContext(Qt::WidgetShortcut);
        vcl::Connect(a, &QAction::triggered, [i] { i->Click(); });
    }
}

// Menus

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(nullptr)) {}
TMenu::~TMenu() {
    // The root item has no owner, so the menu frees it, and the root frees the tree below it.
    delete items_;
}

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {
    items_->OnMenuChanged = [this] { Rebuild(); };
}
void TMainMenu::AttachTo(TForm* form) {
    if (!form || !form->Peer())
        return;
    // A bar made for another form is replaced; the next test relies on bar_ turning null when its
    // bar is deleted.
    if (bar_ && bar_->parentWidget() != form->Peer())
        delete bar_.data();
    if (!bar_)
        bar_ = new QMenuBar(form->Peer());
    Rebuild();
}
void TMainMenu::Rebuild() {
    // Changes made before AttachTo stay in the items alone; AttachTo calls this once there is a
    // bar.
    if (!bar_ || ComponentState().Contains(csDestroying))
        return;
    bar_->clear();
    for (int k = 0; k < items_->Count(); ++k) {
        TMenuItem* top = items_->Items(k);
        if (!top->Visible())
            continue;
        QMenu* m = bar_->addMenu(QString::fromStdString(top->Caption()));
        m->setEnabled(top->Enabled());
        top->FillQMenu(m, Images);
    }
    bar_->adjustSize();
    if (QWidget* p = bar_->parentWidget())
        bar_->setGeometry(0, 0, p->width(), bar_->sizeHint().height());
    bar_->show();
}

namespace {
std::mutex g_hookMutex;
vcl::PopupHook g_popupHook;
std::vector<vcl::ShortCutProvider>& Providers() {
    // A static inside a function is created on the first call, so providers can register during
    // static initialization in any order.
    static std::vector<vcl::ShortCutProvider> p;
    return p;
}
} // namespace

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

void TPopupMenu::Popup(int X, int Y) {
    // Runs first so that a handler can still add, hide or disable items before they are shown.
    if (OnPopup)
        OnPopup(this);
    vcl::PopupHook hook;
    {
        // Copied so that the hook runs without the lock and may itself call SetPopupHook.
        std::lock_guard lock(g_hookMutex);
        hook = g_popupHook;
    }
    if (hook) {
        if (TMenuItem* chosen = hook(this, X, Y))
            chosen->Click();
        return;
    }
    auto* menu = new QMenu;
    // popup returns at once, so the menu has to delete itself when closed; the choice arrives
    // through the connection made in FillQMenu.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    items_->FillQMenu(menu, Images);
    menu->popup(QPoint(X, Y));
}

namespace vcl {
PopupHook SetPopupHook(PopupHook hook) {
    std::lock_guard lock(g_hookMutex);
    // The previous hook is handed back so that a caller can restore it later.
    std::swap(g_popupHook, hook);
    return hook;
}
void RegisterShortCutProvider(ShortCutProvider provider) {
    Providers().push_back(std::move(provider));
}
bool DispatchShortCut(TComponent* root, TShortCut sc) {
    if (!root || !sc)
        return false;
    for (int i = 0; i < root->ComponentCount(); ++i) {
        TComponent* c = root->Components(i);
        if (auto* m = dynamic_cast<TMainMenu*>(c); m && m->IsShortCut(sc))
            return true;
        for (auto& p : Providers())
            if (p(c, sc))
                return true;
    }
    return false;
}
} // namespace vcl

// The form's menu bar lives here with the menus.
void TForm::SetMenu(TMainMenu* menu) {
    if (menu == menu_)
        return;
    // The old menu keeps its bar, which would otherwise stay visible on this form.
    if (menu_ && menu_->MenuBar())
        menu_->MenuBar()->hide();
    menu_ = menu;
    if (menu) {
        menu->FreeNotification(this);
        menu->AttachTo(this);
    }
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(Controls(i)))
            PlaceChildPeer(w);
    Realign();
    Invalidate();
}
TPoint TForm::ClientOffset() const {
    // isVisibleTo is also true for a bar that will appear once the form does, so the offset is
    // already right before the form is shown.
    if (menu_ && menu_->MenuBar() && menu_->MenuBar()->isVisibleTo(Peer()))
        return TPoint(0, menu_->MenuBar()->sizeHint().height());
    return TPoint();
}
TRect TForm::ClientRect() const {
    TPoint o = ClientOffset();
    // With a height of 300 and a bar of 22 the area is 278 high; a form lower than its bar gives 0
    // and not a negative height.
    return TRect(0, 0, Width(), std::max(Height() - o.y, 0));
}
