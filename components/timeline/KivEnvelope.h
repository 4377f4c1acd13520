// A value curve over a selection: sorted points (time relative to the selection's start,
// value), a value range, a drawing area inside the selection's picture, four curve types,
// mouse editing and point events. Points are held by value.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "components/timeline/KivTimeLineParam.h"
#include "platform/gdiplus/Gdiplus.h"

class TKivEnvelopeSkinData;

// Default construction gives 0, 0, a point at the very start of the selection, so a point that was
// never filled in still holds defined numbers.
struct TKivPoint {
    TKivPoint() = default;
    TKivPoint(double x, double y) : X(x), Y(y) {}
    double X = 0;
    double Y = 0;
};

enum TKivTLEnvelopeType { etConstant = 0, etLine = 1, etPolyline = 2, etCurve = 3 };

// Declared ahead because the callback type below names a pointer to the class before the class
// itself is defined.
class TKivEnvelope3;
using TKivEnvelopePointEvent = std::function<void(TKivEnvelope3* envelope, int index)>;

class TKivEnvelope3 {
public:
    explicit TKivEnvelope3(TKivTLEnvelopeType type);

    void SetBounds(bool inPixel, int top, int bottom);
    // The mode setter and the two border setters after it pass the other two current values on to
    // SetBounds, so mode, top and bottom are applied in one place. With the defaults,
    // SetTopEnvelopeBorder(80) becomes SetBounds(true, 80, 0).
    void SetEnvelopeBorderInPixel(bool v) { SetBounds(v, TopEnvelopeBorder, BottomEnvelopeBorder); }
    void SetTopEnvelopeBorder(int v) { SetBounds(EnvelopeBorderInPixel, v, BottomEnvelopeBorder); }
    void SetBottomEnvelopeBorder(int v) { SetBounds(EnvelopeBorderInPixel, TopEnvelopeBorder, v); }
    void SetLineWidth(int w);
    void SetPointRadius(int r);
    void SetMinY(double v);
    void SetMaxY(double v);
    void SetVisible(bool v);
    void SetEnabled(bool v);
    void SetSelected(bool v);
    void SetType(TKivTLEnvelopeType t);
    void SetSkinName(const std::string& name);
    void GetSkinData();

    double GetValueX(int i) const;
    double GetValueY(int i) const;
    TKivPoint GetValue(int i) const;
    // Narrowed to int to match the int indices used across the interface, where a negative number
    // can mean that there is no point.
    int GetCountNew() const { return static_cast<int>(points_.size()); }
    void SetValueX(int i, double t);
    void SetValueY(int i, double v);
    void SetValue(int i, TKivPoint p);
    int AddPoint(double time, double value);
    void DeletePoint(int i);
    void Clear();

    double GetCurrentValue(double x, bool asValue);
    double GetEnvelopeValue(double time) { return GetCurrentValue(time, true); }
    double LineValueBetweenPoint(int i, int j, bool asValue, double x);
    double BezierValueBetweenPoint(bool asValue, double x);
    void StartReadEnv();
    void EndReadEnv();
    int FindIndex(bool asValue, double x);

    int HitTest(TPoint pt);
    int AddPointByCoordinate(int x, int y);
    int InternalAddPointByCoordinate(int x, int y);
    int SetPointValueByCoordinate(int i, int x, int y);
    void StartMoveLine(int x, int y);
    void MoveLine(int x, int y);
    void EndMoveLine() {}
    void SendMouseEvent();
    void BeginExternChange(bool endEdge);
    void EndExternChange();

    void SetDrawRect(TRect r);
    void RecalculateRect();
    void Zoom();
    int CreateBezierArray();
    void Draw(Gdiplus::Graphics* graphics, int unused = 0);
    void RedrawMe(bool curveDirty);

    // Conversions between values and pixels of the area, and between times and pixels.
    double EnvelopeToPoint(double v) const;
    double PointToEnvelope(double y) const;
    // Lengths have their own conversions because a distance must not pick up the offset of the
    // drawing area. The results are whole numbers, so a length converted there and back can differ
    // slightly.
    int EnvelopeLenToPointLen(double len) const;
    int PointLenToEnvelopeLen(int len) const;
    double TimeToPixels(double t) const;
    double PixelsToTime(double px) const;

    // Starts true, so a new envelope counts as changed before anything has been set.
    bool changed = true;
    bool Visible = true;
    bool Enabled = true;
    bool Selected = false;
    bool EnvelopeBorderInPixel = true;
    int TopEnvelopeBorder = 100;
    int BottomEnvelopeBorder = 0;
    int LineWidth = 2;
    int PointRadius = 3;
    double MinY = 0.0;
    double MaxY = 1.0;
    // Has no initializer, unlike the plain fields around it, so it relies on the constructor's
    // type argument to get a defined value.
    TKivTLEnvelopeType Type;
    // Null until assigned. The class declares no destructor, so neither this pointer nor
    // skinRecord is released when an envelope goes away.
    TKivTimeLineParam3* param = nullptr;
    std::string SkinName = "envelope";
    TKivEnvelopeSkinData* skinRecord = nullptr;
    // Empty until assigned. Calling an empty std::function throws, so code that raises these
    // events has to test them first.
    TKivEnvelopePointEvent OnAddPoint, OnDeletePoint, OnChangePoint;
    std::function<void()> OnRedraw;

    // State open to the owner and to tests.
    int HitPoint() const { return hitPoint_; }
    int CurrentPoint() const { return currentPoint_; }
    int MovingPoint() const { return movingPoint_; }
    int EdgeMode() const { return edgeMode_; }
    int SampleCount() const { return sampleCount_; }
    // Hands out the live vector rather than a copy: later changes to the samples show through, so
    // copy it to keep a fixed state.
    const std::vector<double>& SampledX() const { return sampledX_; }
    const std::vector<double>& SampledY() const { return sampledY_; }
    TRect Area() const { return area_; }
    double VisibleStart() const { return visibleStart_; }
    double VisibleEnd() const { return visibleEnd_; }
    bool CurveDirty() const { return curveDirty_; }

private:
    int Insert(double time, double value);
    void ClearSamples();
    double ValueExcluding(double t, int skip) const;
    double PolylineValue(double t, int skip) const;

    bool zoomPending_ = false;
    // Starts true to match the empty sample vectors: there is no computed curve to reuse yet.
    bool curveDirty_ = true;
    bool sequentialRead_ = false;
    int segmentDrag_ = 0;
    int lastSegment_ = 0;
    int resizeDirection_ = 0;
    // The point indices start at -1 because 0 already names the first point.
    int hitPoint_ = -1;
    int movingPoint_ = -1;
    int currentPoint_ = -1;
    int edgeMode_ = 0;
    int sampleCount_ = 0;
    int samplesPerCorner_ = 32;
    int savedEndTime_ = 0;
    double segStartY_ = 0, grabY_ = 0, segEndY_ = 0;
    int grabbedSegment_ = 0;
    int changedFirst_ = -1, changedLast_ = -1;
    double savedEndValue_ = 0;
    double visibleStart_ = 0, visibleEnd_ = 0;
    // Both rectangles start with no size, so there is no area to draw in until one has been given.
    TRect area_{0, 0, 0, 0};
    TRect given_{0, 0, 0, 0};
    std::vector<TKivPoint> points_;
    std::vector<double> sampledX_, sampledY_;
};
