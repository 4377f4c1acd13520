/*
 * Swaps a control's WindowProc for a lambda that reports focus messages to the bound events, then
 * hands each message to the kept procedure, so the events run before the control's own handling.
 * The lambda captures this; the destructor therefore takes the hook out.
 */
#include "app/thumbnails/ControlsEvents.h"

namespace AppCtrlEvents {

CAdditionalEvents::CAdditionalEvents(TControl*& Control) : control_(Control) {
    if (!control_)
        return;
    oldWndProc_ = control_->WindowProc;
    control_->WindowProc = [this](TMessage& m) { Hook(m); };
}

CAdditionalEvents::~CAdditionalEvents() {
    // control_ refers to the owner's variable, so setting that variable to null beforehand keeps
    // this from touching a deleted control.
    if (control_ && oldWndProc_)
        control_->WindowProc = oldWndProc_;
}

void CAdditionalEvents::Hook(TMessage& Message) {
    TControl* control = control_;
    if (Message.Msg == WM_SETFOCUS) {
        if (OnSetFocus)
            OnSetFocus(control, Message);
        else if (OnFocusChanged)
            OnFocusChanged(control, true);
    } else if (Message.Msg == WM_KILLFOCUS) {
        if (OnKillFocus)
            OnKillFocus(control, Message);
        else if (OnFocusChanged)
            OnFocusChanged(control, false);
    }
    if (oldWndProc_)
        oldWndProc_(Message);
}

} // namespace AppCtrlEvents
