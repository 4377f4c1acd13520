/*
 * Lists, for each record class, the skin keys that belong to its fields. One Keys method serves
 * both directions: the TspSkinKeyIO passed in either fills the fields from the skin section or
 * writes them to it, so loading and saving cannot drift apart. The base record's keys are handled
 * before these, which is why no method here calls its base. FontKeys and Corners cover groups of
 * keys that recur. The key strings are the file format: changing one makes existing skins fall
 * back to the default for that field.
 */
#include "components/skinrecords/KivSkinRecords.h"

#include "components/skinrecords/SkinKeyGroups.h"

using kivskin::Corners;
using kivskin::FontKeys;

void TKivFormShadowSkinData::Keys(TspSkinKeyIO& io) {
    // The last argument is the value a field takes when the section lacks the key. Here -1 means
    // no second picture is named, since 0 could be a real index.
    io.Int("FormImageIndex", FormImageIndex, -1);
    io.Int("LeftSpacing", LeftSpacing, 0);
    io.Int("TopSpacing", TopSpacing, 0);
    io.Int("RightSpacing", RightSpacing, 0);
    io.Int("BottomSpacing", BottomSpacing, 0);
}

void TKivExtTreeViewSkinData::Keys(TspSkinKeyIO& io) {
    // The number after the height field is the height's default, 12 for both fonts. The second
    // call uses "RootItem" to keep its keys apart from those of the first.
    FontKeys(io, "", FontName, FontStyle, FontHeight, 12, FontColor);
    FontKeys(io, "RootItem", RootItemFontName, RootItemFontStyle, RootItemFontHeight, 12,
             RootItemFontColor);
    // These four values are names of other skin entries, not pictures; the defaults apply when a
    // skin does not name its own.
    io.Str("SkinHeaderName", SkinHeaderName, "resizebutton");
    io.Str("SkinCheckBoxName", SkinCheckBoxName, "checkbox");
    io.Str("SkinVScrollName", SkinVScrollName, "vscrollbar");
    io.Str("SkinHScrollName", SkinHScrollName, "hscrollbar");
    io.Color("ItemColor", ItemColor, kivskin::White);
    io.Color("ItemSecondColor", ItemSecondColor, kivskin::Grey);
    // A system colour, not a fixed RGB value: 0xFF000013 is -16777197 as a signed number, and its
    // low byte 0x13 is colour 19.
    io.Color("ItemActiveColor", ItemActiveColor, kivskin::SysInactiveCaptionText);
    io.Color("GridColor", GridColor, 0);
    io.Color("LevelDrawColor", LevelDrawColor, 0);
    io.Color("TransparentColor", TransparentColor, kivskin::Magenta);
    io.Color("ActiveFontColor", ActiveFontColor, kivskin::Blue);
    io.Color("SelectedFontColor", SelectedFontColor, 0);
    // The load default differs from the field's initial value. A record that was never loaded
    // keeps SysBtnShadow, while one loaded from a section without this key gets 0, black.
    io.Color("DisabledFontColor", DisabledFontColor, 0);
    io.Rect("Expand", Expand);
    io.Rect("NotExpand", NotExpand);
}

