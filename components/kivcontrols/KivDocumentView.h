// Shows the plain text of an RTF file scrolling slowly over a background picture, like film
// credits. The user can grab the text and drag it, and change speed and direction with the
// mouse wheel.
#pragma once

#include <memory>
#include <string>

#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/graphics/Picture.h"

class TKivDocumentView : public TCustomControl {
public:
    explicit TKivDocumentView(TComponent* AOwner);
    ~TKivDocumentView() override;

    TPicture* PictureBack() const { return pictureBack_.get(); }
    // Copies the picture and shows it in the front image.
    void SetPictureBack(const TPicture* p);
    bool PictureStretch() const { return pictureStretch_; }
    void SetPictureStretch(bool v);
    std::string FileName = "License Agreement.rtf";
    int MaxStep() const { return maxStep_; }
    void SetMaxStep(int v);
    // Pixels per second; negative scrolls downwards.
    int ScrollSpeed() const { return scrollSpeed_; }
    void SetScrollSpeed(int v) { scrollSpeed_ = v; }
    int HideDelay() const { return hideDelay_; }
    void SetHideDelay(int v);
    bool ControlScrollSpeedOnClick = false;
    bool ControlScrollSpeedOnExecute = false;

    // Loads (unless running) and starts the scrolling.
    void Execute();
    void Stop();
    // A running view stops; a stopped one runs on from where it is.
    void Pause();
    void UpdateScrollSpeedOnMouseWheel(int delta);
    void LoadDocument();
    // Composes the visible part and puts it on the screen.
    void Show();
    // Copies an image's picture into the front image.
    void SetPicture(TImage* image);

    bool Running() const;
    double Position() const { return position_; }
    void SetPosition(double p) { position_ = p; }
    // The scroll timer (25 ms); its OnTimer moves the text one step.
    TTimer* ScrollTimer() const { return timer_; }
    // One step of the scroll timer.
    void TimerTick();
    // What Show last composed (null before the first load).
    TBitmap* Composition() const { return composition_.get(); }
    TBitmap* TextBitmap() const { return textBitmap_.get(); }
    TImage* FrontImage() const { return frontImage_; }

protected:
    void WndProc(TMessage& Message) override;
    void PaintWindow(QPainter* painter) override;

private:
    void ImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImageMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ImageMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ViewMouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos,
                        bool& Handled);
    void ViewResize(TObject* Sender);
    void StepSpeed(int step);
    void ShowBackInFront();

    std::unique_ptr<TPicture> pictureBack_;
    bool pictureStretch_ = true;
    int maxStep_ = 30;
    int scrollSpeed_ = 5;
    int hideDelay_ = 0;

    TImage* backImage_ = nullptr;
    TImage* frontImage_ = nullptr;
    TTimer* timer_ = nullptr;
    std::unique_ptr<TBitmap> textBitmap_;
    std::unique_ptr<TBitmap> background_;
    std::unique_ptr<TBitmap> composition_;
    HFONT fontHandle_ = nullptr;
    double position_ = 0;
    int anchor_ = 0;
    bool dragging_ = false;
    TCursor savedCursor_ = crDefault;
    bool latch_ = false;
};
