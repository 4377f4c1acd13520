/*
 * Moves skin records between their fields and one INI section each, with a single key list serving
 * both directions. LoadFromFile and SaveToFile build a TspSkinKeyIO on the section named by IDName
 * and hand it to Keys, which pairs key names with fields. The levels of a class hierarchy run base
 * first, and each handles just its own keys in the same section. On saving that order is required,
 * because the root SaveToFile erases the section before anything is written.
 */
#include "platform/skin/SkinRecords.h"

// The direction is fixed when the object is built: saving writes v and ignores def, loading
// overwrites v with the stored number or def. A field's earlier value is therefore not kept by a
// load, even when its key is missing.
void TspSkinKeyIO::Int(const char* key, int& v, int def) {
    if (saving_)
        F_->WriteInteger(S_, key, v);
    else
        v = F_->ReadInteger(S_, key, def);
}

// Takes no default: a missing key loads as false. A flag that defaults to true needs its own
// handling, as in TspDataSkinGaugeControl::Keys.
void TspSkinKeyIO::Bool(const char* key, bool& v) {
    if (saving_)
        WriteBoolean(F_, S_, key, v);
    else
        v = ReadBoolean(F_, S_, key);
}

// v is assigned only after ReadRect returns, so a malformed value raises EConvertError and leaves
// this field as it was.
void TspSkinKeyIO::Rect(const char* key, TRect& v) {
    if (saving_)
        WriteRect(F_, S_, key, v);
    else
        v = ReadRect(F_, S_, key);
}

void TspSkinKeyIO::Point(const char* key, TPoint& v) {
    if (saving_)
        WritePoint(F_, S_, key, v);
    else
        v = ReadPoint(F_, S_, key);
}

void TspSkinKeyIO::Str(const char* key, std::string& v, const char* def) {
    if (saving_)
        F_->WriteString(S_, key, v);
    else
        v = F_->ReadString(S_, key, def);
}

void TspSkinKeyIO::Font(const char* key, TFontStyles& v) {
    if (saving_)
        WriteFontStyles(F_, S_, key, v);
    else
        v = ReadFontStyles(F_, S_, key);
}

void TspSkinKeyIO::Stretch(const char* key, TspStretchType& v) {
    if (saving_)
        WriteStretchType(F_, S_, key, v);
    else
        v = ReadStretchType(F_, S_, key);
}

TspDataSkinControl::TspDataSkinControl(const std::string& AIDName) : IDName(AIDName) {}

// io keeps a reference to IDName, not a copy, so the name must outlive io. An error in skinrect is
// raised after the three indices have been replaced, which leaves the record partly loaded.
void TspDataSkinControl::LoadFromFile(TCustomIniFile* IniFile) {
    TspSkinKeyIO io(IniFile, IDName, false);
    io.Int("pictureindex", PictureIndex, -1);
    io.Int("maskpictureindex", MaskPictureIndex, -1);
    io.Int("cursorindex", CursorIndex, -1);
    io.Rect("skinrect", SkinRect);
}

void TspDataSkinControl::SaveToFile(TCustomIniFile* IniFile) {
    // Clearing first removes leftover keys that the record does not list. A derived class must
    // call this before writing its own keys, or they would be erased again.
    IniFile->EraseSection(IDName);
    TspSkinKeyIO io(IniFile, IDName, true);
    io.Int("pictureindex", PictureIndex, -1);
    io.Int("maskpictureindex", MaskPictureIndex, -1);
    io.Int("cursorindex", CursorIndex, -1);
    io.Rect("skinrect", SkinRect);
}

// Keys is not virtual, and each level's version hides the one above. If it were virtual, the call
// in this class's LoadFromFile would reach the most derived version, and these shared keys would
// be skipped.
void TspDataSkinCustomControl::Keys(TspSkinKeyIO& io) {
    io.Point("lefttoppoint", LTPoint);
    io.Point("righttoppoint", RTPoint);
    io.Point("leftbottompoint", LBPoint);
    io.Point("rightbottompoint", RBPoint);
    io.Rect("clientrect", ClRect);
    io.Bool("leftstretch", LeftStretch);
    io.Bool("topstretch", TopStretch);
    io.Bool("rightstretch", RightStretch);
    io.Bool("bottomstretch", BottomStretch);
    io.Bool("stretcheffect", StretchEffect);
    io.Stretch("stretchtype", StretchType);
}

