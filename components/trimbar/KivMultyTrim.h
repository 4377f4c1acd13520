// A skinned horizontal trim bar over an integer range: a thumb, non-overlapping selections
// with fade parts, markers and, with ShowZoom, a lower scale showing a zoomed view chosen by
// a band on the upper scale. Values map to pixels linearly or through a power curve.
#pragma once

#include <functional>
#include <memory>

#include "components/skinrecords/KivTimelineSkinRecords.h"
#include "components/timeline/KivTimeLineParam.h"
#include "components/trimbar/KivMultyTrimItems.h"
#include "components/trimbar/KivSkinPieces.h"
#include "platform/skin/SkinControl.h"

// Selects the skinned thumb's picture: ttCenter takes ButtonRect or ActiveButtonRect, ttTop takes
// the two small-button rectangles. The unskinned thumb looks the same for both.
enum TKivMTThumbType { ttCenter = 0, ttTop = 1 };

// What OnCustomDraw is about to draw.
enum MTTypeDraw {
    mtdScale = 0,
    mtdLeftBoundary = 1,
    mtdRightBoundary = 2,
    mtdSelection = 3,
    mtdFadeIn = 4,
    mtdFadeOut = 5,
    mtdMarker = 6,
    mtdThumb = 7,
    // The four zoom types are raised with Index 0 and UpScale true, since the band and its handles
    // belong to the upper scale.
    mtdZoomLeft = 8,
    mtdZoomRight = 9,
    mtdZoomBand = 10,
    mtdZoomTrapezoid = 11,
};

// Hit codes, positive on the upper scale and negative on the lower one.
namespace kivmt {
// Zero has no negative counterpart, so htNone reads the same on both scales.
inline constexpr int htNone = 0, htThumb = 1, htStart = 2, htEnd = 3, htFadeIn = 4, htFadeOut = 5,
                     htZoomLeft = 6, htZoomRight = 7, htZoomBand = 8, htMarker = 9,
                     htFixedMarker = 10;
}

// Painting only reads the layout fields (FUpper, FLower, FBand, FTrack and the thumb rows) and
// does not work them out, so a change that affects geometry has to refresh them before the next
// draw.
class TKivMultyTrim : public TspSkinCustomControl {
    SP_SKIN_RECORD_CLASS(TKivMultyTrimSkinData)
public:
    using TIndexEvent = std::function<void(TObject* Sender, int Index)>;
    using TChangingMarkerEvent =
        std::function<void(TObject* Sender, int columnIndex, int& columnWidth)>;
    using TChangingSelectionEvent =
        std::function<void(TObject* Sender, int Index, TKivTLSelChanging ChangeType, long SPos,
                           long EPos, long FIN, long FOUT, bool& Acept)>;
    using TCustomDrawEvent =
        std::function<void(TObject* Sender, MTTypeDraw Type, int Index, bool UpScale, TCanvas* Cnv,
                           TRect rc, bool& DefaultDraw)>;

    explicit TKivMultyTrim(TComponent* AOwner);
    ~TKivMultyTrim() override;

    int MinValue() const { return FMinValue; }
    void SetMinValue(int v);
    int MaxValue() const { return FMaxValue; }
    void SetMaxValue(int v);
    int StartView() const { return FStartView; }
    void SetStartView(int v);
    int EndView() const { return FEndView; }
    void SetEndView(int v);
    int Value() const { return FValue; }
    void SetValue(int v);
    int Power() const { return FPower; }
    void SetPower(int v);
    bool Logariphmic() const { return FLogariphmic; }
    void SetLogariphmic(bool v);
    bool ShowZoom() const { return FShowZoom; }
    void SetShowZoom(bool v);
    TKivMTThumbType ThumbType() const { return FThumbType; }
    void SetThumbType(TKivMTThumbType v);
    unsigned SizeSelectBar() const { return FSizeSelectBar; }
    void SetSizeSelectBar(unsigned v);
    bool UseFade() const { return FUseFade; }
    void SetUseFade(bool v);
    bool ShowThumb() const { return FShowThumb; }
    void SetShowThumb(bool v);
    bool ShowBoundaryThumb() const { return FShowBoundaryThumb; }
    void SetShowBoundaryThumb(bool v);
    bool CanFocused() const { return FCanFocused; }
    void SetCanFocused(bool v);
    int SelectedMarker() const { return FSelectedMarker; }
    void SetSelectedMarker(int v);

    // These switches are plain fields: assigning one runs no code, so the assignment alone neither
    // repaints nor lays out the control.
    bool CheckSelectionLength = true;
    bool MoveThumbIfMoveSelection = false;
    bool MoveThumbIfMoveMarker = false;
    bool JumpWhenClick = true;
    bool MouseSupport = true;
    bool MoveZoomAreaByMouse = true;
    bool MoveMarkerByMouse = true;
    bool ShowPositionLine = false;
    // A value on the scale, not a pixel; DrawLines converts it separately for each scale through
    // ValueToX.
    int PositionLine = -1;

    // The pointer is borrowed; the control keeps ownership of the list and of the items in it.
    TKivMTSelections* Selections() const { return FSelections.get(); }
    TKivMTMarkers* Markers() const { return FMarkers.get(); }

