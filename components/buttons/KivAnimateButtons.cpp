/*
 * Shows a vertical strip of picture buttons with captions, where the button under the mouse grows
 * or fades to another picture and a pressed one stays down. The shortest of three image lists
 * decides how many buttons there are. Mouse handlers change the state of single buttons and start
 * a timer; UpdateButtons, called by that timer and after state changes, moves the animations on,
 * computes the rectangles and asks for a repaint. Painting and hit testing both rely on those
 * rectangles, so a change of size or state has to pass through UpdateButtons before it shows.
 */
#include "components/buttons/KivAnimateButtons.h"

#include "platform/skin/SkinData.h"
#include "platform/vcl/Forms.h"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kSampleText = "Qhlgyj";

// Rounds towards zero, so an edge at -2.7 lands on -2, not -3.
int Trunc(double v) {
    return static_cast<int>(std::trunc(v));
}

} // namespace

// ---- TKivAnimateButton

void TKivAnimateButton::SetHot(bool Value) {
    // A disabled button ignores both values, so it reports no change either.
    if (Value == Hot || !Enabled)
        return;
    Hot = Value;
    if (OnChange)
        OnChange(this, 0);
}

void TKivAnimateButton::SetDown(bool Value) {
    if (Value == Down)
        return;
    Down = Value;
    // Progress goes back to 0 along with the state, which ends a running animation at once.
    State = Value ? asDown : asRest;
    Progress = 0;
    if (OnChange)
        OnChange(this, 1);
}

// Moves Progress by one step and keeps it within 0 to 1. With a step of 0.3, growth goes 0.3, 0.6,
// 0.9 and then 1.2, which is cut to 1 as the state becomes asFull. Other states are left alone.
void TKivAnimateButton::Advance(double step) {
    if (State == asGrowing) {
        Progress += step;
        if (Progress >= 1) {
            State = asFull;
            Progress = 1;
        }
    } else if (State == asShrinking) {
        Progress -= step;
        if (Progress <= 0) {
            State = asRest;
            Progress = 0;
        }
    }
}

// ---- TKivAnimateButtons

TKivAnimateButtons::TKivAnimateButtons(TComponent* AOwner) : TspSkinCustomControl(AOwner) {
    SetParentFont(true);
    FSavedHint = Hint();
    // One link serves all three image lists, so a change in whichever list arrives at the same
    // handler.
    FImageChangeLink = std::make_unique<TChangeLink>();
    FImageChangeLink->OnChange = [this](TObject*) { ImageListChange(); };
    FHintTimer = new TTimer(this);
    FHintTimer->SetEnabled(false);
    FHintTimer->OnTimer = [this](TObject*) { HintTimerTimer(); };
}

TKivAnimateButtons::~TKivAnimateButtons() {
    // The lists may outlive this control, so each has to let go of the link before the link is
    // destroyed.
    for (TCustomImageList* list : {FSmallImage, FDownImage, FSelectImage})
        if (list)
            list->UnRegisterChanges(FImageChangeLink.get());
    while (!FButtons.empty())
        FButtons.pop_back();
}

void TKivAnimateButtons::SetAnimationType(TKivTypeAnimation Value) {
    FAnimationType = Value;
    UpdateButtons();
}

unsigned TKivAnimateButtons::AnimationInterval() const {
    // A timer of interval 0 never fires: a short animation ticks every millisecond instead.
    return static_cast<unsigned>(std::max(1, AnimationTime / FAnimationStep));
}

void TKivAnimateButtons::SetAnimationStep(int Value) {
    // The value divides both here and in AnimationInterval, so zero and below are refused. Ten
    // steps give an FStep of 0.1, and an AnimationTime of 200 then ticks every 20 ms.
    if (Value < 1)
        return;
    FAnimationStep = Value;
    if (FAnimationTimer)
        FAnimationTimer->SetInterval(AnimationInterval());
    FStep = 1.0 / FAnimationStep;
}

void TKivAnimateButtons::SetBtnInterval(int Value) {
    if (Value == FBtnInterval)
        return;
    FBtnInterval = Value;
    UpdateButtons();
}

