// A clip on a timeline line: a time range with fades, a caption and value envelopes drawn
// over it. Its line creates, lays out and destroys it and passes it mouse input; it reports
// every change of its times through OnSelectionChangeing (the handler may correct the values)
// and, once the change is finished, OnSelectionChange.
#pragma once

#include <memory>
#include <vector>

#include "components/timeline/KivDrawItem.h"
#include "components/timeline/KivEnvelope.h"

class TKivLine3;

using TKivTLSelChange = std::function<void(TObject* sender, TKivTLSelChanging kind, TKivLine3* line,
                                           TKivSelection3* selection, double start, double end,
                                           double fadeIn, double fadeOut)>;
using TKivTLSelChangeing = std::function<void(
    TObject* sender, TKivTLSelChanging kind, TKivLine3* line, TKivSelection3* selection,
    double& start, double& end, double& fadeIn, double& fadeOut)>;
using TKivTLEnvelopePointEvent =
    std::function<void(TObject* sender, TKivLine3* line, TKivSelection3* selection,
                       TKivEnvelope3* envelope, int index)>;

class TKivSelection3 : public TKivDrawItem3 {
public:
    TKivSelection3();
    ~TKivSelection3() override;

    void GetSkinData() override;
    TFont* GetFont() override;
    void SetSelected(bool s) override;
    void SetEnabled(bool e) override;
    void SetFont(TFont* font) override;
    bool IsVisible() override;
    int HitTest(TPoint pt, TKivDrawItem3* item) override;
    void Zoom() override;
    void SetDrawRect(TRect r, bool recalculate) override;
    int MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    int MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    int MouseMove(TShiftState shift, int x, int y, const TKivTLTryChangeCursor& handler,
                  bool& accept) override;
    bool DblClick(TPoint pt) override;
    TRect GetRectForPaint() override;
    void DrawItem(TBitmap* bitmap, Gdiplus::Graphics* graphics) override;
    void DrawInternalArea(TBitmap* bitmap, Gdiplus::Graphics* graphics, TRect r) override;
    void DrawAfterEvent(TBitmap* bitmap, Gdiplus::Graphics* graphics) override;
    void DrawBitmap(Gdiplus::Graphics* graphics, TRect r) override;
    TRect GetItemRect(bool full) override;

    virtual void SetEnvelopeRect(int direction);
    virtual void BeginExternChange(bool endEdge);
    virtual void EndExternChange();
    virtual void SetViewRect(double start, double end, bool updateRect);
    virtual void SetEvent(TKivEnvelope3* envelope);
    virtual void SetEvents();

    void SetStartPos(double v);
    void SetEndPos(double v);
    void SetPos(double start, double end);
    void Move(double start);
    void SetFadeIn(double v);
    void SetFadeOut(double v);
    void SetFadeInFromScr(int px);
    void SetFadeOutFromScr(int px);
    void SerFadeEnabled(bool v);
    int GetWidth() const { return DrawRect.Width(); }
    void SetHeaderWidth(int w) { HeaderWidth = w; }

    int GetEnvelopeCount() const { return static_cast<int>(Envelopes.size()); }
    TKivEnvelope3* GetEnvelope(int i) const;
    TKivEnvelope3* AddEnvelope(TKivTLEnvelopeType type, double startValue, double endValue);
    // Takes the envelope out of the selection and hands it to the caller, its callbacks
    // unbound; null for an index outside the list.
    std::unique_ptr<TKivEnvelope3> DeleteEnvelope(int i);
    void ClearEnvelope();
    void SetActiveEnvelopeIndex(int i);
    TKivEnvelope3* GetEnvelopeByCoordinate(int x, int y, int& index, int& previous);
    void SendMouseUpToEnv();
    // Proposes the values to OnSelectionChangeing; flags 1 fade-in applied, 2 fade-out
    // applied, 4 times changed.
    int SendSelectionChanging(TKivTLSelChanging kind, double& start, double& end, double fadeIn,
                              double fadeOut, int edge);

    TKivLine3* Line() const;

    double ViewEndPixel = 0;
    bool Zooming = false;
    bool FadeEnabled = true;
    float Transparency = 0.5f;
    int FadeInPixels = 0, FadeOutPixels = 0;
    int HeaderWidth = 0;
    TKivTLSelChanging LastChange = tlscNone;
    double FadeIn = 0, FadeOut = 0;
    double StartPos = 0, EndPos = 0;
    int ActiveEnvelopeIndex = -1;
    int HitEnvelopeIndex = -1;
    std::vector<std::unique_ptr<TKivEnvelope3>> Envelopes;
    TKivEnvelope3* ActiveEnvelope = nullptr;
    // Snapping groups read by the line and the container while the selection moves.
    int AlignGroup = 0;
    int SnapGroup = 0;
    TKivTLSelChange OnSelectionChange;
    TKivTLSelChangeing OnSelectionChangeing;
    TKivTLEnvelopePointEvent OnAddEnvelopePoint, OnDeleteEnvelopePoint, OnChangeEnvelopePoint;

private:
    void Unbind(TKivEnvelope3* envelope);
    bool StoreFade(bool in, double v);
    void FadeFromScr(bool in, int px);
    TObject* Sender() const { return param ? param->sender : nullptr; }
};
