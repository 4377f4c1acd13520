/*
 * Builds forms in code, sends Qt events to the widgets behind the controls and checks what comes
 * out as pixels, messages, handler calls and bounds. Input travels from the widget through the
 * control's WindowProc to its virtual methods and then to the handlers, and several tests hook in
 * at more than one of these points to check the order. Rendering goes through an image, so colours
 * can be probed at form coordinates. Forms are mostly owned by the application and deleted at the
 * end of the test, which also frees the controls they own.
 */
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/graphics/Bitmap.h"
#include "platform/vcl/tests/VclTestEnv.h"

namespace {

// Pixels inside `r` (inset by 2) that differ from `background`.
int Drawn(const QImage& img, const TRect& r, QRgb background) {
    // The rectangle must be in the coordinates of the image. One that is four pixels or less in
    // either direction has nothing left after the inset and gives 0.
    int n = 0;
    for (int y = r.top + 2; y < r.bottom - 2; ++y)
        for (int x = r.left + 2; x < r.right - 2; ++x)
            if (At(img, x, y) != background)
                ++n;
    return n;
}

// Records which virtual methods are reached, in order, in a log that a test's own hooks can also
// write to, so the two can be compared.
class Probe : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::vector<std::string> log;

protected:
    void Paint() override {
        log.push_back("Paint");
        // A colour used for nothing else in these tests, so a lime pixel proves that this method
        // ran and that its output reached the image.
        Canvas()->Brush()->SetColor(clLime);
        Canvas()->FillRect(TRect(0, 0, Width(), Height()));
    }
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
        // Logged before the inherited call, so the entry comes ahead of whatever that call sets
        // off.
        log.push_back("MouseDown " + IntToStr(x) + "," + IntToStr(y));
        TCustomControl::MouseDown(b, s, x, y);
    }
    bool DoMouseWheelDown(TShiftState, TPoint) override {
        log.push_back("WheelDown");
        // Reports the step as handled. One log entry stands for one whole wheel step.
        return true;
    }
};

