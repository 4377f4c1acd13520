/*
 * Binds skin-file key names to record fields. A record's Keys method hands each name, together
 * with a reference to its field, to a TspSkinKeyIO, and the same list serves loading and saving:
 * the direction is fixed when the io object is built, as the selection family's load and save
 * show. A renamed key therefore changes both directions at once, and skins that use the old name
 * no longer fill the field. The order of the calls is the order in which keys are handled, so it
 * follows the field order in the header. Corners and FontKeys stand for groups of such calls.
 */
#include "components/skinrecords/KivTimelineSkinRecords.h"

#include "components/skinrecords/SkinKeyGroups.h"

using kivskin::Corners;
using kivskin::FontKeys;

// The last argument of Color is the value a key absent from the skin reads as. Here it is 0
// throughout, which is also what the fields start with, so a new record and one loaded from an
// empty section agree.
void TKivTimelineSkinData::Keys(TspSkinKeyIO& io) {
    io.Color("CursorColor", CursorColor, 0);
    io.Color("MoveCursorColor", MoveCursorColor, 0);
    io.Color("FullLineColor", FullLineColor, 0);
    io.Color("MarkerColor", MarkerColor, 0);
    io.Color("ActivedMarkerColor", ActivedMarkerColor, 0);
    io.Color("FixedMarkerColor", FixedMarkerColor, 0);
    io.Color("MoveRectColor", MoveRectColor, 0);
}

void TKivEnvelopeSkinData::Keys(TspSkinKeyIO& io) {
    io.Color("LineColor", LineColor, 0);
    io.Color("DisabledLineColor", DisabledLineColor, 0);
    io.Color("SelectedLineColor", SelectedLineColor, 0);
    io.Color("PointColor", PointColor, 0);
    io.Color("DisabledPointColor", DisabledPointColor, 0);
    io.Color("SelectedPointColor", SelectedPointColor, 0);
}

// Rect takes no default, unlike Int and Color. The three areas repeat one pattern: outer
// rectangle, its "Cl" rectangle, then four corner points whose key names Corners builds from the
// area's short code.
void TKivScaleSliderSkinData3::Keys(TspSkinKeyIO& io) {
    io.Rect("SelectAreaRect", SelectAreaRect);
    io.Rect("ClSARect", ClSARect);
    // Expands to LTSAPoint, RTSAPoint, LBSAPoint and RBSAPoint. The four fields are all plain
    // TPoint references, so passing them in another order would compile and quietly swap corners.
    Corners(io, "SA", LTSAPoint, RTSAPoint, LBSAPoint, RBSAPoint);
    io.Rect("BigSelectAreaRect", BigSelectAreaRect);
    io.Rect("ClBSRect", ClBSRect);
    Corners(io, "BS", LTBSPoint, RTBSPoint, LBBSPoint, RBBSPoint);
    io.Rect("CriticalSelectAreaRect", CriticalSelectAreaRect);
    io.Rect("ClCSRect", ClCSRect);
    Corners(io, "CS", LTCSPoint, RTCSPoint, LBCSPoint, RBCSPoint);
    io.Rect("CriticalLabelRect", CriticalLabelRect);
    io.Rect("CursorRect", CursorRect);
    io.Rect("SmallCursorRect", SmallCursorRect);
    io.Int("YForSmallCursor", YForSmallCursor, 0);
    io.Rect("MoveCursorRect", MoveCursorRect);
    io.Rect("SmallMoveCursorRect", SmallMoveCursorRect);
    io.Int("YForMoveCursor", YForMoveCursor, 0);
    io.Rect("MarkerRect", MarkerRect);
    io.Rect("ActivedMarkerRect", ActivedMarkerRect);
    io.Rect("FixedMarkerRect", FixedMarkerRect);
    io.Int("YForMarker", YForMarker, 0);
    io.Color("TransparentColor", TransparentColor, 0);
}

// These keys are a subset of those of TKivScaleSliderSkinData3, spelled the same, but neither
// record derives from the other. A change to a shared key has to be made in both lists.
void TKivScaleSliderSkinData::Keys(TspSkinKeyIO& io) {
    io.Rect("SelectAreaRect", SelectAreaRect);
    io.Rect("ClSARect", ClSARect);
    Corners(io, "SA", LTSAPoint, RTSAPoint, LBSAPoint, RBSAPoint);
    io.Rect("CursorRect", CursorRect);
    io.Rect("MoveCursorRect", MoveCursorRect);
    io.Rect("MarkerRect", MarkerRect);
    io.Rect("ActivedMarkerRect", ActivedMarkerRect);
    io.Rect("FixedMarkerRect", FixedMarkerRect);
    io.Color("TransparentColor", TransparentColor, 0);
}

