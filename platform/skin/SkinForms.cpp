/*
 * Applies the skin to a form, hints, popup menus and the main menu, and supplies menu and button
 * texts. A new skin arrives in ChangeSkinData: the form is recoloured, the hint hands the skin to
 * its window, the main menu restyles its bar. The popup menu instead builds a fresh QMenu from its
 * items each time it is shown and reads the skin then. Texts come from the component's own list
 * first and from a built-in table otherwise.
 */
#include "platform/skin/SkinForms.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <map>

// ---- form skinner

TspDynamicSkinForm::TspDynamicSkinForm(TComponent* AOwner) : TspSkinComponent(AOwner) {}

TForm* TspDynamicSkinForm::Form() const {
    return dynamic_cast<TForm*>(Owner());
}

TWindowState TspDynamicSkinForm::WindowState() const {
    TForm* f = Form();
    return f ? f->WindowState() : wsNormal;
}

// Plain resizing repeats the same kind and raises nothing, and kinds above SIZE_MAXIMIZED are
// ignored. Starting from 0, the kinds 2, 2, 0 raise OnMaximize once and then OnRestore. sizeKind_
// is stored before the event, so a handler that resizes the form finds the new state.
void TspDynamicSkinForm::WindowSized(WPARAM kind) {
    if (kind == sizeKind_ || kind > SIZE_MAXIMIZED)
        return;
    sizeKind_ = kind;
    const TNotifyEvent& event = kind == SIZE_MAXIMIZED   ? OnMaximize
                                : kind == SIZE_MINIMIZED ? OnMinimize
                                                         : OnRestore;
    if (event)
        event(this);
}

void TspDynamicSkinForm::ChangeSkinData() {
    TspSkinComponent::ChangeSkinData();
    TForm* f = Form();
    if (!f)
        return;
    // Without a loaded skin that has SkinnableForm set, the colour stays as it is; the form is
    // repainted either way.
    if (FSkinData && !FSkinData->Empty() && FSkinData->SkinnableForm)
        f->SetColor(FSkinData->SkinColors.cBtnFace);
    f->Invalidate();
}

// ---- hint window

TspSkinHintWindow::TspSkinHintWindow(TComponent* AOwner) : TspSkinControl(AOwner) {
    FSkinDataName = "hint";
    InitVisible(false);
    if (Peer()) {
        Peer()->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        Peer()->hide();
    }
}

// The text wraps at MaxWidth and the margins come on top: a text 80 by 14 gives 92 by 22. The 12
// and 8 are twice the 6 and 4 pixels by which PaintDefault insets the text, so change them
// together. The 10000 just leaves the height open.
TRect TspSkinHintWindow::CalcHintRect(int MaxWidth, const std::string& Hint) {
    const QFontMetrics fm(Font()->ToQFont());
    const QRect r = fm.boundingRect(QRect(0, 0, std::max(MaxWidth, 10), 10000), Qt::TextWordWrap,
                                    QString::fromStdString(Hint));
    return TRect(0, 0, r.width() + 12, r.height() + 8);
}

void TspSkinHintWindow::ActivateHint(const TRect& Rect, const std::string& Hint) {
    SetCaption(Hint);
    SetBounds(Rect.left, Rect.top, Rect.Width(), Rect.Height());
    Show();
    // A hint has no parent: its peer is a top-level tool window at screen coordinates,
    // which showing the control alone leaves hidden.
    if (QWidget* peer = Peer(); peer && !Parent()) {
        // Qt hides a widget when its window flags change, so this is done only when needed and
        // before show().
        if (!(peer->windowFlags() & Qt::ToolTip))
            peer->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        peer->setGeometry(Rect.left, Rect.top, Rect.Width(), Rect.Height());
        peer->show();
    }
    Invalidate();
}

void TspSkinHintWindow::ReleaseHandle() {
    Hide();
    if (QWidget* peer = Peer(); peer && !Parent())
        peer->hide();
}