void TspDataSkinCustomControl::LoadFromFile(TCustomIniFile* IniFile) {
    TspDataSkinControl::LoadFromFile(IniFile);
    TspSkinKeyIO io(IniFile, IDName, false);
    Keys(io);
}

void TspDataSkinCustomControl::SaveToFile(TCustomIniFile* IniFile) {
    TspDataSkinControl::SaveToFile(IniFile);
    TspSkinKeyIO io(IniFile, IDName, true);
    Keys(io);
}

namespace {
// Gives each record with a font the same four key names and defaults, equal to the field
// initialisers in the classes. A record can hold one such group per section, since a second call
// would use the same keys.
void FontKeys(TspSkinKeyIO& io, std::string& name, int& height, TFontStyles& style, TColor& color) {
    io.Str("fontname", name, "Arial");
    io.Int("fontheight", height, 14);
    io.Font("fontstyle", style);
    io.Color("fontcolor", color, 0);
}
} // namespace

void TspDataSkinEditControl::Keys(TspSkinKeyIO& io) {
    io.Rect("activeskinrect", ActiveSkinRect);
    FontKeys(io, FontName, FontHeight, FontStyle, FontColor);
    // A missing state colour becomes 0, which is black, and not the record's FontColor: a skin
    // that sets only fontcolor to 255 loads FontColor as 255 and these three as 0.
    io.Color("disabledfontcolor", DisabledFontColor, 0);
    io.Color("defaultfontcolor", DefaultFontColor, 0);
    io.Color("activefontcolor", ActiveFontColor, 0);
    io.Rect("buttonrect", ButtonRect);
    io.Rect("activebuttonrect", ActiveButtonRect);
    io.Rect("downbuttonrect", DownButtonRect);
    io.Rect("unenabledbuttonrect", UnEnabledButtonRect);
    // This key is in mixed case, unlike its neighbours, and is passed on exactly so for both
    // reading and writing.
    io.Str("ButtonSkin", ButtonSkin, "button");
}

void TspDataSkinTrackBarControl::Keys(TspSkinKeyIO& io) {
    io.Rect("activeskinrect", ActiveSkinRect);
    io.Rect("disableskinrect", DisableSkinRect);
    io.Rect("trackarea", TrackArea);
    io.Rect("buttonrect", ButtonRect);
    io.Rect("activebuttonrect", ActiveButtonRect);
    io.Rect("disablebuttonrect", DisableButtonRect);
    io.Bool("vertical", Vertical);
    io.Bool("buttontransparent", ButtonTransparent);
    // Handled whether or not ButtonTransparent is set, so the colour survives a load and save even
    // while the flag is off.
    io.Color("buttontransparentcolor", ButtonTransparentColor, 0);
}

void TspDataSkinTreeView::Keys(TspSkinKeyIO& io) {
    FontKeys(io, FontName, FontHeight, FontStyle, FontColor);
    io.Color("bgcolor", BGColor, 0);
}

void TspDataSkinPanelControl::Keys(TspSkinKeyIO& io) {
    io.Int("bgpictureindex", BGPictureIndex, -1);
    io.Rect("captionrect", CaptionRect);
    io.Int("alignment", Alignment, 0);
    FontKeys(io, FontName, FontHeight, FontStyle, FontColor);
    io.Rect("checkimagerect", CheckImageRect);
    io.Rect("uncheckimagerect", UnCheckImageRect);
    io.Rect("markframerect", MarkFrameRect);
    io.Rect("framerect", FrameRect);
    io.Rect("frametextrect", FrameTextRect);
    // Read as integers, so unlike the rectangle coordinates these offsets can be negative.
    io.Int("frameleftoffset", FrameLeftOffset, 0);
    io.Int("framerightoffset", FrameRightOffset, 0);
    io.Rect("gripperrect", GripperRect);
    io.Bool("grippertransparent", GripperTransparent);
    io.Color("grippertransparentcolor", GripperTransparentColor, 0);
}

void TspDataSkinStdLabelControl::Keys(TspSkinKeyIO& io) {
    FontKeys(io, FontName, FontHeight, FontStyle, FontColor);
    io.Color("activefontcolor", ActiveFontColor, 0);
}