// The selection family: own keys after the base's on load; on save, nothing at all unless the
// class's own check agrees.
#define KIV_SELECTION_IO(Class, Base)                                                              \
    void Class::LoadFromFile(TCustomIniFile* IniFile) {                                            \
        Base::LoadFromFile(IniFile);                                                               \
        TspSkinKeyIO io(IniFile, IDName, false);                                                   \
        Class::Keys(io);                                                                           \
    }                                                                                              \
    void Class::SaveToFile(TCustomIniFile* IniFile) {                                              \
        if (!Class::CheckDataCorrect())                                                            \
            return;                                                                                \
        Base::SaveToFile(IniFile);                                                                 \
        TspSkinKeyIO io(IniFile, IDName, true);                                                    \
        Class::Keys(io);                                                                           \
    }                                                                                              \
    bool Class::CheckDataCorrect() {                                                               \
        return true;                                                                               \
    }

// Loading a derived record runs down the chain: for the audio selection, first the keys of
// TspDataSkinCustomControl, then the selection's five, then its own, all from the section named by
// IDName. Each level opens its own TspSkinKeyIO. The calls are qualified with the class name, so a
// level uses its own key list and its own check rather than a derived one. The check returns true
// in all four classes, so a save goes through.
KIV_SELECTION_IO(TKivSelectionSkinData, TspDataSkinCustomControl)
KIV_SELECTION_IO(TKivAudioSelectionSkinData, TKivSelectionSkinData)
KIV_SELECTION_IO(TKivLineSkinData, TKivSelectionSkinData)
KIV_SELECTION_IO(TKivGroupLineSkinData, TKivSelectionSkinData)

void TKivSelectionSkinData::Keys(TspSkinKeyIO& io) {
    // The audio, line and group line records load and save these five through their base, so their
    // own lists must not repeat them.
    io.Rect("ActivedRect", ActivedRect);
    io.Rect("DisabledRect", DisabledRect);
    io.Color("FadeColor", FadeColor, 0);
    io.Color("SelectFadeColor", SelectFadeColor, 0);
    io.Color("DisabledFadeColor", DisabledFadeColor, 0);
}

// Twelve rectangles come first, four for each of the three pieces, and only then the corner
// points, piece by piece. Moving a Corners call up next to its rectangles would change the order
// of keys in a saved section.
void TKivAudioSelectionSkinData::Keys(TspSkinKeyIO& io) {
    io.Rect("LeftOpenRect", LeftOpenRect);
    io.Rect("LeftOpenClientRect", LeftOpenClientRect);
    io.Rect("LeftOpenSelectedRect", LeftOpenSelectedRect);
    io.Rect("LeftOpenDisabledRect", LeftOpenDisabledRect);
    io.Rect("ClosedRect", ClosedRect);
    io.Rect("ClosedClientRect", ClosedClientRect);
    io.Rect("ClosedSelectedRect", ClosedSelectedRect);
    io.Rect("ClosedDisabledRect", ClosedDisabledRect);
    io.Rect("RightOpenRect", RightOpenRect);
    io.Rect("RightOpenClientRect", RightOpenClientRect);
    io.Rect("RightOpenSelectedRect", RightOpenSelectedRect);
    io.Rect("RightOpenDisabledRect", RightOpenDisabledRect);
    Corners(io, "LO", LTLOPoint, RTLOPoint, LBLOPoint, RBLOPoint);
    // A one-letter piece works like the longer ones: "C" gives LTCPoint, RTCPoint, LBCPoint and
    // RBCPoint.
    Corners(io, "C", LTCPoint, RTCPoint, LBCPoint, RBCPoint);
    Corners(io, "RO", LTROPoint, RTROPoint, LBROPoint, RBROPoint);
    io.Color("WaveColor", WaveColor, 0);
}

