// A skinned column of picture buttons, one per image of three image lists (resting, hot and
// down pictures), each with its caption. The button under the mouse grows into its hot
// picture, cross-faded or stretched by a timer; the clicked one stays down like a radio group.
#pragma once

#include "platform/skin/SkinControl.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

enum TKivTypeAnimation { abTransparent, abStretch };
// IsAnimating counts asGrowing and asShrinking as motion; the other three are states in which a
// button stands still.
enum TKivAnimateState { asGrowing, asShrinking, asRest, asFull, asDown };

// State of one picture button. The column holds its buttons through unique_ptr, so a button keeps
// its address when the vector grows, but a pointer from GetButton dies with the button it points
// to.
class TKivAnimateButton {
public:
    void SetHot(bool Value);
    void SetDown(bool Value);
    bool IsAnimating() const { return State == asGrowing || State == asShrinking; }
    void Advance(double step);

    // A new button starts at 0 with State asRest, so it is not animating until something changes
    // its state.
    double Progress = 0;
    bool Hot = false;
    bool Down = false;
    bool Enabled = true;
    double Width = 0, Height = 0;
    TKivAnimateState State = asRest;
    TRect Rect;
    std::string Caption;
    std::string Hint;
    // Copies of the PNG pictures, made once per rebuild.
    QImage SmallBitmap, SelectBitmap;
    // Empty until assigned, and calling an empty std::function throws, so test it before the call.
    // Its arguments have the same types and order as those of ButtonChanged.
    std::function<void(TKivAnimateButton* Sender, int Code)> OnChange;
};

class TKivAnimateButtons : public TspSkinCustomControl {
public:
    explicit TKivAnimateButtons(TComponent* AOwner);
    ~TKivAnimateButtons() override;

    std::function<void(TKivAnimateButtons* Sender, int ButtonIndex)> OnClick;
    TKivTypeAnimation AnimationType() const { return FAnimationType; }
    void SetAnimationType(TKivTypeAnimation Value);
    // Cast to int because button indexes are signed here: FHotIndex and FDownIndex use -1 for no
    // button.
    int ButtonsCount() const { return static_cast<int>(FButtons.size()); }
    TCustomImageList* SmallImage() const { return FSmallImage; }
    // SetList takes the field by reference, so the three image list setters share one routine and
    // differ only in the pointer they hand over.
    void SetSmallImage(TCustomImageList* Value) { SetList(FSmallImage, Value); }
    TCustomImageList* DownImage() const { return FDownImage; }
    void SetDownImage(TCustomImageList* Value) { SetList(FDownImage, Value); }
    TCustomImageList* SelectImage() const { return FSelectImage; }
    void SetSelectImage(TCustomImageList* Value) { SetList(FSelectImage, Value); }
    // A plain field without a setter, so writing it runs no code here. With the default 20 steps,
    // 500 ms gives an interval of 25 ms.
    int AnimationTime = 500;
    // A number of steps, not a step size: a larger value shortens the timer interval. At 500 ms,
    // going from 20 to 50 steps takes the interval from 25 ms to 10 ms.
    int AnimationStep() const { return FAnimationStep; }
    // The timer's interval: AnimationTime / AnimationStep ms, at least 1.
    unsigned AnimationInterval() const;
    // Values below 1 are refused: the step divides the animation time.
    void SetAnimationStep(int Value);
    int BtnInterval() const { return FBtnInterval; }
    void SetBtnInterval(int Value);
    int TextOffset() const { return FTextOffset; }
    void SetTextOffset(int Value);

    TKivAnimateButton* GetButton(int Index) const;
    int IndexOfButton(TKivAnimateButton* Button) const;
    int ButtonAt(int X, int Y);
    void ButtonChanged(TKivAnimateButton* Button, int Code);
    void UpdateButtons();
    void RebuildButtons();
    void SetButtonsCount(int n);

    int HotIndex() const { return FHotIndex; }
    int DownIndex() const { return FDownIndex; }
    TTimer* AnimationTimer() const { return FAnimationTimer; }
    TTimer* HintTimer() const { return FHintTimer; }
    double Step() const { return FStep; }
    bool ImagesChanged() const { return FImagesChanged; }

protected:
    void Resize() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseLeave() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void PaintSkin(QPainter& p) override;
    void PaintDefault(QPainter& p) override;

private:
    void SetList(TCustomImageList*& field, TCustomImageList* Value);
    void ImageListChange();
    void HintTimerTimer();
    void DrawButtons(QPainter& p);
    void DrawFade(QPainter& p, int i);
    int CaptionHeight();
    QImage ImageOf(const TCustomImageList* list, const QImage& copy, int i) const;

    std::vector<std::unique_ptr<TKivAnimateButton>> FButtons;
    // Starts at -1, which is outside the valid indexes 0 to ButtonsCount() - 1, as does
    // FDownIndex.
    int FHotIndex = -1;
    int FDownIndex = -1;
    TTimer* FAnimationTimer = nullptr;
    TTimer* FHintTimer = nullptr;
    // The default matches FAnimationStep's default: 1 / 20 = 0.05.
    double FStep = 0.05;
    // Owned here and declared after FButtons, so it is destroyed before the buttons are, as
    // members go in reverse order.
    std::unique_ptr<TChangeLink> FImageChangeLink;
    // Starts true, so a new control already counts its pictures as changed before a list is
    // assigned.
    bool FImagesChanged = true;
    std::string FSavedHint;
    TKivTypeAnimation FAnimationType = abTransparent;
    // The three lists start null and may be set one at a time, so code using one must cope with
    // the others missing.
    TCustomImageList* FSmallImage = nullptr;
    TCustomImageList* FDownImage = nullptr;
    TCustomImageList* FSelectImage = nullptr;
    int FAnimationStep = 20;
    int FBtnInterval = 20;
    int FTextOffset = 0;
};
