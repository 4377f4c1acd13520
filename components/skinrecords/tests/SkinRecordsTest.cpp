// The program's skin records: key names and order, defaults for missing keys, value forms, and
// that every key survives a save and a load.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/skinrecords/KivTimelineSkinRecords.h"
#include "components/skinrecords/tests/SkinRecordsTestUtil.h"
#include "platform/vcl/SysUtils.h"

using skinrecordstest::AsciiLowerKey;
using skinrecordstest::IniFromText;
using skinrecordstest::SectionKeys;
using skinrecordstest::SectionMap;

namespace {

using Factory = TspDataSkinControl* (*)(const std::string&);
// Each instantiation has the plain function pointer type Factory, so one table can hold makers for
// unrelated template arguments. The name passed in is the ini section the record later reads and
// writes. The caller owns the returned object; the tests put it in a unique_ptr to the base type
// straight away, so deletion goes through TspDataSkinControl.
template <class T> TspDataSkinControl* Make(const std::string& name) {
    return new T(name);
}

// One row of the table that drives the two loop tests. A row says how to build the record, how to
// build the class whose keys it extends, and what the record adds to them. The inherited keys are
// not listed, because the test obtains them by running the base itself.
struct RecordKeys {
    // Used as a label in failure messages and never compared with anything.
    const char* Class;
    // Builds the record under test, once for the key order test and twice for the round trip test.
    Factory Create;
    // Builds the class whose saved keys must come before the record's own. For TKivLineSkinData
    // this is TKivSelectionSkinData, so ActivedRect and FadeColor are expected from the base and
    // must not be repeated in Keys, or the expected list would hold them twice.
    Factory CreateBase;
    // The record's own keys in reading order, each with the value a loaded record writes back
    // when the section lacks it.
    std::vector<std::pair<std::string, std::string>> Keys;
};

// Both sliders read the same keys.
const std::vector<std::pair<std::string, std::string>> kSliderKeys = {
    {"MaskButtonPicture", "-1"},
    {"LeftTrackFrame", "0,0,0,0"},
    {"RightTrackFrame", "0,0,0,0"},
    {"ButtonRect", "0,0,0,0"},
    {"DisabledLeftTrackFrame", "0,0,0,0"},
    {"DisabledRightTrackFrame", "0,0,0,0"},
    {"DisabledButtonRect", "0,0,0,0"},
    {"FrameSize", "0"},
    {"OrientationType", "-1"},
};

// The table is built on the first call and then shared by reference, so both loop tests walk the
// same rows. A record added here gets the key order, default and round trip checks without further
// code. The order of the rows does not matter, but the order of the keys inside a row does.
const std::vector<RecordKeys>& AllRecords() {
    // Values are the exact text a save produces, not the source constants. Colours therefore
    // appear as signed decimals: 16711935 is 0xFF00FF, and -16777197 is 0xFF000013 read as a
    // signed 32-bit number. Rectangles are four numbers and points two, joined by commas without
    // spaces, and an empty font style is an empty string.
    static const std::vector<RecordKeys> records = {
        {"TKivFormShadowSkinData",
         Make<TKivFormShadowSkinData>,
         Make<TspDataSkinCustomControl>,
         {
             {"FormImageIndex", "-1"},
             {"LeftSpacing", "0"},
             {"TopSpacing", "0"},
             {"RightSpacing", "0"},
             {"BottomSpacing", "0"},
         }},
        {"TKivExtTreeViewSkinData",
         Make<TKivExtTreeViewSkinData>,
         Make<TspDataSkinControl>,
         {
             {"FontName", "Arial"},
             {"FontStyle", ""},
             {"FontHeight", "12"},
             {"FontColor", "0"},
             {"RootItemFontName", "Arial"},
             {"RootItemFontStyle", ""},
             {"RootItemFontHeight", "12"},
             {"RootItemFontColor", "0"},
             {"SkinHeaderName", "resizebutton"},
             {"SkinCheckBoxName", "checkbox"},
             {"SkinVScrollName", "vscrollbar"},
             {"SkinHScrollName", "hscrollbar"},
             {"ItemColor", "16777215"},
             {"ItemSecondColor", "8421504"},
             {"ItemActiveColor", "-16777197"},
             {"GridColor", "0"},
             {"LevelDrawColor", "0"},
             {"TransparentColor", "16711935"},
             {"ActiveFontColor", "16711680"},
             {"SelectedFontColor", "0"},
             {"DisabledFontColor", "0"},
             {"Expand", "0,0,0,0"},
             {"NotExpand", "0,0,0,0"},
         }},
        {"TKivTreeViewSkinData",
         Make<TKivTreeViewSkinData>,
         Make<TspDataSkinTreeView>,
         {
             {"SkinHeaderName", "resizebutton"},
             {"SkinVScrollName", "vscrollbar"},
             {"SkinHScrollName", "hscrollbar"},
             {"LineColor", "8421504"},
             {"ActiveLineColor", "-16777197"},
             {"GridColor", "0"},
             {"LevelDrawColor", "0"},
             {"Transparent", "16711935"},
             {"FontActiveColor", "16711680"},
             {"FontSelectedColor", "0"},
             {"Expand", "0,0,0,0"},
             {"NotExpand", "0,0,0,0"},
             {"SelectExpand", "0,0,0,0"},
             {"SelectNotExpand", "0,0,0,0"},
             {"NotChecked", "0,0,0,0"},
             {"AllChecked", "0,0,0,0"},
             {"Checked", "0,0,0,0"},
             {"ClickNotChecked", "0,0,0,0"},
             {"ClickAllChecked", "0,0,0,0"},
             {"ClickChecked", "0,0,0,0"},
             {"ActiveNotChecked", "0,0,0,0"},
             {"ActiveAllChecked", "0,0,0,0"},
             {"ActiveChecked", "0,0,0,0"},
         }},
        {"TKivTreeComboBoxSkinData",
         Make<TKivTreeComboBoxSkinData>,
         Make<TspDataSkinControl>,
         {
             {"LTPoint", "0,0"},
             {"RBPoint", "0,0"},
             {"FocusedSkinRect", "0,0,0,0"},
             {"DisabledSkinRect", "0,0,0,0"},
             {"SkinExtTreeViewName", "QuorvExtTreeView"},
             {"SkinPanelName", "panel"},
             {"SkinButtonName", "button"},
             {"FontName", "Arial"},
             {"FontStyle", ""},
             {"FontHeight", "12"},
             {"FontColor", "0"},
             {"EmptyFontName", "Arial"},
             {"EmptyFontStyle", ""},
             {"EmptyFontHeight", "12"},
             {"EmptyFontColor", "0"},
             {"LeftOffset", "1"},
             {"TriangleSkinRect", "0,0,0,0"},
             {"TriangleTransparentColor", "16711935"},
         }},
        {"TKivPanelListViewSkinData",
         Make<TKivPanelListViewSkinData>,
         Make<TspDataSkinCustomControl>,
         {
             {"SkinHeaderName", "resizebutton"},
             {"SkinCheckBoxName", "checkbox"},
             {"SkinVScrollName", "vscrollbar"},
             {"FontName", "Arial"},
             {"FontHeight", "12"},
             {"FontStyle", ""},
             {"FontColor", "0"},
             {"ItemColor", "16777215"},
             {"ItemSecondColor", "8421504"},
             {"ItemActiveColor", "-16777197"},
             {"GridColor", "0"},
         }},
        {"TKivTabControlSkinData",
         Make<TKivTabControlSkinData>,
         Make<TspDataSkinCustomControl>,
         {
             {"FontName", "Arial"},
             {"FontStyle", ""},
             {"FontHeight", "12"},
             {"FontColor", "0"},
             {"SelectedFontColor", "16777215"},
             {"ActivedFontColor", "0"},
             {"TabRect", "0,0,0,0"},
             {"ActiveTabRect", "0,0,0,0"},
             {"FocusTabRect", "0,0,0,0"},
             {"TabRectClient", "0,0,0,0"},
             {"TabsBackgroundRect", "0,0,0,0"},
             {"TabsBackgroundRectClient", "0,0,0,0"},
             {"ContentRect", "0,0,0,0"},
             {"ContentRectClient", "0,0,0,0"},
             {"CloseButtonRect", "0,0,0,0"},
             {"CloseButtonActiveRect", "0,0,0,0"},
             {"CloseButtonDownRect", "0,0,0,0"},
             {"ButtonTransparent", "0"},
             {"ButtonTransparentColor", "16711935"},
             {"ButtonOffsetX", "2"},
             {"ButtonOffsetY", "2"},
             {"InsertTabDeviderRect", "0,0,0,0"},
             {"ScrollButtonSkinName", ""},
             {"UnderTabsLineColor", "8421504"},
         }},
        {"TKivThumbnailBrowserData",
         Make<TKivThumbnailBrowserData>,
         Make<TspDataSkinCustomControl>,
         {
             {"PTItemRect", "0,0,0,0"},
             {"PTLTIPoint", "0,0"},
             {"PTRBIPoint", "0,0"},
             {"PTSelectItemRect", "0,0,0,0"},
             {"PTLTSIPoint", "0,0"},
             {"PTRBSIPoint", "0,0"},
             {"PTActiveItemRect", "0,0,0,0"},
             {"PTLTSAPoint", "0,0"},
             {"PTRBSAPoint", "0,0"},
             {"PTTextRect", "0,0,0,0"},
             {"PTTextClientRect", "0,0,0,0"},
             {"PTLTTPoint", "0,0"},
             {"PTRBTPoint", "0,0"},
             {"PTSelectTextRect", "0,0,0,0"},
             {"PTLTSTPoint", "0,0"},
             {"PTRBSTPoint", "0,0"},
             {"PTActiveTextRect", "0,0,0,0"},
             {"PTLTATPoint", "0,0"},
             {"PTRBATPoint", "0,0"},
             {"PLItemRect", "0,0,0,0"},
             {"PLLTIPoint", "0,0"},
             {"PLRBIPoint", "0,0"},
             {"PLSelectItemRect", "0,0,0,0"},
             {"PLLTSIPoint", "0,0"},
             {"PLRBSIPoint", "0,0"},
             {"PLActiveItemRect", "0,0,0,0"},
             {"PLLTSAPoint", "0,0"},
             {"PLRBSAPoint", "0,0"},
             {"PLTextRect", "0,0,0,0"},
             {"PLLTTPoint", "0,0"},
             {"PLRBTPoint", "0,0"},
             {"PLSelectTextRect", "0,0,0,0"},
             {"PLLTSTPoint", "0,0"},
             {"PLRBSTPoint", "0,0"},
             {"PLActiveTextRect", "0,0,0,0"},
             {"PLLTATPoint", "0,0"},
             {"PLRBATPoint", "0,0"},
             {"PWIItemRect", "0,0,0,0"},
             {"PWIClientRect", "0,0,0,0"},
             {"PWILTIPoint", "0,0"},
             {"PWIRBIPoint", "0,0"},
             {"PWISelectItemRect", "0,0,0,0"},
             {"PWILTSIPoint", "0,0"},
             {"PWIRBSIPoint", "0,0"},
             {"PWIActiveItemRect", "0,0,0,0"},
             {"PWILTSAPoint", "0,0"},
             {"PWIRBSAPoint", "0,0"},
             {"ToInsertItemRect", "0,0,0,0"},
             {"TIILTPoint", "0,0"},
             {"TIIRBPoint", "0,0"},
             {"PTFontName", "Arial"},
             {"PTFontHeight", "14"},
             {"PTFontStyle", ""},
             {"PTFontColor", "0"},
             {"PLFontName", "Arial"},
             {"PLFontHeight", "14"},
             {"PLFontStyle", ""},
             {"PLFontColor", "0"},
             {"PLFontName1", "Arial"},
             {"PLFontHeight1", "14"},
             {"PLFontStyle1", ""},
             {"PLFontColor1", "0"},
             {"FirstTextInterval", "0"},
             {"SecondTextInterval", "0"},
             {"LeftButtonSkinDataName", "button"},
             {"RightButtonSkinDataName", "button"},
         }},
        {"TKivDiskInfoSkinData",
         Make<TKivDiskInfoSkinData>,
         Make<TspDataSkinCustomControl>,
         {
             {"fontname", "Arial"},
             {"fontheight", "14"},
             {"fontstyle", ""},
             {"fontcolor", "0"},
             {"UsedLRect", "0,0,0,0"},
             {"UsedMRect", "0,0,0,0"},
             {"UsedRRect", "0,0,0,0"},
             {"FreeLRect", "0,0,0,0"},
             {"FreeMRect", "0,0,0,0"},
             {"FreeRRect", "0,0,0,0"},
             {"RemainingLRect", "0,0,0,0"},
             {"RemainingMRect", "0,0,0,0"},
             {"RemainingRRect", "0,0,0,0"},
             {"LegendUsedRect", "0,0,0,0"},
             {"LegendFreeRect", "0,0,0,0"},
             {"LegendRemainingRect", "0,0,0,0"},
         }},
        {"TKivDiskInfoViewSkinData",
         Make<TKivDiskInfoViewSkinData>,
         Make<TspDataSkinCustomControl>,
         {
             {"FreeRect", "0,0,0,0"},
             {"UsedRect", "0,0,0,0"},
         }},
        {"TKivTraffGraphicSkinData",
         Make<TKivTraffGraphicSkinData>,
         Make<TspDataSkinCustomControl>,
         {
             {"FontName", "Arial"},
             {"FontStyle", ""},
             {"FontHeight", "14"},
             {"FontColor", "0"},
             {"AxisColor", "32768"},
             {"AxisWidth", "1"},
             {"GridColor", "8421504"},
             {"GridWidth", "1"},
         }},
        {"TKivSimpleDiagramSkinData",
         Make<TKivSimpleDiagramSkinData>,
         Make<TspDataSkinCustomControl>,
         {
             {"FontName", "Arial"},
             {"FontStyle", ""},
             {"FontHeight", "12"},
             {"FontColor", "16777215"},
             {"BGColor", "0"},
             {"GridColor", "8421504"},
             {"AxisColor", "65535"},
             {"ActiveSectionColor", "3289650"},
             {"LineSectionColor", "12632256"},
         }},
        {"TKivDeviceSkinData",
         Make<TKivDeviceSkinData>,
         Make<TspDataSkinCustomControl>,
         {
             {"DeviceRect", "0,0,0,0"},
             {"ScreenRect", "0,0,0,0"},
             {"AspectX", "0"},
             {"AspectY", "0"},
             {"TransparentColor", "0"},
         }},
        {"TKivRelationTVSkinData",
         Make<TKivRelationTVSkinData>,
         Make<TspDataSkinCustomControl>,
         {
             {"LeftRect", "0,0,0,0"},   {"LeftClRect", "0,0,0,0"},   {"LTLPoint", "0,0"},
             {"RTLPoint", "0,0"},       {"LBLPoint", "0,0"},         {"RBLPoint", "0,0"},
             {"TopRect", "0,0,0,0"},    {"TopClRect", "0,0,0,0"},    {"LTTPoint", "0,0"},
             {"RTTPoint", "0,0"},       {"LBTPoint", "0,0"},         {"RBTPoint", "0,0"},
             {"RightRect", "0,0,0,0"},  {"RightClRect", "0,0,0,0"},  {"LTRPoint", "0,0"},
             {"RTRPoint", "0,0"},       {"LBRPoint", "0,0"},         {"RBRPoint", "0,0"},
             {"BottomRect", "0,0,0,0"}, {"BottomClRect", "0,0,0,0"}, {"LTBPoint", "0,0"},
             {"RTBPoint", "0,0"},       {"LBBPoint", "0,0"},         {"RBBPoint", "0,0"},
             {"FootRect", "0,0,0,0"},   {"TransparentColor", "0"},
         }},
        {"TKivMaskSpinSkinData",
         Make<TKivMaskSpinSkinData>,
         Make<TspDataSkinEditControl>,
         {
             {"SkinUpDownName", "vupdown"},
             {"SkinButtonName", "resizebutton"},
         }},
        {"TActionButtonSkinData",
         Make<TActionButtonSkinData>,
         Make<TspDataSkinPanelControl>,
         {
             {"LeftButton", "button"},
             {"CentralButton", "button"},
             {"RightButton", "button"},
             {"LeftScrollButton", "0,0,0,0"},
             {"LeftScrollButtonPos", "0,0,0,0"},
             {"RightScrollButton", "0,0,0,0"},
             {"RightScrollButtonPos", "0,0,0,0"},
         }},
        {"TKivTimelineSkinData",
         Make<TKivTimelineSkinData>,
         Make<TspDataSkinCustomControl>,
         {
             {"CursorColor", "0"},
             {"MoveCursorColor", "0"},
             {"FullLineColor", "0"},
             {"MarkerColor", "0"},
             {"ActivedMarkerColor", "0"},
             {"FixedMarkerColor", "0"},
             {"MoveRectColor", "0"},
         }},
        {"TKivEnvelopeSkinData",
         Make<TKivEnvelopeSkinData>,
         Make<TspDataSkinCustomControl>,
         {
             {"LineColor", "0"},
             {"DisabledLineColor", "0"},
             {"SelectedLineColor", "0"},
             {"PointColor", "0"},
             {"DisabledPointColor", "0"},
             {"SelectedPointColor", "0"},
         }},
        {"TKivScaleSliderSkinData3",
         Make<TKivScaleSliderSkinData3>,
         Make<TspDataSkinCustomControl>,
         {
             {"SelectAreaRect", "0,0,0,0"},
             {"ClSARect", "0,0,0,0"},
             {"LTSAPoint", "0,0"},
             {"RTSAPoint", "0,0"},
             {"LBSAPoint", "0,0"},
             {"RBSAPoint", "0,0"},
             {"BigSelectAreaRect", "0,0,0,0"},
             {"ClBSRect", "0,0,0,0"},
             {"LTBSPoint", "0,0"},
             {"RTBSPoint", "0,0"},
             {"LBBSPoint", "0,0"},
             {"RBBSPoint", "0,0"},
             {"CriticalSelectAreaRect", "0,0,0,0"},
             {"ClCSRect", "0,0,0,0"},
             {"LTCSPoint", "0,0"},
             {"RTCSPoint", "0,0"},
             {"LBCSPoint", "0,0"},
             {"RBCSPoint", "0,0"},
             {"CriticalLabelRect", "0,0,0,0"},
             {"CursorRect", "0,0,0,0"},
             {"SmallCursorRect", "0,0,0,0"},
             {"YForSmallCursor", "0"},
             {"MoveCursorRect", "0,0,0,0"},
             {"SmallMoveCursorRect", "0,0,0,0"},
             {"YForMoveCursor", "0"},
             {"MarkerRect", "0,0,0,0"},
             {"ActivedMarkerRect", "0,0,0,0"},
             {"FixedMarkerRect", "0,0,0,0"},
             {"YForMarker", "0"},
             {"TransparentColor", "0"},
         }},
        {"TKivScaleSliderSkinData",
         Make<TKivScaleSliderSkinData>,
         Make<TspDataSkinCustomControl>,
         {
             {"SelectAreaRect", "0,0,0,0"},
             {"ClSARect", "0,0,0,0"},
             {"LTSAPoint", "0,0"},
             {"RTSAPoint", "0,0"},
             {"LBSAPoint", "0,0"},
             {"RBSAPoint", "0,0"},
             {"CursorRect", "0,0,0,0"},
             {"MoveCursorRect", "0,0,0,0"},
             {"MarkerRect", "0,0,0,0"},
             {"ActivedMarkerRect", "0,0,0,0"},
             {"FixedMarkerRect", "0,0,0,0"},
             {"TransparentColor", "0"},
         }},
        {"TKivSelectionSkinData",
         Make<TKivSelectionSkinData>,
         Make<TspDataSkinCustomControl>,
         {
             {"ActivedRect", "0,0,0,0"},
             {"DisabledRect", "0,0,0,0"},
             {"FadeColor", "0"},
             {"SelectFadeColor", "0"},
             {"DisabledFadeColor", "0"},
         }},
        {"TKivAudioSelectionSkinData",
         Make<TKivAudioSelectionSkinData>,
         Make<TKivSelectionSkinData>,
         {
             {"LeftOpenRect", "0,0,0,0"},
             {"LeftOpenClientRect", "0,0,0,0"},
             {"LeftOpenSelectedRect", "0,0,0,0"},
             {"LeftOpenDisabledRect", "0,0,0,0"},
             {"ClosedRect", "0,0,0,0"},
             {"ClosedClientRect", "0,0,0,0"},
             {"ClosedSelectedRect", "0,0,0,0"},
             {"ClosedDisabledRect", "0,0,0,0"},
             {"RightOpenRect", "0,0,0,0"},
             {"RightOpenClientRect", "0,0,0,0"},
             {"RightOpenSelectedRect", "0,0,0,0"},
             {"RightOpenDisabledRect", "0,0,0,0"},
             {"LTLOPoint", "0,0"},
             {"RTLOPoint", "0,0"},
             {"LBLOPoint", "0,0"},
             {"RBLOPoint", "0,0"},
             {"LTCPoint", "0,0"},
             {"RTCPoint", "0,0"},
             {"LBCPoint", "0,0"},
             {"RBCPoint", "0,0"},
             {"LTROPoint", "0,0"},
             {"RTROPoint", "0,0"},
             {"LBROPoint", "0,0"},
             {"RBROPoint", "0,0"},
             {"WaveColor", "0"},
         }},
        {"TKivLineSkinData",
         Make<TKivLineSkinData>,
         Make<TKivSelectionSkinData>,
         {
             {"HeaderRect", "0,0,0,0"},
             {"HeaderClientRect", "0,0,0,0"},
             {"HeaderSelectedRect", "0,0,0,0"},
             {"HeaderDisabledRect", "0,0,0,0"},
             {"LTHPoint", "0,0"},
             {"RTHPoint", "0,0"},
             {"LBHPoint", "0,0"},
             {"RBHPoint", "0,0"},
             {"LeftLineRect", "0,0,0,0"},
             {"LLLTPoint", "0,0"},
             {"LLRBPoint", "0,0"},
             {"DisLeftLineRect", "0,0,0,0"},
             {"SelLeftLineRect", "0,0,0,0"},
             {"RightLineRect", "0,0,0,0"},
             {"RLLTPoint", "0,0"},
             {"RLRBPoint", "0,0"},
             {"DisRightLineRect", "0,0,0,0"},
             {"SelRightLineRect", "0,0,0,0"},
             {"TopSelectionOffset", "0"},
             {"BottomSelectionOffset", "0"},
             {"DrawOffset", "0"},
         }},
        {"TKivGroupLineSkinData",
         Make<TKivGroupLineSkinData>,
         Make<TKivSelectionSkinData>,
         {
             {"HeaderRect", "0,0,0,0"},
             {"HeaderSelectedRect", "0,0,0,0"},
             {"HeaderDisabledRect", "0,0,0,0"},
             {"OpenHeaderRect", "0,0,0,0"},
             {"OpenHeaderSelectedRect", "0,0,0,0"},
             {"OpenHeaderDisabledRect", "0,0,0,0"},
             {"DrawOffset", "0"},
         }},
        {"TKivMultyTrimSkinData",
         Make<TKivMultyTrimSkinData>,
         Make<TspDataSkinTrackBarControl>,
         {
             {"SmallButtonRect", "0,0,0,0"},
             {"ActiveSmallButtonRect", "0,0,0,0"},
             {"YForThumb", "0"},
             {"ResizeBorderRect", "0,0,0,0"},
             {"SelectionRect", "0,0,0,0"},
             {"ClSelRect", "0,0,0,0"},
             {"LTSelPoint", "0,0"},
             {"RTSelPoint", "0,0"},
             {"LBSelPoint", "0,0"},
             {"RBSelPoint", "0,0"},
             {"FadeRect", "0,0,0,0"},
             {"ClFadeRect", "0,0,0,0"},
             {"LTFadePoint", "0,0"},
             {"RTFadePoint", "0,0"},
             {"LBFadePoint", "0,0"},
             {"RBFadePoint", "0,0"},
             {"LeftBoundaryRect", "0,0,0,0"},
             {"RightBoundaryRect", "0,0,0,0"},
             {"YForBoundaryRect", "0"},
             {"InternalSelectionMouseInterval", "10"},
             {"ExternalSelectionMouseInterval", "1"},
             {"LeftFadeRect", "0,0,0,0"},
             {"RightFadeRect", "0,0,0,0"},
             {"YForFadeRect", "0"},
             {"ZoomRectLeft", "0,0,0,0"},
             {"ZoomRectRight", "0,0,0,0"},
             {"ZoomMoveRect", "0,0,0,0"},
             {"YForChangeZoomArea", "0"},
             {"ClZMRect", "0,0,0,0"},
             {"LTZMPoint", "0,0"},
             {"RTZMPoint", "0,0"},
             {"LBZMPoint", "0,0"},
             {"RBZMPoint", "0,0"},
             {"MarkerRect", "0,0,0,0"},
             {"ActiveMarkerRect", "0,0,0,0"},
             {"FixedMarkerRect", "0,0,0,0"},
             {"YForMarker", "0"},
             {"TriangleColor", "0"},
             {"TriangleBorderColor", "0"},
             {"TransparentColor", "0"},
             {"YBetweenScale", "0"},
         }},
        {"TKivEditTrackBarSkinData",
         Make<TKivEditTrackBarSkinData>,
         Make<TspDataSkinTrackBarControl>,
         {
             {"RectForDrawTrackArea", "0,0,0,0"},
             {"DisRectForDrawTrackArea", "0,0,0,0"},
             {"dtaLTPoint", "0,0"},
             {"dtaRBPoint", "0,0"},
             {"ValueScaleRect", "0,0,0,0"},
             {"DisValueScaleRect", "0,0,0,0"},
             {"TBVSLTPoint", "0,0"},
             {"TBVSRBPoint", "0,0"},
             {"EditRect", "0,0,0,0"},
             {"SkinEditName", "edit"},
             {"FontName", "Arial"},
             {"FontStyle", ""},
             {"FontHeight", "12"},
             {"FontColor", "0"},
         }},
        {"TKivBoundlessSliderSkinData",
         Make<TKivBoundlessSliderSkinData>,
         Make<TspDataSkinCustomControl>,
         {
             {"ThumbRect", "0,0,0,0"},
             {"ThumbLT", "0,0"},
             {"ThumbRB", "0,0"},
             {"ProgressArea", "0,0,0,0"},
         }},
        {"TKivSliderSkinData", Make<TKivSliderSkinData>, Make<TspDataSkinCustomControl>,
         kSliderKeys},
        {"TKivStoryBoardSkinData",
         Make<TKivStoryBoardSkinData>,
         Make<TspDataSkinCustomControl>,
         {
             {"EmptyTransImage", "0,0,0,0"}, {"FrameRect", "0,0,0,0"},
             {"FrameLTPoint", "0,0"},        {"FrameRBPoint", "0,0"},
             {"TransRect", "0,0,0,0"},       {"TransLTPoint", "0,0"},
             {"TransRBPoint", "0,0"},        {"CaptionRect", "0,0,0,0"},
             {"CaptionLTPoint", "0,0"},      {"CaptionRBPoint", "0,0"},
             {"ActFrameRect", "0,0,0,0"},    {"ActFrameLTPoint", "0,0"},
             {"ActFrameRBPoint", "0,0"},     {"ActTransRect", "0,0,0,0"},
             {"ActTransLTPoint", "0,0"},     {"ActTransRBPoint", "0,0"},
             {"ActCaptionRect", "0,0,0,0"},  {"ActCaptionLTPoint", "0,0"},
             {"ActCaptionRBPoint", "0,0"},   {"SelFrameRect", "0,0,0,0"},
             {"SelFrameLTPoint", "0,0"},     {"SelFrameRBPoint", "0,0"},
             {"SelTransRect", "0,0,0,0"},    {"SelTransLTPoint", "0,0"},
             {"SelTransRBPoint", "0,0"},     {"SelCaptionRect", "0,0,0,0"},
             {"SelCaptionLTPoint", "0,0"},   {"SelCaptionRBPoint", "0,0"},
             {"DisFrameRect", "0,0,0,0"},    {"DisFrameLTPoint", "0,0"},
             {"DisFrameRBPoint", "0,0"},     {"DisTransRect", "0,0,0,0"},
             {"DisTransLTPoint", "0,0"},     {"DisTransRBPoint", "0,0"},
             {"DisCaptionRect", "0,0,0,0"},  {"DisCaptionLTPoint", "0,0"},
             {"DisCaptionRBPoint", "0,0"},   {"TextFontName", "Arial"},
             {"TextFontStyle", ""},          {"TextFontHeight", "14"},
             {"TextFontColor", "0"},         {"CaptionFontName", "Arial"},
             {"CaptionFontStyle", ""},       {"CaptionFontHeight", "14"},
             {"CaptionFontColor", "0"},      {"TransparentColor", "0"},
         }},
        {"TKivAudioTransformDisplaySkinData",
         Make<TKivAudioTransformDisplaySkinData>,
         Make<TspDataSkinCustomControl>,
         {
             {"RectForScale", "0,0,0,0"},
             {"LeftScaleRect", "0,0,0,0"},
             {"LSLTPoint", "0,0"},
             {"LSRPPoint", "0,0"},
             {"RightScaleRect", "0,0,0,0"},
             {"RSLTPoint", "0,0"},
             {"RSRPPoint", "0,0"},
             {"TopScaleRect", "0,0,0,0"},
             {"TSLTPoint", "0,0"},
             {"TSRPPoint", "0,0"},
             {"BottomScaleRect", "0,0,0,0"},
             {"BSLTPoint", "0,0"},
             {"BSRPPoint", "0,0"},
             {"BezierLineColor", "0"},
             {"WaveFormBorder", "0"},
             {"WaveForm", "0"},
             {"ResultWaveFormBorder", "0"},
             {"ResultWaveForm", "0"},
             {"EnvelopePointColor", "0"},
             {"EnvelopeLineColor", "0"},
             {"EnvelopeActivePointColor", "0"},
             {"EnvelopePointSize", "4"},
             {"EnvelopeLineSize", "1"},
             {"GridLinesColor", "0"},
             {"CentralLineColor", "0"},
             {"GainColor", "0"},
             {"PostAmplifyColor", "0"},
             {"FontName", "Arial"},
             {"FontHeight", "12"},
             {"FontStyle", ""},
             {"FontColor", "0"},
         }},
        {"TRuvSliderSkinData", Make<TRuvSliderSkinData>, Make<TspDataSkinCustomControl>,
         kSliderKeys},
    };
    return records;
}

} // namespace