// The header has four corner points and goes through Corners. The left and right lines have only
// two points each, so those keys are spelled out: LLLTPoint and LLRBPoint for the left line,
// RLLTPoint and RLRBPoint for the right.
void TKivLineSkinData::Keys(TspSkinKeyIO& io) {
    io.Rect("HeaderRect", HeaderRect);
    io.Rect("HeaderClientRect", HeaderClientRect);
    io.Rect("HeaderSelectedRect", HeaderSelectedRect);
    io.Rect("HeaderDisabledRect", HeaderDisabledRect);
    Corners(io, "H", LTHPoint, RTHPoint, LBHPoint, RBHPoint);
    io.Rect("LeftLineRect", LeftLineRect);
    io.Point("LLLTPoint", LLLTPoint);
    io.Point("LLRBPoint", LLRBPoint);
    io.Rect("DisLeftLineRect", DisLeftLineRect);
    io.Rect("SelLeftLineRect", SelLeftLineRect);
    io.Rect("RightLineRect", RightLineRect);
    io.Point("RLLTPoint", RLLTPoint);
    io.Point("RLRBPoint", RLRBPoint);
    io.Rect("DisRightLineRect", DisRightLineRect);
    io.Rect("SelRightLineRect", SelRightLineRect);
    io.Int("TopSelectionOffset", TopSelectionOffset, 0);
    io.Int("BottomSelectionOffset", BottomSelectionOffset, 0);
    io.Int("DrawOffset", DrawOffset, 0);
}

// HeaderRect, HeaderSelectedRect, HeaderDisabledRect and DrawOffset are spelled as in
// TKivLineSkinData, but this record derives from the selection, not from the line. The fields are
// separate, and there is no client rectangle or corner group here.
void TKivGroupLineSkinData::Keys(TspSkinKeyIO& io) {
    io.Rect("HeaderRect", HeaderRect);
    io.Rect("HeaderSelectedRect", HeaderSelectedRect);
    io.Rect("HeaderDisabledRect", HeaderDisabledRect);
    io.Rect("OpenHeaderRect", OpenHeaderRect);
    io.Rect("OpenHeaderSelectedRect", OpenHeaderSelectedRect);
    io.Rect("OpenHeaderDisabledRect", OpenHeaderDisabledRect);
    io.Int("DrawOffset", DrawOffset, 0);
}

// Only the bar's own keys are listed; those of the track-bar record it derives from are handled by
// the base. Each Corners group follows its outer and "Cl" rectangles, with "Sel", "Fade" and "ZM"
// as the piece names.
void TKivMultyTrimSkinData::Keys(TspSkinKeyIO& io) {
    io.Rect("SmallButtonRect", SmallButtonRect);
    io.Rect("ActiveSmallButtonRect", ActiveSmallButtonRect);
    io.Int("YForThumb", YForThumb, 0);
    io.Rect("ResizeBorderRect", ResizeBorderRect);
    io.Rect("SelectionRect", SelectionRect);
    io.Rect("ClSelRect", ClSelRect);
    Corners(io, "Sel", LTSelPoint, RTSelPoint, LBSelPoint, RBSelPoint);
    io.Rect("FadeRect", FadeRect);
    io.Rect("ClFadeRect", ClFadeRect);
    Corners(io, "Fade", LTFadePoint, RTFadePoint, LBFadePoint, RBFadePoint);
    io.Rect("LeftBoundaryRect", LeftBoundaryRect);
    io.Rect("RightBoundaryRect", RightBoundaryRect);
    io.Int("YForBoundaryRect", YForBoundaryRect, 0);
    // These two intervals are the only integers here with a load default other than 0. A skin
    // without the keys yields 10 and 1, while a record that was only constructed, never loaded,
    // holds 0 in both.
    io.Int("InternalSelectionMouseInterval", InternalSelectionMouseInterval, 10);
    io.Int("ExternalSelectionMouseInterval", ExternalSelectionMouseInterval, 1);
    io.Rect("LeftFadeRect", LeftFadeRect);
    io.Rect("RightFadeRect", RightFadeRect);
    io.Int("YForFadeRect", YForFadeRect, 0);
    io.Rect("ZoomRectLeft", ZoomRectLeft);
    io.Rect("ZoomRectRight", ZoomRectRight);
    io.Rect("ZoomMoveRect", ZoomMoveRect);
    io.Int("YForChangeZoomArea", YForChangeZoomArea, 0);
    io.Rect("ClZMRect", ClZMRect);
    Corners(io, "ZM", LTZMPoint, RTZMPoint, LBZMPoint, RBZMPoint);
    io.Rect("MarkerRect", MarkerRect);
    io.Rect("ActiveMarkerRect", ActiveMarkerRect);
    io.Rect("FixedMarkerRect", FixedMarkerRect);
    io.Int("YForMarker", YForMarker, 0);
    io.Color("TriangleColor", TriangleColor, 0);
    io.Color("TriangleBorderColor", TriangleBorderColor, 0);
    io.Color("TransparentColor", TransparentColor, 0);
    io.Int("YBetweenScale", YBetweenScale, 0);
}

