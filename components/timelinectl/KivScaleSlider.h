// The timeline's time ruler: maps MinPos..MaxPos through a view window onto its width, draws
// ticks with time labels, three capacity bands, a critical line, the owner's bound lines,
// markers, a playback cursor and the thumb at SelectPos; the user drags the thumb (scrolling
// at the edges), drags markers, clicks fixed markers and zooms by dragging the empty ruler.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "components/skinrecords/KivTimelineSkinRecords.h"
#include "components/timeline/KivMarkers.h"
#include "components/timeline/KivTimeLineParam.h"
#include "components/timeline/KivTimeLineServices.h"
#include "components/trimbar/KivMultyTrim.h"
#include "components/trimbar/KivSkinPieces.h"
#include "platform/skin/SkinControl.h"
#include "platform/vcl/ExtCtrls.h"

// DrawScale only asks whether the style is sRect3D, so on the unskinned background the two flat
// values give the same frame.
enum TKivBorderStyle { sRect3D = 0, sFlatRect = 1, sFlatRoundRect = 2 };

// Positions are doubles in timeline units, while pixels are ints counted from the control's left
// edge. The TKivTimeLineRuler side lets the timeline's services read the view and convert between
// the two without knowing this class. The owning timeline plugs itself in through the
// std::function hooks, which may be empty and have to be tested before a call.
class TKivScaleSlider3 : public TspSkinCustomControl, public TKivTimeLineRuler {
    SP_SKIN_RECORD_CLASS(TKivScaleSliderSkinData3)
public:
    using TMarkerChangingEvent = std::function<void(TObject* Sender, int Index, double& NewValue)>;
    using TIndexEvent = std::function<void(TObject* Sender, intptr_t Index)>;
    using TPosChangingEvent = std::function<void(TObject* Sender, double& NewPos, bool& Accept)>;

    explicit TKivScaleSlider3(TComponent* AOwner);
    ~TKivScaleSlider3() override;

    // Properties.
    bool ShowThumb() const { return FShowThumb; }
    void SetShowThumb(bool v);
    bool MainScaleTicks() const { return FMainScaleTicks; }
    void SetMainScaleTicks(bool v);
    bool ZoomByMouse = true;
    TKivBorderStyle Style() const { return FStyle; }
    void SetStyle(TKivBorderStyle v);
    TKivMTThumbType ThumbType() const { return FThumbType; }
    void SetThumbType(TKivMTThumbType v);
    // Passed to DrawDotVertLineRect, so the bound lines and the unskinned marker lines share one
    // pattern.
    int CursorStyle() const override { return FCursorStyle; }
    void SetCursorStyle(int v);
    // Zero labels the ticks with their raw pixel x. Any other value labels them with the time at
    // that pixel.
    long ScaleType() const { return FScaleType; }
    void SetScaleType(long v);
    // The value -1 means there is no critical position, and DrawCriticalSection then draws
    // nothing. The red band also needs a value strictly between 0 and BigAreaSize.
    double CriticalPos() const { return FCriticalPos; }
    void SetCriticalPos(double v);
    double SmallAreaSize() const { return FSmallAreaSize; }
    void SetSmallAreaSize(double v);
    double BigAreaSize() const { return FBigAreaSize; }
    void SetBigAreaSize(double v);
    double MinPos() const override { return FMinPos; }
    void SetMinPos(double v);
    double MaxPos() const override { return FMaxPos; }
    void SetMaxPos(double v);
    double SelectPos() const override { return FSelectPos; }
    void SetSelectPos(double v);
    double StartView() const override { return FStartView; }
    void SetStartView(double v);
    double EndView() const override { return FEndView; }
    void SetEndView(double v);
    double MaxCursorPos() const override { return FMaxCursorPos; }
    void SetMaxCursorPos(double v);
    double MinCursorPos() const override { return FMinCursorPos; }
    void SetMinCursorPos(double v);
    double MoveCursorPos() const override { return FMoveCursorPos; }
    const std::string& StringAddition() const { return FStringAddition; }
    void SetStringAddition(const std::string& v);
    void SetFont(const TFont* f);
    void SetEnabled(bool v) override;

    // Ruler view of the services.
    bool RulerVisible() const override { return Visible(); }
    bool RulerEnabled() const override { return Enabled(); }
    // While this is true DrawControl ignores the snapshot and paints everything afresh, with the
    // playback cursor included.
    bool MoveCursorActive() const override { return FMoveCursorMode; }
    TKivMarkers3* Markers() const override { return FMarkers.get(); }
    // The one-argument forms serve the ruler interface. They forward to the int overload with
    // Clamp off, so the result is a whole pixel and can lie left of 0 or beyond the width.
    double PosToPixel(double pos) const override { return PosToPixel(pos, false); }
    double dPosTodPixel(double length) const override { return dPosTodPixelInt(length); }
    double PixelToPos(int pixel) const override { return PixelToPos(pixel, false); }
    double dPixelTodPos(int width) const override;

    // Callers inside the class pass Clamp explicitly. This is what picks this overload over the
    // interface's double version.
    int PosToPixel(double Pos, bool Clamp) const;
    double PixelToPos(int X, bool Clamp) const;
    int dPosTodPixelInt(double DPos) const;
    double XToFrame(int X) const { return PixelToPos(X, false); }
    int FrameToX(double Pos) const { return PosToPixel(Pos, false); }

