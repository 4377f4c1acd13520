/*
 * Routes message boxes and the beep through replaceable hooks, falling back to the class library
 * or Qt while a hook is empty, and spreads a skin over a component tree. Each hook accessor
 * returns a reference to one shared function object, so assigning through it binds the hook for
 * all later calls.
 */
#include "app/settings/SettingsHooks.h"

#include <QApplication>

#include "platform/skin/SkinButtons.h"
#include "platform/skin/SkinEdits.h"
#include "platform/skin/SkinForms.h"
#include "platform/skin/SkinPanels.h"
#include "platform/vcl/Forms.h"

namespace settings {

// Walks the ownership tree depth first. The skinned types are tried by cast one after another, and
// the first match takes the skin.
void ApplySkinData(TComponent* root, TspSkinData* skin) {
    if (!root)
        return;
    for (int i = 0; i < root->ComponentCount(); ++i) {
        TComponent* c = root->Components(i);
        if (auto* x = dynamic_cast<TspSkinControlOf<TCustomControl>*>(c))
            x->SetSkinData(skin);
        else if (auto* g = dynamic_cast<TspSkinControlOf<TGraphicControl>*>(c))
            g->SetSkinData(skin);
        else if (auto* p = dynamic_cast<TspSkinPanel*>(c))
            p->SetSkinData(skin);
        else if (auto* e = dynamic_cast<TspSkinCustomEdit*>(c))
            e->SetSkinData(skin);
        else if (auto* l = dynamic_cast<TspSkinStdLabel*>(c))
            l->SetSkinData(skin);
        else if (auto* m = dynamic_cast<TspSkinPopupMenu*>(c))
            m->SetSkinData(skin);
        // Runs for unskinned components too, since a plain container may own skinned ones.
        ApplySkinData(c, skin);
    }
}

MessageDlgFn& MessageDlgHook() {
    // Created on first use, so a hook can be bound even during static initialisation.
    static MessageDlgFn hook;
    return hook;
}

int ShowMessageDlg(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons) {
    if (MessageDlgHook())
        return MessageDlgHook()(text, kind, buttons);
    return MessageDlg(text, kind, buttons, 0);
}

MessageDlgExFn& MessageDlgExHook() {
    static MessageDlgExFn hook;
    return hook;
}

int ShowMessageDlgEx(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                     const std::vector<std::string>& extraButtons, const std::string& checkCaption,
                     bool& checked) {
    if (MessageDlgExHook())
        return MessageDlgExHook()(text, kind, buttons, extraButtons, checkCaption, checked);
    if (extraButtons.empty())
        return MessageDlg(text, kind, buttons, 0);
    // Extra button i borrows the i-th standard button, and the answer is mapped back below. With
    // two extras, Yes answers 20 and No answers 21, while Cancel keeps its own result because no
    // third extra claimed it.
    const TMsgDlgBtn standIns[] = {mbYes, mbNo, mbCancel};
    TMsgDlgButtons set = buttons;
    for (size_t i = 0; i < extraButtons.size() && i < 3; ++i)
        set << standIns[i];
    const int r = MessageDlg(text, kind, set, 0);
    if (r == mrYes)
        return kMrExtraButton;
    if (r == mrNo && extraButtons.size() > 1)
        return kMrExtraButton + 1;
    if (r == mrCancel && extraButtons.size() > 2)
        return kMrExtraButton + 2;
    return r;
}

std::function<void()>& BeepHook() {
    static std::function<void()> hook;
    return hook;
}

void Beep() {
    if (BeepHook())
        BeepHook()();
    else
        QApplication::beep();
}

} // namespace settings