// Each record writes its base's keys first, then its own in reading order, and a section that
// lacks them gives the defaults.
TEST(SkinRecordsTest, KeysFollowTheBaseKeysAndMissingKeysTakeTheirDefaults) {
    // The same assertions run for each row, and they are EXPECT checks, so one record with a wrong
    // key does not stop the remaining rows from being tested.
    for (const RecordKeys& rk : AllRecords()) {
        // Every row fails at the same source line, so without this trace a failure would not tell
        // which record it belongs to.
        SCOPED_TRACE(rk.Class);
        // The section holds a single key, and it is one the base reads. That makes the section
        // exist and gives the load something to prove itself with, while the record's own keys are
        // all absent and have to fall back to their defaults.
        auto in = IniFromText("[R]\npictureindex=3\n");
        std::unique_ptr<TspDataSkinControl> rec(rk.Create("R"));
        rec->LoadFromFile(in.get());
        EXPECT_EQ(rec->PictureIndex, 3);
        // The record is saved to a separate file because a save erases the section first. Saving
        // back into the input would change what the base loads below.
        TMemIniFile out("");
        rec->SaveToFile(&out);

        // The base is loaded from the same input under the same section name, so its output
        // differs from the record's only by what the record adds. Taking the inherited keys from a
        // real save means a key added to a base class needs no change in the table.
        std::unique_ptr<TspDataSkinControl> base(rk.CreateBase("R"));
        base->LoadFromFile(in.get());
        TMemIniFile baseOut("");
        base->SaveToFile(&baseOut);

        // The expected list is the base's keys followed by the row's. For TKivDiskInfoViewSkinData
        // that is everything TspDataSkinCustomControl writes, then FreeRect, then UsedRect.
        std::vector<std::string> expected = SectionKeys(&baseOut, "R");
        for (const auto& [key, value] : rk.Keys)
            expected.push_back(key);
        // Comparing whole vectors catches a missing key, an extra key, a key in the wrong place
        // and a changed spelling at once. Adding a key to a record without adding it to its row at
        // the same position fails here.
        EXPECT_EQ(SectionKeys(&out, "R"), expected);
        // The fallback text is one that no row expects, so a key that was never written cannot
        // pass for one written with an empty value, such as FontStyle. Only the record's own
        // values are checked here; the inherited ones take part in the order check alone.
        for (const auto& [key, value] : rk.Keys)
            EXPECT_EQ(out.ReadString("R", key, "<missing>"), value) << key;
    }
}

