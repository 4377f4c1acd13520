// The program's own skin records for the multi-track timeline and what is drawn on it
// (envelopes, selections, lines, line groups, time rulers), the multi-range trim bar, the
// sliders, the track bar with an edit field, the story board and the audio transform display.
//
// Same contract as the records of KivSkinRecords.h: base keys first, then the record's own, in
// the order of the fields below.
#pragma once

#include <string>

#include "components/skinrecords/KivSkinRecords.h"

class TKivTimelineSkinData : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TKivTimelineSkinData, TspDataSkinCustomControl)
    TColor CursorColor = 0, MoveCursorColor = 0, FullLineColor = 0, MarkerColor = 0,
           ActivedMarkerColor = 0, FixedMarkerColor = 0, MoveRectColor = 0;
};

class TKivEnvelopeSkinData : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TKivEnvelopeSkinData, TspDataSkinCustomControl)
    TColor LineColor = 0, DisabledLineColor = 0, SelectedLineColor = 0, PointColor = 0,
           DisabledPointColor = 0, SelectedPointColor = 0;
};

// The timeline's time ruler: normal ("SA"), big ("BS") and critical ("CS") selection areas,
// cursors, markers and the heights they are drawn at.
class TKivScaleSliderSkinData3 : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TKivScaleSliderSkinData3, TspDataSkinCustomControl)
    TRect SelectAreaRect, ClSARect;
    TPoint LTSAPoint, RTSAPoint, LBSAPoint, RBSAPoint;
    TRect BigSelectAreaRect, ClBSRect;
    TPoint LTBSPoint, RTBSPoint, LBBSPoint, RBBSPoint;
    TRect CriticalSelectAreaRect, ClCSRect;
    TPoint LTCSPoint, RTCSPoint, LBCSPoint, RBCSPoint;
    TRect CriticalLabelRect, CursorRect, SmallCursorRect;
    int YForSmallCursor = 0;
    TRect MoveCursorRect, SmallMoveCursorRect;
    int YForMoveCursor = 0;
    TRect MarkerRect, ActivedMarkerRect, FixedMarkerRect;
    int YForMarker = 0;
    TColor TransparentColor = 0;
};

// The older ruler.
class TKivScaleSliderSkinData : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TKivScaleSliderSkinData, TspDataSkinCustomControl)
    TRect SelectAreaRect, ClSARect;
    TPoint LTSAPoint, RTSAPoint, LBSAPoint, RBSAPoint;
    TRect CursorRect, MoveCursorRect, MarkerRect, ActivedMarkerRect, FixedMarkerRect;
    TColor TransparentColor = 0;
};

// The selection family saves only when its own CheckDataCorrect agrees (each class its own,
// not virtual); otherwise its section is left untouched.
#define KIV_SELECTION_RECORD(Class, Base)                                                          \
public:                                                                                            \
    using Base::Base;                                                                              \
    void LoadFromFile(TCustomIniFile* IniFile) override;                                           \
    void SaveToFile(TCustomIniFile* IniFile) override;                                             \
    bool CheckDataCorrect();                                                                       \
                                                                                                   \
protected:                                                                                         \
    void Keys(TspSkinKeyIO& io);                                                                   \
                                                                                                   \
public:

class TKivSelectionSkinData : public TspDataSkinCustomControl {
    KIV_SELECTION_RECORD(TKivSelectionSkinData, TspDataSkinCustomControl)
    TRect ActivedRect, DisabledRect;
    TColor FadeColor = 0, SelectFadeColor = 0, DisabledFadeColor = 0;
};

// Pieces open to the left ("LO"), closed ("C") and open to the right ("RO").
class TKivAudioSelectionSkinData : public TKivSelectionSkinData {
    KIV_SELECTION_RECORD(TKivAudioSelectionSkinData, TKivSelectionSkinData)
    TRect LeftOpenRect, LeftOpenClientRect, LeftOpenSelectedRect, LeftOpenDisabledRect;
    TRect ClosedRect, ClosedClientRect, ClosedSelectedRect, ClosedDisabledRect;
    TRect RightOpenRect, RightOpenClientRect, RightOpenSelectedRect, RightOpenDisabledRect;
    TPoint LTLOPoint, RTLOPoint, LBLOPoint, RBLOPoint;
    TPoint LTCPoint, RTCPoint, LBCPoint, RBCPoint;
    TPoint LTROPoint, RTROPoint, LBROPoint, RBROPoint;
    TColor WaveColor = 0;
};

