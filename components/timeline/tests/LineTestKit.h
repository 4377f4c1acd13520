// A line in a stub container with the fake linear time service: 2 pixels per time unit,
// header column 81 pixels, line rectangle (0, 0, 1000, 60).
#pragma once

#include "components/timeline/KivLine.h"
#include "components/timeline/tests/TimelineTestKit.h"

struct LineFixture : TimelineFixture {
    LineFixture() {
        line.param = &param;
        line.SetDrawRect(TRect(0, 0, 1000, 60), false);
        line.OnSelectionChange = [this](TObject*, TKivTLSelChanging kind, TKivLine3*,
                                        TKivSelection3* s, double a, double b, double, double) {
            changes.push_back({kind, s, a, b});
        };
    }
    TKivSelection3* Clip(double start, double end) {
        TKivSelection3* s = line.AddSelection();
        s->SetPos(start, end);
        return s;
    }
    // Container x of a time (header column plus 2 pixels per unit).
    static int X(double t) { return 81 + static_cast<int>(t * 2); }

    struct Change {
        TKivTLSelChanging kind;
        TKivSelection3* s;
        double start, end;
    };
    std::vector<Change> changes;
    TKivLine3 line;
};