    void BeginUpdate();
    void EndUpdate();
    // The three zoom commands share Zoomed and differ only in the mode: 0 for in, 1 for out, 2 for
    // full.
    void ZoomIn() { Zoomed(0); }
    void ZoomOut() { Zoomed(1); }
    void ZoomFull() { Zoomed(2); }
    void Scrolling(double Delta);
    void SetViewRange(double Start, double End);
    static void CorrectSelect(double& A, double& B);
    int HitTest(int X, int Y);
    int GetThumbWidth() const;
    // The timeline asks for this height when it lays out a ruler whose own height is still 0.
    int CalcMinHeight();
    void BeginMoveCursor();
    void EndMoveCursor();
    void DrawMoveCursor(double Pos);
    void MarkerChange();
    void ChangeMarkerEvent(TKivMarker3* Marker);

    // An attached timeline sets this to itself, and sets it back to the slider when it lets go.
    TObject* EventSender = nullptr;
    TNotifyEvent OnClick, OnDblClick, OnMouseEnter, OnMouseLeave, OnViewRangeChange, OnPosChange;
    TMarkerChangingEvent OnMarkerPosChanging;
    TIndexEvent OnMarkerPosChange;
    TPosChangingEvent OnPosChanging;
    // Owner hooks.
    std::function<void(bool WidthChanged)> OnChangeArea;
    // TKivTimeLine3 ignores the bool and answers with RedrawLines(false).
    std::function<void(bool)> OnChangeFullLine;
    // The painter asks with code 11 whether bound lines are wanted, with code 0 how many there
    // are, and with code 1 for the x of line Value.
    std::function<double(TKivTLIntParam3 Code, double Value)> OnGetParentParametr;
    // The painter uses code 3 for the bound lines and falls back to clGreen when the hook is
    // empty.
    std::function<TColor(TKivTLIntColorParam3 Code, int Index)> OnGetParentColor;

    // The one timer (edge auto-scroll or the marker-hint delay), for tests.
    TTimer* Timer() const { return FTimer; }
    int GestureState() const { return FState; }
    int HoveredMarker() const { return FHovered; }

    void SetSkinData(TspSkinData* Value) override;
    void ChangeSkinData() override;
    void Dispatch(void* Message) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool Skinned() const;
    void CreateControlDefaultImage(TBitmap* B) override;
    void CreateControlSkinImage(TBitmap* B) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Click() override;
    void Resize() override;

private:
    void Zoomed(int mode);
    double Notice(int code, double v);
    void ApplyCursor(TCursor c);
    void StartTimer(int direction);
    void StopTimer();
    void OnScrollTimer();
    void OnHintTimer();
    void UpdateMarkerHint(int hit);
    void ZoomDrag(int X);

    void DrawControl(TBitmap* B);
    void DrawScale(TBitmap* B);
    void DrawLineFromParent(TBitmap* B);
    void DrawBand(TBitmap* B, int left, int right, TColor fill, const TRect& source,
                  const TRect& client, TPoint lt, TPoint rt, TPoint lb, TPoint rb);
    void DrawAreas(TBitmap* B);
    void DrawCriticalSection(TBitmap* B);
    void DrawCaptions(TBitmap* B);
    void DrawMarkers(TBitmap* B);
    void ShowMoveCursor(TBitmap* B);
    void DrawThumb(TBitmap* B);
    void DrawTriangle(TCanvas* c, int X, int Mode, const TRect& R);
    TBitmap* SkinPicture();
    void SkinPiece(TCanvas* c, const TRect& dest, const TRect& source);

    bool FShowThumb = true, FMainScaleTicks = true;
    TKivBorderStyle FStyle = sRect3D;
    TKivMTThumbType FThumbType = ttCenter;
    int FCursorStyle = 1;
    long FScaleType = 1;
    // DrawAreas treats an FSmallAreaSize of -1 as no small area and then starts the big band at
    // the left edge.
    double FCriticalPos = -1, FSmallAreaSize = 0, FBigAreaSize = 0;
    double FMinPos = 0, FMaxPos = 9000, FSelectPos = 0, FStartView = 0, FEndView = 9000;
    double FMaxCursorPos = -1, FMinCursorPos = -1, FMoveCursorPos = -1;
    std::string FStringAddition;

    // The slider owns the markers. Markers() hands out a bare pointer that is good only while the
    // slider lives.
    std::unique_ptr<TKivMarkers3> FMarkers;
    TTimer* FTimer = nullptr; // owned as a component
    int FTimerDirection = 0;
    int FState = -1, FHovered = -1, FGrab = 0, FZoomAnchor = 0, FMarkerMoved = -1;
    double FZoomScale = 0;
    bool FPosChanged = false, FMoveCursorMode = false, FShowingMarkerHint = false,
         FReleasingThumb = false;
    int FLastX = 0;
    int FUpdateCount = 0, FMinHeight = 24;
    // FSnapshot, when set, stands in for the whole picture outside move-cursor mode. FBackground
    // caches the stretched skin background and is rebuilt when the control's size no longer
    // matches it.
    std::unique_ptr<TBitmap> FSnapshot, FBackground;
    TKivSkinPieces FPieces;
    std::string FOwnHint;
};