class TKivLineSkinData : public TKivSelectionSkinData {
    KIV_SELECTION_RECORD(TKivLineSkinData, TKivSelectionSkinData)
    TRect HeaderRect, HeaderClientRect, HeaderSelectedRect, HeaderDisabledRect;
    TPoint LTHPoint, RTHPoint, LBHPoint, RBHPoint;
    TRect LeftLineRect;
    TPoint LLLTPoint, LLRBPoint;
    TRect DisLeftLineRect, SelLeftLineRect, RightLineRect;
    TPoint RLLTPoint, RLRBPoint;
    TRect DisRightLineRect, SelRightLineRect;
    int TopSelectionOffset = 0, BottomSelectionOffset = 0, DrawOffset = 0;
};

class TKivGroupLineSkinData : public TKivSelectionSkinData {
    KIV_SELECTION_RECORD(TKivGroupLineSkinData, TKivSelectionSkinData)
    TRect HeaderRect, HeaderSelectedRect, HeaderDisabledRect, OpenHeaderRect,
        OpenHeaderSelectedRect, OpenHeaderDisabledRect;
    int DrawOffset = 0;
};

// The multi-range trim bar, on the pack's track-bar record (whose keys it also carries).
class TKivMultyTrimSkinData : public TspDataSkinTrackBarControl {
    SP_SKIN_RECORD(TKivMultyTrimSkinData, TspDataSkinTrackBarControl)
    TRect SmallButtonRect, ActiveSmallButtonRect;
    int YForThumb = 0;
    TRect ResizeBorderRect, SelectionRect, ClSelRect;
    TPoint LTSelPoint, RTSelPoint, LBSelPoint, RBSelPoint;
    TRect FadeRect, ClFadeRect;
    TPoint LTFadePoint, RTFadePoint, LBFadePoint, RBFadePoint;
    TRect LeftBoundaryRect, RightBoundaryRect;
    int YForBoundaryRect = 0, InternalSelectionMouseInterval = 0,
        ExternalSelectionMouseInterval = 0;
    TRect LeftFadeRect, RightFadeRect;
    int YForFadeRect = 0;
    TRect ZoomRectLeft, ZoomRectRight, ZoomMoveRect;
    int YForChangeZoomArea = 0;
    TRect ClZMRect;
    TPoint LTZMPoint, RTZMPoint, LBZMPoint, RBZMPoint;
    TRect MarkerRect, ActiveMarkerRect, FixedMarkerRect;
    int YForMarker = 0;
    TColor TriangleColor = 0, TriangleBorderColor = 0, TransparentColor = 0;
    int YBetweenScale = 0;
};

// A track bar with an edit field, on the pack's track-bar record.
class TKivEditTrackBarSkinData : public TspDataSkinTrackBarControl {
    SP_SKIN_RECORD(TKivEditTrackBarSkinData, TspDataSkinTrackBarControl)
    TRect RectForDrawTrackArea, DisRectForDrawTrackArea;
    TPoint dtaLTPoint, dtaRBPoint;
    TRect ValueScaleRect, DisValueScaleRect;
    TPoint TBVSLTPoint, TBVSRBPoint;
    TRect EditRect;
    std::string SkinEditName = "edit";
    std::string FontName = "Arial";
    TFontStyles FontStyle;
    int FontHeight = 12;
    TColor FontColor = 0;
};

class TKivBoundlessSliderSkinData : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TKivBoundlessSliderSkinData, TspDataSkinCustomControl)
    TRect ThumbRect;
    TPoint ThumbLT, ThumbRB;
    TRect ProgressArea;
};

