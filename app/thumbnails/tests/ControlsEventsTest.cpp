// The focus hook: focus messages reach the bound handlers (the message handlers before the
// flag handler), every message still reaches the control, and the hook comes out cleanly.
#include "app/thumbnails/ControlsEvents.h"
#include "app/thumbnails/tests/ThumbTestSupport.h"

#include <memory>

using AppCtrlEvents::CAdditionalEvents;

namespace {

// Records what reaches its own window procedure.
class RecordingControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Compared whole by the tests, so the order of arrival counts as well as the messages
    // themselves.
    std::vector<UINT> seen;

protected:
    void WndProc(TMessage& m) override {
        // Only these three messages are noted. Anything else the control receives, such as
        // painting or sizing, would upset the exact lists the tests compare.
        if (m.Msg == WM_SETFOCUS || m.Msg == WM_KILLFOCUS || m.Msg == WM_USER + 5)
            seen.push_back(m.Msg);
        TCustomControl::WndProc(m);
    }
};

// Each test gets a new control and a separate variable that points to it. The hook is built on the
// variable, not on the owning pointer, so a test can empty the variable while the control lives
// on.
class FocusHook : public ::testing::Test {
protected:
    void SetUp() override {
        control = std::make_unique<RecordingControl>(nullptr);
        var = control.get();
    }
    std::unique_ptr<RecordingControl> control;
    TControl* var = nullptr;
    std::vector<std::pair<TControl*, bool>> changes;
};

TEST_F(FocusHook, ReportsGainAndLossAndPassesEveryMessageOn) {
    // A local of the test body, so the hook ends before the fixture destroys the control.
    CAdditionalEvents hook(var);
    hook.OnFocusChanged = [&](TControl* c, bool f) { changes.emplace_back(c, f); };
    // Perform runs the window procedure directly, so the results can be checked without pumping
    // messages.
    control->Perform(WM_SETFOCUS);
    control->Perform(WM_USER + 5);
    control->Perform(WM_KILLFOCUS);
    // The user message adds no entry here, although it appears in the control's own list below.
    EXPECT_EQ(changes, (std::vector<std::pair<TControl*, bool>>{{var, true}, {var, false}}));
    EXPECT_EQ(control->seen, (std::vector<UINT>{WM_SETFOCUS, WM_USER + 5, WM_KILLFOCUS}));
}

TEST_F(FocusHook, MessageHandlersComeBeforeTheFlagHandler) {
    CAdditionalEvents hook(var);
    std::vector<UINT> messages;
    hook.OnFocusChanged = [&](TControl* c, bool f) { changes.emplace_back(c, f); };
    hook.OnSetFocus = [&](TControl*, TMessage& m) { messages.push_back(m.Msg); };
    control->Perform(WM_SETFOCUS);
    control->Perform(WM_KILLFOCUS);
    EXPECT_EQ(messages, (std::vector<UINT>{WM_SETFOCUS}));
    // OnSetFocus took the gain. The loss had no message handler yet, so it fell to the flag
    // handler.
    EXPECT_EQ(changes, (std::vector<std::pair<TControl*, bool>>{{var, false}}));
    hook.OnKillFocus = [&](TControl*, TMessage& m) { messages.push_back(m.Msg); };
    control->Perform(WM_KILLFOCUS);
    EXPECT_EQ(messages, (std::vector<UINT>{WM_SETFOCUS, WM_KILLFOCUS}));
    // With OnKillFocus bound, the second loss goes there and the count stays at 1.
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(FocusHook, AfterTheHookTheControlGetsItsMessagesDirectly) {
    {
        CAdditionalEvents hook(var);
        hook.OnFocusChanged = [&](TControl* c, bool f) { changes.emplace_back(c, f); };
    }
    control->Perform(WM_SETFOCUS);
    control->Perform(WM_KILLFOCUS);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(control->seen, (std::vector<UINT>{WM_SETFOCUS, WM_KILLFOCUS}));
}

TEST_F(FocusHook, RealFocusChangesAreReported) {
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 200, 100);
    auto* a = new RecordingControl(form.get());
    a->SetParent(form.get());
    a->SetBounds(0, 0, 50, 20);
    auto* b = new RecordingControl(form.get());
    b->SetParent(form.get());
    b->SetBounds(60, 0, 50, 20);
    TControl* edit = a;
    // Declared after the form, so the hook is destroyed first, while the control it is attached to
    // still exists.
    CAdditionalEvents hook(edit);
    hook.OnFocusChanged = [&](TControl* c, bool f) { changes.emplace_back(c, f); };
    form->Show();
    a->SetFocus();
    // The result is ignored on purpose: if focus never comes, the test is skipped below instead of
    // failing.
    thumbtest::PumpUntil([&] { return !changes.empty(); }, 500);
    b->SetFocus();
    thumbtest::PumpUntil([&] { return changes.size() >= 2; }, 500);
    if (changes.empty())
        GTEST_SKIP() << "the platform gives no keyboard focus";
    EXPECT_EQ(changes.front(), std::make_pair(edit, true));
    // Only the first and last reports are compared, so further ones in between do no harm. If the
    // loss never arrived, the last entry would still be the gain and this would fail.
    EXPECT_EQ(changes.back(), std::make_pair(edit, false));
}

TEST_F(FocusHook, NoControlMeansNoHook) {
    TControl* none = nullptr;
    {
        CAdditionalEvents hook(none);
        none = control.get(); // set later: the hook was never installed
    }
    control->Perform(WM_SETFOCUS);
    EXPECT_EQ(control->seen, (std::vector<UINT>{WM_SETFOCUS}));
    // The variable emptied before the hook ends: nothing is put back.
    {
        CAdditionalEvents hook(var);
        var = nullptr;
    }
    SUCCEED();
}

} // namespace