void TKivAnimateButtons::SetTextOffset(int Value) {
    if (Value == FTextOffset)
        return;
    FTextOffset = Value;
    Invalidate();
}

TKivAnimateButton* TKivAnimateButtons::GetButton(int Index) const {
    return Index >= 0 && Index < ButtonsCount() ? FButtons[Index].get() : nullptr;
}

int TKivAnimateButtons::IndexOfButton(TKivAnimateButton* Button) const {
    for (int i = 0; i < ButtonsCount(); ++i)
        if (FButtons[i].get() == Button)
            return i;
    return -1;
}

// Receives the reports of single buttons: code 0 for the hot mark, 1 for the down mark. The mark
// of the previous holder is cleared through its plain field, not its setter, which would report
// back here and move the index again.
void TKivAnimateButtons::ButtonChanged(TKivAnimateButton* Button, int Code) {
    const int index = IndexOfButton(Button);
    switch (Code) {
    case 0:
        if (TKivAnimateButton* hot = GetButton(FHotIndex); hot && hot != Button)
            hot->Hot = false;
        FHotIndex = index;
        UpdateButtons();
        break;
    case 1:
        if (TKivAnimateButton* down = GetButton(FDownIndex); down && down != Button)
            down->Down = false;
        FDownIndex = index;
        UpdateButtons();
        break;
    case 2:
        if (TKivAnimateButton* hot = GetButton(FHotIndex); hot && hot != Button) {
            hot->Hot = false;
            FHotIndex = -1;
        }
        UpdateButtons();
        break;
    case 3:
        UpdateButtons();
        break;
    default:
        break;
    }
}

// Swaps one of the list fields, passed by reference. The old list is released before the field is
// overwritten, and the field is set before RebuildButtons, which reads it. The free notification
// is what makes Notification hear of the list's end.
void TKivAnimateButtons::SetList(TCustomImageList*& field, TCustomImageList* Value) {
    if (Value == field)
        return;
    if (field) {
        field->UnRegisterChanges(FImageChangeLink.get());
        field->RemoveFreeNotification(this);
    }
    field = Value;
    if (Value) {
        Value->RegisterChanges(FImageChangeLink.get());
        Value->FreeNotification(this);
    }
    RebuildButtons();
}

void TKivAnimateButtons::ImageListChange() {
    // Only a mark is set, so several list changes before the next paint cost a single rebuild.
    FImagesChanged = true;
    Invalidate();
}

void TKivAnimateButtons::RebuildButtons() {
    int count = 0;
    // A button needs a picture in each list: counts of 5, 4 and 5 give 4 buttons, and a missing
    // list gives none.
    if (FSmallImage && FDownImage && FSelectImage)
        count = std::min({FSmallImage->Count(), FDownImage->Count(), FSelectImage->Count()});
    SetButtonsCount(count);
}

// Grows or shrinks at the end only, so the remaining buttons keep their captions and states. An
// index that points at a removed button is reset to -1 before the button goes.
void TKivAnimateButtons::SetButtonsCount(int n) {
    n = std::max(n, 0);
    while (ButtonsCount() < n) {
        auto b = std::make_unique<TKivAnimateButton>();
        b->OnChange = [this](TKivAnimateButton* s, int code) { ButtonChanged(s, code); };
        FButtons.push_back(std::move(b));
    }
    while (ButtonsCount() > n) {
        const int last = ButtonsCount() - 1;
        if (FHotIndex == last)
            FHotIndex = -1;
        if (FDownIndex == last)
            FDownIndex = -1;
        FButtons.pop_back();
    }
    // PNG lists keep alpha: their pictures are copied once here rather than on every paint.
    auto* smallPng = FSmallImage;
    auto* selectPng = FSelectImage;
    for (int i = 0; i < n; ++i) {
        FButtons[i]->SmallBitmap = smallPng ? smallPng->Image(i) : QImage();
        FButtons[i]->SelectBitmap = selectPng ? selectPng->Image(i) : QImage();
    }
    UpdateButtons();
}

