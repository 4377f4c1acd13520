// The timeline's shared context record and the enumerations its items share. One record per
// line container, owned by it; every line, group, selection and envelope holds a pointer to
// it and reaches the container, the timeline's services and the user's drawing events only
// through it. Calls are synchronous: callbacks run inside the call that fires them.
#pragma once

#include <functional>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/graphics/Graphics.h"

class TspSkinData;
class TKivDrawItem3;
class TKivBaseLine3;
class TKivLineGroup3;
class TKivSelection3;

// Selectors of the parameter service (told by number, see TKivTimeLineServices).
using TKivTLIntParam3 = int;
// Selectors of the colour service.
using TKivTLIntColorParam3 = int;

// The kind of a change of a selection's times reported to the selection events.
enum TKivTLSelChanging {
    tlscBegin = 0,
    tlscStart = 1,
    tlscEnd = 2,
    tlscFadeIn = 3,
    tlscFadeOut = 4,
    tlscFinish = 5,
    tlscNone = 6,
};

// How the selections of a line may overlap: spInsertIn lets them overlap (drawn see-through);
// spInsertAndMove ripples a selection dragged along its own line in between the others;
// spNone and spBetween keep them apart.
enum TKivTLSuperposition { spNone = 0, spBetween = 1, spInsertIn = 2, spInsertAndMove = 3 };

// Bit value 1 (lhtMouse, lhtAll): the header column's right edge can be dragged.
enum TKivTLLineHeadType { lhtNone = 0, lhtMouse = 1, lhtAuto = 2, lhtAll = 3 };

// Program cursor slots the timeline family registers (the line container loads them).
namespace kivtlcursor {
inline constexpr TCursor Hand = 15;
inline constexpr TCursor MoveV = 22;
inline constexpr TCursor MoveR = 23;
inline constexpr TCursor MoveL = 24;
inline constexpr TCursor MoveH = 25;
inline constexpr TCursor CloseHand = 26;
inline constexpr TCursor MoveLB = 27;
inline constexpr TCursor MoveRB = 28;
inline constexpr TCursor Move = 29;
inline constexpr TCursor Move2 = 30;
inline constexpr TCursor Zoom = 31;
} // namespace kivtlcursor

// What the items need of the line container that owns them. The container of the timeline
// control implements it; tests use a stub.
class TKivTimeLineOwner {
public:
    virtual ~TKivTimeLineOwner() = default;
    virtual TspSkinData* OwnerSkinData() const = 0;
    virtual int OwnerClientWidth() const = 0;
    virtual int OwnerClientHeight() const = 0;
    // The container's Top inside the timeline control.
    virtual int OwnerTop() const = 0;
    // Sets the container's cursor; applyNow also sends it WM_SETCURSOR at once.
    virtual void SetOwnerCursor(TCursor cursor, bool applyNow) = 0;
    virtual void MakeLineVisible(TKivBaseLine3* line) { (void)line; }
    virtual TKivLineGroup3* OwnerGroup(int index) const {
        (void)index;
        return nullptr;
    }
    // The window hosted controls are parented to (the container itself).
    virtual TWinControl* HostWindow() const { return nullptr; }
    // Repaints the container (the moving rectangle of a drag is drawn there).
    virtual void RepaintOwner() {}
};

using TKivItemList = std::vector<TKivBaseLine3*>;

using TKivTLGetParam = std::function<double(TKivTLIntParam3 selector, double value)>;
using TKivTLGetColor = std::function<TColor(TKivTLIntColorParam3 selector, int index)>;
using TKivTLItemEvent = std::function<void(TKivDrawItem3* item)>;
using TKivTLCheckAlign = std::function<void(double& start, double& end, int alignGroup, short type,
                                            bool flag, TKivSelection3* selection)>;
using TKivTLSelectItem = std::function<void(TObject* sender, TKivDrawItem3* item)>;
using TKivTLDblClickEvent = std::function<void(TObject* sender, TKivDrawItem3* item, int param)>;
using TKivTLBeginDrawEvent = std::function<void(TObject* sender, TKivDrawItem3* item,
                                                TCanvas* canvas, TRect rect, bool& accept)>;
using TKivTLEndDrawEvent =
    std::function<void(TObject* sender, TKivDrawItem3* item, TCanvas* canvas, TRect rect)>;
// May the zone under the mouse be used? (sender, item or envelope, zone number, accept&)
using TKivTLTryChangeCursor =
    std::function<void(TObject* sender, void* item, int zone, bool& accept)>;

struct TKivTimeLineParam3 {
    TKivTimeLineOwner* owner = nullptr;
    TObject* sender = nullptr;
    TKivItemList* ItemList = nullptr;
    TKivTLGetParam GetParentParametr;
    TKivTLGetColor GetParentColor;
    TKivTLItemEvent SetVisibleItem;
    TKivTLCheckAlign CheckAlign;
    TKivTLSelectItem SelectItemInContainer;
    TKivTLDblClickEvent OnDblClick;
    TKivTLBeginDrawEvent OnBeginDraw;
    TKivTLEndDrawEvent OnEndDraw;
    double MoveStartPos = -1;
    double MoveEndPos = -1;
    bool DrawMoveRectIfSelectChange = false;
    bool UseLBoundWhenMoveSelection = true;
    bool UseRBoundWhenMoveSelection = true;
    bool AlignToCursor = false;
    bool ZoomChanged = true;
    int LineHeight = 60;
    int GroupHeight = 20;
    int HeadWidth = 81;
    int GroupButtonWidth = 20;
    int Paragraph = 5;
    bool EnvelopeBorderInPixel = false;
    int TopEnvelopeBorder = 100;
    int BottomEnvelopeBorder = 0;
    TKivTLLineHeadType HeadStyle = lhtNone;

    // The service's answer, or the value itself when no service is bound.
    double Param(TKivTLIntParam3 selector, double value) const {
        return GetParentParametr ? GetParentParametr(selector, value) : value;
    }
};
