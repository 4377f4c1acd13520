// The types of drag and drop between controls: the drag object that travels with a drag,
// the states a target is told of, and the events of sources and targets.
#pragma once

#include <QImage>
#include <functional>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Types.h"

class TControl;

enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
enum TDragMode { dmManual, dmAutomatic };

// What travels with a drag. The drag that made it (through DoStartDrag) frees it at the end
// unless the source handed its own object out.
class TDragObject : public TObject {
public:
    // The cursor shown over a target that accepts (or refuses) the drop.
    virtual TCursor GetDragCursor(bool Accepted, int X, int Y);
    // The picture that follows the mouse (none: no picture window).
    virtual QImage GetDragImage() { return QImage(); }
    // Where the mouse sits in the picture.
    virtual TPoint GetDragImageHotSpot() { return TPoint(); }
    // The source's object: the target's DragOver and DragDrop receive this as Source.
    virtual TObject* Source() { return this; }
    TPoint DragPos; // screen position of the mouse
    TControl* DragTarget = nullptr;
    bool Dropped = false;
    bool Cancelling = false;
    bool OwnedByDrag = false; // freed by the drag that made it
};

// A drag of a control: targets see the control as the source.
class TDragControlObject : public TDragObject {
public:
    explicit TDragControlObject(TControl* AControl) : Control(AControl) {}
    TObject* Source() override;
    TCursor GetDragCursor(bool Accepted, int X, int Y) override;
    TControl* Control;
};

using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y,
                                          TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