// Does layout and animation in one: each call moves running animations on by a step, whether it
// comes from the timer, a resize or a state change.
void TKivAnimateButtons::UpdateButtons() {
    if (FButtons.empty()) {
        Invalidate();
        return;
    }
    const double smallW = FSmallImage ? FSmallImage->Width() : 0;
    const double smallH = FSmallImage ? FSmallImage->Height() : 0;
    const double selectW = FSelectImage ? FSelectImage->Width() : 0;
    const double selectH = FSelectImage ? FSelectImage->Height() : 0;
    const double downW = FDownImage ? FDownImage->Width() : 0;
    const double downH = FDownImage ? FDownImage->Height() : 0;
    const double pitch = smallH + FBtnInterval;
    bool animated = false;
    for (int i = 0; i < ButtonsCount(); ++i) {
        TKivAnimateButton& b = *FButtons[i];
        if (b.IsAnimating()) {
            b.Advance(FStep);
            if (FAnimationType == abStretch) {
                b.Height = smallH + (selectH - smallH) * b.Progress;
                b.Width = smallW + (selectW - smallW) * b.Progress;
            } else {
                // Outside abStretch the rectangle keeps the small size, and the change shows only
                // in how the pictures are drawn.
                b.Height = smallH;
                b.Width = smallW;
            }
            animated = true;
        }
        // Asked again because Advance may just have finished the animation; the button then takes
        // its final size in this same pass. Down outranks hot.
        if (!b.IsAnimating()) {
            if (b.Down) {
                b.Width = downW;
                b.Height = downH;
            } else if (b.Hot) {
                b.Width = selectW;
                b.Height = selectH;
            } else {
                b.Width = smallW;
                b.Height = smallH;
            }
        }
        // Centres are fixed by the small picture, so a growing button spreads both ways without
        // pushing its neighbours. With a small height of 48 and an interval of 12 the pitch is 60
        // and the first centre 30; halfway to a height of 64 the button is 56 high and spans 2 to
        // 58.
        const double centre = (i + 0.5) * pitch;
        b.Rect.top = Trunc(centre - b.Height / 2);
        b.Rect.bottom = Trunc(b.Rect.top + b.Height);
        b.Rect.left = Trunc((Width() - b.Width) / 2);
        b.Rect.right = Trunc(b.Rect.left + b.Width);
    }
    // The pass that ends an animation still counts as animated, so the timer stops one tick later.
    // It is null until the mouse first reaches a button.
    if (!animated && FAnimationTimer)
        FAnimationTimer->SetEnabled(false);
    Invalidate();
}

int TKivAnimateButtons::CaptionHeight() {
    return Canvas()->TextHeight(kSampleText);
}

// Hits either the picture or the caption strip, which runs across the full width. With the centre
// at 30, a text offset of 20 and a text height of 13, the strip covers 50 up to but not including
// 63. Where areas overlap the lower index wins.
int TKivAnimateButtons::ButtonAt(int X, int Y) {
    const int textHeight = CaptionHeight();
    for (int i = 0; i < ButtonsCount(); ++i) {
        const TKivAnimateButton& b = *FButtons[i];
        if (b.Rect.Contains(TPoint(X, Y)))
            return i;
        const int top = Trunc(b.Rect.top + b.Height / 2 + FTextOffset);
        const int bottom = Trunc(b.Rect.top + b.Height / 2 + FTextOffset + textHeight);
        if (X >= 0 && X < Width() && Y >= top && Y < bottom)
            return i;
    }
    return -1;
}

