// Hooks a control's window procedure to report when it gains or loses the keyboard focus.
#pragma once

#include <functional>

#include "platform/vcl/Controls.h"

namespace AppCtrlEvents {

using TFocusMessageEvent = std::function<void(TControl* Control, TMessage& Message)>;
using TFocusChangedEvent = std::function<void(TControl* Control, bool Focused)>;

class CAdditionalEvents {
public:
    // Control is the variable that holds the control; when it holds one, the hook goes in
    // place of the control's window procedure.
    explicit CAdditionalEvents(TControl*& Control);
    // Puts the kept window procedure back when the variable still holds a control.
    ~CAdditionalEvents();
    CAdditionalEvents(const CAdditionalEvents&) = delete;
    CAdditionalEvents& operator=(const CAdditionalEvents&) = delete;

    // Bound in preference to OnFocusChanged for the matching message.
    TFocusMessageEvent OnSetFocus;
    TFocusMessageEvent OnKillFocus;
    TFocusChangedEvent OnFocusChanged;

private:
    void Hook(TMessage& Message);

    TControl*& control_;
    TWndMethod oldWndProc_;
};

} // namespace AppCtrlEvents