namespace {

// A value of the same form as `value` (what the record wrote for `key`) that no other key of
// the section holds.
std::string DistinctValue(const std::string& key, const std::string& value, int n) {
    // The comparisons below use lower-case literals, while records write both forms: inherited
    // keys such as pictureindex are lower case and own keys such as ButtonTransparent are mixed.
    const std::string k = AsciiLowerKey(key);
    // A flag reads as true only for 1, so it needs its own case. It would otherwise look like a
    // plain number and get something like 1005, which loads as false and could not come back
    // unchanged. A new boolean key in a record has to be added to this list for the same reason.
    static const std::vector<std::string> booleans = {
        "leftstretch",   "topstretch", "rightstretch",      "bottomstretch",
        "stretcheffect", "vertical",   "buttontransparent", "grippertransparent"};
    for (const std::string& b : booleans)
        if (k == b)
            return "1";
    // This key holds a word from a fixed set, so an invented text such as name5 would not survive
    // the load.
    if (k == "stretchtype")
        return "spstvert";
    // A substring search covers FontStyle, RootItemFontStyle and PLFontStyle1 alike. It has to
    // come before the form checks, since an unset style is saved as an empty string and would end
    // up as a name. Each pair is listed in the order bold, italic, underline, strikeout, because a
    // save writes the styles in that order and the text must match exactly. An odd n gives the
    // first pair, an even n the second.
    if (k.find("style") != std::string::npos)
        return n % 2 ? "fsbold,fsunderline" : "fsitalic,fsstrikeout";
    // The remaining keys are sorted by the shape of the saved text alone: three commas make a
    // rectangle, one a point, none a plain number. A key therefore needs no entry here as long as
    // its value has one of these shapes.
    int commas = 0;
    // An empty value has no characters to disprove that it is a number, so it is ruled out here.
    // An unset ScrollButtonSkinName thus counts as a name and not as a number.
    bool numeric = !value.empty();
    // The minus sign is accepted so that -1 and -16777197 count as numbers. A letter, as in Arial
    // or vscrollbar, clears the flag.
    for (char c : value) {
        if (c == ',')
            ++commas;
        else if (!(c == '-' || (c >= '0' && c <= '9')))
            numeric = false;
    }
    // Four consecutive numbers differ from one another, so a save that swapped two sides of a
    // rectangle would show. With n = 5 the result is 5,6,7,8, and the next key gets 6,7,8,9. They
    // are never negative, because geometry loses its sign when read.
    if (numeric && commas == 3)
        return std::to_string(n) + "," + std::to_string(n + 1) + "," + std::to_string(n + 2) + "," +
               std::to_string(n + 3);
    // With n = 5 this gives 5,12. The two halves always differ, so exchanged x and y would be
    // noticed.
    if (numeric && commas == 1)
        return std::to_string(n) + "," + std::to_string(n + 7);
    // With n = 5 this gives 1005. The offset keeps the number away from the small defaults such as
    // 0, 1, 12 and 14, so a key that was not read cannot look as if it had been.
    if (numeric)
        return std::to_string(1000 + n);
    // What is left is free text such as a font name or the name of another skin section, which is
    // stored as it stands: n = 5 gives name5.
    return "name" + std::to_string(n);
}

} // namespace

