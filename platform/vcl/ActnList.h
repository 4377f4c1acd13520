// Actions: TAction (caption, state, shortcut, OnExecute / OnUpdate) shared by controls and
// menu items, grouped in a TActionList whose shortcuts the owning form serves.
#pragma once

#include <functional>
#include <vector>

#include "platform/vcl/Menus.h"

class TActionList;

class TBasicAction : public TComponent {
public:
    using TComponent::TComponent;
    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;
    // Runs OnExecute (or the list's OnExecute); false when nothing handled it.
    virtual bool Execute();
    virtual bool Update();
};

class TAction : public TBasicAction {
public:
    explicit TAction(TComponent* AOwner);
    ~TAction() override;
    TActionList* ActionList() const { return list_; }
    void SetActionList(TActionList* l);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& c);
    bool Checked() const { return checked_; }
    void SetChecked(bool v);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& h);
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut sc) { shortCut_ = sc; }
    int ImageIndex = -1;
    std::string Category;
    bool AutoCheck = false;
    int GroupIndex = 0;
    bool Execute() override;

    // Clients (controls, menu items) follow the action's state through these.
    void AddClient(TComponent* c, std::function<void(TAction*)> apply);
    void RemoveClient(TComponent* c);

protected:
    void Notification(TComponent* c, TOperation op) override;

private:
    void Changed();
    TActionList* list_ = nullptr;
    std::string caption_, hint_;
    bool checked_ = false, enabled_ = true, visible_ = true;
    TShortCut shortCut_ = 0;
    std::vector<std::pair<TComponent*, std::function<void(TAction*)>>> clients_;
    friend class TActionList;
};

using TActionEvent = std::function<void(TBasicAction* Action, bool& Handled)>;

class TActionList : public TComponent {
public:
    explicit TActionList(TComponent* AOwner);
    ~TActionList() override;
    int ActionCount() const { return static_cast<int>(actions_.size()); }
    TAction* Actions(int i) const { return actions_.at(i); }
    TCustomImageList* Images = nullptr;
    TActionEvent OnExecute;
    TActionEvent OnUpdate;
    // Runs the enabled action with this shortcut (after OnUpdate); true when one ran.
    bool IsShortCut(TShortCut sc);
    // Calls every action's Update (what the idle loop does).
    void UpdateActions();

private:
    std::vector<TAction*> actions_;
    friend class TAction;
};

// Binds a control to an action: caption, enabled, visible, hint follow it; a click runs it.
void LinkControlToAction(TControl* control, TAction* action);
void LinkMenuItemToAction(TMenuItem* item, TAction* action);