void TKivAnimateButtons::MouseMove(TShiftState Shift, int X, int Y) {
    TspSkinCustomControl::MouseMove(Shift, X, Y);
    const int i = ButtonAt(X, Y);
    // Everything below runs only when the mouse enters another button or leaves them all;
    // otherwise each small move would restart the hint timer.
    if (i == FHotIndex)
        return;
    if (!FAnimationTimer) {
        FAnimationTimer = new TTimer(this);
        FAnimationTimer->OnTimer = [this](TObject*) { UpdateButtons(); };
    }
    // AnimationTime is a plain field: it may have changed since the timer was made.
    FAnimationTimer->SetInterval(AnimationInterval());
    Application->CancelHint();
    FHintTimer->SetEnabled(false);
    if (TKivAnimateButton* hot = GetButton(FHotIndex)) {
        // The pressed button is not animated and keeps its state. Others start shrinking from the
        // Progress they had reached, so leaving halfway does not jump.
        if (FHotIndex != FDownIndex)
            hot->State = asShrinking;
        hot->Hot = false;
    } else {
        // With no hot button the current hint is the control's own, and only then is it saved;
        // later it would be a button's hint.
        FSavedHint = Hint();
    }
    TKivAnimateButton* b = GetButton(i);
    if (b && b->Enabled) {
        if (i != FDownIndex)
            b->State = asGrowing;
        b->Hot = true;
        SetHint(b->Hint);
        FHintTimer->SetEnabled(true);
    } else {
        SetHint(FSavedHint);
    }
    // Set even for a disabled button, so that further moves over it stop at the early return.
    FHotIndex = i;
    FAnimationTimer->SetEnabled(true);
}

void TKivAnimateButtons::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TspSkinCustomControl::MouseDown(Button, Shift, X, Y);
    const int i = ButtonAt(X, Y);
    // Pressing the button that is already down does nothing and raises no OnClick.
    if (i == -1 || i == FDownIndex)
        return;
    if (FButtons[i]->Enabled) {
        // The old button is released first: once the new one is down, FDownIndex names that one
        // and the release would hit it instead.
        if (TKivAnimateButton* old = GetButton(FDownIndex))
            old->SetDown(false);
        FButtons[i]->SetDown(true);
    }
    UpdateButtons();
    if (OnClick)
        OnClick(this, i);
}

void TKivAnimateButtons::MouseLeave() {
    TspSkinCustomControl::MouseLeave();
    if (TKivAnimateButton* hot = GetButton(FHotIndex)) {
        hot->SetHot(false);
        hot->State = asRest;
        // This must follow SetHot(false), whose report writes the button's index back into
        // FHotIndex.
        FHotIndex = -1;
        SetHint(FSavedHint);
    }
    Invalidate();
}

void TKivAnimateButtons::Resize() {
    TspSkinCustomControl::Resize();
    UpdateButtons();
}

void TKivAnimateButtons::HintTimerTimer() {
    // The timer fires once per hovered button; stopping it here keeps the hint from being raised
    // again.
    FHintTimer->SetEnabled(false);
    POINT p{};
    GetCursorPos(&p);
    Application->ActivateHint(TPoint(p.x, p.y));
}

void TKivAnimateButtons::Notification(TComponent* AComponent, TOperation Operation) {
    TspSkinCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // A list that goes away is dropped as if set to none; it is half destroyed already, so it
    // is not asked anything (its change links are let go by its destructor).
    bool dropped = false;
    // The loop goes on after a match, since one list may fill several of the fields.
    for (TCustomImageList** list : {&FSmallImage, &FDownImage, &FSelectImage})
        if (*list && AComponent == static_cast<TComponent*>(*list)) {
            *list = nullptr;
            dropped = true;
        }
    if (dropped)
        RebuildButtons();
}

// Prefers the stored copy and falls back to the list; an index past its end yields a null image.
QImage TKivAnimateButtons::ImageOf(const TCustomImageList* list, const QImage& copy, int i) const {
    if (!copy.isNull())
        return copy;
    return list && i < list->Count() ? list->Image(i) : QImage();
}

// Blends the two pictures at their own sizes around the same centre. At a Progress of 0.5 the
// selected picture has opacity 0.75 and the small one 0.5. Both lists must be set, which the
// caller checks, and save with restore keeps the opacity from reaching the captions.
void TKivAnimateButtons::DrawFade(QPainter& p, int i) {
    const TKivAnimateButton& b = *FButtons[i];
    const int selectW = FSelectImage->Width(), selectH = FSelectImage->Height();
    const int smallW = FSmallImage->Width(), smallH = FSmallImage->Height();
    const int h = b.Rect.bottom - b.Rect.top;
    p.save();
    p.setOpacity(0.5 + 0.5 * b.Progress);
    p.drawImage(QRect((Width() - selectW) / 2, b.Rect.top + (h - selectH) / 2, selectW, selectH),
                ImageOf(FSelectImage, b.SelectBitmap, i));
    p.setOpacity(1 - b.Progress);
    p.drawImage(QRect((Width() - smallW) / 2, b.Rect.top + (h - smallH) / 2, smallW, smallH),
                ImageOf(FSmallImage, b.SmallBitmap, i));
    p.restore();
}

