// A line on a developer's form: a small stand-in container hosts it, the class library
// delivers real mouse and paint events, and the line talks to the real services.
#include <QMouseEvent>
#include <QWidget>

#include "components/timeline/KivLine.h"
#include "components/timeline/KivTimeLineServices.h"
#include "components/timeline/tests/TimelineTestKit.h"
#include "platform/vcl/CursorSlots.h"

namespace {

// A fixed scale of two pixels per time unit starting at time 0, so expected positions can be
// worked out by hand. With no markers, the services' marker queries take their empty branches.
struct LinearRuler2 : TKivTimeLineRuler {
    bool RulerVisible() const override { return true; }
    bool RulerEnabled() const override { return true; }
    double StartView() const override { return 0; }
    double EndView() const override { return 500; }
    double MinPos() const override { return 0; }
    double MaxPos() const override { return 1000; }
    double SelectPos() const override { return 0; }
    double MinCursorPos() const override { return -1; }
    double MaxCursorPos() const override { return -1; }
    double MoveCursorPos() const override { return 0; }
    bool MoveCursorActive() const override { return false; }
    int CursorStyle() const override { return 0; }
    TKivMarkers3* Markers() const override { return nullptr; }
    double PosToPixel(double pos) const override { return pos * 2; }
    double dPosTodPixel(double length) const override { return length * 2; }
    // Dividing by 2.0 keeps half units: pixel 581 is 290.5, where integer division would give 290.
    double PixelToPos(int pixel) const override { return pixel / 2.0; }
    double dPixelTodPos(int width) const override { return width / 2.0; }
};

// Plays both the window and the timeline owner, and routes the line's parameter and colour
// callbacks to the real services. The services' Container stays null, so alignment hands times
// back unchanged and a drag does not snap. The callbacks capture this and the line points at
// param, so the object must stay where it was built.
class HostContainer : public TCustomControl, public TKivTimeLineOwner {
public:
    explicit HostContainer(TComponent* owner) : TCustomControl(owner) {
        services.Ruler = &ruler;
        param.owner = this;
        param.sender = this;
        param.GetParentParametr = [this](int s, double v) {
            return services.GetParentParametr(s, v);
        };
        param.GetParentColor = [this](int s, int i) { return services.GetParentColor(s, i); };
        line.param = &param;
        // A redraw only invalidates the window; the drawing itself happens in Paint.
        line.OnRedraw = [this](TKivDrawItem3*) { Invalidate(); };
    }
    TspSkinData* OwnerSkinData() const override { return nullptr; }
    int OwnerClientWidth() const override { return ClientWidth(); }
    int OwnerClientHeight() const override { return ClientHeight(); }
    int OwnerTop() const override { return Top(); }
    void SetOwnerCursor(TCursor c, bool) override { SetCursor(c); }
    TWinControl* HostWindow() const override { return const_cast<HostContainer*>(this); }

    LinearRuler2 ruler;
    TKivTimeLineServices services;
    TKivTimeLineParam3 param;
    // Declared last and so destroyed first, while the param it points to still exists.
    TKivLine3 line;

protected:
    void Paint() override {
        TBitmap back(ClientWidth(), ClientHeight());
        back.Canvas()->Brush()->SetColor(clWhite);
        back.Canvas()->FillRect(TRect(0, 0, ClientWidth(), ClientHeight()));
        {
            // The inner block ends the graphics object before the bitmap is copied to the canvas.
            Gdiplus::Graphics g(back.Canvas()->Handle());
            line.Draw(&back, &g);
        }
        Canvas()->Draw(0, 0, &back);
    }
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
        line.MouseDown(b, s, x, y);
    }
    void MouseMove(TShiftState s, int x, int y) override {
        // The line may change this flag, but the host has no use for the answer.
        bool accept = true;
        line.MouseMove(s, x, y, nullptr, accept);
    }
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override { line.MouseUp(b, s, x, y); }
};

void Send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button) {
    // On release the button is named as the cause but no longer counts as held. sendEvent delivers
    // before it returns, so a test can check the result on the next line.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

TEST(TimelineOnAForm, EdgeDragThroughTheClassLibrarysDispatch) {
    // The slot is registered before any hover, since the test later expects this cursor on the
    // host.
    ASSERT_TRUE(vcl::RegisterCursorSlot(
        kivtlcursor::MoveRB, [] { return CreateCursorHandle(QCursor(Qt::SizeHorCursor)); }));
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 700, 200);
    auto* host = new HostContainer(form);
    host->SetParent(form);
    host->SetBounds(0, 0, 700, 80);
    host->line.SetDrawRect(TRect(0, 0, 700, 60), false);
    TKivSelection3* clip = host->line.AddSelection();
    clip->SetPos(100, 200); // x 281..481
    int reports = 0;
    // Expects the drag to be reported as a move of the end edge alone, with the host as sender
    // because param.sender points to it.
    host->line.OnSelectionChange = [&](TObject* sender, TKivTLSelChanging kind, TKivLine3*,
                                       TKivSelection3* s, double, double end, double, double) {
        EXPECT_EQ(sender, host);
        EXPECT_EQ(kind, tlscEnd);
        EXPECT_EQ(s, clip);
        EXPECT_DOUBLE_EQ(end, 250);
        ++reports;
    };
    form->Show();
    QWidget* w = host->Peer();
    // A hover with no button held, one pixel inside the clip's right edge at 481, must already
    // show the resize cursor.
    Send(w, QEvent::MouseMove, QPoint(480, 20), Qt::NoButton);
    EXPECT_EQ(host->Cursor(), kivtlcursor::MoveRB);
    Send(w, QEvent::MouseButtonPress, QPoint(480, 20), Qt::LeftButton);
    Send(w, QEvent::MouseMove, QPoint(581, 20), Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, QPoint(581, 20), Qt::LeftButton);
    // Time 0 lies at x 81, since time 100 is at 281. The drop at 581 is therefore 500 pixels
    // along, which is 250 at two pixels per unit.
    EXPECT_DOUBLE_EQ(clip->EndPos, 250);
    // One report for the whole gesture, however the press, move and release divide the work.
    EXPECT_EQ(reports, 1);

    const QImage shot = w->grab().toImage();
    // x 560 was outside the clip before the drag, which ended at 481, so its colour proves that
    // the new length was painted. x 640 lies beyond the new end and shows the line's body.
    EXPECT_TRUE(Near(shot.pixel(560, 30), Rgb(clBtnFace)));                          // clip
    EXPECT_TRUE(Near(shot.pixel(640, 30), Rgb(ColorChannelsChange(clBtnFace, 30)))); // body
    // The form owns the host, so this also destroys the line and its clip; nothing may use them
    // afterwards.
    delete form;
}

} // namespace
