/*
 * Drives any number of animations from one timer. An animation reaches a manager directly or
 * through a connector, which passes its whole group on when it is attached or detached. The
 * manager keeps connected animations in an idle or a playing list; Play, Stop and Pause set the
 * state first and then let the manager move the animation and adjust the timer. The timer runs in
 * steps of 10 times the smallest multiplier needed, and each tick reaches the animations whose
 * multiplier divides the running total.
 */
#include "itemview/UcpAnimation.h"

#include <algorithm>

namespace {

template <class T> bool Contains(const std::vector<T*>& v, const T* x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

template <class T> bool Remove(std::vector<T*>& v, const T* x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it == v.end())
        return false;
    v.erase(it);
    return true;
}

UcpAnimationManager* g_shared = nullptr;
int g_sharedUsers = 0;

} // namespace

// ---------------------------------------------------------------------------------------------

UcpAnimation::UcpAnimation(IAnimationReceiver* Receiver) : receiver_(Receiver) {}

UcpAnimation::~UcpAnimation() {
    Disconnect();
    // An animation connected straight to a manager must not stay in its lists.
    if (manager_)
        manager_->DisconnectAnimation(this);
}

// Does nothing without a manager, so an unconnected animation keeps its state and has to be played
// again once connected.
void UcpAnimation::Play() {
    if (state_ == ucpasPlaying || !manager_)
        return;
    state_ = ucpasPlaying;
    manager_->AnimationStateChanged(this);
}

// Stopping resets the tick count, while Pause keeps it; for the manager both simply mean idle.
void UcpAnimation::Stop() {
    if (state_ == ucpasStopped || !manager_)
        return;
    state_ = ucpasStopped;
    tickCount_ = 0;
    manager_->AnimationStateChanged(this);
}

void UcpAnimation::Pause() {
    if (state_ == ucpasPaused || !manager_)
        return;
    state_ = ucpasPaused;
    manager_->AnimationStateChanged(this);
}

void UcpAnimation::SetIntervalMultiplier(int M) {
    // Only powers of two pass: 8 & 7 is 0, but 6 & 5 is 4. Of two powers of two the smaller
    // divides the larger, so a timer running at the smallest multiplier hits the multiples of all
    // the others exactly.
    if (M <= 0 || (M & (M - 1)) != 0 || M == multiplier_)
        return;
    multiplier_ = M;
    if (manager_)
        manager_->AnimationMultiplierChanged(this);
}

void UcpAnimation::Connect(UcpAnimationConnector* Connector) {
    if (Connector == connector_)
        return;
    // The old connector has to be left first, because ConnectAnimation ignores an animation that
    // already has one.
    if (connector_)
        connector_->DisconnectAnimation(this);
    if (Connector)
        Connector->ConnectAnimation(this);
}

void UcpAnimation::Disconnect() {
    if (!connector_)
        return;
    // Stop needs manager_, which the next call may clear.
    Stop();
    connector_->DisconnectAnimation(this);
}

void UcpAnimation::DoAnimationTick() {
    ++tickCount_;
    AnimationTick();
}

void UcpAnimation::AnimationTick() {
    if (receiver_)
        receiver_->AnimationTick(this);
    if (OnTick)
        OnTick(this);
}

// ---------------------------------------------------------------------------------------------

UcpAnimationConnector::UcpAnimationConnector() = default;

UcpAnimationConnector::~UcpAnimationConnector() {
    // Done while the manager is still attached, so that the animations are stopped and leave its
    // lists too.
    DisconnectAllAnimations();
    DetachManager();
}

void UcpAnimationConnector::ConnectAnimation(UcpAnimation* Animation) {
    if (!Animation || Animation->connector_)
        return;
    animations_.push_back(Animation);
    Animation->connector_ = this;
    if (manager_)
        manager_->ConnectAnimation(Animation);
}

void UcpAnimationConnector::DisconnectAnimation(UcpAnimation* Animation) {
    if (!Animation || !Remove(animations_, Animation))
        return;
    Animation->connector_ = nullptr;
    if (manager_)
        manager_->DisconnectAnimation(Animation);
}

void UcpAnimationConnector::DisconnectAllAnimations() {
    // Each Disconnect shortens the list, so the loop takes the front element again instead of
    // iterating.
    while (!animations_.empty()) {
        UcpAnimation* a = animations_.front();
        a->Disconnect();
        Remove(animations_, a); // in case Disconnect found nothing to do
    }
}

void UcpAnimationConnector::AttachToManager(UcpAnimationManager* Manager) {
    if (Manager == manager_)
        return;
    if (manager_)
        DetachManager();
    // Must be set before AttachConnector, which calls back into this method; the second call then
    // sees the same manager and returns.
    manager_ = Manager;
    if (!manager_)
        return;
    manager_->AttachConnector(this);
    for (UcpAnimation* a : animations_)
        manager_->ConnectAnimation(a);
}

void UcpAnimationConnector::DetachManager() {
    if (!manager_)
        return;
    UcpAnimationManager* m = manager_;
    for (UcpAnimation* a : animations_)
        m->DisconnectAnimation(a);
    // Cleared before DetachConnector, which calls DetachManager again; with the pointer still set
    // the two would call each other endlessly.
    manager_ = nullptr;
    m->DetachConnector(this);
}

// ---------------------------------------------------------------------------------------------

UcpAnimationManager::UcpAnimationManager() : timer_(std::make_unique<UcpThreadTimer>()) {
    timer_->SetEnabled(false);
    timer_->OnTimer = [this](TObject*) { OnTimerTick(); };
}

