// Skin records: one per entry of a skin's control list, filled from the skin text's section
// named by the entry name. The bases carry the picture geometry every skinned control shares;
// the pack's own records add what its controls draw with.
#pragma once

#include <string>

#include "platform/skin/SkinValues.h"
#include "platform/vcl/Classes.h"

// Reads or writes a record's keys in one pass, so that each record lists its keys once.
class TspSkinKeyIO {
public:
    TspSkinKeyIO(TCustomIniFile* F, const std::string& Section, bool Saving)
        : F_(F), S_(Section), saving_(Saving) {}
    bool Saving() const { return saving_; }
    void Int(const char* key, int& v, int def);
    void Color(const char* key, TColor& v, TColor def) { Int(key, reinterpret_cast<int&>(v), def); }
    void Bool(const char* key, bool& v);
    void Rect(const char* key, TRect& v);
    void Point(const char* key, TPoint& v);
    void Str(const char* key, std::string& v, const char* def);
    void Font(const char* key, TFontStyles& v);
    void Stretch(const char* key, TspStretchType& v);

private:
    TCustomIniFile* F_;
    const std::string& S_;
    bool saving_;
};

// The base of every record: the entry name (also its section) and the picture it draws from.
class TspDataSkinControl : public TObject {
public:
    explicit TspDataSkinControl(const std::string& AIDName);
    ~TspDataSkinControl() override = default;
    // Reads the record's keys from the section named by IDName; missing keys take defaults.
    // A malformed rectangle or point raises EConvertError.
    virtual void LoadFromFile(TCustomIniFile* IniFile);
    // Erases the section, then writes every key back.
    virtual void SaveToFile(TCustomIniFile* IniFile);

    std::string IDName;
    int PictureIndex = -1;
    int MaskPictureIndex = -1;
    int CursorIndex = -1;
    TRect SkinRect;
};

// Adds the nine-part geometry: the four inner corner points, the client rectangle and how
// the edges and the middle fill a larger area.
class TspDataSkinCustomControl : public TspDataSkinControl {
public:
    using TspDataSkinControl::TspDataSkinControl;
    void LoadFromFile(TCustomIniFile* IniFile) override;
    void SaveToFile(TCustomIniFile* IniFile) override;

    TPoint LTPoint, RTPoint, LBPoint, RBPoint;
    TRect ClRect;
    bool LeftStretch = false, TopStretch = false, RightStretch = false, BottomStretch = false;
    bool StretchEffect = false;
    TspStretchType StretchType = spstFull;

protected:
    void Keys(TspSkinKeyIO& io);
};

// The pack's records list their own keys in Keys(); this wires LoadFromFile and SaveToFile.
#define SP_SKIN_RECORD(Class, Base)                                                                \
public:                                                                                            \
    using Base::Base;                                                                              \
    void LoadFromFile(TCustomIniFile* IniFile) override {                                          \
        Base::LoadFromFile(IniFile);                                                               \
        TspSkinKeyIO io(IniFile, IDName, false);                                                   \
        Class::Keys(io);                                                                           \
    }                                                                                              \
    void SaveToFile(TCustomIniFile* IniFile) override {                                            \
        Base::SaveToFile(IniFile);                                                                 \
        TspSkinKeyIO io(IniFile, IDName, true);                                                    \
        Class::Keys(io);                                                                           \
    }                                                                                              \
                                                                                                   \
protected:                                                                                         \
    void Keys(TspSkinKeyIO& io);                                                                   \
                                                                                                   \
public:

// A record with no keys beyond its base's.
#define SP_SKIN_PLAIN_RECORD(Class, Base)                                                          \
    class Class : public Base {                                                                    \
    public:                                                                                        \
        using Base::Base;                                                                          \
    };

class TspDataSkinEditControl : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TspDataSkinEditControl, TspDataSkinCustomControl)
    TRect ActiveSkinRect;
    std::string FontName = "Arial";
    int FontHeight = 14;
    TFontStyles FontStyle;
    TColor FontColor = 0, DisabledFontColor = 0, DefaultFontColor = 0, ActiveFontColor = 0;
    TRect ButtonRect, ActiveButtonRect, DownButtonRect, UnEnabledButtonRect;
    std::string ButtonSkin = "button";
};

class TspDataSkinTrackBarControl : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TspDataSkinTrackBarControl, TspDataSkinCustomControl)
    TRect ActiveSkinRect, DisableSkinRect, TrackArea, ButtonRect, ActiveButtonRect,
        DisableButtonRect;
    bool Vertical = false;
    bool ButtonTransparent = false;
    TColor ButtonTransparentColor = 0;
};

class TspDataSkinTreeView : public TspDataSkinControl {
    SP_SKIN_RECORD(TspDataSkinTreeView, TspDataSkinControl)
    std::string FontName = "Arial";
    int FontHeight = 14;
    TFontStyles FontStyle;
    TColor FontColor = 0;
    TColor BGColor = 0;
};

