// A skinned panel holding one row of skinned buttons drawn as a continuous line of actions:
// first, middle and last pieces overlap their left neighbour by what their skin entry gives.
// A row wider than the panel gets two scroll buttons; holding one repeats after a delay.
#pragma once

#include "platform/skin/SkinButtons.h"
#include "platform/skin/SkinPanels.h"
#include "platform/vcl/ExtCtrls.h"

#include <vector>

// The order in FButtons is the order on screen, and a button's index decides which of the three
// skin names it gets.
class TKivActionButton : public TspSkinPanel {
public:
    explicit TKivActionButton(TComponent* AOwner);
    ~TKivActionButton() override;

    TspSkinButton* AddButton();
    TspSkinButton* InsertButton(int Index);
    void DeleteItems(int Index);
    void Clear();
    int IndexOf(TspSkinButton* Button) const;
    void UpdateItems();

    // Gives null for an index outside the row.
    TspSkinButton* Button(int Index) const;
    int Count() const { return static_cast<int>(FButtons.size()); }

    const std::string& ScrollSkinDataName() const { return FScrollSkinDataName; }
    void SetScrollSkinDataName(const std::string& Value);
    const std::string& LeftSkinDataName() const { return FLeftSkinDataName; }
    void SetLeftSkinDataName(const std::string& Value);
    const std::string& MiddleSkinDataName() const { return FMiddleSkinDataName; }
    void SetMiddleSkinDataName(const std::string& Value);
    const std::string& RightSkinDataName() const { return FRightSkinDataName; }
    void SetRightSkinDataName(const std::string& Value);
    TCustomImageList* ImageList() const { return FImageList; }
    void SetImageList(TCustomImageList* Value);
    int ScrollValue() const { return FScrollValue; }
    void SetScrollValue(int Value);
    // Pixels moved by each click or repeat tick, read at the moment of the step.
    int Increment = 1;
    int AutoScrollSpeed() const { return FAutoScrollSpeed; }
    void SetAutoScrollSpeed(int Value);
    int AutoScrollDelay() const { return FAutoScrollDelay; }
    void SetAutoScrollDelay(int Value);

    void SetSkinData(TspSkinData* Value) override;
    void ChangeSkinData() override;

    TspSkinButton* LeftScrollButton() const { return FLeftScrollButton; }
    TspSkinButton* RightScrollButton() const { return FRightScrollButton; }
    TTimer* DelayTimer() const { return FDelayTimer; }
    TTimer* RepeatTimer() const { return FRepeatTimer; }
    // Total width with the overlaps taken off, as of the last UpdateItems.
    int ItemsWidth() const { return FItemsWidth; }

protected:
    void Resize() override;

private:
    // Width of either scroll button; through the right one's position it also sets how far the row
    // can scroll.
    static constexpr int kScrollWidth = 15;
    TspSkinButton* NewButton();
    void ApplyNames();
    // Reads the overlap from the named skin entry; -1 also stands for having no skin data, and the
    // layout takes it as 0.
    int Overlap(const std::string& name) const;
    void ScrollButtonClick(TObject* Sender);
    void ScrollButtonMouseDown(TObject* Sender);
    void ScrollButtonMouseUp();
    void OnDelayTimer();
    void OnRepeatTimer();
    void Step(TObject* Sender);

    std::vector<TspSkinButton*> FButtons; // owned
    // Null until the constructor body has made it, which Resize and ChangeSkinData test before any
    // layout.
    TspSkinButton* FLeftScrollButton = nullptr;
    TspSkinButton* FRightScrollButton = nullptr;
    TTimer* FDelayTimer = nullptr;
    TTimer* FRepeatTimer = nullptr;
    // Milliseconds counted by the delay timer towards FAutoScrollDelay.
    int FDelayElapsed = 0;
    // The scroll button being held, compared by address in Step to find the direction; null after
    // release.
    TObject* FPressedButton = nullptr;
    int FItemsWidth = 0;
    // True while ChangeSkinData runs the layout, so that UpdateItems does not set the skin again.
    bool FSkinChanging = false;
    std::string FScrollSkinDataName = "button";
    std::string FLeftSkinDataName = "ActionLine_first";
    std::string FMiddleSkinDataName = "ActionLine_mid";
    std::string FRightSkinDataName = "ActionLine_last";
    TCustomImageList* FImageList = nullptr;
    // Pixels the row is shifted to the left, kept at zero or above by SetScrollValue.
    int FScrollValue = 0;
    // Kept within 1 to 10 by its setter.
    int FAutoScrollSpeed = 3;
    // Milliseconds, kept within 50 to 700 by its setter.
    int FAutoScrollDelay = 200;
};
