/*
 * Builds the splash window and controls the one instance of it through free functions. ShowSplash
 * makes and paints it, SetSplashProgress moves its gauge, and CloseSplash fills the gauge and
 * frees the window. They share one file-level pointer, and progress or close calls made while it
 * is null do nothing.
 */
#include "app/main/Splash.h"

#include "app/dialogs/DialogEnv.h"
#include "platform/lang/SiLang.h"
#include "platform/skin/SkinControls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/graphics/Bitmap.h"
#include "platform/vcl/graphics/Picture.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace {

constexpr const char* kSiteAddress = "https://www.dravemont.example/";

// Owns the window, which is made without an owner; CloseSplash deletes it and sets this back to
// null.
TSplashForm* splash = nullptr;

// The splash picture: the program's name on a gradient.
void PaintSplashPicture(TImage* image) {
    QImage picture(500, 200, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient g(0, 0, 500, 200);
    g.setColorAt(0, QColor(0x1d, 0x3b, 0x6e));
    g.setColorAt(1, QColor(0x3f, 0x7c, 0xc4));
    p.fillRect(picture.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Dravemont Paperwick"));
    // Ends the painting before the picture is handed to the image control.
    p.end();
    image->Picture()->Bitmap()->SetImage(picture);
}

} // namespace

// The picture fills the top 200 of 240 rows, the gauge lies over its last two rows, from 198 to
// 213, and the label's place is below.
TSplashForm::TSplashForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("SplashForm");
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    SetClientWidth(500);
    SetClientHeight(240);
    pnlSplash = vcl::MakeChild<TspSkinPanel>(this, this, "pnlSplash");
    pnlSplash->SetAlign(alClient);
    imgSplash = vcl::MakeChild<TImage>(this, pnlSplash, "imgSplash", 0, 0, 500, 200);
    PaintSplashPicture(imgSplash);
    lblSite = vcl::MakeChild<TLabel>(this, pnlSplash, "lblSite", 0, 218, 500, 16);
    lblSite->SetVisible(false);
    ProgressBar = vcl::MakeChild<TspSkinGauge>(this, pnlSplash, "ProgressBar", 0, 198, 500, 15);
    ProgressBar->SetSkinDataName("gauge");
    // Read once here, so the shared skin data must be set before the splash is made, as WinMain
    // does.
    ProgressBar->SetSkinData(appdlg::SkinData());
    ProgressBar->SetMinValue(0);
    ProgressBar->SetMaxValue(100);
    ProgressBar->SetValue(0);
    ProgressBar->SetEnabled(false);
    siLang1 = CreateFormLang(this, "TSplashForm", "siLang1");
    lblSite->SetCaption(kSiteAddress);
    OnShow = [this](TObject* s) { FormShow(s); };
}

void TSplashForm::FormShow(TObject*) {
    // Fully opaque: nothing to change here.
}

void ShowSplash() {
    if (splash)
        return;
    splash = new TSplashForm(nullptr);
    splash->ProgressBar->SetValue(0);
    splash->Show();
    // The message loop is not running yet, so the window is painted and pending messages are
    // handled by hand.
    splash->Repaint();
    Application->ProcessMessages();
}

// With the gauge at 40, setting 20 leaves it at 40, while adding 20 makes it 60.
void SetSplashProgress(int value, bool add) {
    if (!splash)
        return;
    TspSkinGauge* gauge = splash->ProgressBar;
    if (add)
        gauge->SetValue(gauge->Value() + value);
    else if (value > gauge->Value())
        gauge->SetValue(value);
    splash->Repaint();
    gauge->Repaint();
}

// May be called twice: WinMain's exception handlers call it whether or not the splash has already
// gone.
void CloseSplash() {
    SetSplashProgress(100, false);
    delete splash;
    splash = nullptr;
}

TSplashForm* CurrentSplash() {
    return splash;
}
