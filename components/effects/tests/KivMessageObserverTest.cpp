// Message observers on real controls: shared hooks, primaries and followers, re-created windows.
#include "components/effects/KivMessageObserver.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/tests/VclTestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tests put a panel on a form, attach observers to it, send a message or change the window,
// and compare the order of the enter and exit callbacks. Observe wires an observer's handlers to
// log_ and sizes_; Ping clears log_, sends WM_USER + 7 and returns what was logged. The form owns
// these observers, so deleting it in TearDown also frees those still alive, and only then can the
// static count and the hooks be checked for leftovers.
class MessageObserver : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = new TForm(nullptr);
        form_->SetBounds(10, 10, 300, 200);
        panel_ = new TPanel(form_);
        panel_->SetParent(form_);
        panel_->SetBounds(5, 5, 100, 50);
    }
    void TearDown() override {
        delete form_;
        EXPECT_EQ(TKivMessageObserver::ObserverCount(), 0);
        EXPECT_FALSE(TKivMessageObserver::HooksInstalled());
    }
    // An observer owned by the form that logs what it sees as "<tag><enter|exit><msg>".
    TKivMessageObserver* Observe(const std::string& tag, TWinControl* target) {
        auto* o = new TKivMessageObserver(form_);
        o->OnWndProcEnter = [this, tag](CWPSTRUCT* i) {
            // Other window messages pass here as well; logging just this one keeps the expected
            // order exact.
            if (i->message == WM_USER + 7)
                log_.push_back(tag + ">");
        };
        o->OnWndProcExit = [this, tag](CWPRETSTRUCT* i) {
            // The result is part of the entry, so "a<0" means that a saw the window procedure
            // return 0.
            if (i->message == WM_USER + 7)
                log_.push_back(tag + "<" + std::to_string(i->lResult));
            if (i->message == WM_SIZE)
                sizes_.push_back(tag);
        };
        // The target comes last, so the handlers are in place before the first message can arrive.
        o->SetTarget(target);
        return o;
    }
    std::vector<std::string> Ping() {
        log_.clear();
        panel_->Perform(WM_USER + 7);
        return log_;
    }

    TForm* form_ = nullptr;
    TPanel* panel_ = nullptr;
    std::vector<std::string> log_, sizes_;
};

using Log = std::vector<std::string>;

TEST_F(MessageObserver, PrimaryThenFollowersAroundTheWindowProcedure) {
    TKivMessageObserver* a = Observe("a", panel_);
    TKivMessageObserver* b = Observe("b", panel_);
    TKivMessageObserver* c = Observe("c", panel_);
    EXPECT_EQ(TKivMessageObserver::ObserverCount(), 3);
    // The first observer on a window is its primary; later ones follow in the order they were
    // attached.
    EXPECT_EQ(a->Followers(), (std::vector<TKivMessageObserver*>{b, c}));
    EXPECT_EQ(Ping(), (Log{"a>", "b>", "c>", "a<0", "b<0", "c<0"}));

    // Messages made from Qt events pass the hooks too.
    panel_->SetBounds(5, 5, 120, 60);
    // sizes_ is not cleared anywhere, so this also shows that each observer saw exactly one
    // WM_SIZE since it was attached.
    EXPECT_EQ(sizes_, (Log{"a", "b", "c"}));

    // The primary leaves: the first follower takes over the rest.
    a->SetEnabled(false);
    EXPECT_EQ(b->Followers(), std::vector<TKivMessageObserver*>{c});
    EXPECT_EQ(Ping(), (Log{"b>", "c>", "b<0", "c<0"}));
    // A follower leaves alone.
    delete c;
    EXPECT_EQ(Ping(), (Log{"b>", "b<0"}));
    // Initialize again on an initialized observer counts nothing twice.
    EXPECT_TRUE(b->Initialize());
    // Of three observers one is disabled and one deleted, which leaves 1: a disabled observer does
    // not count.
    EXPECT_EQ(TKivMessageObserver::ObserverCount(), 1);
    EXPECT_EQ(Ping(), (Log{"b>", "b<0"}));
}

TEST_F(MessageObserver, ARecreatedWindowIsFollowedByAllItsObservers) {
    TKivMessageObserver* a = Observe("a", panel_);
    TKivMessageObserver* b = Observe("b", panel_);
    const HWND before = panel_->Handle();
    panel_->RecreateWnd();
    // With an unchanged handle the checks below would prove nothing.
    ASSERT_NE(panel_->Handle(), before);
    EXPECT_TRUE(a->Attached());
    EXPECT_TRUE(b->Attached());
    EXPECT_TRUE(TKivMessageObserver::WaitingObservers()->empty());
    // The follower let go first at WM_DESTROY, so it waits first and becomes the primary.
    EXPECT_EQ(Ping(), (Log{"b>", "a>", "b<0", "a<0"}));
}

TEST_F(MessageObserver, TheLastObserverTakesTheHooksAndTheTargetMayGoFirst) {
    TKivMessageObserver* a = Observe("a", panel_);
    ASSERT_TRUE(TKivMessageObserver::HooksInstalled());
    a->SetEnabled(false);
    EXPECT_FALSE(TKivMessageObserver::HooksInstalled());
    // Without hooks there is no waiting list at all: the pointer is null, not an empty list.
    EXPECT_EQ(TKivMessageObserver::WaitingObservers(), nullptr);
    a->SetEnabled(true);
    EXPECT_TRUE(TKivMessageObserver::HooksInstalled());

    TKivMessageObserver* b = Observe("b", panel_);
    delete panel_;
    panel_ = nullptr;
    EXPECT_EQ(a->Target(), nullptr);
    EXPECT_EQ(b->Target(), nullptr);
    // Losing the target differs from being disabled: both observers still count and keep the hooks
    // installed.
    EXPECT_TRUE(TKivMessageObserver::HooksInstalled());
    EXPECT_EQ(TKivMessageObserver::ObserverCount(), 2);
}

TEST_F(MessageObserver, AHandlerMayDetachAFollowerWhileTheListIsWalked) {
    TKivMessageObserver* a = Observe("a", panel_);
    TKivMessageObserver* b = Observe("b", panel_);
    TKivMessageObserver* c = Observe("c", panel_);
    // This replaces the logging exit handler, so no "a<0" is expected below. b leaves before its
    // own exit call and logs none, while c is still reached.
    a->OnWndProcExit = [&](CWPRETSTRUCT* i) {
        if (i->message == WM_USER + 7)
            b->SetEnabled(false);
    };
    Ping();
    EXPECT_EQ(log_, (Log{"a>", "b>", "c>", "c<0"}));
    EXPECT_EQ(a->Followers(), std::vector<TKivMessageObserver*>{c});
}

class DesignObserver : public TKivMessageObserver {
public:
    DesignObserver() : TKivMessageObserver(nullptr) { SetComponentState(csDesigning, true); }
};

TEST_F(MessageObserver, AtDesignTimeValuesAreOnlyStored) {
    // The observer has no owner and dies with the test body, before TearDown counts.
    DesignObserver o;
    o.SetTarget(panel_);
    o.SetEnabled(false);
    o.SetEnabled(true);
    EXPECT_EQ(o.Target(), panel_);
    EXPECT_FALSE(o.Initialized());
    EXPECT_FALSE(TKivMessageObserver::HooksInstalled());
}

} // namespace
