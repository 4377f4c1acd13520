/*
 * Animates a panel's height between its minimum and maximum constraints on the calling thread,
 * pumping messages between steps. Expand and Collapse call the owner before the move, let MoveTo
 * do it, then record the new state and call the owner again. Because pumped messages can destroy
 * the object, MoveTo's result decides whether members may still be touched.
 */
#include "app/settings/ControlExpander.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/Threads.h"

std::atomic<bool> ExpanderRunFlag{true};

std::function<void(int ms)> CControlExpander::SleepHook;

void CControlExpander::Attach(TCustomPanel* panel, bool expanded) {
    control_ = panel;
    expanded_ = expanded;
    // Integer division: a height of 205 gives steps of 20.
    step_ = panel ? panel->Height() / 10 : 0;
}

bool CControlExpander::MoveTo(int target) {
    if (!control_)
        return true;
    // A negative step means no animation: the height jumps straight to the target.
    if (step_ < 0) {
        control_->SetHeight(target);
        return true;
    }
    if (step_ == 0)
        return true;
    // A local copy keeps the token readable after the object is gone.
    const std::shared_ptr<bool> alive = alive_;
    // The panel may grow or shrink; each step goes towards the target and ends on it.
    while (ExpanderRunFlag && control_->Height() != target) {
        const int h = control_->Height();
        // Clamping makes the last step shorter: from 100 to 205 by 20 it passes 200 and ends on
        // 205.
        const int next = h < target ? std::min(h + step_, target) : std::max(h - step_, target);
        control_->SetHeight(next);
        if (control_->Height() == h)
            break; // the constraints refuse the move
        Application->ProcessMessages();
        if (!*alive)
            return false;
        if (SleepHook)
            SleepHook(5);
        else
            Sleep(5);
        if (!*alive)
            return false;
    }
    return true;
}

void CControlExpander::Expand() {
    if (!ExpanderRunFlag)
        return;
    if (OnBeforeExpand)
        OnBeforeExpand(control_);
    // A false result means this object no longer exists, so return without touching a member.
    if (control_ && control_->Height() < control_->Constraints()->MaxHeight() &&
        !MoveTo(control_->Constraints()->MaxHeight()))
        return;
    expanded_ = true;
    if (ExpanderRunFlag && OnAfterExpand)
        OnAfterExpand(control_, true);
}

void CControlExpander::Collapse() {
    if (!ExpanderRunFlag)
        return;
    if (OnBeforeCollapse)
        OnBeforeCollapse(control_);
    if (control_ && control_->Height() > control_->Constraints()->MinHeight() &&
        !MoveTo(control_->Constraints()->MinHeight()))
        return;
    expanded_ = false;
    if (ExpanderRunFlag && OnAfterCollapse)
        OnAfterCollapse(control_, true);
}
