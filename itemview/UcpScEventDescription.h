// Events that sub-controls report to their host. The raiser makes one per call of the host's
// ScOnControlEvent and frees it when the call returns.
#pragma once

#include <cstdint>

#include "platform/vcl/Types.h"

class UcpSubControl;

class UcpScEventDescription {
public:
    explicit UcpScEventDescription(UcpSubControl* Control) : control_(Control) {}
    virtual ~UcpScEventDescription() = default;
    UcpSubControl* Control() const { return control_; }

private:
    UcpSubControl* control_;
};

class UcpScMouseEventDescription : public UcpScEventDescription {
public:
    enum EventKind : std::uint8_t {
        ekMouseDown,
        ekMouseUp,
        ekMouseMove,
        ekClick,
        ekDblClick,
        ekMouseEnter,
        ekMouseLeave
    };

    UcpScMouseEventDescription(UcpSubControl* Control, EventKind Kind, TMouseButton Button,
                               TShiftState Shift, int X, int Y)
        : UcpScEventDescription(Control), kind_(Kind), button_(Button), shift_(Shift), x_(X),
          y_(Y) {}
    // Left button, no shift keys, X = Y = -1.
    UcpScMouseEventDescription(UcpSubControl* Control, EventKind Kind)
        : UcpScMouseEventDescription(Control, Kind, mbLeft, TShiftState(), -1, -1) {}

    EventKind Kind() const { return kind_; }
    TMouseButton Button() const { return button_; }
    TShiftState Shift() const { return shift_; }
    int X() const { return x_; }
    int Y() const { return y_; }

private:
    EventKind kind_;
    TMouseButton button_;
    TShiftState shift_;
    int x_;
    int y_;
};