// The keys overlap with those of TKivExtTreeViewSkinData but are not the same set. The colours
// here are "Transparent", "FontActiveColor" and "FontSelectedColor", there "TransparentColor",
// "ActiveFontColor" and "SelectedFontColor", so a section written for one record does not fully
// serve the other.
void TKivTreeViewSkinData::Keys(TspSkinKeyIO& io) {
    io.Str("SkinHeaderName", SkinHeaderName, "resizebutton");
    io.Str("SkinVScrollName", SkinVScrollName, "vscrollbar");
    io.Str("SkinHScrollName", SkinHScrollName, "hscrollbar");
    io.Color("LineColor", LineColor, kivskin::Grey);
    io.Color("ActiveLineColor", ActiveLineColor, kivskin::SysInactiveCaptionText);
    io.Color("GridColor", GridColor, 0);
    io.Color("LevelDrawColor", LevelDrawColor, 0);
    io.Color("Transparent", Transparent, kivskin::Magenta);
    io.Color("FontActiveColor", FontActiveColor, kivskin::Blue);
    io.Color("FontSelectedColor", FontSelectedColor, 0);
    io.Rect("Expand", Expand);
    io.Rect("NotExpand", NotExpand);
    io.Rect("SelectExpand", SelectExpand);
    io.Rect("SelectNotExpand", SelectNotExpand);
    // Three check states, each with a plain, a Click and an Active picture, nine rectangles in
    // all. A new state needs all three variants here and in the class.
    io.Rect("NotChecked", NotChecked);
    io.Rect("AllChecked", AllChecked);
    io.Rect("Checked", Checked);
    io.Rect("ClickNotChecked", ClickNotChecked);
    io.Rect("ClickAllChecked", ClickAllChecked);
    io.Rect("ClickChecked", ClickChecked);
    io.Rect("ActiveNotChecked", ActiveNotChecked);
    io.Rect("ActiveAllChecked", ActiveAllChecked);
    io.Rect("ActiveChecked", ActiveChecked);
}

void TKivTreeComboBoxSkinData::Keys(TspSkinKeyIO& io) {
    // The corner points are read here because the base is the plain control record. Moving this
    // class onto TspDataSkinCustomControl would bring in that record's own corner points as well.
    io.Point("LTPoint", LTPoint);
    io.Point("RBPoint", RBPoint);
    io.Rect("FocusedSkinRect", FocusedSkinRect);
    io.Rect("DisabledSkinRect", DisabledSkinRect);
    // The default is an entry name in the skin, not a control-list keyword; the keyword registered
    // for TKivExtTreeViewSkinData is "quorvtreeview".
    io.Str("SkinExtTreeViewName", SkinExtTreeViewName, "QuorvExtTreeView");
    io.Str("SkinPanelName", SkinPanelName, "panel");
    io.Str("SkinButtonName", SkinButtonName, "button");
    FontKeys(io, "", FontName, FontStyle, FontHeight, 12, FontColor);
    // A second font with keys of its own, so it can differ from the main one in name, style,
    // height and colour.
    FontKeys(io, "Empty", EmptyFontName, EmptyFontStyle, EmptyFontHeight, 12, EmptyFontColor);
    io.Int("LeftOffset", LeftOffset, 1);
    io.Rect("TriangleSkinRect", TriangleSkinRect);
    io.Color("TriangleTransparentColor", TriangleTransparentColor, kivskin::Magenta);
}

void TKivPanelListViewSkinData::Keys(TspSkinKeyIO& io) {
    io.Str("SkinHeaderName", SkinHeaderName, "resizebutton");
    io.Str("SkinCheckBoxName", SkinCheckBoxName, "checkbox");
    io.Str("SkinVScrollName", SkinVScrollName, "vscrollbar");
    // The font keys are spelled out one by one instead of through FontKeys, with the same defaults
    // as the tree view: Arial, height 12, colour 0.
    io.Str("FontName", FontName, "Arial");
    io.Int("FontHeight", FontHeight, 12);
    io.Font("FontStyle", FontStyle);
    io.Color("FontColor", FontColor, 0);
    io.Color("ItemColor", ItemColor, kivskin::White);
    io.Color("ItemSecondColor", ItemSecondColor, kivskin::Grey);
    io.Color("ItemActiveColor", ItemActiveColor, kivskin::SysInactiveCaptionText);
    io.Color("GridColor", GridColor, 0);
}

