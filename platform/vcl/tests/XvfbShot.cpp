// Runs a form as a real window on an X server through Application->Run and saves a screenshot
// of the screen. Usage: vcl_xvfb_shot <out.png>; exits 0 when the window's pixels are there.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdio>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s out.png\n", argv[0]);
        return 2;
    }
    Application->Initialize();
    Application->SetTitle("Folioport");
    TForm* form;
    Application->CreateForm(form);
    form->SetCaption("Folioport window test");
    form->SetBounds(40, 40, 360, 220);
    form->SetColor(RGB(230, 230, 230));
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(20, 20, 150, 80);
    panel->SetColor(clRed);
    panel->SetCaption("Panel");
    auto* button = new TButton(form);
    button->SetParent(form);
    button->SetBounds(200, 30, 120, 30);
    button->SetCaption("Convert");
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(20, 120, 300, 24);
    edit->SetText("book.fb2");
    auto* status = new TStatusBar(form);
    status->SetParent(form);
    status->SetSimpleText("Ready");

    // A timer takes the picture once the window is on the screen, then ends the loop.
    int result = 1;
    auto* shot = new TTimer(form);
    shot->SetInterval(300);
    shot->OnTimer = [&](TObject*) {
        QWindow* window = form->Peer()->windowHandle();
        if (!window || !window->isExposed())
            return;
        shot->SetEnabled(false);
        QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        TPoint p = panel->ClientToScreen(TPoint(10, 10));
        QRgb px = image.pixel(p.x, p.y) & 0xFFFFFF;
        std::printf("platform %s, screenshot %dx%d, panel pixel at (%d,%d) = %06x\n",
                    qPrintable(QGuiApplication::platformName()), image.width(), image.height(), p.x,
                    p.y, px);
        if (image.save(argv[1]) && px == 0xFF0000)
            result = 0;
        Application->Terminate();
    };
    // Never hang a test run on a window that does not appear.
    auto* guard = new TTimer(form);
    guard->SetInterval(10000);
    guard->OnTimer = [](TObject*) { Application->Terminate(); };
    Application->Run();
    delete form;
    return result;
}