// Every key is read into a field of its own and written back from it: a section whose values
// all differ comes back unchanged from a load and a save.
TEST(SkinRecordsTest, EveryKeySurvivesLoadAndSave) {
    // The keys are not taken from the table here. The record's own save supplies them, so the
    // inherited keys are tested along with those it adds.
    for (const RecordKeys& rk : AllRecords()) {
        SCOPED_TRACE(rk.Class);
        // Saving a record that was never loaded yields every key it knows together with the form
        // of its value. The values themselves may differ from the loaded defaults, but that is
        // harmless because they serve only as patterns for new ones.
        std::unique_ptr<TspDataSkinControl> fresh(rk.Create("R"));
        TMemIniFile defaults("");
        fresh->SaveToFile(&defaults);
        TMemIniFile in("");
        // The counter rises by one for each key and is what makes the generated numbers,
        // rectangles, points and names differ within a section. It starts again for each record.
        int n = 1;
        // The section of the input is filled with the same keys and with replaced values, so
        // nothing in it is absent and no default can hide a key that the load skips.
        for (const auto& [key, value] : SectionMap(&defaults, "R"))
            in.WriteString("R", key, DistinctValue(key, value, n++));

        // A second record does the load, so whatever it saves can have come only from the input or
        // from its initial values, not from the record that supplied the patterns.
        std::unique_ptr<TspDataSkinControl> rec(rk.Create("R"));
        rec->LoadFromFile(&in);
        TMemIniFile out("");
        rec->SaveToFile(&out);
        // A key that is written but not read comes back with its old value, and two keys that
        // share a field come back with the same one; both differ from the input. The order of the
        // keys is left to the test above.
        EXPECT_EQ(SectionMap(&out, "R"), SectionMap(&in, "R"));
    }
}

