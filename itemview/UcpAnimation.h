// Animations that tick at whole multiples of 10 ms from one clock per process, the connectors
// that attach a group of them to a manager, and the manager that runs the clock at the finest
// interval any playing animation needs. UI thread only; only the clock's sleep runs elsewhere.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "itemview/UcpThreadTimer.h"

class UcpAnimation;
class UcpAnimationConnector;
class UcpAnimationManager;

class IAnimationReceiver {
public:
    virtual ~IAnimationReceiver() = default;
    virtual void AnimationTick(UcpAnimation* Animation) = 0;
};

enum UcpAnimationState { ucpasStopped = 0, ucpasPlaying = 1, ucpasPaused = 2 };

class UcpAnimation {
public:
    explicit UcpAnimation(IAnimationReceiver* Receiver = nullptr);
    virtual ~UcpAnimation();
    UcpAnimation(const UcpAnimation&) = delete;
    UcpAnimation& operator=(const UcpAnimation&) = delete;

    // Without a manager these do nothing.
    virtual void Play();
    virtual void Stop();  // resets the tick count
    virtual void Pause(); // keeps the tick count
    virtual void Connect(UcpAnimationConnector* Connector);
    virtual void Disconnect();

    // In 10 ms units; only powers of two are taken.
    void SetIntervalMultiplier(int M);
    int IntervalMultiplier() const { return multiplier_; }
    // Milliseconds played: tick count x multiplier x 10.
    double GetTime() const { return static_cast<double>(tickCount_) * multiplier_ * 10; }
    int TickCount() const { return tickCount_; }
    UcpAnimationState State() const { return state_; }
    UcpAnimationManager* Manager() const { return manager_; }
    UcpAnimationConnector* Connector() const { return connector_; }

    std::function<void(UcpAnimation* Sender)> OnTick;

protected:
    virtual void AnimationTick();

private:
    friend class UcpAnimationManager;
    friend class UcpAnimationConnector;
    void DoAnimationTick();

    int tickCount_ = 0;
    int multiplier_ = 8;
    UcpAnimationState state_ = ucpasStopped;
    UcpAnimationManager* manager_ = nullptr;
    UcpAnimationConnector* connector_ = nullptr;
    IAnimationReceiver* receiver_ = nullptr;
};

class UcpAnimationConnector {
public:
    UcpAnimationConnector();
    virtual ~UcpAnimationConnector();
    UcpAnimationConnector(const UcpAnimationConnector&) = delete;
    UcpAnimationConnector& operator=(const UcpAnimationConnector&) = delete;

    void ConnectAnimation(UcpAnimation* Animation);
    void DisconnectAnimation(UcpAnimation* Animation);
    void DisconnectAllAnimations();
    void AttachToManager(UcpAnimationManager* Manager);
    void DetachManager();

    UcpAnimationManager* Manager() const { return manager_; }
    int AnimationCount() const { return static_cast<int>(animations_.size()); }

private:
    std::vector<UcpAnimation*> animations_;
    UcpAnimationManager* manager_ = nullptr;
};

class UcpAnimationManager {
public:
    UcpAnimationManager();
    virtual ~UcpAnimationManager();
    UcpAnimationManager(const UcpAnimationManager&) = delete;
    UcpAnimationManager& operator=(const UcpAnimationManager&) = delete;

    void AttachConnector(UcpAnimationConnector* Connector);
    void DetachConnector(UcpAnimationConnector* Connector);
    void ConnectAnimation(UcpAnimation* Animation);
    void DisconnectAnimation(UcpAnimation* Animation);
    void StopAll();
    void DisconnectAll();

    // Told by the animations.
    void AnimationStateChanged(UcpAnimation* Animation);
    void AnimationMultiplierChanged(UcpAnimation* Animation);

    UcpThreadTimer* Timer() const { return timer_.get(); }
    int TickTotal() const { return tickTotal_; }
    int PlayingCount() const { return static_cast<int>(playing_.size()); }
    int ConnectorCount() const { return static_cast<int>(connectors_.size()); }

    // The manager shared by every container of the process: the first user makes it, the
    // last one frees it (and so ends the clock's thread).
    static UcpAnimationManager* AcquireShared();
    static void ReleaseShared();
    static UcpAnimationManager* Shared();

private:
    void OnTimerTick();

    bool* freedDuringTick_ = nullptr;
    std::unique_ptr<UcpThreadTimer> timer_;
    int tickTotal_ = 0;
    std::vector<UcpAnimationConnector*> connectors_;
    std::vector<UcpAnimation*> playing_;
    std::vector<UcpAnimation*> idle_;
};