void TKivTabControlSkinData::Keys(TspSkinKeyIO& io) {
    FontKeys(io, "", FontName, FontStyle, FontHeight, 12, FontColor);
    // White for the selected tab, against 0 for the active one, so a skin that leaves both out
    // still shows the two states differently.
    io.Color("SelectedFontColor", SelectedFontColor, kivskin::White);
    io.Color("ActivedFontColor", ActivedFontColor, 0);
    io.Rect("TabRect", TabRect);
    io.Rect("ActiveTabRect", ActiveTabRect);
    io.Rect("FocusTabRect", FocusTabRect);
    io.Rect("TabRectClient", TabRectClient);
    io.Rect("TabsBackgroundRect", TabsBackgroundRect);
    io.Rect("TabsBackgroundRectClient", TabsBackgroundRectClient);
    io.Rect("ContentRect", ContentRect);
    io.Rect("ContentRectClient", ContentRectClient);
    io.Rect("CloseButtonRect", CloseButtonRect);
    io.Rect("CloseButtonActiveRect", CloseButtonActiveRect);
    io.Rect("CloseButtonDownRect", CloseButtonDownRect);
    // No default is passed for a flag, a rectangle, a point or a font style, unlike the numbers,
    // colours and names around it.
    io.Bool("ButtonTransparent", ButtonTransparent);
    io.Color("ButtonTransparentColor", ButtonTransparentColor, kivskin::Magenta);
    io.Int("ButtonOffsetX", ButtonOffsetX, 2);
    io.Int("ButtonOffsetY", ButtonOffsetY, 2);
    io.Rect("InsertTabDeviderRect", InsertTabDeviderRect);
    io.Str("ScrollButtonSkinName", ScrollButtonSkinName, "");
    io.Color("UnderTabsLineColor", UnderTabsLineColor, kivskin::Grey);
}

// Each picture rectangle is followed by the pair of points that belongs to it. The point names do
// not always follow the rectangle's: PTActiveItemRect goes with PTLTSAPoint and PTRBSAPoint, while
// PTActiveTextRect goes with PTLTATPoint and PTRBATPoint. The PL and PWI item groups use the same
// "SA" pattern, so check the pair before copying a group.
void TKivThumbnailBrowserData::Keys(TspSkinKeyIO& io) {
    io.Rect("PTItemRect", PTItemRect);
    io.Point("PTLTIPoint", PTLTIPoint);
    io.Point("PTRBIPoint", PTRBIPoint);
    io.Rect("PTSelectItemRect", PTSelectItemRect);
    io.Point("PTLTSIPoint", PTLTSIPoint);
    io.Point("PTRBSIPoint", PTRBSIPoint);
    io.Rect("PTActiveItemRect", PTActiveItemRect);
    io.Point("PTLTSAPoint", PTLTSAPoint);
    io.Point("PTRBSAPoint", PTRBSAPoint);
    io.Rect("PTTextRect", PTTextRect);
    io.Rect("PTTextClientRect", PTTextClientRect);
    io.Point("PTLTTPoint", PTLTTPoint);
    io.Point("PTRBTPoint", PTRBTPoint);
    io.Rect("PTSelectTextRect", PTSelectTextRect);
    io.Point("PTLTSTPoint", PTLTSTPoint);
    io.Point("PTRBSTPoint", PTRBSTPoint);
    io.Rect("PTActiveTextRect", PTActiveTextRect);
    io.Point("PTLTATPoint", PTLTATPoint);
    io.Point("PTRBATPoint", PTRBATPoint);
    io.Rect("PLItemRect", PLItemRect);
    io.Point("PLLTIPoint", PLLTIPoint);
    io.Point("PLRBIPoint", PLRBIPoint);
    io.Rect("PLSelectItemRect", PLSelectItemRect);
    io.Point("PLLTSIPoint", PLLTSIPoint);
    io.Point("PLRBSIPoint", PLRBSIPoint);
    io.Rect("PLActiveItemRect", PLActiveItemRect);
    io.Point("PLLTSAPoint", PLLTSAPoint);
    io.Point("PLRBSAPoint", PLRBSAPoint);
    // The PL text group has no client rectangle, whereas the PT one above has PTTextClientRect.
    io.Rect("PLTextRect", PLTextRect);
    io.Point("PLLTTPoint", PLLTTPoint);
    io.Point("PLRBTPoint", PLRBTPoint);
    io.Rect("PLSelectTextRect", PLSelectTextRect);
    io.Point("PLLTSTPoint", PLLTSTPoint);
    io.Point("PLRBSTPoint", PLRBSTPoint);
    io.Rect("PLActiveTextRect", PLActiveTextRect);
    io.Point("PLLTATPoint", PLLTATPoint);
    io.Point("PLRBATPoint", PLRBATPoint);
    // The PWI group has a client rectangle for the item and no text rectangles or font of its own.
    io.Rect("PWIItemRect", PWIItemRect);
    io.Rect("PWIClientRect", PWIClientRect);
    io.Point("PWILTIPoint", PWILTIPoint);
    io.Point("PWIRBIPoint", PWIRBIPoint);
    io.Rect("PWISelectItemRect", PWISelectItemRect);
    io.Point("PWILTSIPoint", PWILTSIPoint);
    io.Point("PWIRBSIPoint", PWIRBSIPoint);
    io.Rect("PWIActiveItemRect", PWIActiveItemRect);
    io.Point("PWILTSAPoint", PWILTSAPoint);
    io.Point("PWIRBSAPoint", PWIRBSAPoint);
    io.Rect("ToInsertItemRect", ToInsertItemRect);
    io.Point("TIILTPoint", TIILTPoint);
    io.Point("TIIRBPoint", TIIRBPoint);
    io.Str("PTFontName", PTFontName, "Arial");
    io.Int("PTFontHeight", PTFontHeight, 14);
    io.Font("PTFontStyle", PTFontStyle);
    io.Color("PTFontColor", PTFontColor, 0);
    io.Str("PLFontName", PLFontName, "Arial");
    io.Int("PLFontHeight", PLFontHeight, 14);
    io.Font("PLFontStyle", PLFontStyle);
    io.Color("PLFontColor", PLFontColor, 0);
    // The PL layout carries two fonts; the second set has the suffix 1 on each key and loads
    // separately, so setting "PLFontName" leaves "PLFontName1" at Arial.
    io.Str("PLFontName1", PLFontName1, "Arial");
    io.Int("PLFontHeight1", PLFontHeight1, 14);
    io.Font("PLFontStyle1", PLFontStyle1);
    io.Color("PLFontColor1", PLFontColor1, 0);
    io.Int("FirstTextInterval", FirstTextInterval, 0);
    io.Int("SecondTextInterval", SecondTextInterval, 0);
    io.Str("LeftButtonSkinDataName", LeftButtonSkinDataName, "button");
    io.Str("RightButtonSkinDataName", RightButtonSkinDataName, "button");
}