// Where a new record starts from other values than a loaded one.
TEST(SkinRecordsTest, NewRecordsHoldTheirInitialValuesUntilLoaded) {
    // Three records whose constructor and load disagree on some value are checked before and after
    // a load. Code that uses a record without loading it sees the first set, so the two sets must
    // not be merged.
    TKivExtTreeViewSkinData tree("t");
    // The constant does not fit a signed 32-bit number, so it is cast to TColor to compare as the
    // same bit pattern. In an ini file this colour would be written as -16777200.
    EXPECT_EQ(tree.DisabledFontColor, static_cast<TColor>(0xFF000010u));
    TKivDiskInfoSkinData disk("d");
    EXPECT_EQ(disk.FontHeight, 12);
    TKivAudioTransformDisplaySkinData audio("a");
    // A TColor keeps red in its lowest byte and blue in the third. So 0x008000 is a dark green,
    // 0xFF0000 further down is blue and 0x0000FF is red.
    EXPECT_EQ(audio.BezierLineColor, 0x008000);
    EXPECT_EQ(audio.WaveForm, 0x008000);
    EXPECT_EQ(audio.ResultWaveFormBorder, 0xFF0000);
    EXPECT_EQ(audio.EnvelopeActivePointColor, 0x0000FF);
    EXPECT_EQ(audio.PostAmplifyColor, 0x808080);
    // Among the colours checked on this record, this one starts at 0, which is also its loaded
    // default.
    EXPECT_EQ(audio.GainColor, 0);

    // The text has no section at all, and the same three objects are loaded from it. A missing key
    // does not leave the field alone: the load writes the default over what the constructor set.
    auto empty = IniFromText("");
    tree.LoadFromFile(empty.get());
    disk.LoadFromFile(empty.get());
    audio.LoadFromFile(empty.get());
    EXPECT_EQ(tree.DisabledFontColor, 0);
    // The font height moves from 12 to 14 although the file says nothing about it.
    EXPECT_EQ(disk.FontHeight, 14);
    EXPECT_EQ(audio.BezierLineColor, 0);
    EXPECT_EQ(audio.PostAmplifyColor, 0);
}