void TspDataSkinLabelControl::Keys(TspSkinKeyIO& io) {
    FontKeys(io, FontName, FontHeight, FontStyle, FontColor);
}

void TspDataSkinButtonControl::Keys(TspSkinKeyIO& io) {
    FontKeys(io, FontName, FontHeight, FontStyle, FontColor);
    io.Color("activefontcolor", ActiveFontColor, 0);
    io.Color("downfontcolor", DownFontColor, 0);
    io.Color("disabledfontcolor", DisabledFontColor, 0);
    io.Rect("activeskinrect", ActiveSkinRect);
    io.Rect("downskinrect", DownSkinRect);
    io.Rect("disabledskinrect", DisabledSkinRect);
    io.Rect("focusedskinrect", FocusedSkinRect);
}

// Only the added key is listed; the fonts, colours and state rectangles are handled by
// TspDataSkinButtonControl, whose load or save runs first.
void TspDataSkinMenuButtonControl::Keys(TspSkinKeyIO& io) {
    io.Rect("trackbuttonrect", TrackButtonRect);
}

void TspDataSkinCheckRadioControl::Keys(TspSkinKeyIO& io) {
    FontKeys(io, FontName, FontHeight, FontStyle, FontColor);
    io.Color("activefontcolor", ActiveFontColor, 0);
    io.Color("unenabledfontcolor", UnEnabledFontColor, 0);
    io.Rect("checkimagerect", CheckImageRect);
    io.Rect("uncheckimagerect", UnCheckImageRect);
    io.Rect("activecheckimagerect", ActiveCheckImageRect);
    io.Rect("activeuncheckimagerect", ActiveUnCheckImageRect);
    io.Rect("unenabledcheckimagerect", UnEnabledCheckImageRect);
    io.Rect("unenableduncheckimagerect", UnEnabledUnCheckImageRect);
    io.Rect("framerect", FrameRect);
    io.Rect("activeskinrect", ActiveSkinRect);
}

void TspDataSkinGaugeControl::Keys(TspSkinKeyIO& io) {
    io.Rect("progressrect", ProgressRect);
    io.Rect("progressarea", ProgressArea);
    io.Point("beginoffset", BeginOffset);
    io.Point("endoffset", EndOffset);
    FontKeys(io, FontName, FontHeight, FontStyle, FontColor);
    io.Bool("progresstransparent", ProgressTransparent);
    io.Color("progresstransparentcolor", ProgressTransparentColor, 0);
    // Stretched unless the skin says 0: the filled part of a bar usually is.
    if (io.Saving())
        io.Bool("progressstretch", ProgressStretch);
    else {
        // Bool would load a missing key as false, so loading goes through Int with a default of 1.
        // Only 1 counts as true: a missing key gives true, 0 gives false, and so does 2. Saving
        // can use Bool, because it writes 1 or 0, which this branch reads back unchanged.
        int v = 1;
        io.Int("progressstretch", v, 1);
        ProgressStretch = v == 1;
    }
}

// The defaults repeat the field initialisers, so a bevel whose section lacks both keys matches a
// newly built record: white and mid grey. Change both places together.
void TspDataSkinBevel::Keys(TspSkinKeyIO& io) {
    io.Color("lightcolor", LightColor, 0xFFFFFF);
    io.Color("darkcolor", DarkColor, 0x808080);
}

void TspDataSkinScrollBarControl::Keys(TspSkinKeyIO& io) {
    io.Rect("trackarea", TrackArea);
    io.Rect("upbuttonrect", UpButtonRect);
    io.Rect("activeupbuttonrect", ActiveUpButtonRect);
    io.Rect("downupbuttonrect", DownUpButtonRect);
    io.Rect("downbuttonrect", DownButtonRect);
    io.Rect("activedownbuttonrect", ActiveDownButtonRect);
    io.Rect("downdownbuttonrect", DownDownButtonRect);
    io.Rect("thumbrect", ThumbRect);
    io.Rect("activethumbrect", ActiveThumbRect);
    io.Rect("downthumbrect", DownThumbRect);
    io.Point("thumboffset1", ThumbOffset1);
    io.Point("thumboffset2", ThumbOffset2);
    io.Color("glyphcolor", GlyphColor, 0);
    io.Color("activeglyphcolor", ActiveGlyphColor, 0);
    io.Color("downglyphcolor", DownGlyphColor, 0);
}

