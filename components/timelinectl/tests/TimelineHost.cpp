#include "components/timelinectl/tests/TimelineHost.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>

namespace {

void Send(TWinControl* c, QEvent::Type type, int x, int y, Qt::MouseButton button) {
    QWidget* w = c->Peer();
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease || button == Qt::NoButton ? Qt::NoButton : button;
    QMouseEvent e(type, QPointF(x, y), QPointF(w->mapToGlobal(QPoint(x, y))), button, held,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Hover, press, a first small step, the long step and the release.
void Drag(TWinControl* c, int x0, int y0, int x1, int y1) {
    Send(c, QEvent::MouseMove, x0, y0, Qt::NoButton);
    Send(c, QEvent::MouseButtonPress, x0, y0, Qt::LeftButton);
    Send(c, QEvent::MouseMove, x0 + 1, y0, Qt::LeftButton);
    Send(c, QEvent::MouseMove, x1, y1, Qt::LeftButton);
    Send(c, QEvent::MouseButtonRelease, x1, y1, Qt::LeftButton);
}

std::string Expect(bool ok, const std::string& what) {
    return ok ? std::string() : what + "; ";
}

QRgb Rgb(TColor c) {
    const TColor rgb = ColorToRGB(c);
    return qRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

bool Near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
           std::abs(qBlue(a) - qBlue(b)) <= 8;
}

} // namespace

TimelineHost::TimelineHost() {
    form = new TForm(Application);
    form->SetCaption("Timeline host");
    form->SetBounds(20, 20, 1000, 660);
    timeline = new TKivTimeLine3(form);
    timeline->SetParent(form);
    timeline->SetBounds(0, 0, 981, 560);
    ruler = new TKivScaleSlider3(form);
    ruler->SetBounds(0, 0, 100, 30);
    timeline->SetScale(ruler); // 900 pixels wide: 0..9000 at 10 units per pixel
    marker = ruler->Markers()->AddMarker(5000);
    ruler->Markers()->AddMarker(7000)->Fixed = true;
    for (int g = 0; g < 3; ++g) {
        TKivLineGroup3* group = timeline->AddGroup();
        group->SetCaption("Group " + std::to_string(g + 1));
        for (int l = 0; l < 2; ++l) {
            TKivLine3* line = timeline->AddLine(group);
            line->SetCaption("Track " + std::to_string(g * 2 + l + 1));
            TKivSelection3* s = line->AddSelection();
            const double start = 1000.0 + 3000.0 * l + 500.0 * g;
            s->SetPos(start, start + 1000);
            s->SetFadeIn(200);
            s->AddEnvelope(etPolyline, 0.2, 0.2); // low in the clip, clear of the drags
        }
    }
    clip = timeline->Container()->GetLine(0)->GetSelection(0);
    edged = timeline->Container()->GetLine(1)->GetSelection(0); // 4000..5000
    trim = new TKivMultyTrim(form);
    trim->SetParent(form);
    trim->SetBounds(0, 580, 424, 40);
    trim->SetMaxValue(400);
    trim->Selections()->Insert(0)->SetBounds(100, 200, 200, 100);
    trim->Markers()->Insert(0)->SetValue(300);
    form->Show();
}

TimelineHost::~TimelineHost() {
    delete form;
}

std::string TimelineHost::DragAll() {
    TKivLineContainer3* c = timeline->Container();
    std::string errors;
    // The clip's upper half (the envelope runs lower): container y 20..80 for the first line.
    Drag(c, 81 + 150, 30, 81 + 351, 30); // the grab is taken one pixel on
    errors += Expect(std::abs(clip->StartPos - 3000) < 0.5 && std::abs(clip->EndPos - 4000) < 0.5,
                     "clip not moved to 3000..4000 (" + std::to_string(clip->StartPos) + ")");
    // The second line's clip, its right edge at x 81 + 500.
    Drag(c, 81 + 499, 110, 81 + 549, 110);
    errors += Expect(std::abs(edged->EndPos - 5500) < 15,
                     "edge not dragged to 5500 (" + std::to_string(edged->EndPos) + ")");
    errors += Expect(std::abs(edged->StartPos - 4000) < 0.5, "edge drag moved the start");
    // The ruler marker at x 500 of the ruler.
    Drag(ruler, 502, 15, 602, 15);
    errors += Expect(std::abs(marker->Value - 6000) < 15,
                     "marker not dragged to 6000 (" + std::to_string(marker->Value) + ")");
    // The trim bar's thumb from 0 to 50 (x 12 to 62).
    Drag(trim, 12, 5, 62, 5);
    errors += Expect(trim->Value() == 50, "trim thumb not at 50");
    return errors;
}

std::string TimelineHost::CheckPicture(const QImage& shot, int ox, int oy) {
    std::string errors;
    const int top = oy + 30; // the container under the ruler
    auto at = [&](int x, int y) { return shot.pixel(ox + x, top + y); };
    // Where the clip is now, and where it was (the line's lighter body again).
    const QRgb clipNow = at(81 + 340, 35);
    const QRgb clipWas = at(81 + 150, 35);
    errors += Expect(Near(clipNow, Rgb(clBtnFace)), "no clip at its new place");
    errors += Expect(!Near(clipWas, clipNow), "the clip's old place still shows it");
    // The edge moved: the selected clip's envelope (red) now runs past its old end.
    bool red = false;
    for (int y = 115; y < 135 && !red; ++y) {
        const QRgb p = at(81 + 540, y);
        red = qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90;
    }
    errors += Expect(red, "the dragged edge is not drawn");
    // The trim bar's selection body is red on the default look.
    errors += Expect(Near(shot.pixel(ox + 12 + 150, oy + 580 + 20), Rgb(clRed)),
                     "the trim bar's selection is not drawn");
    return errors;
}