void TKivEditTrackBarSkinData::Keys(TspSkinKeyIO& io) {
    io.Rect("RectForDrawTrackArea", RectForDrawTrackArea);
    io.Rect("DisRectForDrawTrackArea", DisRectForDrawTrackArea);
    io.Point("dtaLTPoint", dtaLTPoint);
    io.Point("dtaRBPoint", dtaRBPoint);
    io.Rect("ValueScaleRect", ValueScaleRect);
    io.Rect("DisValueScaleRect", DisValueScaleRect);
    io.Point("TBVSLTPoint", TBVSLTPoint);
    io.Point("TBVSRBPoint", TBVSRBPoint);
    io.Rect("EditRect", EditRect);
    // The load default repeats the field's initial value, "edit"; the two have to be changed
    // together to keep new and loaded records alike.
    io.Str("SkinEditName", SkinEditName, "edit");
    // An empty prefix leaves the bare names FontName, FontStyle, FontHeight and FontColor. The 12
    // is the height used when the key is absent; the colour falls back to FontKeys' own default of
    // 0.
    FontKeys(io, "", FontName, FontStyle, FontHeight, 12, FontColor);
}

// The two thumb points are named without the "Point" ending that other records use, in the key as
// well as in the field.
void TKivBoundlessSliderSkinData::Keys(TspSkinKeyIO& io) {
    io.Rect("ThumbRect", ThumbRect);
    io.Point("ThumbLT", ThumbLT);
    io.Point("ThumbRB", ThumbRB);
    io.Rect("ProgressArea", ProgressArea);
}

namespace {
// Serves two classes that share these fields by name only, not through a common base. The template
// resolves r.FrameSize and the rest at compile time, so a field renamed in just one of the classes
// stops the build. The -1 defaults match the initial values of the fields.
template <class T> void SliderKeys(TspSkinKeyIO& io, T& r) {
    io.Int("MaskButtonPicture", r.MaskButtonPicture, -1);
    io.Rect("LeftTrackFrame", r.LeftTrackFrame);
    io.Rect("RightTrackFrame", r.RightTrackFrame);
    io.Rect("ButtonRect", r.ButtonRect);
    io.Rect("DisabledLeftTrackFrame", r.DisabledLeftTrackFrame);
    io.Rect("DisabledRightTrackFrame", r.DisabledRightTrackFrame);
    io.Rect("DisabledButtonRect", r.DisabledButtonRect);
    io.Int("FrameSize", r.FrameSize, 0);
    io.Int("OrientationType", r.OrientationType, -1);
}
} // namespace

void TKivSliderSkinData::Keys(TspSkinKeyIO& io) {
    SliderKeys(io, *this);
}

void TRuvSliderSkinData::Keys(TspSkinKeyIO& io) {
    SliderKeys(io, *this);
}

