// A host for sub-controls in tests: fixed areas give the layout at a point, and everything
// the layouts and controls ask of the host is written to a log.
#pragma once

#include <string>
#include <vector>

#include "itemview/UcpScLayouts.h"
#include "itemview/UcpUtils.h"

namespace itemviewtest {

inline const char* KindName(UcpScMouseEventDescription::EventKind k) {
    static const char* names[] = {"MouseDown", "MouseUp",    "MouseMove", "Click",
                                  "DblClick",  "MouseEnter", "MouseLeave"};
    return names[k];
}

class TestHost : public UcpSubControlsOwner {
public:
    struct Area {
        int Layout;
        TRect Rect;
    };

    void ScInvalidate() override { ++Invalidates; }
    int ScGetActiveLayoutAt(const TPoint& P, TRect& R) override {
        for (const Area& a : Areas)
            if (UcpPointInRect(a.Rect, P)) {
                R = a.Rect;
                return a.Layout;
            }
        R = TRect(0, 0, 0, 0);
        return -1;
    }
    void ScSetCapture() override { Log.push_back("SetCapture"); }
    void ScReleaseCapture() override { Log.push_back("ReleaseCapture"); }
    void ScOnControlEvent(UcpScEventDescription* Event) override {
        auto* m = dynamic_cast<UcpScMouseEventDescription*>(Event);
        Log.push_back(std::string("ev:") + (m ? KindName(m->Kind()) : "?"));
        if (m)
            Events.push_back(*m);
    }
    void ScSetCursor() override { ++CursorCalls; }

    std::vector<Area> Areas;
    std::vector<std::string> Log;
    std::vector<UcpScMouseEventDescription> Events;
    int Invalidates = 0;
    int CursorCalls = 0;
};

// A control that writes every call it receives to a log, prefixed with its name.
class LoggingControl : public UcpSubControl {
public:
    LoggingControl(std::vector<std::string>* Log, std::string Name)
        : log_(Log), name_(std::move(Name)) {}
    void MouseDown(TMouseButton, TShiftState, int, int) override { Put("down"); }
    void MouseMove(TShiftState, int, int) override { Put("move"); }
    void MouseUp(TMouseButton, TShiftState, int, int) override { Put("up"); }
    void MouseDblClick(TMouseButton, TShiftState, int, int) override { Put("dbl"); }
    void MouseEnter(int, int) override { Put("enter"); }
    void MouseLeave() override { Put("leave"); }
    void UpdateSkinData() override { ++SkinUpdates; }
    int SkinUpdates = 0;

private:
    void Put(const char* what) {
        if (log_)
            log_->push_back(name_ + "." + what);
    }
    std::vector<std::string>* log_;
    std::string name_;
};

// A control at fixed pixels from the outer rectangle's top-left corner.
template <class C> C* Place(C* c, int Left, int Top, int Width, int Height) {
    c->Anchors = TAnchors{akLeft, akTop};
    c->SetLeftOffset(Left);
    c->SetTopOffset(Top);
    c->SetWidth(Width);
    c->SetHeight(Height);
    return c;
}

} // namespace itemviewtest