// One section mixes well formed values with odd ones, to fix how lenient each kind of read is. The
// record is then saved into the file it came from, to show which parts are normalised and which
// disappear.
TEST(SkinRecordsTest, ValueForms) {
    // The styles are deliberately out of order and the flag is a number other than 0 and 1. The
    // key stray belongs to no record and is there for the check after the save.
    auto in = IniFromText("[S]\nskinrect=-5,10,20,30\nFontStyle=fsitalic,fsbold\n"
                          "ButtonTransparent=2\nButtonOffsetX=0x10\nFontHeight=big\n"
                          "ItemActiveColor=-16777197\nstray=kept?\n");
    TKivTabControlSkinData tab("S");
    tab.LoadFromFile(in.get());
    // Dropping the sign applies to geometry only. A plain integer keeps it, as the colour at the
    // end of this test shows, so a rectangle or point cannot carry negative coordinates through a
    // file.
    EXPECT_EQ(tab.SkinRect, TRect(5, 10, 20, 30)); // the sign is not a digit
    EXPECT_TRUE(tab.FontStyle.Contains(fsBold));
    EXPECT_TRUE(tab.FontStyle.Contains(fsItalic));
    // The value 2 is not zero, yet it does not count as true.
    EXPECT_FALSE(tab.ButtonTransparent); // true only for 1
    // Integers may be written in hexadecimal with a 0x prefix: 0x10 is 16.
    EXPECT_EQ(tab.ButtonOffsetX, 16);
    // A bad integer falls back quietly, while a bad rectangle or point raises an error, as the
    // next test shows.
    EXPECT_EQ(tab.FontHeight, 12); // not a number: the default

    // The target still holds the original text, so the checks below compare what was there with
    // what a save leaves behind.
    tab.SaveToFile(in.get());
    // The styles were read as italic, bold and come back as bold, italic. The set does not
    // remember the order of the text, and the save goes through the styles in a fixed order.
    EXPECT_EQ(in->ReadString("S", "FontStyle", ""), "fsbold,fsitalic");
    // The sign lost on reading is gone for good once the record is saved.
    EXPECT_EQ(in->ReadString("S", "skinrect", ""), "5,10,20,30");
    // Keys that the record does not know are lost, so a section must not be shared with other data
    // that has to outlive a save.
    EXPECT_EQ(in->ReadString("S", "stray", "gone"), "gone"); // saving erases the section first

    // The colour is tested with a record that has this key, from a text of its own, since the
    // section above was rewritten by the save. The negative decimal -16777197 has the bit pattern
    // 0xFF000013.
    TKivExtTreeViewSkinData tree("S");
    auto colours = IniFromText("[S]\nItemActiveColor=-16777197\n");
    tree.LoadFromFile(colours.get());
    EXPECT_EQ(tree.ItemActiveColor, static_cast<TColor>(0xFF000013u));
}