void TspDataSkinComboBox::Keys(TspSkinKeyIO& io) {
    io.Rect("activeskinrect", ActiveSkinRect);
    io.Rect("itemrect", ItemRect);
    io.Rect("activeitemrect", ActiveItemRect);
    io.Rect("focusitemrect", FocusItemRect);
    io.Rect("buttonrect", ButtonRect);
    io.Rect("activebuttonrect", ActiveButtonRect);
    io.Rect("downbuttonrect", DownButtonRect);
    io.Rect("unenabledbuttonrect", UnEnabledButtonRect);
    FontKeys(io, FontName, FontHeight, FontStyle, FontColor);
    io.Color("focusfontcolor", FocusFontColor, 0);
    io.Color("activefontcolor", ActiveFontColor, 0);
    io.Str("listboxname", ListBoxName, "listbox");
}

void TspDataSkinTabControl::Keys(TspSkinKeyIO& io) {
    io.Rect("tabrect", TabRect);
    io.Rect("activetabrect", ActiveTabRect);
    io.Rect("focustabrect", FocusTabRect);
    io.Rect("mouseintabrect", MouseInTabRect);
    io.Rect("cltabrect", ClTabRect);
    io.Rect("tabsbgrect", TabsBGRect);
    FontKeys(io, FontName, FontHeight, FontStyle, FontColor);
    io.Color("activefontcolor", ActiveFontColor, 0);
    io.Color("focusfontcolor", FocusFontColor, 0);
    io.Color("mouseinfontcolor", MouseInFontColor, 0);
    io.Rect("closebuttonrect", CloseButtonRect);
    io.Rect("closebuttonactiverect", ClosebuttonActiveRect);
    io.Rect("closebuttondownrect", CloseButtonDownRect);
}

void TspDataSkinMainMenuBar::Keys(TspSkinKeyIO& io) {
    io.Rect("itemsrect", ItemsRect);
    io.Rect("menubaritemrect", MenuBarItemRect);
    io.Rect("activemenubaritemrect", ActiveMenuBarItemRect);
    FontKeys(io, FontName, FontHeight, FontStyle, FontColor);
    io.Color("activefontcolor", ActiveFontColor, 0);
}

void TspDataSkinMenuItem::Keys(TspSkinKeyIO& io) {
    io.Rect("activeskinrect", ActiveSkinRect);
    io.Rect("dividerrect", DividerRect);
    io.Rect("checkimagerect", CheckImageRect);
    io.Rect("itemrect", ItemRect);
    io.Rect("imagerect", ImageRect);
    io.Bool("fixeditemrect", FixedItemRect);
    FontKeys(io, FontName, FontHeight, FontStyle, FontColor);
    io.Color("activefontcolor", ActiveFontColor, 0);
    // Grey when missing, while TspDataSkinCheckRadioControl gives the same key a default of 0.
    io.Color("unenabledfontcolor", UnEnabledFontColor, 0x808080);
}

void TspDataSkinListBox::Keys(TspSkinKeyIO& io) {
    io.Rect("itemrect", ItemRect);
    io.Rect("activeitemrect", ActiveItemRect);
    io.Rect("focusitemrect", FocusItemRect);
    FontKeys(io, FontName, FontHeight, FontStyle, FontColor);
    io.Color("activefontcolor", ActiveFontColor, 0);
    io.Color("focusfontcolor", FocusFontColor, 0);
    // These are names, not pointers: nothing here checks that such entries exist, so an unknown
    // name passes the load unnoticed.
    io.Str("vscrollbarname", VScrollBarName, "vscrollbar");
    io.Str("hscrollbarname", HScrollBarName, "hscrollbar");
}

// Runs last of four passes over one section: the picture keys, the nine-part geometry, the edit
// keys, then these two. Missing colours are white here, against 0 for the tree view's bgcolor.
void TspDataSkinMemoControl::Keys(TspSkinKeyIO& io) {
    io.Color("bgcolor", BGColor, 0xFFFFFF);
    io.Color("activebgcolor", ActiveBGColor, 0xFFFFFF);
}
