// Two magnetic forms in a real X session under a window manager: the window manager moves
// one near the other and near the screen's edge (as at the end of a user's drag), and it
// snaps; a resize that brings an edge near the other form snaps too. Prints what it saw;
// exit 0 when every snap happened.
#include "components/effects/KivMagnetic.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Threads.h"

#include <QProcess>
#include <QWidget>

#include <cstdio>
#include <string>

namespace {

bool PumpUntil(const std::function<bool()>& done, int ms) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > static_cast<DWORD>(ms))
            return false;
        Application->ProcessMessages();
        Sleep(10);
    }
    return true;
}

// Asks the window manager to move the window, as xdotool does for a user's script.
void WindowManagerMove(TForm* f, int x, int y) {
    QProcess::execute("xdotool", {"windowmove", QString::number(f->Peer()->winId()),
                                  QString::number(x), QString::number(y)});
}

} // namespace

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    Application->Initialize();
    auto* manager = new TKivMagneticManager(nullptr);
    auto make = [&](int l, int t, int w, int h) {
        auto* f = new TForm(nullptr);
        f->SetBounds(l, t, w, h);
        f->Show();
        auto* m = new TKivMagnetic(f);
        m->SetMagneticManager(manager);
        return f;
    };
    TForm* a = make(100, 100, 300, 200);
    TForm* b = make(600, 400, 200, 150);
    PumpUntil([] { return false; }, 800); // mapped and placed by the window manager
    const TRect ar = a->BoundsRect();

    // 12 px right of the other form, 8 px lower: flush, tops aligned.
    WindowManagerMove(b, ar.right + 12, ar.top + 8);
    const bool beside =
        PumpUntil([&] { return b->Left() == ar.right && b->Top() == ar.top; }, 5000);
    std::printf("beside: %d,%d (want %d,%d)\n", b->Left(), b->Top(), ar.right, ar.top);

    // Near the left edge of the screen's work area: flush with it.
    WindowManagerMove(b, 9, 400);
    const bool edge = PumpUntil([&] { return b->Left() == 0; }, 5000);
    std::printf("edge: %d,%d\n", b->Left(), b->Top());

    // Resized so that its right edge comes 8 px short of the other form: it reaches it.
    WindowManagerMove(b, ar.left - 230, ar.top);
    PumpUntil([&] { return b->Left() == ar.left - 230; }, 5000);
    QProcess::execute("xdotool", {"windowsize", QString::number(b->Peer()->winId()),
                                  QString::number(222), QString::number(b->Height())});
    const bool sized = PumpUntil([&] { return b->Left() + b->Width() == ar.left; }, 5000);
    std::printf("sized: left %d width %d (want right edge %d)\n", b->Left(), b->Width(), ar.left);

    delete a;
    delete b;
    delete manager;
    return beside && edge && sized ? 0 : 1;
}