// Two slider records with the same keys and defaults; only their keyword differs.
class TKivSliderSkinData : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TKivSliderSkinData, TspDataSkinCustomControl)
    int MaskButtonPicture = -1;
    TRect LeftTrackFrame, RightTrackFrame, ButtonRect, DisabledLeftTrackFrame,
        DisabledRightTrackFrame, DisabledButtonRect;
    int FrameSize = 0;
    int OrientationType = -1;
};

class TRuvSliderSkinData : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TRuvSliderSkinData, TspDataSkinCustomControl)
    int MaskButtonPicture = -1;
    TRect LeftTrackFrame, RightTrackFrame, ButtonRect, DisabledLeftTrackFrame,
        DisabledRightTrackFrame, DisabledButtonRect;
    int FrameSize = 0;
    int OrientationType = -1;
};

// Frame, transition and caption pieces in four states (normal, "Act", "Sel", "Dis").
class TKivStoryBoardSkinData : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TKivStoryBoardSkinData, TspDataSkinCustomControl)
    TRect EmptyTransImage;
    TRect FrameRect;
    TPoint FrameLTPoint, FrameRBPoint;
    TRect TransRect;
    TPoint TransLTPoint, TransRBPoint;
    TRect CaptionRect;
    TPoint CaptionLTPoint, CaptionRBPoint;
    TRect ActFrameRect;
    TPoint ActFrameLTPoint, ActFrameRBPoint;
    TRect ActTransRect;
    TPoint ActTransLTPoint, ActTransRBPoint;
    TRect ActCaptionRect;
    TPoint ActCaptionLTPoint, ActCaptionRBPoint;
    TRect SelFrameRect;
    TPoint SelFrameLTPoint, SelFrameRBPoint;
    TRect SelTransRect;
    TPoint SelTransLTPoint, SelTransRBPoint;
    TRect SelCaptionRect;
    TPoint SelCaptionLTPoint, SelCaptionRBPoint;
    TRect DisFrameRect;
    TPoint DisFrameLTPoint, DisFrameRBPoint;
    TRect DisTransRect;
    TPoint DisTransLTPoint, DisTransRBPoint;
    TRect DisCaptionRect;
    TPoint DisCaptionLTPoint, DisCaptionRBPoint;
    std::string TextFontName = "Arial";
    TFontStyles TextFontStyle;
    int TextFontHeight = 14;
    TColor TextFontColor = 0;
    std::string CaptionFontName = "Arial";
    TFontStyles CaptionFontStyle;
    int CaptionFontHeight = 14;
    TColor CaptionFontColor = 0;
    TColor TransparentColor = 0;
};

// The colours a new record starts with differ from the load defaults (0 for a missing key).
class TKivAudioTransformDisplaySkinData : public TspDataSkinCustomControl {
    SP_SKIN_RECORD(TKivAudioTransformDisplaySkinData, TspDataSkinCustomControl)
    TRect RectForScale, LeftScaleRect;
    TPoint LSLTPoint, LSRPPoint;
    TRect RightScaleRect;
    TPoint RSLTPoint, RSRPPoint;
    TRect TopScaleRect;
    TPoint TSLTPoint, TSRPPoint;
    TRect BottomScaleRect;
    TPoint BSLTPoint, BSRPPoint;
    TColor BezierLineColor = kivskin::Green, WaveFormBorder = kivskin::Green,
           WaveForm = kivskin::Green;
    TColor ResultWaveFormBorder = kivskin::Blue, ResultWaveForm = kivskin::Blue;
    TColor EnvelopePointColor = kivskin::Red, EnvelopeLineColor = kivskin::Red,
           EnvelopeActivePointColor = kivskin::Red;
    int EnvelopePointSize = 4;
    int EnvelopeLineSize = 1;
    TColor GridLinesColor = 0, CentralLineColor = 0, GainColor = 0;
    TColor PostAmplifyColor = kivskin::Grey;
    std::string FontName = "Arial";
    int FontHeight = 12;
    TFontStyles FontStyle;
    TColor FontColor = 0;
};