// Gives the self-painted controls colours of their own and places the controls apart, so a single
// pixel tells which one was drawn. Controls that Qt draws depend on the style, so for those it is
// only checked that enough pixels differ from the form.
TEST(Controls, FormBuiltInCodeRendersEachControl) {
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 420, 330);
    form->SetColor(RGB(200, 200, 200));
    const QRgb face = Rgb(RGB(200, 200, 200));

    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 100, 40);
    panel->SetColor(clRed);
    // Without a bevel the panel is plain red up to its edges.
    panel->SetBevelOuter(bvNone);

    auto* label = new TLabel(form);
    label->SetParent(form);
    // Automatic sizing would fit the label to its text, and the probe at (195, 12), five pixels
    // from the right edge of the 80-pixel box, could then miss it. That spot is also clear of the
    // caption.
    label->SetAutoSize(false);
    label->SetBounds(120, 10, 80, 20);
    label->SetColor(clYellow);
    label->SetCaption("Label");

    auto* shape = new TShape(form);
    shape->SetParent(form);
    shape->SetBounds(210, 10, 40, 40);
    shape->Brush()->SetColor(clGreen);
    // Pen and brush share a colour, so outline and filling can't be told apart and the probe need
    // not avoid the border.
    shape->Pen()->SetColor(clGreen);

    auto* box = new TPaintBox(form);
    box->SetParent(form);
    box->SetBounds(260, 10, 40, 40);
    // Runs later, during Render, and draws in the box's own coordinates, with (0, 0) at its top
    // left corner and not the form's.
    box->OnPaint = [box](TObject*) {
        box->Canvas()->Brush()->SetColor(clBlue);
        box->Canvas()->FillRect(TRect(0, 0, box->Width(), box->Height()));
    };

    auto* image = new TImage(form);
    image->SetParent(form);
    image->SetBounds(310, 10, 40, 40);
    TBitmap bmp(20, 20);
    bmp.Canvas()->Brush()->SetColor(clFuchsia);
    bmp.Canvas()->FillRect(TRect(0, 0, 20, 20));
    image->Picture()->SetGraphic(&bmp);
    // Unstretched, the 20 x 20 bitmap would cover x 310 to 329 and y 10 to 29. The probe at (330,
    // 30) lies just outside that, so it is fuchsia only if stretching works.
    image->SetStretch(true);

    auto* button = new TButton(form);
    button->SetParent(form);
    button->SetBounds(10, 60, 90, 28);
    button->SetCaption("Press");

    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(110, 60, 120, 24);
    edit->SetText("text");

    auto* check = new TCheckBox(form);
    check->SetParent(form);
    check->SetBounds(240, 60, 100, 20);
    check->SetCaption("Check");
    check->SetChecked(true);

    auto* list = new TListBox(form);
    list->SetParent(form);
    list->SetBounds(10, 100, 100, 60);
    list->Items()->Add("one");
    list->Items()->Add("two");
    list->SetItemIndex(1);

    auto* memo = new TMemo(form);
    memo->SetParent(form);
    memo->SetBounds(120, 100, 100, 60);
    memo->Lines()->Add("memo");

    auto* combo = new TComboBox(form);
    combo->SetParent(form);
    combo->SetBounds(230, 100, 100, 24);
    combo->Items()->SetCommaText("a,b");
    combo->SetItemIndex(0);

    auto* group = new TGroupBox(form);
    group->SetParent(form);
    group->SetBounds(10, 170, 130, 70);
    group->SetCaption("Group");
    auto* radio = new TRadioButton(form);
    // The form owns the radio button but the group is its parent, so its bounds count from the
    // group's corner.
    radio->SetParent(group);
    radio->SetBounds(8, 20, 100, 20);
    radio->SetCaption("Radio");
    radio->SetChecked(true);
    auto* inner = new TShape(form); // a graphic child of a Qt-drawn parent
    inner->SetParent(group);
    // The centre is (100 + 10, 45 + 7) in the group, which is at (10, 170) on the form, so the
    // probe below looks at (120, 222).
    inner->SetBounds(100, 45, 20, 15);
    inner->Brush()->SetColor(clAqua);
    inner->Pen()->SetColor(clAqua);

    auto* progress = new TProgressBar(form);
    progress->SetParent(form);
    progress->SetBounds(150, 170, 120, 20);
    progress->SetPosition(100);

    auto* track = new TTrackBar(form);
    track->SetParent(form);
    track->SetBounds(150, 200, 120, 40);

    auto* scroll = new TScrollBar(form);
    scroll->SetParent(form);
    scroll->SetBounds(280, 170, 120, 18);

    auto* pages = new TPageControl(form);
    pages->SetParent(form);
    pages->SetBounds(280, 195, 130, 80);
    auto* sheet = new TTabSheet(form);
    // A sheet joins through its page control, which also decides its place; no bounds are set for
    // it.
    sheet->SetPageControl(pages);
    sheet->SetCaption("Page");
    sheet->SetColor(clTeal);

    auto* status = new TStatusBar(form);
    // No bounds here either: the bar aligns itself to the bottom, which the width of 420 and the
    // navy pixel near the lower left corner confirm.
    status->SetParent(form);
    status->SetColor(clNavy);
    status->SetSimpleText("ready");

    auto* bevel = new TBevel(form);
    bevel->SetParent(form);
    bevel->SetBounds(150, 250, 60, 20);

    QImage img = Render(form);
    // Stops at once on a wrong size, since the probes below use fixed coordinates that assume this
    // width.
    ASSERT_EQ(img.width(), 420);

    // Our own painting: exact colours.
    EXPECT_EQ(At(img, 60, 30), Rgb(clRed));
    EXPECT_EQ(At(img, 195, 12), Rgb(clYellow));
    EXPECT_EQ(At(img, 230, 30), Rgb(clGreen));
    EXPECT_EQ(At(img, 280, 30), Rgb(clBlue));
    EXPECT_EQ(At(img, 330, 30), Rgb(clFuchsia));
    EXPECT_EQ(At(img, 10 + 110, 170 + 52), Rgb(clAqua));
    EXPECT_EQ(At(img, 5, 330 - 5), Rgb(clNavy)); // aligned to the bottom, full width
    EXPECT_EQ(status->Width(), 420);
    EXPECT_EQ(At(img, 2, 2), face);
    // The edit's base is the window colour; the tab sheet shows its own colour.
    EXPECT_EQ(At(img, 110 + 110, 60 + 12), Rgb(RGB(255, 255, 255)));
    // DisplayRect counts from the page control's own corner, so its position (280, 195) is added
    // to reach the middle of the sheet on the form.
    TRect page = pages->DisplayRect();
    EXPECT_EQ(At(img, 280 + page.left + page.Width() / 2, 195 + page.top + page.Height() / 2),
              Rgb(clTeal));

    // Qt-drawn controls: something other than the form's face is drawn at their place.
    for (TWinControl* c : std::initializer_list<TWinControl*>{
             button, edit, check, list, memo, combo, group, progress, track, scroll})
        EXPECT_GT(Drawn(img, c->BoundsRect(), face), 20) << c->ClassName();
    // A lowered box: shadow on the top edge, highlight on the bottom one.
    EXPECT_EQ(At(img, 170, 250), Rgb(clBtnShadow));
    // The bevel starts at y 250 and is 20 high, so 269 is its last row.
    EXPECT_EQ(At(img, 170, 269), Rgb(clBtnHighlight));
    // Kept in the temporary directory for a look by eye; no check depends on it.
    img.save(QString::fromStdString(::testing::TempDir() + "vcl_form_offscreen.png"));
    delete form;
}

