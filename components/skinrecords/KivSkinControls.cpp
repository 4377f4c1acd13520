/*
 * Binds skin record classes to the keywords and the read and write positions under which a skin's
 * control list knows them. The table holds the rows, RegisterKivSkinRecords hands them out by
 * index through Row, and a namespace-scope initialiser calls it at load. UnregisterKivSkinRecords
 * takes the same rows out by keyword. A class and its row are linked by the bare index alone, so
 * the table and the call list have to change together.
 */
#include "components/skinrecords/KivSkinControls.h"

#include "components/skinrecords/KivTimelineSkinRecords.h"

namespace kivskin {

// The rows hold constants, so the table is ready before the load-time registration reads it. An
// index is not a position: index 14 is "selection", read at 15 and written at 19.
const KeywordPositions kSystemKeywords[30] = {
    {1, 1, "timeline"},
    {2, 2, "envelope"},
    {3, 3, "maskspin"},
    {4, 4, "traffgraphic"},
    {5, 5, "storyboard"},
    {6, 6, "videodevice"},
    {7, 7, "relationTV"},
    {8, 8, "diskinfoview"},
    {9, 9, "thumbnailbrowser"},
    {10, 10, "multytrim"},
    {11, 11, "edittrackbar"},
    {12, 12, "diskinfo"},
    {13, 13, "scaleslider3"},
    {14, 14, "scaleslider"},
    // The selection goes last of the first block on writing, after the three derived from it.
    {15, 19, "selection"},
    {16, 15, "audioselection"},
    {17, 16, "groupline"},
    {18, 17, "formshadow"},
    {19, 18, "line"},
    {53, 54, "boundlessslider"},
    // Written before the pack's "treeview", from which it derives.
    {54, 50, "exttreeview"},
    {55, 55, "kivslider"},
    {56, 56, "ruvslider"},
    {57, 57, "panellistview"},
    {58, 58, "simplediagram"},
    {59, 59, "quorvtabcontrol"},
    {60, 60, "quorvtreeview"},
    {61, 61, "treecombobox"},
    {62, 62, "audiotransformdisplay"},
    {kUcpSkinDataReadPosition, kUcpSkinDataWritePosition, kUcpSkinDataKeyword},
};

} // namespace kivskin

namespace {

// The index is not checked and must lie in 0 to 29. Row<T>(20) registers T with read 54, write 50
// and "exttreeview".
template <class T> void Row(int index) {
    const kivskin::KeywordPositions& k = kivskin::kSystemKeywords[index];
    RegisterSkinRecordClass<T>(k.Read, k.Write, k.Keyword);
}

// Loading the library is enough for a skin read to know the program's records.
[[maybe_unused]] const bool registered = (RegisterKivSkinRecords(), true);

} // namespace

void RegisterKivSkinRecords() {
    Row<TKivTimelineSkinData>(0);
    Row<TKivEnvelopeSkinData>(1);
    Row<TKivMaskSpinSkinData>(2);
    Row<TKivTraffGraphicSkinData>(3);
    Row<TKivStoryBoardSkinData>(4);
    Row<TKivDeviceSkinData>(5);
    Row<TKivRelationTVSkinData>(6);
    Row<TKivDiskInfoViewSkinData>(7);
    Row<TKivThumbnailBrowserData>(8);
    Row<TKivMultyTrimSkinData>(9);
    Row<TKivEditTrackBarSkinData>(10);
    Row<TKivDiskInfoSkinData>(11);
    Row<TKivScaleSliderSkinData3>(12);
    Row<TKivScaleSliderSkinData>(13);
    Row<TKivSelectionSkinData>(14);
    Row<TKivAudioSelectionSkinData>(15);
    Row<TKivGroupLineSkinData>(16);
    Row<TKivFormShadowSkinData>(17);
    Row<TKivLineSkinData>(18);
    Row<TKivBoundlessSliderSkinData>(19);
    // This class takes "exttreeview" because it derives from the pack's tree-view record;
    // TKivExtTreeViewSkinData goes to index 26, "quorvtreeview".
    Row<TKivTreeViewSkinData>(20);
    Row<TKivSliderSkinData>(21);
    Row<TRuvSliderSkinData>(22);
    Row<TKivPanelListViewSkinData>(23);
    Row<TKivSimpleDiagramSkinData>(24);
    Row<TKivTabControlSkinData>(25);
    Row<TKivExtTreeViewSkinData>(26);
    Row<TKivTreeComboBoxSkinData>(27);
    Row<TKivAudioTransformDisplaySkinData>(28);
}

void UnregisterKivSkinRecords() {
    // Stops before index 29, "ucpskindata", which RegisterKivSkinRecords does not add either.
    for (int i = 0; i < 29; ++i)
        UnregisterSkinKeyword(kivskin::kSystemKeywords[i].Keyword);
}
