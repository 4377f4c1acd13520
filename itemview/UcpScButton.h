// The framework's push button among the sub-controls: a skinned face, an optional icon and
// a caption; it reports its mouse events to the host. Hover and press come from the layouts.
#pragma once

#include <string>

#include "itemview/UcpGraphicContainer.h"
#include "itemview/UcpSkinPainter.h"
#include "itemview/UcpSubControl.h"
#include "itemview/UcpUtils.h"

class UcpScButton : public UcpSubControl {
public:
    static constexpr const char* DefaultSkinPrefix = "DefaultButton";
    static constexpr const char* CommonSkinSection = "Common";

    UcpScButton();
    ~UcpScButton() override;

    void Draw(UcpDrawDescriptor* Desc) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseDblClick(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseEnter(int X, int Y) override;
    void MouseLeave() override;
    void UpdateSkinData() override;
    // Draws the face into the draw rectangle; Content receives the area left for the content.
    virtual void DrawBackground(UcpDrawDescriptor* Desc, UcpStateFlags State, TRect& Content);
    // Icon and caption in the draw rectangle.
    virtual void DrawContent(UcpDrawDescriptor* Desc, UcpStateFlags State);

    // Adds a reference to the new container and releases the old one.
    void SetGraphicContainer(UcpGraphicContainer* Value);
    UcpGraphicContainer* GraphicContainer() const { return container_; }

    // Setters repaint when the value changes.
    void SetEnabled(bool Value);
    void SetCaption(const std::string& Value);
    void SetSpacing(int Value);
    void SetAlignment(TAlignment Value);
    void SetIconName(const std::string& Value);
    bool Enabled() const { return enabled_; }
    const std::string& Caption() const { return caption_; }
    int Spacing() const { return spacing_; }
    TAlignment Alignment() const { return alignment_; }
    const std::string& IconName() const { return iconName_; }

    // The state the button draws in for its rectangle R.
    UcpStateFlags DrawState(const TRect& R) const;
    UcpSkinPainter& BackgroundPainter() { return background_; }
    UcpSkinPainter& IconPainter() { return icon_; }

private:
    void Raise(UcpScMouseEventDescription::EventKind Kind, TMouseButton Button, TShiftState Shift,
               int X, int Y);

    bool enabled_ = true;
    std::string caption_;
    int spacing_ = 3;
    TAlignment alignment_ = taCenter;
    UcpGraphicContainer* container_ = nullptr;
    std::string iconName_;
    UcpSkinPainter background_;
    UcpSkinPainter icon_;
};
