// Watches every message one windowed control receives, just before and just after its window
// procedure, without replacing the procedure. All observers share one pair of thread hooks; a
// window property names the observer responsible for the window.
#pragma once

#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Hooks.h"

#include <functional>
#include <vector>

class TKivMessageObserver : public TComponent {
public:
    explicit TKivMessageObserver(TComponent* AOwner);
    ~TKivMessageObserver() override;

    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool value);
    TWinControl* Target() const { return FTarget; }
    virtual void SetTarget(TWinControl* value);

    std::function<void(CWPSTRUCT* info)> OnWndProcEnter;
    std::function<void(CWPRETSTRUCT* info)> OnWndProcExit;

    virtual bool Initialize();
    virtual void Deinitialize();
    virtual void HandleForm();
    virtual void UnhandleForm();
    virtual bool ProcessFormMessage(CWPSTRUCT* info);
    virtual void ProcessFormRetMessage(CWPRETSTRUCT* info);

    bool Initialized() const { return FInitialized; }
    bool Attached() const { return FAttached; }
    const std::vector<TKivMessageObserver*>& Followers() const { return FFollowers; }

    // The shared state, for tests and tools.
    static int ObserverCount();
    static bool HooksInstalled();
    static const std::vector<TKivMessageObserver*>* WaitingObservers();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    static LRESULT WndProcHook(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT WndProcRetHook(int code, WPARAM wParam, LPARAM lParam);
    static TKivMessageObserver* ObserverOf(HWND wnd);
    TWinControl* LiveTarget() const;
    void LetGo();
    bool Designing() const { return ComponentState().Contains(csDesigning); }

    bool FInitialized = false;
    bool FEnabled = true;
    bool FAttached = false;
    TWinControl* FTarget = nullptr;
    std::vector<TKivMessageObserver*> FFollowers; // not owned
    TKivMessageObserver* FPrimary = nullptr;      // whose Followers hold this one
    TComponent* FTargetComponent = nullptr;       // FTarget, readable while it is destroyed
};