void TspSkinHintWindow::PaintDefault(QPainter& p) {
    const TspSkinColors c = spskin::ColorsOf(FSkinData);
    p.fillRect(0, 0, Width(), Height(), spskin::ToQColor(c.cInfoBk));
    p.setPen(spskin::ToQColor(c.cBtnShadow));
    p.drawRect(0, 0, Width() - 1, Height() - 1);
    p.setFont(Font()->ToQFont());
    p.setPen(spskin::ToQColor(c.cInfoText));
    p.drawText(QRect(6, 4, Width() - 12, Height() - 8), Qt::TextWordWrap | Qt::AlignLeft,
               QString::fromStdString(Caption()));
}

// ---- hint

TspSkinHint::TspSkinHint(TComponent* AOwner) : TspSkinComponent(AOwner) {}

TspSkinHintWindow* TspSkinHint::HintWindow() {
    // Made on first use. ChangeSkinData reaches only an existing window, so a new one must get the
    // current skin here.
    if (!window_) {
        window_ = new TspSkinHintWindow(this);
        window_->SetSkinData(FSkinData);
    }
    return window_;
}

void TspSkinHint::ChangeSkinData() {
    TspSkinComponent::ChangeSkinData();
    if (window_)
        window_->SetSkinData(FSkinData);
}

void TspSkinHint::ActivateHint(const TPoint& P, const std::string& Hint) {
    if (!Active || Hint.empty()) {
        HideHint();
        return;
    }
    TspSkinHintWindow* w = HintWindow();
    TRect r = w->CalcHintRect(300, Hint);
    r = TRect(P.x, P.y + 20, P.x + r.Width(), P.y + 20 + r.Height());
    w->ActivateHint(r, Hint);
}

void TspSkinHint::HideHint() {
    if (window_)
        window_->ReleaseHandle();
}

bool TspSkinHint::IsVisible() const {
    return window_ && window_->Visible();
}

// ---- popup menu

TspSkinPopupMenu::TspSkinPopupMenu(TComponent* AOwner) : TPopupMenu(AOwner) {
    FSkinDataName = "popupmenu";
}

TspSkinPopupMenu::~TspSkinPopupMenu() {
    // The open menu calls back into this object while it draws and closes.
    if (QMenu* m = active_) {
        // Blocked signals keep OnMenuClose from running while this object is being destroyed.
        m->blockSignals(true);
        delete m;
    }
    // Items can outlive this menu, so each registration made in SetItemDrawHandler is withdrawn.
    for (const auto& [item, handler] : handlers_)
        const_cast<TComponent*>(item)->RemoveFreeNotification(this);
}

void TspSkinPopupMenu::ChangeSkinData() {
    GetSkinData();
}

std::string TspSkinPopupMenu::MenuStyleSheet() const {
    return spskin::MenuColorStyleSheet(FSkinData);
}

TspDataSkinMenuItem* TspSkinPopupMenu::MenuItemRecord() const {
    return spskin::FindMenuItemRecord(FSkinData);
}

void TspSkinPopupMenu::SetItemDrawHandler(TMenuItem* Item, TspMenuDrawItemEvent Handler) {
    if (!Item)
        return;
    // Read before the map changes, so that an item is registered once, with its first handler, and
    // released when the handler goes; replacing a handler leaves the registration alone.
    const bool had = HasItemDrawHandler(Item);
    if (!Handler) {
        handlers_.erase(Item);
        if (had)
            Item->RemoveFreeNotification(this);
        return;
    }
    handlers_[Item] = std::move(Handler);
    if (!had)
        Item->FreeNotification(this);
}

bool TspSkinPopupMenu::HasItemDrawHandler(TMenuItem* Item) const {
    return handlers_.count(Item) != 0;
}

void TspSkinPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TPopupMenu::Notification(AComponent, Operation);
    if (Operation == opRemove)
        handlers_.erase(AComponent);
}

void TspSkinPopupMenu::Popup(int X, int Y) {
    PopupAligned(X, Y, Alignment);
}

