// Magnetic windows: top-level windows snap to the screens' work areas and to each other, and a
// window can drag the windows stuck to it along.
#pragma once

#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Magnetic {

// The edge of the moving window that meets something.
enum TKivMagneticSide { msNone = 0, msLeft = 1, msTop = 2, msRight = 3, msBottom = 4 };
// A set of sides, one bit per value.
using TKivMagneticSides = unsigned;
constexpr TKivMagneticSides SideBit(TKivMagneticSide s) {
    return 1u << s;
}

// What the functions read of the windows and screens. The default reads the class library's
// windows and Qt's screens; tests put in a fake.
class TWindowSystem {
public:
    virtual ~TWindowSystem() = default;
    virtual TRect WindowRect(HWND wnd) const;
    virtual std::vector<TRect> WorkAreas() const;
};
const TWindowSystem& WindowSystem();
// Takes over `system`; nullptr puts back the default.
void SetWindowSystem(std::unique_ptr<TWindowSystem> system);

bool IsMagnetic(int a, int b, int size);
TKivMagneticSide IsMagnetic(const TRect& other, const TRect& moving, int size);
// `rect` is the moving window's proposed rectangle, adjusted in place.
TKivMagneticSide PositionChanging(HWND other, HWND moving, int size, TRect& rect);
TKivMagneticSide SizeChanging(HWND other, HWND moving, int size, TRect& rect);
TKivMagneticSides ScreenMagnetic(HWND wnd, int size, TRect& rect);

} // namespace Magnetic

class TKivMagneticManager;

// Put on a form: hooks its window procedure and reports moves and resizes to the manager.
class TKivMagnetic : public TComponent {
public:
    explicit TKivMagnetic(TComponent* AOwner);
    ~TKivMagnetic() override;

    TKivMagneticManager* MagneticManager() const { return FMagneticManager; }
    void SetMagneticManager(TKivMagneticManager* manager);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    bool FollowMe() const { return FFollowMe; }
    void SetFollowMe(bool value) { FFollowMe = value; }

    TWinControl* Control() const { return FControl; }
    HWND Window() const { return FControl ? FControl->Handle() : nullptr; }
    TRect LastRect;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void NewWndProc(TMessage& message);
    bool SizePasses(const TRect& rect);

    TKivMagneticManager* FMagneticManager = nullptr;
    bool FEnabled = true;
    bool FFollowMe = false;
    TWinControl* FControl = nullptr;
    TComponent* FControlComponent = nullptr; // FControl, readable while it is destroyed
    TWndMethod OldWndProc;
    bool FHooked = false;
};

// Shared by the magnetic windows of a program.
class TKivMagneticManager : public TComponent {
public:
    explicit TKivMagneticManager(TComponent* AOwner);
    ~TKivMagneticManager() override;

    int MagneticSize = 15;
    bool MagneticScreenSide = true;
    bool MagneticWindows() const { return FMagneticWindows; }
    void SetMagneticWindows(bool value);

    void AddMagnetic(TKivMagnetic* m);
    void RemoveMagnetic(TKivMagnetic* m);
    void ExitSizeMove(TKivMagnetic* m);
    bool PositionChanging(TKivMagnetic* m, TRect& rect);
    bool SizeChanging(TKivMagnetic* m, TRect& rect);
    void Move(TKivMagnetic* m);
    void Stick(TKivMagnetic* m, std::set<TKivMagnetic*>& group) const;

    const std::vector<TKivMagnetic*>& Members() const { return FMembers; }
    const std::set<std::pair<TKivMagnetic*, TKivMagnetic*>>& StuckPairs() const {
        return FStuckPairs;
    }
    bool IsStuck(TKivMagnetic* a, TKivMagnetic* b) const { return FStuckPairs.count({a, b}) != 0; }
    TKivMagnetic* Moving() const { return FMoving; }

private:
    enum class TChange { Move, Resize };
    bool DoChanging(TKivMagnetic* m, TRect& rect, TChange change);
    bool StickToScreenSide(TKivMagnetic* m, TRect& rect);
    bool DoChildStickScreen(TKivMagnetic* q, TKivMagnetic* m, TRect& rect);
    bool StickPositionToOtherWindows(TKivMagnetic* m, TRect& rect, bool record);
    bool StickSizeToOtherWindows(TKivMagnetic* m, TRect& rect);
    void StickedToOtherWindows(TKivMagnetic* m, const TRect& rect);
    bool IsTarget(TKivMagnetic* m, TKivMagnetic* m2) const;
    void ErasePairs(TKivMagnetic* a, TKivMagnetic* b);

    bool FMagneticWindows = true;
    std::vector<TKivMagnetic*> FMembers;
    std::set<std::pair<TKivMagnetic*, TKivMagnetic*>> FStuckPairs;
    TKivMagnetic* FMoving = nullptr;
};
