// The program's own skin records for its display controls and views: form shadow, tree views,
// tree combo box, panel list view, tab control, thumbnail browser, disk-usage bar and view,
// traffic graph, simple diagram, device picture, relation display, masked spin edit and the
// action-button strip.
//
// Each record reads its base record's keys, then its own, from the skin section named by its
// entry name (IDName); a missing key takes the default given with its field. Saving erases the
// section and writes everything back. A field whose initial value differs from its load
// default says so.
#pragma once

#include <string>

#include "platform/skin/SkinRecords.h"

// Colours the records use as defaults. Skin text holds a system colour as a negative number
// whose low byte is the colour's number.
namespace kivskin {
inline constexpr TColor White = 0xFFFFFF;
inline constexpr TColor Grey = 0x808080;
inline constexpr TColor Silver = 0xC0C0C0;
inline constexpr TColor Magenta = 0xFF00FF;
inline constexpr TColor Blue = 0xFF0000;
inline constexpr TColor Red = 0x0000FF;
inline constexpr TColor Green = 0x008000;
inline constexpr TColor Yellow = 0x00FFFF;
inline constexpr TColor SysInactiveCaptionText = static_cast<TColor>(0xFF000013u); // colour 19
inline constexpr TColor SysBtnShadow = static_cast<TColor>(0xFF000010u);           // colour 16
} // namespace kivskin

// The form shadow: shadow picture from "pictureindex"/"skinrect", corners from the base's
// corner points, plus a second picture and the four spacings.
class TKivFormShadowSkinData : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TKivFormShadowSkinData, TspDataSkinCustomControl)
    int FormImageIndex = -1;
    int LeftSpacing = 0, TopSpacing = 0, RightSpacing = 0, BottomSpacing = 0;
};

// The multi-column extended tree view. Carries only the four plain inherited keys.
class TKivExtTreeViewSkinData : public TspDataSkinControl {
    SP_SKIN_RECORD(TKivExtTreeViewSkinData, TspDataSkinControl)
    std::string FontName = "Arial";
    TFontStyles FontStyle;
    int FontHeight = 12;
    TColor FontColor = 0;
    std::string RootItemFontName = "Arial";
    TFontStyles RootItemFontStyle;
    int RootItemFontHeight = 12;
    TColor RootItemFontColor = 0;
    std::string SkinHeaderName = "resizebutton";
    std::string SkinCheckBoxName = "checkbox";
    std::string SkinVScrollName = "vscrollbar";
    std::string SkinHScrollName = "hscrollbar";
    TColor ItemColor = kivskin::White;
    TColor ItemSecondColor = kivskin::Grey;
    TColor ItemActiveColor = kivskin::SysInactiveCaptionText;
    TColor GridColor = 0, LevelDrawColor = 0;
    TColor TransparentColor = kivskin::Magenta;
    TColor ActiveFontColor = kivskin::Blue;
    TColor SelectedFontColor = 0;
    TColor DisabledFontColor = kivskin::SysBtnShadow; // 0 when a loaded section lacks it
    TRect Expand, NotExpand;
};

// On the pack's tree-view record.
class TKivTreeViewSkinData : public TspDataSkinTreeView {
    SP_SKIN_RECORD(TKivTreeViewSkinData, TspDataSkinTreeView)
    std::string SkinHeaderName = "resizebutton";
    std::string SkinVScrollName = "vscrollbar";
    std::string SkinHScrollName = "hscrollbar";
    TColor LineColor = kivskin::Grey;
    TColor ActiveLineColor = kivskin::SysInactiveCaptionText;
    TColor GridColor = 0, LevelDrawColor = 0;
    TColor Transparent = kivskin::Magenta;
    TColor FontActiveColor = kivskin::Blue;
    TColor FontSelectedColor = 0;
    TRect Expand, NotExpand, SelectExpand, SelectNotExpand;
    TRect NotChecked, AllChecked, Checked, ClickNotChecked, ClickAllChecked, ClickChecked,
        ActiveNotChecked, ActiveAllChecked, ActiveChecked;
};