// Replaces WindowProc on a live control and checks that the replacement runs ahead of the
// control's own methods, and that it can hold messages back.
TEST(Controls, ReplacedWindowProcSeesMouseAndPaintFirstAndChains) {
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 120, 80);
    auto* probe = new Probe(form);
    probe->SetParent(form);
    probe->SetBounds(10, 10, 60, 40);
    // Taken before the assignment below. Afterwards the property holds the hook, and calling it
    // from there would recurse without end.
    TWndMethod old = probe->WindowProc;
    bool chain = true;
    probe->WindowProc = [&](TMessage& m) {
        if (m.Msg == WM_LBUTTONDOWN)
            probe->log.push_back("hook LBUTTONDOWN");
        if (m.Msg == WM_PAINT)
            probe->log.push_back("hook PAINT");
        if (chain)
            old(m);
    };
    QTest::mouseClick(probe->Peer(), Qt::LeftButton, {}, QPoint(7, 9));
    QImage img = Render(form);
    auto& log = probe->log;
    // A missing entry gives the size of the log, which is larger than any real position. The
    // ASSERTs therefore check for presence first; otherwise a MouseDown that was not logged would
    // still seem to come after the hook.
    auto pos = [&](const std::string& s) {
        return std::find(log.begin(), log.end(), s) - log.begin();
    };
    ASSERT_LT(pos("hook LBUTTONDOWN"), static_cast<long>(log.size()));
    EXPECT_LT(pos("hook LBUTTONDOWN"), pos("MouseDown 7,9"));
    ASSERT_LT(pos("MouseDown 7,9"), static_cast<long>(log.size()));
    // A missing "Paint" would pass this comparison too, but the lime pixel checked next can't be
    // there without it.
    EXPECT_LT(pos("hook PAINT"), pos("Paint"));
    EXPECT_EQ(At(img, 40, 30), Rgb(clLime));

    // Not chaining swallows the message.
    chain = false;
    // Emptied before the colour change, so entries from the chained part can't be mistaken for new
    // ones. The hook must still see WM_PAINT while the probe's own Paint stays silent.
    log.clear();
    probe->SetColor(clMaroon);
    QTest::mouseClick(probe->Peer(), Qt::LeftButton, {}, QPoint(3, 3));
    img = Render(form);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Paint"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "MouseDown 3,3"), 0);
    EXPECT_GT(std::count(log.begin(), log.end(), "hook PAINT"), 0);
    delete form;
}