    TNotifyEvent OnChange, OnLastChange, OnEndChangingValue, OnStartDragButton, OnChangeLinesCount;
    TIndexEvent OnSelectMarker, OnChangeMarker, OnChangeSelection, OnInsertSelection,
        OnDeleteSelection;
    TChangingMarkerEvent OnChangingMarker;
    TChangingSelectionEvent OnChangingSelection;
    TCustomDrawEvent OnCustomDraw;

    void SetViewRange(int Start, int End);
    void UpdateLayout();
    int ValueToX(int Value, bool UpScale = true, bool Clamp = false, bool IsPosition = true) const;
    int XToValue(int X, int Y = 0, bool IsPosition = true) const;
    // Y is a non-const reference, so pass a variable whose content may change.
    int HitTest(int X, int& Y) const;
    // Clamping is off, so a value outside the zoomed view can give a pixel beyond the track;
    // DrawThumb relies on that to leave the thumb off the lower scale.
    int GetThumbPos(bool UpScale) const { return ValueToX(FValue, UpScale, false, true); }
    int GetThumbWidth() const;
    bool IsActive() const;

    // The layout, for tests and the painting code.
    const TRect& UpperScale() const { return FUpper; }
    const TRect& LowerScale() const { return FLower; }
    const TRect& ZoomBand() const { return FBand; }
    const TRect& Track() const { return FTrack; }
    int ThumbTop() const { return FThumbTop; }
    int ThumbBottom() const { return FThumbBottom; }
    int HoveredValue() const { return FHover; }

    void SetFocus() override;
    void SetSkinData(TspSkinData* Value) override;
    void ChangeSkinData() override;
    void Dispatch(void* Message) override;

protected:
    void GetSkinData() override;
    void CalcSize(int& W, int& H) override;
    void CreateControlDefaultImage(TBitmap* B) override;
    void CreateControlSkinImage(TBitmap* B) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Resize() override;

private:
    // True when the drawing and layout take the skin record.
    bool Skinned() const;
    void ScaleRange(bool up, int& lo, int& hi) const;
    void Changed();
    void ApplyCursor(TCursor c);
    void DragTo(int X);
    void MoveSelectionEdge(int kind, int q);
    int MarginFor(int span, int m) const;

    // Painting (KivMultyTrimPaint.cpp).
    void DrawControl(TBitmap* B, bool skinned);
    // Returns true when the standard drawing should go ahead, which is also the answer when no
    // handler is set.
    bool CustomDraw(MTTypeDraw type, int index, bool up, TCanvas* c, const TRect& rc);
    void DrawScale(TBitmap* B, bool up, bool skinned);
    void DrawSelections(TBitmap* B, const TRect& R, bool up, bool skinned);
    // leftEnd and rightEnd ask for the picture's shaped ends; false lets that side run straight
    // on, for a part that joins a neighbour or is cut by the edge of the view.
    void DrawSkinPart(TBitmap* B, const TRect& box, bool body, bool leftEnd, bool rightEnd);
    void DrawLines(TBitmap* B, const TRect& R, bool up, bool skinned);
    void DrawZoomArea(TBitmap* B, bool skinned);
    void DrawMarkers(TBitmap* B, const TRect& R, bool up, bool skinned);
    void DrawThumb(TBitmap* B, bool up, bool skinned);
    // Null without a skin, so callers test the result before drawing from it.
    TBitmap* SkinPicture();
    void SkinPiece(TCanvas* c, const TRect& dest, const TRect& source);

    std::unique_ptr<TKivMTSelections> FSelections;
    std::unique_ptr<TKivMTMarkers> FMarkers;
    // The view starts equal to the whole range, so the lower scale shows everything until the view
    // is narrowed.
    int FMinValue = 0, FMaxValue = 9000, FStartView = 0, FEndView = 9000, FValue = 0;
    int FPower = 4;
    bool FLogariphmic = false, FShowZoom = false;
    TKivMTThumbType FThumbType = ttCenter;
    // Height in pixels of the unskinned selection bar, and also the size of the unskinned marker
    // diamond and the length of the hover line. Skinned drawing takes its sizes from the record
    // instead.
    unsigned FSizeSelectBar = 10;
    // Painting asks each selection for its own fade flag, so FUseFade has an effect on the drawn
    // selections only once it is handed to the list's SetUseFade.
    bool FUseFade = false, FShowThumb = true, FShowBoundaryThumb = false, FCanFocused = false;
    // This is an index, with -1 matching no marker. Inserting or deleting a marker before it makes
    // the same number name a different marker.
    int FSelectedMarker = -1;

    int FDragKind = 0, FDragIndex = 0, FGrab = 0;
    bool FThumbDragging = false, FMoved = false, FInGetSkinData = false;
    // FHover holds a value, not a pixel, and starts at -1.
    int FValueAtPress = 0, FHover = -1;
    static constexpr int kTolerance = 10;
    // FTrack gives the left and right limits for both scales, but its top belongs to the upper
    // one; on the lower scale the row FLower.top corresponds to FTrack.top.
    TRect FUpper, FLower, FBand, FTrack;
    // The thumb rows are stored for the upper scale; DrawThumb shifts them for the lower one.
    int FThumbTop = 0, FThumbBottom = 0, FMarkerTop = 0, FMarkerBottom = 0;
    // Cached stretched skin background. DrawScale rebuilds it when it is null or its size differs,
    // so a new skin of the same size shows only after this pointer is reset.
    std::unique_ptr<TBitmap> FBackground;
    TKivSkinPieces FPieces;
};
