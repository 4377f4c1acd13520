// Runs the timeline host as a real window on an X server, drags with synthetic mouse events
// and checks a screenshot of the screen. Usage: timeline_xvfb_host <out.png>.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdio>

#include "components/timelinectl/tests/TimelineHost.h"
#include "platform/vcl/ExtCtrls.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        // A missing argument ends the run with code 2 before the application and its window exist.
        std::fprintf(stderr, "usage: %s out.png\n", argv[0]);
        return 2;
    }
    Application->Initialize();
    // Stays 1 if the loop ends before the timer handler has finished, so an early close counts as
    // a failure.
    int result = 1;
    {
        TimelineHost host;
        auto* shot = new TTimer(host.form);
        shot->SetInterval(300);
        int tries = 0;
        // Capturing locals by reference works because Run() below blocks inside this scope.
        shot->OnTimer = [&](TObject*) {
            QWindow* window = host.form->Peer()->windowHandle();
            // Polls every 300 ms until the window is exposed; the 30th tick, after about 9
            // seconds, goes ahead regardless.
            if ((!window || !window->isExposed()) && ++tries < 30)
                return;
            // Stopped first, since processEvents below could otherwise deliver another tick and
            // start the drags again.
            shot->SetEnabled(false);
            std::string errors = host.DragAll();
            QCoreApplication::processEvents();
            const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            const TPoint origin = host.form->ClientToScreen(TPoint(0, 0));
            errors += host.CheckPicture(image, origin.x, origin.y);
            image.save(argv[1]);
            std::printf("platform %s: %s\n", qPrintable(QGuiApplication::platformName()),
                        errors.empty() ? "ok" : errors.c_str());
            result = errors.empty() ? 0 : 1;
            Application->Terminate();
        };
        Application->Run();
    }
    return result;
}