// Directly on the plain record, so it has its own two corner points.
class TKivTreeComboBoxSkinData : public TspDataSkinControl {
    SP_SKIN_RECORD(TKivTreeComboBoxSkinData, TspDataSkinControl)
    TPoint LTPoint, RBPoint;
    TRect FocusedSkinRect, DisabledSkinRect;
    std::string SkinExtTreeViewName = "QuorvExtTreeView";
    std::string SkinPanelName = "panel";
    std::string SkinButtonName = "button";
    std::string FontName = "Arial";
    TFontStyles FontStyle;
    int FontHeight = 12;
    TColor FontColor = 0;
    std::string EmptyFontName = "Arial";
    TFontStyles EmptyFontStyle;
    int EmptyFontHeight = 12;
    TColor EmptyFontColor = 0;
    int LeftOffset = 1;
    TRect TriangleSkinRect;
    TColor TriangleTransparentColor = kivskin::Magenta;
};

class TKivPanelListViewSkinData : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TKivPanelListViewSkinData, TspDataSkinCustomControl)
    std::string SkinHeaderName = "resizebutton";
    std::string SkinCheckBoxName = "checkbox";
    std::string SkinVScrollName = "vscrollbar";
    std::string FontName = "Arial";
    int FontHeight = 12;
    TFontStyles FontStyle;
    TColor FontColor = 0;
    TColor ItemColor = kivskin::White;
    TColor ItemSecondColor = kivskin::Grey;
    TColor ItemActiveColor = kivskin::SysInactiveCaptionText;
    TColor GridColor = 0;
};

class TKivTabControlSkinData : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TKivTabControlSkinData, TspDataSkinCustomControl)
    std::string FontName = "Arial";
    TFontStyles FontStyle;
    int FontHeight = 12;
    TColor FontColor = 0;
    TColor SelectedFontColor = kivskin::White;
    TColor ActivedFontColor = 0;
    TRect TabRect, ActiveTabRect, FocusTabRect, TabRectClient, TabsBackgroundRect,
        TabsBackgroundRectClient, ContentRect, ContentRectClient, CloseButtonRect,
        CloseButtonActiveRect, CloseButtonDownRect;
    bool ButtonTransparent = false;
    TColor ButtonTransparentColor = kivskin::Magenta;
    int ButtonOffsetX = 2, ButtonOffsetY = 2;
    TRect InsertTabDeviderRect;
    std::string ScrollButtonSkinName;
    TColor UnderTabsLineColor = kivskin::Grey;
};

// Three item layouts ("PT" with a text client rectangle, "PL", "PWI" items only), each with a
// normal, selected and active piece; the drop marker, three fonts and the scroll buttons.
class TKivThumbnailBrowserData : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TKivThumbnailBrowserData, TspDataSkinCustomControl)
    TRect PTItemRect;
    TPoint PTLTIPoint, PTRBIPoint;
    TRect PTSelectItemRect;
    TPoint PTLTSIPoint, PTRBSIPoint;
    TRect PTActiveItemRect;
    TPoint PTLTSAPoint, PTRBSAPoint;
    TRect PTTextRect, PTTextClientRect;
    TPoint PTLTTPoint, PTRBTPoint;
    TRect PTSelectTextRect;
    TPoint PTLTSTPoint, PTRBSTPoint;
    TRect PTActiveTextRect;
    TPoint PTLTATPoint, PTRBATPoint;
    TRect PLItemRect;
    TPoint PLLTIPoint, PLRBIPoint;
    TRect PLSelectItemRect;
    TPoint PLLTSIPoint, PLRBSIPoint;
    TRect PLActiveItemRect;
    TPoint PLLTSAPoint, PLRBSAPoint;
    TRect PLTextRect;
    TPoint PLLTTPoint, PLRBTPoint;
    TRect PLSelectTextRect;
    TPoint PLLTSTPoint, PLRBSTPoint;
    TRect PLActiveTextRect;
    TPoint PLLTATPoint, PLRBATPoint;
    TRect PWIItemRect, PWIClientRect;
    TPoint PWILTIPoint, PWIRBIPoint;
    TRect PWISelectItemRect;
    TPoint PWILTSIPoint, PWIRBSIPoint;
    TRect PWIActiveItemRect;
    TPoint PWILTSAPoint, PWIRBSAPoint;
    TRect ToInsertItemRect;
    TPoint TIILTPoint, TIIRBPoint;
    std::string PTFontName = "Arial";
    int PTFontHeight = 14;
    TFontStyles PTFontStyle;
    TColor PTFontColor = 0;
    std::string PLFontName = "Arial";
    int PLFontHeight = 14;
    TFontStyles PLFontStyle;
    TColor PLFontColor = 0;
    std::string PLFontName1 = "Arial";
    int PLFontHeight1 = 14;
    TFontStyles PLFontStyle1;
    TColor PLFontColor1 = 0;
    int FirstTextInterval = 0, SecondTextInterval = 0;
    std::string LeftButtonSkinDataName = "button", RightButtonSkinDataName = "button";
};