// A rectangle needs four numbers and a point two. An absent key gives zeros, as the defaults show,
// but a key that is present with unusable text must raise EConvertError and must not be taken as
// zero.
TEST(SkinRecordsTest, MalformedGeometryRaisesAConversionError) {
    // Each case pairs a record that reads the broken key with the complete ini text containing it.
    struct Case {
        Factory Create;
        const char* Section;
    };
    // In order: a rectangle one number short, a key present but empty, a point with one number, a
    // point without digits, semicolons in place of commas, and a broken key that the form shadow
    // record inherits. The last is absent from that record's own keys, so it shows that an error
    // in the base part of the load also reaches the caller.
    const Case cases[] = {
        {Make<TKivDiskInfoViewSkinData>, "[R]\nFreeRect=1,2,3\n"},
        {Make<TKivDiskInfoViewSkinData>, "[R]\nUsedRect=\n"},
        {Make<TKivTreeComboBoxSkinData>, "[R]\nRBPoint=7\n"},
        {Make<TKivLineSkinData>, "[R]\nLLRBPoint=x\n"},
        {Make<TKivStoryBoardSkinData>, "[R]\nDisCaptionRect=1;2;3;4\n"},
        {Make<TKivFormShadowSkinData>, "[R]\nlefttoppoint=1\n"},
    };
    for (const Case& c : cases) {
        // The ini text serves as the label, since the broken key in it identifies the case.
        SCOPED_TRACE(c.Section);
        auto in = IniFromText(c.Section);
        // An exception can leave a record partly loaded, so no case reuses the record of another.
        std::unique_ptr<TspDataSkinControl> rec(c.Create("R"));
        EXPECT_THROW(rec->LoadFromFile(in.get()), EConvertError);
    }
}

