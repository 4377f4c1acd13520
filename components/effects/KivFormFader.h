// Veils a windowed control with a layer that fades in and out: black, a blurred and darkened
// snapshot of the control, or a tiled texture. The veil is a child layer of the control's form
// painted with alpha, so no compositing window manager is needed.
#pragma once

#include "components/effects/KivMessageObserver.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

#include <QImage>

enum FormFaderType { enBlend = 0, enBlur = 1, enTexture = 2 };

// The veil: black under an optional picture, both drawn at the current alpha.
class TKivFadeVeil : public TCustomControl {
public:
    explicit TKivFadeVeil(TComponent* AOwner);
    int AlphaBlendValue() const { return FAlpha; }
    void SetAlphaBlendValue(int value);
    // The picture over the black; a null image shows black alone.
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return FPicture; }

protected:
    void PaintWindow(QPainter* painter) override;

private:
    int FAlpha = 0;
    QImage FPicture;
};

class TKivFormFader : public TComponent {
public:
    explicit TKivFormFader(TComponent* AOwner);

    // The veiled control (this name hides the component owner on purpose).
    TWinControl* Owner() const { return FOwner; }
    void SetOwner(TWinControl* value);
    int FadeTime = 300;
    FormFaderType FadeEffect = enBlend;

    bool Initialize();
    void Show();
    void Hide();
    void ProcessTimer(TObject* Sender);
    void DrawBackground();
    void LoadBackground();
    void ProcessFormRetMessage(CWPRETSTRUCT* info);
    void ProcessFormRetMessageParent(CWPRETSTRUCT* info);
    void CalcSize(TRect& rect);
    void CalcPos(TRect& rect);

    TKivFadeVeil* FadeForm = nullptr;
    TForm* OwnerForm = nullptr;
    TKivMessageObserver* OwnerObserver = nullptr;
    TKivMessageObserver* FormObserver = nullptr;
    TTimer* FadeTimer = nullptr;
    int LastWidth = 0, LastHeight = 0;
    bool Hiding = true;
    int Elapsed = 0;
    int TargetAlpha = 254;
    double Alpha = 0;

    // The blur of a 32-bit bottom-up picture buffer, in place, as the veil draws it.
    static void BlurAndDarken(std::vector<unsigned char>& buffer, int width, int height);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TWinControl* FOwner = nullptr;
    TPoint ControlScreenCorner() const;
    void Place(bool reloadTexture);
    void KeepOnTop();
};