void TspSkinPopupMenu::PopupAligned(int X, int Y, TspPopupAlignment A) {
    // A test hook answers for the menu as it does for the class library's.
    vcl::PopupHook hook = vcl::SetPopupHook(nullptr);
    vcl::SetPopupHook(hook);
    if (hook) {
        TPopupMenu::Popup(X, Y);
        if (OnMenuClose)
            OnMenuClose(this);
        return;
    }
    // Comes before the menu is filled, so a handler can still change the items.
    if (OnPopup)
        OnPopup(this);
    // A menu still open is replaced without raising its OnMenuClose.
    if (QMenu* old = active_) {
        old->blockSignals(true);
        delete old;
    }
    auto* menu = new QMenu;
    active_ = menu;
    // The menu frees itself when it closes, and active_, a QPointer, then turns null by itself.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    spskin::FillSkinMenu(menu, items_, Images);
    // The pointer handed out lies inside handlers_; adding other items does not move it, but
    // erasing this item's handler ends it.
    spskin::ApplyMenuLook(menu, FSkinData, MenuItemRecord(),
                          [this](TMenuItem* item) -> const TspMenuDrawItemEvent* {
                              const auto it = handlers_.find(item);
                              return it == handlers_.end() ? nullptr : &it->second;
                          });
    QObject::connect(menu, &QMenu::aboutToHide, [this] {
        if (OnMenuClose)
            OnMenuClose(this);
    });
    // The style has to be in place before sizeHint() is asked, or the menu would be positioned by
    // its unstyled size.
    menu->ensurePolished();
    const QSize size = menu->sizeHint();
    TRect screen;
    // A point off every screen falls back to the primary one. QRect's right and bottom are the
    // last pixels inside, so 0 to 1919 becomes 0 to 1920.
    QScreen* s = QGuiApplication::screenAt(QPoint(X, Y));
    if (!s)
        s = QGuiApplication::primaryScreen();
    if (s) {
        const QRect g = s->availableGeometry();
        screen = TRect(g.left(), g.top(), g.right() + 1, g.bottom() + 1);
    }
    const TRect r = spskin::MenuRectAt(X, Y, size.width(), size.height(), A, screen);
    menu->popup(QPoint(r.left, r.top));
}

// ---- main menu

TspSkinMainMenu::TspSkinMainMenu(TComponent* AOwner) : TMainMenu(AOwner) {
    FSkinDataName = "mainmenubar";
    // The class library rebuilds the bar on every item change; the look follows it.
    items_->OnMenuChanged = [this, rebuild = items_->OnMenuChanged] {
        if (rebuild)
            rebuild();
        Restyle();
    };
}

std::string TspSkinMainMenu::MenuBarStyleSheet() const {
    const TspSkinColors c = spskin::ColorsOf(FSkinData);
    auto css = [](TColor v) { return spskin::ToQColor(v).name(); };
    QString sheet =
        QString("QMenuBar { background: %1; color: %2; }"
                "QMenuBar::item:selected { background: %3; color: %4; }")
            .arg(css(c.cBtnFace), css(c.cBtnText), css(c.cHotHighLight), css(c.cBtnText));
    // Menu rules would take the drop-downs away from the menu-item entry's drawing.
    if (!spskin::FindMenuItemRecord(FSkinData))
        sheet += QString("QMenu { background: %1; color: %2; border: 1px solid %3; }"
                         "QMenu::item:selected { background: %4; color: %5; }")
                     .arg(css(c.cWindow), css(c.cBtnText), css(c.cBtnShadow), css(c.cHighLight),
                          css(c.cHighLightText));
    return sheet.toStdString();
}

void TspSkinMainMenu::AttachTo(TForm* form) {
    // Attached first, because Restyle does nothing without a bar.
    TMainMenu::AttachTo(form);
    ChangeSkinData();
}

void TspSkinMainMenu::ChangeSkinData() {
    GetSkinData();
    Restyle();
}

