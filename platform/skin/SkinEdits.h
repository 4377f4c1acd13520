// Skinned text input: edits (plain and numeric) on the class library's edit, and the combo box
// whose face is drawn from its skin entry (or by its owner).
#pragma once

#include <functional>
#include <memory>

class QMenu;

#include "platform/skin/SkinControl.h"
#include "platform/skin/SkinPanels.h"
#include "platform/vcl/StdCtrls.h"

// The class library's edit in the colours and font of an "edit" record: the record's font and
// font colours, the skin's window colour as background and button shadow as frame.
class TspSkinCustomEdit : public TEdit, public TspSkinBinding {
    SP_SKIN_BINDING_MEMBERS
    SP_SKIN_RECORD_CLASS(TspDataSkinEditControl)
public:
    explicit TspSkinCustomEdit(TComponent* AOwner);
    bool UseSkinFont = true;
    TFont* DefaultFont() { return &defaultFont_; }
    // Grey text shown while the edit is empty.
    std::string DefaultText() const;
    void SetDefaultText(const std::string& s);
    void SetEnabled(bool v) override;

protected:
    void DoEnter() override;
    void DoExit() override;
    // Pushes the look (font, colours, frame) to the edit widget.
    void ApplyLook();
    TFont defaultFont_;
};

class TspSkinEdit : public TspSkinCustomEdit {
public:
    using TspSkinCustomEdit::TspSkinCustomEdit;
};

enum TspValueType { vtInteger, vtFloat };

// An edit for numbers: keeps its text a number between MinValue and MaxValue (when they differ),
// steps by Increment with the up and down keys.
class TspSkinNumericEdit : public TspSkinCustomEdit {
public:
    explicit TspSkinNumericEdit(TComponent* AOwner);
    double Value() const { return value_; }
    void SetValue(double v);
    double MinValue = 0, MaxValue = 0, Increment = 1;
    int Decimal = 2;
    TspValueType ValueType = vtInteger;

protected:
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void DoExit() override;
    void Change() override;

private:
    double Clamp(double v) const;
    std::string Format(double v) const;
    double value_ = 0;
    bool syncing_ = false;
};

using TspDrawComboItemEvent = std::function<void(TObject* Sender, TCanvas* Canvas, int Index,
                                                 const TRect& Rect, bool IsFace)>;

// A drop-down list whose face is drawn from a "combobox" record: the field stretched in nine
// parts, the button piece at the right, the chosen item's text, or OnDrawItem's drawing.
class TspSkinComboBox : public TspSkinControl {
    SP_SKIN_RECORD_CLASS(TspDataSkinComboBox)
public:
    explicit TspSkinComboBox(TComponent* AOwner);
    ~TspSkinComboBox() override;
    TStrings* Items() const { return items_.get(); }
    int ItemIndex() const { return itemIndex_; }
    // Fires OnChange when the index changes (by code too).
    void SetItemIndex(int i);
    std::string Text() const;
    // Shows the list under the face and returns; a choice sets ItemIndex once it closes.
    void DropDown();
    bool DroppedDown() const;
    TspDrawComboItemEvent OnDrawItem;
    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;
    // Test hook: answers the chosen index instead of showing a list (-1: none chosen).
    static std::function<int(TspSkinComboBox*)> ListHook;

protected:
    void PaintSkin(QPainter& p) override;
    void PaintDefault(QPainter& p) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;

private:
    void PaintText(QPainter& p, const QRect& r, TColor color, bool skinFont);
    void CloseUp(int chosen);
    std::unique_ptr<TStringList> items_;
    int itemIndex_ = -1;
    QMenu* list_ = nullptr;
};

// A combo box of the installed scalable font families.
class TspSkinFontComboBox : public TspSkinComboBox {
public:
    explicit TspSkinFontComboBox(TComponent* AOwner);
    std::string FontName() const { return Text(); }
    // Chooses the family by name (case-blind); an unknown name leaves the choice as it is.
    void SetFontName(const std::string& name);
};
