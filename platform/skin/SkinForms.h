// Skinning of forms and their popups: the form skinner, the hint and its window, the popup
// menu, and the resource strings of the skinned system menus.
#pragma once

#include "platform/skin/SkinControl.h"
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

// A popup menu in the skin's menu colours.
class TspSkinPopupMenu : public TPopupMenu, public TspSkinBinding {
    SP_SKIN_BINDING_MEMBERS
public:
    explicit TspSkinPopupMenu(TComponent* AOwner);
    void Popup(int X, int Y) override;
    // The style sheet the menu is shown with.
    std::string MenuStyleSheet() const;
    TNotifyEvent OnMenuClose;
};

// The form's main menu in the skin's menu colours.
class TspSkinMainMenu : public TMainMenu, public TspSkinBinding {
    SP_SKIN_BINDING_MEMBERS
public:
    explicit TspSkinMainMenu(TComponent* AOwner);
    // Shows the menu as the form's menu bar in the skin's colours.
    void AttachTo(TForm* form);
    std::string MenuBarStyleSheet() const;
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
