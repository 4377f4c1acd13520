// The splash window shown while the program starts: a picture and a progress gauge.
#pragma once

#include "platform/vcl/Forms.h"

class TImage;
class TLabel;
class TsiLang;
class TspSkinGauge;
class TspSkinPanel;

class TSplashForm : public TForm {
public:
    explicit TSplashForm(TComponent* AOwner);

    void FormShow(TObject* Sender);

    TspSkinPanel* pnlSplash;
    TImage* imgSplash;
    TLabel* lblSite;
    TspSkinGauge* ProgressBar;
    TsiLang* siLang1;
};

// At most one splash at a time.
void ShowSplash();
// Adds `value` to the gauge, or sets it when it is higher than the gauge's (never back).
void SetSplashProgress(int value, bool add);
// Completes the gauge and frees the splash.
void CloseSplash();
// The splash on show, or null.
TSplashForm* CurrentSplash();