class TspDataSkinPanelControl : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TspDataSkinPanelControl, TspDataSkinCustomControl)
    int BGPictureIndex = -1;
    TRect CaptionRect;
    int Alignment = 0; // TAlignment: left, right, centre
    std::string FontName = "Arial";
    int FontHeight = 14;
    TFontStyles FontStyle;
    TColor FontColor = 0;
    TRect CheckImageRect, UnCheckImageRect, MarkFrameRect, FrameRect, FrameTextRect;
    int FrameLeftOffset = 0, FrameRightOffset = 0;
    TRect GripperRect;
    bool GripperTransparent = false;
    TColor GripperTransparentColor = 0;
};

// Text-only records: a font and, for the label, a frame picture.
class TspDataSkinStdLabelControl : public TspDataSkinControl {
    SP_SKIN_RECORD(TspDataSkinStdLabelControl, TspDataSkinControl)
    std::string FontName = "Arial";
    int FontHeight = 14;
    TFontStyles FontStyle;
    TColor FontColor = 0, ActiveFontColor = 0;
};

class TspDataSkinLabelControl : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TspDataSkinLabelControl, TspDataSkinCustomControl)
    std::string FontName = "Arial";
    int FontHeight = 14;
    TFontStyles FontStyle;
    TColor FontColor = 0;
};

// Buttons: a picture piece per state and a font colour per state.
class TspDataSkinButtonControl : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TspDataSkinButtonControl, TspDataSkinCustomControl)
    std::string FontName = "Arial";
    int FontHeight = 14;
    TFontStyles FontStyle;
    TColor FontColor = 0, ActiveFontColor = 0, DownFontColor = 0, DisabledFontColor = 0;
    TRect ActiveSkinRect, DownSkinRect, DisabledSkinRect, FocusedSkinRect;
};

class TspDataSkinMenuButtonControl : public TspDataSkinButtonControl {
    SP_SKIN_RECORD(TspDataSkinMenuButtonControl, TspDataSkinButtonControl)
    TRect TrackButtonRect;
};

// Check box and radio button: the box glyph per state, beside the text.
class TspDataSkinCheckRadioControl : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TspDataSkinCheckRadioControl, TspDataSkinCustomControl)
    std::string FontName = "Arial";
    int FontHeight = 14;
    TFontStyles FontStyle;
    TColor FontColor = 0, ActiveFontColor = 0, UnEnabledFontColor = 0;
    TRect CheckImageRect, UnCheckImageRect, ActiveCheckImageRect, ActiveUnCheckImageRect,
        UnEnabledCheckImageRect, UnEnabledUnCheckImageRect;
    TRect FrameRect, ActiveSkinRect;
};

// Progress bar: the empty track is the base picture, the filled part a piece of its own.
class TspDataSkinGaugeControl : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TspDataSkinGaugeControl, TspDataSkinCustomControl)
    TRect ProgressRect, ProgressArea;
    TPoint BeginOffset, EndOffset;
    std::string FontName = "Arial";
    int FontHeight = 14;
    TFontStyles FontStyle;
    TColor FontColor = 0;
    bool ProgressTransparent = false;
    TColor ProgressTransparentColor = 0;
    bool ProgressStretch = true;
};

class TspDataSkinBevel : public TspDataSkinControl {
    SP_SKIN_RECORD(TspDataSkinBevel, TspDataSkinControl)
    TColor LightColor = 0xFFFFFF;
    TColor DarkColor = 0x808080;
};

// Scroll bar: the track is the base picture; the thumb and the two arrow buttons have a piece
// per state, each stretched in nine parts by the base's corner geometry.
class TspDataSkinScrollBarControl : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TspDataSkinScrollBarControl, TspDataSkinCustomControl)
    TRect TrackArea;
    TRect UpButtonRect, ActiveUpButtonRect, DownUpButtonRect;
    TRect DownButtonRect, ActiveDownButtonRect, DownDownButtonRect;
    TRect ThumbRect, ActiveThumbRect, DownThumbRect;
    TPoint ThumbOffset1, ThumbOffset2; // thumb's inner top-left and bottom-right corners
    TColor GlyphColor = 0, ActiveGlyphColor = 0, DownGlyphColor = 0;
};

// Combo box: the face picture with a button piece on the right.
class TspDataSkinComboBox : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TspDataSkinComboBox, TspDataSkinCustomControl)
    TRect ActiveSkinRect, ItemRect, ActiveItemRect, FocusItemRect;
    TRect ButtonRect, ActiveButtonRect, DownButtonRect, UnEnabledButtonRect;
    std::string FontName = "Arial";
    int FontHeight = 14;
    TFontStyles FontStyle;
    TColor FontColor = 0, FocusFontColor = 0, ActiveFontColor = 0;
    std::string ListBoxName = "listbox";
};