void TspSkinMainMenu::Restyle() {
    QMenuBar* bar = MenuBar();
    if (!bar || ComponentState().Contains(csDestroying))
        return;
    bar->setStyleSheet(FSkinData ? QString::fromStdString(MenuBarStyleSheet()) : QString());
    const QList<QAction*> tops = bar->actions();
    // The loop counts on the bar having actions for visible items only: with the second item
    // hidden, the third is matched to action 1.
    int k = 0;
    for (int i = 0; i < items_->Count() && k < tops.size(); ++i) {
        TMenuItem* top = items_->Items(i);
        if (!top->Visible())
            continue;
        QMenu* m = tops[k++]->menu();
        if (!m)
            continue;
        // QMenu::clear() drops the actions but leaves submenus as children, so they are listed
        // first and deleted after; otherwise each restyle would add another set.
        const QList<QMenu*> subs = m->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
        m->clear();
        qDeleteAll(subs);
        spskin::FillSkinMenu(m, top, Images);
        spskin::ApplyMenuLook(m, FSkinData, spskin::FindMenuItemRecord(FSkinData));
    }
}

TspSkinMainMenuBar::TspSkinMainMenuBar(TComponent* AOwner) : TspSkinComponent(AOwner) {
    FSkinDataName = "mainmenubar";
}

void TspSkinMainMenuBar::SetMainMenu(TspSkinMainMenu* m) {
    // The skin is passed on here and again in ChangeSkinData, so menu and skin may be set in
    // either order.
    menu_ = m;
    if (menu_)
        menu_->SetSkinData(FSkinData);
}

void TspSkinMainMenuBar::ChangeSkinData() {
    TspSkinComponent::ChangeSkinData();
    if (menu_)
        menu_->SetSkinData(FSkinData);
}

// ---- resource strings

std::string SkinResStrDefault(const std::string& name) {
    // Built once, on the first call. An & marks the letter after it as the shortcut key; a name
    // not in the table gives an empty string.
    static const std::map<std::string, std::string> texts = {
        {"MI_MINCAPTION", "Mi&nimize"},
        {"MI_MAXCAPTION", "Ma&ximize"},
        {"MI_CLOSECAPTION", "&Close"},
        {"MI_RESTORECAPTION", "&Restore"},
        {"MINBUTTON_HINT", "Minimize"},
        {"MAXBUTTON_HINT", "Maximize"},
        {"CLOSEBUTTON_HINT", "Close"},
        {"RESTORE_HINT", "Restore"},
        {"EDIT_UNDO", "Undo"},
        {"EDIT_COPY", "Copy"},
        {"EDIT_CUT", "Cut"},
        {"EDIT_PASTE", "Paste"},
        {"EDIT_DELETE", "Delete"},
        {"EDIT_SELECTALL", "Select All"},
        {"MSG_BTN_YES", "&Yes"},
        {"MSG_BTN_NO", "&No"},
        {"MSG_BTN_OK", "OK"},
        {"MSG_BTN_CANCEL", "Cancel"},
        {"MSG_BTN_ABORT", "&Abort"},
        {"MSG_BTN_RETRY", "&Retry"},
        {"MSG_BTN_IGNORE", "&Ignore"},
        {"MSG_BTN_ALL", "&All"},
        {"MSG_BTN_NOTOALL", "N&o to All"},
        {"MSG_BTN_YESTOALL", "Yes to &All"},
        {"MSG_BTN_HELP", "&Help"},
    };
    const auto it = texts.find(name);
    return it == texts.end() ? std::string() : it->second;
}

TspResourceStrData::TspResourceStrData(TComponent* AOwner)
    : TComponent(AOwner), strings_(std::make_unique<TStringList>()) {}

TspResourceStrData::~TspResourceStrData() = default;

std::string TspResourceStrData::GetResStr(const std::string& name) const {
    // An entry found in the list replaces the built-in text, even when its value is empty.
    const int i = strings_->IndexOfName(name);
    return i >= 0 ? strings_->ValueFromIndex(i) : SkinResStrDefault(name);
}
