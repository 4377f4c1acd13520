// Skinning of forms and their popups: the form skinner, the hint and its window, the popup
// menu, and the resource strings of the skinned system menus.
#pragma once

#include <QPointer>
#include <map>

#include "platform/skin/SkinControl.h"
#include "platform/skin/SkinMenus.h"
#include "platform/skin/SkinPanels.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

// Gives the form that owns it the skin's face colour and repaints it on every new skin.
class TspDynamicSkinForm : public TspSkinComponent {
public:
    explicit TspDynamicSkinForm(TComponent* AOwner);
    TForm* Form() const;
    // The form's window state, for components that follow the skinned form.
    TWindowState WindowState() const;
    void ChangeSkinData() override;
    bool SizeAble = true;
    bool SystemMenu = true;
    bool MinimizeButton = true;
    bool MaximizeButton = true;
    bool CloseButton = true;
    bool Draggable = true;
    TNotifyEvent OnRestore;
    TNotifyEvent OnMaximize;
    TNotifyEvent OnMinimize;
    // The form tells its WM_SIZE kind (SIZE_*): a change of state raises its event.
    void WindowSized(WPARAM kind);

private:
    WPARAM sizeKind_ = 0; // SIZE_RESTORED
};

// The window a hint shows in: the skin's hint colours, a frame and the text.
class TspSkinHintWindow : public TspSkinControl {
public:
    explicit TspSkinHintWindow(TComponent* AOwner);
    // The size the text needs, at most MaxWidth wide.
    TRect CalcHintRect(int MaxWidth, const std::string& Hint);
    // Shows the window at a screen rectangle with the text.
    void ActivateHint(const TRect& Rect, const std::string& Hint);
    void ReleaseHandle();

protected:
    void PaintSkin(QPainter& p) override { PaintDefault(p); }
    void PaintDefault(QPainter& p) override;
};

// The hint component: one hint window, shown and hidden on request.
class TspSkinHint : public TspSkinComponent {
public:
    explicit TspSkinHint(TComponent* AOwner);
    bool Active = true;
    void ActivateHint(const TPoint& P, const std::string& Hint);
    void HideHint();
    bool IsVisible() const;
    TspSkinHintWindow* HintWindow();
    void ChangeSkinData() override;

private:
    TspSkinHintWindow* window_ = nullptr;
};

// A popup menu drawn from the skin's menu-item entry ("menuitem", else "MENUITEM"), or in the
// skin's menu colours when the skin has none. The menu's Images give the items' pictures.
class TspSkinPopupMenu : public TPopupMenu, public TspSkinBinding {
    SP_SKIN_BINDING_MEMBERS
public:
    explicit TspSkinPopupMenu(TComponent* AOwner);
    ~TspSkinPopupMenu() override;
    // Where Popup's X lies on the menu.
    TspPopupAlignment Alignment = spaLeft;
    void Popup(int X, int Y) override;
    // Shows the menu with its left edge, right edge or centre at X and its top at Y, kept on
    // the screen (Alignment stays as it is).
    void PopupAligned(int X, int Y, TspPopupAlignment A);
    // The style sheet the menu is shown with when the skin has no menu-item entry.
    std::string MenuStyleSheet() const;
    // The menu-item entry the items are drawn from; null when the skin has none.
    TspDataSkinMenuItem* MenuItemRecord() const;
    // An item with a handler is drawn by it over its skinned background; an empty handler
    // gives the item back to the skin. A freed item loses its handler.
    void SetItemDrawHandler(TMenuItem* Item, TspMenuDrawItemEvent Handler);
    bool HasItemDrawHandler(TMenuItem* Item) const;
    // The menu on the screen, or null.
    QMenu* ActiveMenu() const { return active_; }
    TNotifyEvent OnMenuClose;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Keyed as components: a freed item is only a component by the time it is dropped.
    std::map<const TComponent*, TspMenuDrawItemEvent> handlers_;
    QPointer<QMenu> active_;
};

// The form's main menu in the skin's colours, its drop-down items drawn like the popup menu's.
class TspSkinMainMenu : public TMainMenu, public TspSkinBinding {
    SP_SKIN_BINDING_MEMBERS
public:
    explicit TspSkinMainMenu(TComponent* AOwner);
    // Shows the menu as the form's menu bar in the skin's colours.
    void AttachTo(TForm* form);
    std::string MenuBarStyleSheet() const;

private:
    // Rebuilds the drop-down menus with pictures and gives them the skin's look.
    void Restyle();
};

// The component that puts a main menu on the form as a skinned bar.
class TspSkinMainMenuBar : public TspSkinComponent {
public:
    explicit TspSkinMainMenuBar(TComponent* AOwner);
    TspSkinMainMenu* MainMenu() const { return menu_; }
    void SetMainMenu(TspSkinMainMenu* m);
    void ChangeSkinData() override;

private:
    TspSkinMainMenu* menu_ = nullptr;
};

// The captions and hints of the skinned system menu, edit menu and message buttons
// ("MI_MINCAPTION=Mi&nimize", "EDIT_COPY=Copy", ...) and their character set.
class TspResourceStrData : public TComponent {
public:
    explicit TspResourceStrData(TComponent* AOwner);
    ~TspResourceStrData() override;
    TStrings* ResStrings() const { return strings_.get(); }
    int Charset = 1; // DEFAULT_CHARSET
    // The text of a name, or the built-in English one, or empty.
    std::string GetResStr(const std::string& name) const;

private:
    std::unique_ptr<TStringList> strings_;
};
// The built-in English texts of the names above.
std::string SkinResStrDefault(const std::string& name);
