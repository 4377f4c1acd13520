// The timeline's parameter and colour services. The timeline control is the one object that
// knows both its time ruler and its line container; every item, envelope and the ruler ask it
// for conversions, ruler values, marker data, colours and a few commands through these two
// calls, handed out as callbacks (TKivTimeLineParam3::GetParentParametr / GetParentColor).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "components/timeline/KivMarkers.h"
#include "components/timeline/KivTimeLineParam.h"

class TspSkinData;
class TKivTimelineSkinData;

// What the services read of the time ruler.
class TKivTimeLineRuler {
public:
    virtual ~TKivTimeLineRuler() = default;
    virtual bool RulerVisible() const = 0;
    virtual bool RulerEnabled() const = 0;
    virtual double StartView() const = 0;
    virtual double EndView() const = 0;
    virtual double MinPos() const = 0;
    virtual double MaxPos() const = 0;
    virtual double SelectPos() const = 0;
    virtual double MinCursorPos() const = 0;
    virtual double MaxCursorPos() const = 0;
    virtual double MoveCursorPos() const = 0;
    virtual bool MoveCursorActive() const = 0;
    virtual int CursorStyle() const = 0;
    virtual TKivMarkers3* Markers() const = 0;
    virtual double PosToPixel(double pos) const = 0;
    virtual double dPosTodPixel(double length) const = 0;
    virtual double PixelToPos(int pixel) const = 0;
    virtual double dPixelTodPos(int width) const = 0;
};

// What the services ask of the line container.
class TKivTimeLineContainerLink {
public:
    virtual ~TKivTimeLineContainerLink() = default;
    virtual TKivMarkers3* ContainerMarkers() const = 0;
    virtual bool InDragOperation() const = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void BeginMoveCursor() = 0;
    virtual void EndMoveCursor() = 0;
    virtual void InvalidateTL(bool full) = 0;
    virtual void DrawMoveCursor(double pos) = 0;
    // The nearest alignment point of v for no selection, snapping to the cursor switched off.
    virtual double FindAlign(double v) = 0;
    // The container's back buffer (its client size).
    virtual TBitmap* BackBuffer() = 0;
};

class TKivTimeLineServices {
public:
    TKivTimeLineServices();
    ~TKivTimeLineServices();

    double GetParentParametr(TKivTLIntParam3 selector, double v);
    TColor GetParentColor(TKivTLIntColorParam3 selector, int index);
    // The pixel of ruler marker m for its full-height line across the lines: taken from the
    // marker's own time (selector 3 cannot reach marker 0); -1 for a hidden or missing marker.
    double MarkerLinePixel(int m) const;
    // Called by every layout: the skin background of selector 14 is made again on next use.
    void InvalidateSkinBackground() { skinBackground_.reset(); }
    // The timeline's own record when it is skinned.
    TKivTimelineSkinData* SkinRecord() const;

    TKivTimeLineRuler* Ruler = nullptr;
    TKivTimeLineContainerLink* Container = nullptr;
    TspSkinData* SkinData = nullptr;
    std::string SkinDataName = "timeline";
    double AlignInterval = 0;
    bool FullCursor = false;
    bool FullSelBound = false;
    // Set while the ruler's moving cursor is dragged (commands 2 and 3).
    bool MovingCursor = false;
    // Selector 8: mark the header layout stale and lay the control out again.
    std::function<void()> Relayout;

private:
    double RulerValue(double v) const;
    double Command(int command, double v);
    double PaintSkinBackground();
    std::unique_ptr<TBitmap> skinBackground_;
};