void TKivAnimateButtons::DrawButtons(QPainter& p) {
    if (FImagesChanged) {
        // The invalidation that follows paints the new pictures.
        FImagesChanged = false;
        RebuildButtons();
        UpdateButtons();
        return;
    }
    const int captionHeight = CaptionHeight();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const TspSkinColors colors = spskin::ColorsOf(SkinData());
    const bool skinned = SkinData() && !SkinData()->Empty();
    QFont font(QString::fromStdString(Font()->Name()));
    font.setPointSize(Font()->Size());
    auto image = [](TCustomImageList* list, int i, bool enabled) {
        QImage img = list->Image(i);
        if (!enabled)
            img = img.convertToFormat(QImage::Format_Grayscale8)
                      .convertToFormat(QImage::Format_ARGB32);
        return img;
    };
    // Resting pictures come first, then the pressed one, then hot and moving ones, so an enlarged
    // picture lies over its neighbours. Captions are repeated in each pass, so that a picture
    // painted late still gets its own caption on top.
    for (int pass = 0; pass < 3; ++pass) {
        // Walks down the same centres as UpdateButtons: for a height of 48 and an interval of 12
        // it goes 6 + 24 = 30, then 30 + 24 + 12 + 24 = 90.
        double centre = FBtnInterval / 2.0;
        const double smallH = FSmallImage ? FSmallImage->Height() : 0;
        for (int i = 0; i < ButtonsCount(); ++i) {
            const TKivAnimateButton& b = *FButtons[i];
            centre += smallH / 2;
            const QPoint at(b.Rect.left, b.Rect.top);
            if (pass == 0 && !b.IsAnimating() && !b.Down && !b.Hot && FSmallImage)
                p.drawImage(at, image(FSmallImage, i, b.Enabled));
            else if (pass == 1 && b.Down && FDownImage)
                p.drawImage(at, image(FDownImage, i, b.Enabled));
            else if (pass == 2 && !b.Down && FSelectImage && FSmallImage) {
                if (b.IsAnimating()) {
                    if (FAnimationType == abTransparent)
                        DrawFade(p, i);
                    else
                        p.drawImage(QRect(b.Rect.left, b.Rect.top, b.Rect.Width(), b.Rect.Height()),
                                    ImageOf(FSelectImage, b.SelectBitmap, i));
                } else if (b.Hot) {
                    p.drawImage(at, FSelectImage->Image(i));
                }
            }
            TColor text = b.Enabled ? (skinned ? colors.cBtnText : clBlack)
                                    : (skinned ? colors.cBtnShadow : TColor(0x808080));
            p.setPen(spskin::ToQColor(text));
            p.setFont(font);
            p.drawText(QRect(0, Trunc(FTextOffset + centre), Width(), captionHeight),
                       Qt::AlignCenter, QString::fromStdString(b.Caption));
            centre += smallH / 2 + FBtnInterval;
        }
    }
}

// PaintDefault picks skin or system colours itself, so both paint paths can share it.
void TKivAnimateButtons::PaintSkin(QPainter& p) {
    PaintDefault(p);
}

void TKivAnimateButtons::PaintDefault(QPainter& p) {
    const bool skinned = SkinData() && !SkinData()->Empty();
    // The fill covers the whole control and therefore has to come before the buttons.
    p.fillRect(QRect(0, 0, Width(), Height()),
               spskin::ToQColor(skinned ? spskin::ColorsOf(SkinData()).cBtnFace : clBtnFace));
    DrawButtons(p);
}