// A paint box has no widget of its own, so the clicks go to the panel's widget and the panel has
// to find the child under the point.
TEST(Controls, GraphicChildGetsMouseInItsOwnCoordinatesAndClick) {
    auto* form = new TForm(Application);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(0, 0, 200, 100);
    auto* box = new TPaintBox(form);
    box->SetParent(panel);
    box->SetBounds(50, 20, 40, 40);
    std::vector<std::string> log;
    box->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
        log.push_back("down " + IntToStr(x) + "," + IntToStr(y) +
                      (s.Contains(ssShift) ? " shift" : ""));
    };
    box->OnClick = [&](TObject*) { log.push_back("click"); };
    panel->OnClick = [&](TObject*) { log.push_back("panel click"); };
    // The box is at (50, 20), so panel point (55, 30) becomes (5, 10) for it. The second click at
    // (5, 5) misses the box and belongs to the panel. The log also shows that the first click did
    // not reach the panel's OnClick.
    QTest::mouseClick(panel->Peer(), Qt::LeftButton, Qt::ShiftModifier, QPoint(55, 30));
    QTest::mouseClick(panel->Peer(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(log, (std::vector<std::string>{"down 5,10 shift", "click", "panel click"}));
    delete form;
}

// Key events arrive twice over: as virtual key codes in OnKeyDown and, for keys that produce text,
// as characters in OnKeyPress.
TEST(Controls, KeysBecomeVirtualKeyMessagesAndChars) {
    auto* form = new TForm(Application);
    auto* probe = new Probe(form);
    probe->SetParent(form);
    probe->SetBounds(0, 0, 50, 50);
    std::vector<int> downs;
    std::u16string chars;
    probe->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { downs.push_back(key); };
    probe->OnKeyPress = [&](TObject*, char16_t& ch) { chars += ch; };
    QTest::keyClick(probe->Peer(), Qt::Key_A);
    QTest::keyClick(probe->Peer(), Qt::Key_F5);
    QTest::keyClick(probe->Peer(), Qt::Key_Left);
    QTest::keyClick(probe->Peer(), Qt::Key_Return);
    // The letter key reports the code 'A' whatever the case, while its character is a lower-case
    // 'a' without Shift. F5 and Left give no character, and Return gives a carriage return, so
    // four keys leave two characters.
    EXPECT_EQ(downs, (std::vector<int>{'A', VK_F5, VK_LEFT, VK_RETURN}));
    EXPECT_EQ(chars, u"a\r");
    QTest::keyPress(probe->Peer(), Qt::Key_Shift);
    // The state is a signed value whose top bit means "down", so a pressed key reads as negative.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    QTest::keyRelease(probe->Peer(), Qt::Key_Shift);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    delete form;
}

// Fine devices send parts of a wheel step. The control has to collect them up to 120, the size of
// one step, while the raw message still carries the delta as sent.
TEST(Controls, FineWheelDeltasAddUpToWholeSteps) {
    auto* form = new TForm(Application);
    auto* probe = new Probe(form);
    probe->SetParent(form);
    probe->SetBounds(0, 0, 50, 50);
    std::vector<int> deltas;
    // The capture copies the old procedure before the assignment replaces it.
    probe->WindowProc = [&, old = probe->WindowProc](TMessage& m) {
        // HIWORD gives an unsigned value, so the cast brings the sign back: 0xFFD8 becomes -40.
        if (m.Msg == WM_MOUSEWHEEL)
            deltas.push_back(static_cast<SHORT>(HIWORD(m.WParam)));
        old(m);
    };
    auto wheel = [&](int dy) {
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(0, dy), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(probe->Peer(), &e);
    };
    wheel(-40);
    wheel(-40);
    EXPECT_EQ(std::count(probe->log.begin(), probe->log.end(), "WheelDown"), 0);
    // The third -40 brings the sum to -120 and gives the first step. The -240 that follows is
    // worth two more in a single event, hence a count of 3.
    wheel(-40);
    EXPECT_EQ(std::count(probe->log.begin(), probe->log.end(), "WheelDown"), 1);
    wheel(-240);
    EXPECT_EQ(std::count(probe->log.begin(), probe->log.end(), "WheelDown"), 3);
    EXPECT_EQ(deltas, (std::vector<int>{-40, -40, -40, -240}));
    delete form;
}

TEST(Controls, DroppedFilesArriveAsDropFilesMessage) {
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 100, 100);
    // Turns on dropping for the window, which shows up as the accept flag of the Qt widget.
    DragAcceptFiles(form->Handle(), TRUE);
    EXPECT_TRUE(form->Peer()->acceptDrops());
    std::vector<std::string> names;
    TPoint at;
    form->WindowProc = [&, old = form->WindowProc](TMessage& m) {
        if (m.Msg == WM_DROPFILES) {
            HDROP drop = reinterpret_cast<HDROP>(m.WParam);
            // The index 0xFFFFFFFF asks for the number of files and not for a name, so no buffer
            // is passed.
            UINT n = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < n; ++i) {
                char buf[256];
                DragQueryFile(drop, i, buf, sizeof buf);
                names.push_back(buf);
            }
            DragQueryPoint(drop, &at);
            // Ends the use of the handle, so names and drop point must have been read before it.
            DragFinish(drop);
            // The message has been dealt with and its handle given back, so it must not go on to
            // the old procedure.
            return;
        }
        old(m);
    };
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/a book.fb2"), QUrl::fromLocalFile("/tmp/b.txt")});
    QDropEvent drop(QPointF(12, 34), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Straight to the widget: the application routes drops only to a live drag's target.
    static_cast<QObject*>(form->Peer())->event(&drop);
    EXPECT_EQ(names, (std::vector<std::string>{"/tmp/a book.fb2", "/tmp/b.txt"}));
    EXPECT_EQ(at, TPoint(12, 34));
    delete form;
}