void TKivStoryBoardSkinData::Keys(TspSkinKeyIO& io) {
    io.Rect("EmptyTransImage", EmptyTransImage);
    // Holds references, not copies, so that a load through the table writes straight into the
    // record. This is also why the table is built anew on each call: its rows are bound to the
    // current object.
    struct Piece {
        const char* name;
        TRect& rect;
        TPoint& lt;
        TPoint& rb;
    };
    // The row order decides the key order: normal pieces first, then "Act", "Sel" and "Dis", as in
    // the header. A new row needs a name that fits all three of its keys.
    const Piece pieces[] = {
        {"Frame", FrameRect, FrameLTPoint, FrameRBPoint},
        {"Trans", TransRect, TransLTPoint, TransRBPoint},
        {"Caption", CaptionRect, CaptionLTPoint, CaptionRBPoint},
        {"ActFrame", ActFrameRect, ActFrameLTPoint, ActFrameRBPoint},
        {"ActTrans", ActTransRect, ActTransLTPoint, ActTransRBPoint},
        {"ActCaption", ActCaptionRect, ActCaptionLTPoint, ActCaptionRBPoint},
        {"SelFrame", SelFrameRect, SelFrameLTPoint, SelFrameRBPoint},
        {"SelTrans", SelTransRect, SelTransLTPoint, SelTransRBPoint},
        {"SelCaption", SelCaptionRect, SelCaptionLTPoint, SelCaptionRBPoint},
        {"DisFrame", DisFrameRect, DisFrameLTPoint, DisFrameRBPoint},
        {"DisTrans", DisTransRect, DisTransLTPoint, DisTransRBPoint},
        {"DisCaption", DisCaptionRect, DisCaptionLTPoint, DisCaptionRBPoint},
    };
    for (const Piece& p : pieces) {
        // For "ActFrame" the loop handles ActFrameRect, ActFrameLTPoint and ActFrameRBPoint;
        // twelve rows make 36 keys. Each joined name is a temporary that lives until its call has
        // finished, so the pointer is valid during that call only.
        const std::string n = p.name;
        io.Rect((n + "Rect").c_str(), p.rect);
        io.Point((n + "LTPoint").c_str(), p.lt);
        io.Point((n + "RBPoint").c_str(), p.rb);
    }
    // The prefixes give TextFontName to TextFontColor and CaptionFontName to CaptionFontColor.
    // Both heights fall back to 14, the value the fields start with.
    FontKeys(io, "Text", TextFontName, TextFontStyle, TextFontHeight, 14, TextFontColor);
    FontKeys(io, "Caption", CaptionFontName, CaptionFontStyle, CaptionFontHeight, 14,
             CaptionFontColor);
    io.Color("TransparentColor", TransparentColor, 0);
}

void TKivAudioTransformDisplaySkinData::Keys(TspSkinKeyIO& io) {
    io.Rect("RectForScale", RectForScale);
    io.Rect("LeftScaleRect", LeftScaleRect);
    io.Point("LSLTPoint", LSLTPoint);
    // The second point of each of the four scales is spelled "RP" in key and field, where other
    // records have "RB". The key must match the skin text, so the spelling cannot be changed on
    // one side alone.
    io.Point("LSRPPoint", LSRPPoint);
    io.Rect("RightScaleRect", RightScaleRect);
    io.Point("RSLTPoint", RSLTPoint);
    io.Point("RSRPPoint", RSRPPoint);
    io.Rect("TopScaleRect", TopScaleRect);
    io.Point("TSLTPoint", TSLTPoint);
    io.Point("TSRPPoint", TSRPPoint);
    io.Rect("BottomScaleRect", BottomScaleRect);
    io.Point("BSLTPoint", BSLTPoint);
    io.Point("BSRPPoint", BSRPPoint);
    io.Color("BezierLineColor", BezierLineColor, 0);
    io.Color("WaveFormBorder", WaveFormBorder, 0);
    io.Color("WaveForm", WaveForm, 0);
    io.Color("ResultWaveFormBorder", ResultWaveFormBorder, 0);
    io.Color("ResultWaveForm", ResultWaveForm, 0);
    io.Color("EnvelopePointColor", EnvelopePointColor, 0);
    io.Color("EnvelopeLineColor", EnvelopeLineColor, 0);
    io.Color("EnvelopeActivePointColor", EnvelopeActivePointColor, 0);
    // Unlike most of the colours above, the two sizes load with the same defaults that a new
    // record starts with, 4 and 1.
    io.Int("EnvelopePointSize", EnvelopePointSize, 4);
    io.Int("EnvelopeLineSize", EnvelopeLineSize, 1);
    io.Color("GridLinesColor", GridLinesColor, 0);
    io.Color("CentralLineColor", CentralLineColor, 0);
    io.Color("GainColor", GainColor, 0);
    io.Color("PostAmplifyColor", PostAmplifyColor, 0);
    // Written out instead of calling FontKeys because the order differs: here the height comes
    // before the style, while FontKeys puts the style first. Using the helper would reorder the
    // keys of a saved section.
    io.Str("FontName", FontName, "Arial");
    io.Int("FontHeight", FontHeight, 12);
    io.Font("FontStyle", FontStyle);
    io.Color("FontColor", FontColor, 0);
}
