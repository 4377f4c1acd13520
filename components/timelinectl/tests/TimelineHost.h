// The test host window: a timeline with its ruler, three groups of two lines with clips,
// fades, envelopes and ruler markers, and a trim bar under it. Built for tests only.
#pragma once

#include <QImage>
#include <string>

#include "components/timelinectl/KivTimeLine.h"
#include "components/trimbar/KivMultyTrim.h"
#include "platform/vcl/Forms.h"

struct TimelineHost {
    // Ruler: 10 time units per pixel from x = 81 in the timeline; the timeline's container
    // starts under the 30-pixel ruler.
    TimelineHost();
    ~TimelineHost();
    // Drags a clip, a clip's right edge, a ruler marker and the trim bar's thumb with
    // synthetic mouse events; answers an empty text or what went wrong.
    std::string DragAll();
    // Checks the picture (the host's own client area) against the dragged state.
    std::string CheckPicture(const QImage& shot, int originX, int originY);

    TForm* form = nullptr;
    TKivTimeLine3* timeline = nullptr;
    TKivScaleSlider3* ruler = nullptr;
    TKivMultyTrim* trim = nullptr;
    TKivSelection3* clip = nullptr;  // first line, 1000..2000, dragged by 200 pixels
    TKivSelection3* edged = nullptr; // third line, 4000..5000, its end dragged by 50 pixels
    TKivMarker3* marker = nullptr;   // ruler marker at 5000, dragged by 100 pixels
};