void TKivDiskInfoSkinData::Keys(TspSkinKeyIO& io) {
    io.Str("fontname", FontName, "Arial");
    // The field starts at 12 but loads as 14 when the key is missing. A fresh record that is saved
    // writes 12 and reads back 12, while a section without "fontheight" gives 14.
    io.Int("fontheight", FontHeight, 14);
    io.Font("fontstyle", FontStyle);
    io.Color("fontcolor", FontColor, 0);
    // Each bar is split into L, M and R pieces, and the legend has one rectangle per kind, so a
    // new kind of space needs four rectangles.
    io.Rect("UsedLRect", UsedLRect);
    io.Rect("UsedMRect", UsedMRect);
    io.Rect("UsedRRect", UsedRRect);
    io.Rect("FreeLRect", FreeLRect);
    io.Rect("FreeMRect", FreeMRect);
    io.Rect("FreeRRect", FreeRRect);
    io.Rect("RemainingLRect", RemainingLRect);
    io.Rect("RemainingMRect", RemainingMRect);
    io.Rect("RemainingRRect", RemainingRRect);
    io.Rect("LegendUsedRect", LegendUsedRect);
    io.Rect("LegendFreeRect", LegendFreeRect);
    io.Rect("LegendRemainingRect", LegendRemainingRect);
}

void TKivDiskInfoViewSkinData::Keys(TspSkinKeyIO& io) {
    io.Rect("FreeRect", FreeRect);
    io.Rect("UsedRect", UsedRect);
}

