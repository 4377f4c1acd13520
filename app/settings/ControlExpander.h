// Opens and closes one panel by changing its height between its size constraints, at once or
// in small animated steps on the UI thread, with the owner's callbacks before and after.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/vcl/ExtCtrls.h"

// Cleared once when the main window starts closing; every running or later animation stops.
extern std::atomic<bool> ExpanderRunFlag;

class CControlExpander {
public:
    using AfterEvent = std::function<void(TCustomPanel* control, bool flag)>;
    using BeforeEvent = std::function<void(TCustomPanel* control)>;

    CControlExpander() = default;
    ~CControlExpander() { *alive_ = false; }
    CControlExpander(const CControlExpander&) = delete;
    CControlExpander& operator=(const CControlExpander&) = delete;
    // Binds the panel; the step becomes a tenth of its current height.
    void Attach(TCustomPanel* panel, bool expanded);
    void SetStep(int step) { step_ = step; }
    int Step() const { return step_; }
    bool Expanded() const { return expanded_; }
    bool Active() const { return active_; }
    void Expand();
    void Collapse();
    void Stop() { active_ = false; }

    AfterEvent OnAfterExpand;
    AfterEvent OnAfterCollapse;
    BeforeEvent OnBeforeExpand;
    BeforeEvent OnBeforeCollapse;

    // Sleeps between animation steps; replaceable so that tests need not wait.
    static std::function<void(int ms)> SleepHook;

private:
    // Answers false when the owner freed the expander while a step pumped messages.
    bool MoveTo(int target);
    // The pumped messages can free the expander (the window closes mid-animation); a running
    // animation holds this token and touches no member once it reads false.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    TCustomPanel* control_ = nullptr;
    int step_ = 10;
    bool expanded_ = true;
    bool active_ = true;
};