// Disk-usage bar: a font (lower-case keys) and three-piece bars for used, free and remaining.
class TKivDiskInfoSkinData : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TKivDiskInfoSkinData, TspDataSkinCustomControl)
    std::string FontName = "Arial";
    int FontHeight = 12; // 14 when a loaded section lacks it
    TFontStyles FontStyle;
    TColor FontColor = 0;
    TRect UsedLRect, UsedMRect, UsedRRect, FreeLRect, FreeMRect, FreeRRect, RemainingLRect,
        RemainingMRect, RemainingRRect;
    TRect LegendUsedRect, LegendFreeRect, LegendRemainingRect;
};

class TKivDiskInfoViewSkinData : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TKivDiskInfoViewSkinData, TspDataSkinCustomControl)
    TRect FreeRect, UsedRect;
};

class TKivTraffGraphicSkinData : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TKivTraffGraphicSkinData, TspDataSkinCustomControl)
    std::string FontName = "Arial";
    TFontStyles FontStyle;
    int FontHeight = 14;
    TColor FontColor = 0;
    TColor AxisColor = kivskin::Green;
    int AxisWidth = 1;
    TColor GridColor = kivskin::Grey;
    int GridWidth = 1;
};

class TKivSimpleDiagramSkinData : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TKivSimpleDiagramSkinData, TspDataSkinCustomControl)
    std::string FontName = "Arial";
    TFontStyles FontStyle;
    int FontHeight = 12;
    TColor FontColor = kivskin::White;
    TColor BGColor = 0;
    TColor GridColor = kivskin::Grey;
    TColor AxisColor = kivskin::Yellow;
    TColor ActiveSectionColor = 0x323232;
    TColor LineSectionColor = kivskin::Silver;
};

class TKivDeviceSkinData : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TKivDeviceSkinData, TspDataSkinCustomControl)
    TRect DeviceRect, ScreenRect;
    int AspectX = 0, AspectY = 0;
    TColor TransparentColor = 0;
};

// Four stretchable border pieces (left, top, right, bottom) and a foot piece.
class TKivRelationTVSkinData : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TKivRelationTVSkinData, TspDataSkinCustomControl)
    TRect LeftRect, LeftClRect;
    TPoint LTLPoint, RTLPoint, LBLPoint, RBLPoint;
    TRect TopRect, TopClRect;
    TPoint LTTPoint, RTTPoint, LBTPoint, RBTPoint;
    TRect RightRect, RightClRect;
    TPoint LTRPoint, RTRPoint, LBRPoint, RBRPoint;
    TRect BottomRect, BottomClRect;
    TPoint LTBPoint, RTBPoint, LBBPoint, RBBPoint;
    TRect FootRect;
    TColor TransparentColor = 0;
};

// On the pack's edit record.
class TKivMaskSpinSkinData : public TspDataSkinEditControl {
    SP_SKIN_RECORD(TKivMaskSpinSkinData, TspDataSkinEditControl)
    std::string SkinUpDownName = "vupdown";
    std::string SkinButtonName = "resizebutton";
};

// On the pack's panel record; no keyword creates one, and the list writer names it "panel".
class TActionButtonSkinData : public TspDataSkinPanelControl {
    SP_SKIN_RECORD(TActionButtonSkinData, TspDataSkinPanelControl)
    std::string LeftButton = "button", CentralButton = "button", RightButton = "button";
    TRect LeftScrollButton, LeftScrollButtonPos, RightScrollButton, RightScrollButtonPos;
};