void TKivTraffGraphicSkinData::Keys(TspSkinKeyIO& io) {
    // The default height here is 14, not the 12 used by most of the other FontKeys calls.
    FontKeys(io, "", FontName, FontStyle, FontHeight, 14, FontColor);
    io.Color("AxisColor", AxisColor, kivskin::Green);
    io.Int("AxisWidth", AxisWidth, 1);
    io.Color("GridColor", GridColor, kivskin::Grey);
    io.Int("GridWidth", GridWidth, 1);
}

void TKivSimpleDiagramSkinData::Keys(TspSkinKeyIO& io) {
    // The extra last argument replaces the usual font colour default of 0. It is needed because
    // BGColor also defaults to 0: without it, a skin that sets neither would get black text on
    // black.
    FontKeys(io, "", FontName, FontStyle, FontHeight, 12, FontColor, kivskin::White);
    io.Color("BGColor", BGColor, 0);
    io.Color("GridColor", GridColor, kivskin::Grey);
    io.Color("AxisColor", AxisColor, kivskin::Yellow);
    // Equal bytes of 0x32 make a dark grey, 50 in each channel, just lighter than the default
    // background of 0.
    io.Color("ActiveSectionColor", ActiveSectionColor, 0x323232);
    io.Color("LineSectionColor", LineSectionColor, kivskin::Silver);
}

void TKivDeviceSkinData::Keys(TspSkinKeyIO& io) {
    io.Rect("DeviceRect", DeviceRect);
    io.Rect("ScreenRect", ScreenRect);
    // Both parts of the aspect are 0 when the skin leaves them out, so code that divides by one
    // has to test it first.
    io.Int("AspectX", AspectX, 0);
    io.Int("AspectY", AspectY, 0);
    io.Color("TransparentColor", TransparentColor, 0);
}

void TKivRelationTVSkinData::Keys(TspSkinKeyIO& io) {
    io.Rect("LeftRect", LeftRect);
    io.Rect("LeftClRect", LeftClRect);
    // The letter marks the side, and the points must be passed in the order LT, RT, LB, RB.
    // Swapping two arguments would still compile but would load each point from the other's key.
    Corners(io, "L", LTLPoint, RTLPoint, LBLPoint, RBLPoint);
    io.Rect("TopRect", TopRect);
    io.Rect("TopClRect", TopClRect);
    Corners(io, "T", LTTPoint, RTTPoint, LBTPoint, RBTPoint);
    io.Rect("RightRect", RightRect);
    io.Rect("RightClRect", RightClRect);
    Corners(io, "R", LTRPoint, RTRPoint, LBRPoint, RBRPoint);
    io.Rect("BottomRect", BottomRect);
    io.Rect("BottomClRect", BottomClRect);
    Corners(io, "B", LTBPoint, RTBPoint, LBBPoint, RBBPoint);
    io.Rect("FootRect", FootRect);
    // Defaults to 0, as in TKivDeviceSkinData, not to the magenta used by the tree and tab
    // records.
    io.Color("TransparentColor", TransparentColor, 0);
}

// Adds two entry names to what the edit record already reads; the pictures themselves belong to
// the entries named.
void TKivMaskSpinSkinData::Keys(TspSkinKeyIO& io) {
    io.Str("SkinUpDownName", SkinUpDownName, "vupdown");
    io.Str("SkinButtonName", SkinButtonName, "resizebutton");
}

void TActionButtonSkinData::Keys(TspSkinKeyIO& io) {
    io.Str("LeftButton", LeftButton, "button");
    io.Str("CentralButton", CentralButton, "button");
    io.Str("RightButton", RightButton, "button");
    // Each scroll button has two rectangles, one with the suffix Pos, and both are stored as full
    // rectangles under separate keys.
    io.Rect("LeftScrollButton", LeftScrollButton);
    io.Rect("LeftScrollButtonPos", LeftScrollButtonPos);
    io.Rect("RightScrollButton", RightScrollButton);
    io.Rect("RightScrollButtonPos", RightScrollButtonPos);
}