// Follows a form through a refused close and an accepted one. With caFree the form deletes itself
// later from the queue, so the test must not delete it.
TEST(Forms, CloseAsksCloseQueryAndReleaseFreesLater) {
    auto* main = new TForm(Application);
    // Makes another form the main one, so closing the form under test doesn't count as leaving the
    // application; the check on Terminated relies on this.
    Application->SetMainForm(main);
    auto* form = new TForm(Application);
    bool allow = false;
    bool destroyed = false;
    form->OnCloseQuery = [&](TObject*, bool& can) { can = allow; };
    form->OnClose = [&](TObject*, TCloseAction& a) { a = caFree; };
    form->OnDestroy = [&](TObject*) { destroyed = true; };
    form->Show();
    EXPECT_TRUE(form->Visible());
    form->Close();
    // OnCloseQuery answered false, so the form stays visible and OnClose has no say yet.
    EXPECT_TRUE(form->Visible());
    allow = true;
    form->Close();
    EXPECT_FALSE(destroyed); // Release waits for the queue
    EXPECT_TRUE(PumpUntil([&] { return destroyed; }));
    EXPECT_FALSE(Application->Terminated());
    // Done before the form is deleted, so the application isn't left with a main form that no
    // longer exists.
    Application->SetMainForm(nullptr);
    delete main;
}

TEST(Forms, ModalButtonEndsTheLoopWithItsResult) {
    auto* dialog = new TForm(Application);
    dialog->SetPosition(poScreenCenter);
    auto* ok = new TButton(dialog);
    ok->SetParent(dialog);
    ok->SetModalResult(mrOk);
    int shown = 0;
    // ShowModal doesn't return until the dialog is closed, so the click has to be arranged from
    // inside. It is queued because the loop it should end isn't running yet at this point.
    dialog->OnShow = [&](TObject*) {
        ++shown;
        // Clicked from the queue once the loop runs.
        PostMessage(ok->Handle(), WM_NULL, 0, 0);
        vcl::msgq::QueueOnThread(MainThreadID(),
                                 [ok] { QTest::mouseClick(ok->Peer(), Qt::LeftButton); });
    };
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(dialog->Visible());
    TRect wa = Screen->WorkAreaRect();
    // Halving odd sizes drops a half on either side, so the two centres may differ by one pixel.
    EXPECT_NEAR(dialog->Left() + dialog->Width() / 2, wa.left + wa.Width() / 2, 1);
    delete dialog;
}

// Aligned panels share out the form in turn: the top one takes 30 rows, the left one 50 columns of
// what remains, and the client panel the rest.
TEST(Controls, AlignAndAnchorsFollowTheParent) {
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 300, 200);
    auto* top = new TPanel(form);
    top->SetParent(form);
    top->SetHeight(30);
    top->SetAlign(alTop);
    auto* left = new TPanel(form);
    left->SetParent(form);
    left->SetWidth(50);
    left->SetAlign(alLeft);
    auto* client = new TPanel(form);
    client->SetParent(form);
    client->SetAlign(alClient);
    auto* anchored = new TButton(form);
    anchored->SetParent(client);
    anchored->SetBounds(150, 100, 60, 25);
    // In the 250 x 170 client panel the button is 40 from the right and 45 from the bottom. After
    // growth to 350 x 220 those gaps hold, so it moves to 350 - 40 - 60 = 250 and 220 - 45 - 25 =
    // 150.
    anchored->SetAnchors({akRight, akBottom});
    EXPECT_EQ(top->BoundsRect(), TRect(0, 0, 300, 30));
    EXPECT_EQ(left->BoundsRect(), TRect(0, 30, 50, 200));
    EXPECT_EQ(client->BoundsRect(), TRect(50, 30, 300, 200));
    form->SetBounds(0, 0, 400, 250);
    EXPECT_EQ(client->BoundsRect(), TRect(50, 30, 400, 250));
    EXPECT_EQ(anchored->Left(), 250);
    EXPECT_EQ(anchored->Top(), 150);
    // Going there and back checks that the two conversions undo each other, wherever the window
    // happens to be on the screen.
    TPoint s = anchored->ClientToScreen(TPoint(1, 2));
    TPoint back = anchored->ScreenToClient(s);
    EXPECT_EQ(back, TPoint(1, 2));
    delete form;
}