// The section holds inherited keys and none of the line record's own. The base part of the load
// has to read its values, and the derived part has to reset its fields although it finds nothing.
TEST(SkinRecordsTest, LineSectionWithOnlySelectionKeys) {
    auto in = IniFromText("[L]\nActivedRect=1,2,3,4\nFadeColor=255\nDisabledFadeColor=7\n");
    TKivLineSkinData line("L");
    // Fields are set to 9 beforehand because a new record could already hold zeros, and then a
    // load that skipped absent keys would pass unnoticed.
    line.HeaderRect = TRect(9, 9, 9, 9);
    line.DrawOffset = 9;
    line.LoadFromFile(in.get());
    // These three fields belong to TKivSelectionSkinData, so they prove that the derived load runs
    // the base load as well.
    EXPECT_EQ(line.ActivedRect, TRect(1, 2, 3, 4));
    EXPECT_EQ(line.FadeColor, 255);
    EXPECT_EQ(line.DisabledFadeColor, 7);
    // The 9s must have been replaced by the zero rectangle and, below, by a zero offset. Reloading
    // a record therefore never mixes values from an earlier section into the new one.
    EXPECT_EQ(line.HeaderRect, TRect());
    EXPECT_EQ(line.LLRBPoint, TPoint());
    EXPECT_EQ(line.DrawOffset, 0);
}

// The two slider classes share one key list in the table, and here they also share one section.
// Whatever is read by one must be read by the other and saved as the same text.
TEST(SkinRecordsTest, BothSliderRecordsReadTheSameSection) {
    auto in = IniFromText("[S]\nMaskButtonPicture=2\nButtonRect=1,2,3,4\nFrameSize=6\n"
                          "OrientationType=1\nDisabledRightTrackFrame=5,6,7,8\n");
    // Both get the same name, because the name selects the section. With different names one of
    // them would find nothing and hold defaults.
    TKivSliderSkinData kiv("S");
    TRuvSliderSkinData ruv("S");
    kiv.LoadFromFile(in.get());
    ruv.LoadFromFile(in.get());
    // Each record needs its own output. A save erases the section first, so in a shared file the
    // second record would replace the first and the comparison would prove nothing.
    TMemIniFile a(""), b("");
    kiv.SaveToFile(&a);
    ruv.SaveToFile(&b);
    // Two records that ignored the input would also agree with each other. The two field checks
    // that follow rule this out, one for each class.
    EXPECT_EQ(SectionMap(&a, "S"), SectionMap(&b, "S"));
    EXPECT_EQ(kiv.OrientationType, 1);
    EXPECT_EQ(ruv.DisabledRightTrackFrame, TRect(5, 6, 7, 8));
}

// The trim record extends the track bar record, so its section starts with the track bar's keys.
// Both parts are loaded from one section and then the order of the saved keys is checked.
TEST(SkinRecordsTest, TrimBarCarriesTheTrackBarKeysFirst) {
    auto in = IniFromText("[T]\ntrackarea=1,2,3,4\nbuttonrect=5,6,7,8\nvertical=1\n"
                          "SmallButtonRect=9,9,9,9\nYBetweenScale=3\n");
    TKivMultyTrimSkinData trim("T");
    trim.LoadFromFile(in.get());
    // This field and the next two come from the track bar base, whose keys are lower case in the
    // file; the two after them are the trim record's own.
    EXPECT_EQ(trim.TrackArea, TRect(1, 2, 3, 4));
    EXPECT_EQ(trim.ButtonRect, TRect(5, 6, 7, 8));
    EXPECT_TRUE(trim.Vertical);
    EXPECT_EQ(trim.SmallButtonRect, TRect(9, 9, 9, 9));
    EXPECT_EQ(trim.YBetweenScale, 3);
    TMemIniFile out("");
    trim.SaveToFile(&out);
    const std::vector<std::string> keys = SectionKeys(&out, "T");
    // Gives the position of a key in the saved section. A key that is not found yields the size of
    // the list, which is larger than every real position, so a lost track bar key fails the
    // comparisons below. The match is case sensitive, so names must be spelled as the record
    // writes them.
    auto at = [&](const std::string& k) {
        return std::find(keys.begin(), keys.end(), k) - keys.begin();
    };
    // Two keys of the base are compared with the first key the trim record adds, so the base's
    // keys may not be split around it.
    EXPECT_LT(at("trackarea"), at("SmallButtonRect"));
    EXPECT_LT(at("buttontransparentcolor"), at("SmallButtonRect"));
}

// These four records are saved without a load, over a section that already has other content. Each
// must write the selection keys, whether it defines them itself or inherits them, and clear what
// was there before.
TEST(SkinRecordsTest, SelectionFamilyWritesItsSection) {
    const std::vector<Factory> family = {Make<TKivSelectionSkinData>,
                                         Make<TKivAudioSelectionSkinData>, Make<TKivLineSkinData>,
                                         Make<TKivGroupLineSkinData>};
    for (Factory f : family) {
        std::unique_ptr<TspDataSkinControl> rec(f("S"));
        // A new file for each record keeps the old key in place for each save. With one shared
        // file the first save would already have removed it.
        auto ini = IniFromText("[S]\nold=1\n");
        rec->SaveToFile(ini.get());
        // The fallback is an empty string, so the zero rectangle can be read back only if the key
        // was really written.
        EXPECT_EQ(ini->ReadString("S", "ActivedRect", ""), "0,0,0,0");
        EXPECT_EQ(ini->ReadString("S", "old", "gone"), "gone");
    }
    // A record with nothing loaded counts as correct. The check is made through the derived type
    // and again through a reference to the base part of the same object, so both ways of calling
    // it must agree.
    TKivLineSkinData line("S");
    EXPECT_TRUE(line.CheckDataCorrect());
    EXPECT_TRUE(static_cast<TKivSelectionSkinData&>(line).CheckDataCorrect());
}
