// Menus and shortcuts: TMenuItem, TMainMenu, TPopupMenu; TShortCut helpers.
#pragma once

#include <functional>

#include <QMenuBar>
#include <QPointer>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

class QMenu;
class QAction;
class TCustomImageList;
class TForm;

// A key with modifier bits, as the class library packs it.
using TShortCut = WORD;
inline constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;
TShortCut ShortCut(WORD key, TShiftState shift);
void ShortCutToKey(TShortCut sc, WORD& key, TShiftState& shift);
// "Ctrl+S", "Shift+F5", "Del"...; 0 for text that names no shortcut.
TShortCut TextToShortCut(const std::string& text);
std::string ShortCutToText(TShortCut sc);
// Removes the '&' accelerator marks ("&&" stays one '&').
std::string StripHotkey(const std::string& caption);

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& c);
    bool Checked() const { return checked_; }
    void SetChecked(bool v);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool RadioItem() const { return radioItem_; }
    void SetRadioItem(bool v) { radioItem_ = v; }
    BYTE GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(BYTE g) { groupIndex_ = g; }
    bool AutoCheck = false;
    int ImageIndex = -1;
    std::string Hint;
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut sc);
    TObject* Action() const { return action_; }
    void SetAction(TObject* a);
    bool IsLine() const { return caption_ == "-"; }

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int i) const { return items_.at(i); }
    TMenuItem* operator[](int i) const { return Items(i); }
    TMenuItem* Parent() const { return parent_; }
    int MenuIndex() const;
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    void Delete(int index);
    void Clear();
    int IndexOf(const TMenuItem* item) const;
    TMenuItem* Find(const std::string& caption) const;

    // Runs the action or OnClick (and AutoCheck / radio grouping).
    virtual void Click();
    TNotifyEvent OnClick;

    // Builds a Qt menu (submenus included) of the items; clicks come back to Click. Items
    // with an ImageIndex in `images` show that picture.
    void FillQMenu(QMenu* menu, TCustomImageList* images = nullptr);
    // Runs the item whose shortcut this is (visible and enabled ones); true when one ran.
    bool DispatchShortCut(TShortCut sc);
    // Internal: the owning menu changed (rebuild the bar).
    std::function<void()> OnMenuChanged;

private:
    void Changed();
    std::string caption_;
    bool checked_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    bool radioItem_ = false;
    BYTE groupIndex_ = 0;
    TShortCut shortCut_ = 0;
    TObject* action_ = nullptr;
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
};

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    TMenuItem* Items() const { return items_; }
    TCustomImageList* Images = nullptr;
    bool IsShortCut(TShortCut sc) { return items_->DispatchShortCut(sc); }

protected:
    TMenuItem* items_;
};

class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent* AOwner);
    // Shows the menu as the form's menu bar.
    void AttachTo(TForm* form);
    QMenuBar* MenuBar() const { return bar_; }

private:
    void Rebuild();
    QPointer<QMenuBar> bar_;
};

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* AOwner);
    // Shows the menu at a screen point; the clicked item's Click runs from the event loop.
    virtual void Popup(int X, int Y);
    TComponent* PopupComponent = nullptr;
    bool AutoPopup = true;
    TNotifyEvent OnPopup;
};

namespace vcl {
// Test hook: answers the item to click instead of showing the menu (null: none clicked).
using PopupHook = std::function<TMenuItem*(TPopupMenu* menu, int x, int y)>;
PopupHook SetPopupHook(PopupHook hook);
// Shortcut providers the forms ask before handing a key to the focused control.
using ShortCutProvider = std::function<bool(TComponent* component, TShortCut sc)>;
void RegisterShortCutProvider(ShortCutProvider provider);
bool DispatchShortCut(TComponent* root, TShortCut sc);
} // namespace vcl