// Built-in-code children: the owner finds and frees them, the parent shows and lays them out,
// and the two may differ (a frame's controls live on its panels).
TEST(Controls, MakeChildNamesOwnsAndPlacesTheControl) {
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 300, 200);
    // The first argument becomes the owner, the second the parent. Here they are the same form;
    // for the label below they differ.
    auto* panel = vcl::MakeChild<TPanel>(form, form, "PanelTop", 0, 0, 300, 40);
    auto* label = vcl::MakeChild<TLabel>(form, panel, "LabelCaption", 8, 4, 120, 16);
    auto* edit = vcl::MakeChild<TEdit>(form, form, "EditText");
    edit->SetAlign(alBottom);

    EXPECT_EQ(form->FindComponent("PanelTop"), panel);
    EXPECT_EQ(form->FindComponent("LabelCaption"), label);
    EXPECT_EQ(form->FindComponent("EditText"), edit);
    EXPECT_EQ(label->Name(), "LabelCaption");
    EXPECT_EQ(panel->Parent(), form);
    EXPECT_EQ(label->Parent(), panel);
    EXPECT_EQ(label->Owner(), form);
    ASSERT_EQ(panel->ControlCount(), 1);
    EXPECT_EQ(panel->Controls(0), label);
    EXPECT_EQ(panel->BoundsRect(), TRect(0, 0, 300, 40));
    // Bounds are given as position and size but compared as edges: 8 + 120 = 128 and 4 + 16 = 20.
    EXPECT_EQ(label->BoundsRect(), TRect(8, 4, 128, 20));
    // Without bounds the parent's alignment places it.
    EXPECT_EQ(edit->Top() + edit->Height(), form->ClientHeight());
    EXPECT_EQ(edit->Width(), form->ClientWidth());

    // A taken name is refused; the nameless control stays the owner's to free.
    EXPECT_THROW(vcl::MakeChild<TLabel>(form, form, "LabelCaption"), EComponentError);
    // The name still leads to the first label, so the failed call did not disturb the owner's
    // list.
    EXPECT_EQ(form->FindComponent("LabelCaption"), label);
    delete form;
}

} // namespace

namespace {

// A size change that starts in the window system must pass through the same messages as one made
// in code, so that alignment and OnResize follow.
TEST(Forms, WindowSystemResizeAndShowReachTheMessagePath) {
    auto* form = new TForm(Application);
    form->SetBounds(10, 10, 200, 100);
    auto* client = new TPanel(form);
    client->SetParent(form);
    client->SetAlign(alClient);
    std::vector<UINT> seen;
    int resized = 0;
    form->OnResize = [&](TObject*) { ++resized; };
    form->WindowProc = [&, old = form->WindowProc](TMessage& m) {
        if (m.Msg == WM_SHOWWINDOW || m.Msg == WM_WINDOWPOSCHANGED || m.Msg == WM_SIZE)
            seen.push_back(m.Msg);
        old(m);
    };
    form->Show();
    // Lets the events caused by showing run their course. What they recorded is cleared below, so
    // it can't be counted with the resize.
    Application->ProcessMessages();
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_SHOWWINDOW), seen.end());
    seen.clear();
    resized = 0;
    form->Peer()->resize(260, 140); // as a user's drag would
    Application->ProcessMessages();
    EXPECT_EQ(form->Width(), 260);
    EXPECT_EQ(client->BoundsRect(), TRect(0, 0, 260, 140));
    EXPECT_EQ(resized, 1);
    // An exact list: the position message comes before the size message, and neither is repeated.
    EXPECT_EQ(seen, (std::vector<UINT>{WM_WINDOWPOSCHANGED, WM_SIZE}));
    form->Hide();
    delete form;
}

} // namespace