// Tab strip: one piece per tab state and the client area's frame.
class TspDataSkinTabControl : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TspDataSkinTabControl, TspDataSkinCustomControl)
    TRect TabRect, ActiveTabRect, FocusTabRect, MouseInTabRect;
    TRect ClTabRect; // the inner rectangle of each tab piece
    TRect TabsBGRect;
    std::string FontName = "Arial";
    int FontHeight = 14;
    TFontStyles FontStyle;
    TColor FontColor = 0, ActiveFontColor = 0, FocusFontColor = 0, MouseInFontColor = 0;
    TRect CloseButtonRect, ClosebuttonActiveRect, CloseButtonDownRect;
};

// Menus: the bar and the popup item pieces.
class TspDataSkinMainMenuBar : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TspDataSkinMainMenuBar, TspDataSkinCustomControl)
    TRect ItemsRect, MenuBarItemRect, ActiveMenuBarItemRect;
    std::string FontName = "Arial";
    int FontHeight = 14;
    TFontStyles FontStyle;
    TColor FontColor = 0, ActiveFontColor = 0;
};

// One item of a skinned popup or drop-down menu ("menuitem"). SkinRect is the normal item
// piece and ActiveSkinRect the highlighted one, both grown to the item's width by the nine-part
// geometry; DividerRect is a separator piece stretched across the menu and CheckImageRect the
// mark of a checked item without a picture. ItemRect (the caption) and ImageRect (the item's
// picture) are given in the item piece's coordinates; their right edges keep their distance to
// the item's right edge as the item grows. Without FixedItemRect the caption starts after the
// widest picture of the menu instead of at ItemRect's left.
class TspDataSkinMenuItem : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TspDataSkinMenuItem, TspDataSkinCustomControl)
    TRect ActiveSkinRect, DividerRect, CheckImageRect;
    TRect ItemRect, ImageRect;
    bool FixedItemRect = false;
    std::string FontName = "Arial";
    int FontHeight = 14;
    TFontStyles FontStyle;
    TColor FontColor = 0, ActiveFontColor = 0, UnEnabledFontColor = 0x808080;
};

class TspDataSkinListBox : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TspDataSkinListBox, TspDataSkinCustomControl)
    TRect ItemRect, ActiveItemRect, FocusItemRect;
    std::string FontName = "Arial";
    int FontHeight = 14;
    TFontStyles FontStyle;
    TColor FontColor = 0, ActiveFontColor = 0, FocusFontColor = 0;
    std::string VScrollBarName = "vscrollbar", HScrollBarName = "hscrollbar";
};

class TspDataSkinMemoControl : public TspDataSkinEditControl {
    SP_SKIN_RECORD(TspDataSkinMemoControl, TspDataSkinEditControl)
    TColor BGColor = 0xFFFFFF, ActiveBGColor = 0xFFFFFF;
};

// The pack's records that this program's forms do not draw from carry the shared geometry only.
SP_SKIN_PLAIN_RECORD(TspDataSkinSlider, TspDataSkinCustomControl)
SP_SKIN_PLAIN_RECORD(TspDataSkinExPanelControl, TspDataSkinCustomControl)
SP_SKIN_PLAIN_RECORD(TspDataSkinSplitterControl, TspDataSkinCustomControl)
SP_SKIN_PLAIN_RECORD(TspDataSkinBitLabelControl, TspDataSkinCustomControl)
SP_SKIN_PLAIN_RECORD(TspDataSkinFrameRegulator, TspDataSkinControl)
SP_SKIN_PLAIN_RECORD(TspDataSkinFrameGauge, TspDataSkinControl)
SP_SKIN_PLAIN_RECORD(TspDataSkinAnimateControl, TspDataSkinControl)
SP_SKIN_PLAIN_RECORD(TspDataSkinUpDownControl, TspDataSkinCustomControl)
SP_SKIN_PLAIN_RECORD(TspDataSkinSwitchControl, TspDataSkinControl)
SP_SKIN_PLAIN_RECORD(TspDataSkinGridControl, TspDataSkinCustomControl)
SP_SKIN_PLAIN_RECORD(TspDataSkinControlBar, TspDataSkinCustomControl)
SP_SKIN_PLAIN_RECORD(TspDataSkinCheckListBox, TspDataSkinListBox)
SP_SKIN_PLAIN_RECORD(TspDataSkinSpinEditControl, TspDataSkinCustomControl)
SP_SKIN_PLAIN_RECORD(TspDataSkinScrollBoxControl, TspDataSkinCustomControl)
SP_SKIN_PLAIN_RECORD(TspDataSkinListView, TspDataSkinCustomControl)
SP_SKIN_PLAIN_RECORD(TspDataSkinRichEdit, TspDataSkinCustomControl)