UcpAnimationManager::~UcpAnimationManager() {
    // Tells an OnTimerTick still running further up the stack that its object is gone.
    if (freedDuringTick_)
        *freedDuringTick_ = true;
    // Stopping the animations still uses the timer, so the timer is destroyed last.
    DisconnectAll();
    timer_.reset();
}

// Each call must be paired with one ReleaseShared; the last release deletes the manager, and a
// later call creates a new one.
UcpAnimationManager* UcpAnimationManager::AcquireShared() {
    if (!g_shared)
        g_shared = new UcpAnimationManager();
    ++g_sharedUsers;
    return g_shared;
}

void UcpAnimationManager::ReleaseShared() {
    if (g_sharedUsers == 0)
        return;
    if (--g_sharedUsers == 0) {
        delete g_shared;
        g_shared = nullptr;
    }
}

UcpAnimationManager* UcpAnimationManager::Shared() {
    return g_shared;
}

void UcpAnimationManager::AttachConnector(UcpAnimationConnector* Connector) {
    if (!Connector)
        return;
    if (!Contains(connectors_, Connector))
        connectors_.push_back(Connector);
    Connector->AttachToManager(this);
}

void UcpAnimationManager::DetachConnector(UcpAnimationConnector* Connector) {
    if (!Connector)
        return;
    Remove(connectors_, Connector);
    Connector->DetachManager();
}

void UcpAnimationManager::ConnectAnimation(UcpAnimation* Animation) {
    if (!Animation || Animation->manager_)
        return;
    Animation->manager_ = this;
    idle_.push_back(Animation);
}

void UcpAnimationManager::DisconnectAnimation(UcpAnimation* Animation) {
    if (!Animation || Animation->manager_ != this)
        return;
    // Must come while manager_ is still set, or Stop would do nothing. It moves a playing
    // animation to the idle list, from which it is then removed.
    Animation->Stop();
    Animation->manager_ = nullptr;
    Remove(idle_, Animation);
    Remove(playing_, Animation);
}

void UcpAnimationManager::StopAll() {
    // With the timer off, AnimationStateChanged skips recalculating the interval for each
    // animation stopped below.
    timer_->SetEnabled(false);
    timer_->SetInterval(10);
    // Stop removes entries from playing_, so the loop runs over a copy.
    const std::vector<UcpAnimation*> playing = playing_;
    for (UcpAnimation* a : playing)
        a->Stop();
}

void UcpAnimationManager::DisconnectAll() {
    StopAll();
    // Connectors take their own animations with them; the loops after this handle those connected
    // directly.
    while (!connectors_.empty())
        DetachConnector(connectors_.front());
    while (!idle_.empty())
        DisconnectAnimation(idle_.front());
    while (!playing_.empty())
        DisconnectAnimation(playing_.front());
}

void UcpAnimationManager::AnimationStateChanged(UcpAnimation* Animation) {
    if (!Animation)
        return;
    if (Animation->State() == ucpasPlaying) {
        if (!Contains(idle_, Animation))
            return;
        const int m = Animation->IntervalMultiplier();
        if (!playing_.empty()) {
            const int current = timer_->Interval() / 10;
            if (m != current) {
                // If a multiplier of 2 joins one of 4, the interval drops from 40 to 20.
                timer_->SetInterval(std::min(m, current) * 10);
                tickTotal_ = 0;
            }
        } else {
            timer_->SetInterval(m * 10);
            tickTotal_ = 0;
            timer_->SetEnabled(true);
        }
        Remove(idle_, Animation);
        playing_.push_back(Animation);
        return;
    }
    if (!Remove(playing_, Animation))
        return;
    idle_.push_back(Animation);
    if (!timer_->Enabled())
        return;
    if (playing_.empty()) {
        timer_->SetEnabled(false);
    } else {
        int finest = playing_.front()->IntervalMultiplier();
        for (UcpAnimation* a : playing_)
            finest = std::min(finest, a->IntervalMultiplier());
        timer_->SetInterval(finest * 10);
        // The total must restart when the step grows: left at 3 with a step of 4 it would run 7,
        // 11, 15 and never be divisible by 4.
        tickTotal_ = 0;
    }
}

void UcpAnimationManager::AnimationMultiplierChanged(UcpAnimation* Animation) {
    if (!Animation)
        return;
    // The interval is only ever lowered here. An animation raised from 1 to 4 keeps the interval
    // of 10 and still ticks on every fourth timer tick.
    timer_->SetInterval(std::min(Animation->IntervalMultiplier(), timer_->Interval() / 10) * 10);
}

void UcpAnimationManager::OnTimerTick() {
    // The total counts in units of 10. With multipliers 1 and 4 the interval is 10, so the first
    // animation ticks at 1, 2, 3, 4 and the second only at 4.
    tickTotal_ += timer_->Interval() / 10;
    // A tick handler may stop or disconnect animations, this one or others.
    const std::vector<UcpAnimation*> playing = playing_;
    // ... or free the manager itself (the last container closed by a tick).
    bool freed = false;
    freedDuringTick_ = &freed;
    for (UcpAnimation* a : playing) {
        // The list is searched before the pointer is used, since an earlier handler in this pass
        // may have stopped or destroyed the animation.
        if (Contains(playing_, a) && tickTotal_ % a->IntervalMultiplier() == 0)
            a->DoAnimationTick();
        // After the manager is freed no member may be touched, not even to clear freedDuringTick_;
        // the flag itself lives on this stack frame.
        if (freed)
            return;
    }
    freedDuringTick_ = nullptr;
}
