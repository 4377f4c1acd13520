// Size constraints and the min/max answer of forms, key preview, cursors chosen through
// WM_SETCURSOR, owner-drawn list items and the splitter.
#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>

#include "platform/vcl/Cursors.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/tests/VclTestEnv.h"

namespace {

// A plain mouse move delivered to the widget, as the window system would.
void MoveTo(QWidget* w, QPoint p) {
    // The event carries the position both within the widget and on the screen, and no pressed
    // button, so it cannot be taken for a drag.
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and its effects are in place when MoveTo returns.
    QCoreApplication::sendEvent(w, &e);
}

TEST(Constraints, SetBoundsAndTheLayoutStayWithinTheLimits) {
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 400, 300);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    // The constraints object belongs to the panel; changes made through this pointer act on the
    // panel directly.
    TSizeConstraints* c = panel->Constraints();
    c->SetMinWidth(50);
    c->SetMinHeight(40);
    c->SetMaxWidth(200);
    c->SetMaxHeight(100);
    struct Case {
        int w, h, wantW, wantH;
    };
    // The cases lie below both limits, above both, and between them; the last mixes the two: a
    // width of 0 is raised to 50 while a height of 300 is cut to 100.
    for (Case k : {Case{10, 10, 50, 40}, Case{500, 500, 200, 100}, Case{120, 60, 120, 60},
                   Case{0, 300, 50, 100}}) {
        panel->SetBounds(5, 6, k.w, k.h);
        // TRect takes edges, not sizes, so the wanted size is added to the position: the first
        // case gives (5, 6, 55, 46). The position itself must not move.
        EXPECT_EQ(panel->BoundsRect(), TRect(5, 6, 5 + k.wantW, 6 + k.wantH)) << k.w << "x" << k.h;
    }
    // A maximum below the minimum pulls the minimum down (and the other way round); a new
    // limit applies to the current size at once.
    c->SetMaxWidth(30);
    // The minimum was 50 and would now exceed the maximum of 30, so it follows it down. The width,
    // 50 after the last case, shrinks with it without a new SetBounds.
    EXPECT_EQ(c->MinWidth(), 30);
    EXPECT_EQ(panel->Width(), 30);
    // The other direction: a minimum of 150 is above the maximum of 100, so the maximum rises to
    // 150 and the height grows from 100 to 150.
    c->SetMinHeight(150);
    EXPECT_EQ(c->MaxHeight(), 150);
    EXPECT_EQ(panel->Height(), 150);
    // 0 lifts a limit; aligned controls are clamped by the layout too.
    c->SetMaxWidth(0);
    // Lower than the minimum of 150, so it takes the minimum down with it before the next line
    // lifts that limit altogether.
    c->SetMaxHeight(120);
    c->SetMinHeight(0);
    panel->SetAlign(alClient);
    // alClient would give the panel the form's whole 400 by 300. The width has no maximum any
    // more, so it gets all 400, while the height stops at 120.
    EXPECT_EQ(panel->BoundsRect(), TRect(0, 0, 400, 120));
    delete form;
}

// The limits are checked at three places: in the answer to WM_GETMINMAXINFO, on the Qt widget, and
// in the sizes the form really takes. A window procedure then replaces the answer, and the same
// places have to follow it.
TEST(Constraints, FormAnswersMinMaxInfoAndTheWindowKeepsToIt) {
    auto* form = new TForm(Application);
    form->Constraints()->SetMinWidth(280);
    form->Constraints()->SetMinHeight(140);
    form->Constraints()->SetMaxWidth(640);
    form->Constraints()->SetMaxHeight(480);
    // What a caller that sends a zero-filled record gets back.
    MINMAXINFO info{};
    // Sends the message straight to the form, which fills in the caller's record; the pointer
    // travels in LPARAM.
    form->Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 280);
    EXPECT_EQ(info.ptMinTrackSize.y, 140);
    EXPECT_EQ(info.ptMaxTrackSize.x, 640);
    EXPECT_EQ(info.ptMaxTrackSize.y, 480);
    EXPECT_EQ(info.ptMaxSize.x, 0); // no limit of its own: untouched
    // The limits are handed on to the Qt widget too, so a resize that does not pass through
    // SetBounds is held to them as well.
    EXPECT_EQ(form->Peer()->minimumSize(), QSize(280, 140));
    EXPECT_EQ(form->Peer()->maximumSize(), QSize(640, 480));
    form->SetBounds(0, 0, 2000, 50);
    // Each direction is clamped separately: 2000 comes down to the maximum of 640, and 50 goes up
    // to the minimum of 140.
    EXPECT_EQ(form->Width(), 640);
    EXPECT_EQ(form->Height(), 140);
    form->Show();
    form->Peer()->resize(100, 1000); // as a user's drag would
    // The resize did not come through the form, so its events have to be handled before Width and
    // Height are compared.
    Application->ProcessMessages();
    EXPECT_EQ(form->Width(), 280);
    EXPECT_EQ(form->Height(), 480);

    // A window procedure answers instead of the constraints; its limits hold from the next
    // placement on.
    form->WindowProc = [old = form->WindowProc](TMessage& m) {
        // The former procedure runs first and fills in the constraints' limits. Calling it last
        // would overwrite the values set below.
        old(m);
        if (m.Msg == WM_GETMINMAXINFO) {
            auto* mmi = reinterpret_cast<MINMAXINFO*>(m.LParam);
            mmi->ptMinTrackSize = POINT{300, 200};
            mmi->ptMaxTrackSize = POINT{350, 250};
        }
    };
    // The bounds are the form's present ones; the call only makes it ask for its limits again. The
    // width of 280 then rises to 300 and the height of 480 falls to 250.
    form->SetBounds(form->Left(), form->Top(), form->Width(), form->Height());
    EXPECT_EQ(form->Peer()->minimumSize(), QSize(300, 200));
    EXPECT_EQ(form->Width(), 300);
    EXPECT_EQ(form->Height(), 250);
    form->Hide();
    delete form;
}

// The log keeps form and edit events in one sequence, so the comparison checks who got a key and
// also who got it first.
TEST(Forms, KeyPreviewShowsKeysToTheFormFirstAndAZeroedKeyStopsThere) {
    auto* form = new TForm(Application);
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    std::vector<std::string> log;
    form->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
        log.push_back("form down " + std::to_string(key));
        // Q is stopped at the key-down stage, so the edit sees neither the key nor a character.
        // Its key-up still comes to the form.
        if (key == 'Q')
            key = 0;
    };
    form->OnKeyPress = [&](TObject*, char16_t& ch) {
        log.push_back(std::string("form press ") + static_cast<char>(ch));
        // X is stopped one step later: the edit has already had the key-down, and only the
        // character is held back.
        if (ch == u'x')
            ch = 0;
    };
    form->OnKeyUp = [&](TObject*, WORD& key, TShiftState) {
        log.push_back("form up " + std::to_string(key));
    };
    edit->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
        log.push_back("edit down " + std::to_string(key));
    };
    edit->OnKeyPress = [&](TObject*, char16_t& ch) {
        log.push_back(std::string("edit press ") + static_cast<char>(ch));
    };

    QTest::keyClick(edit->Peer(), Qt::Key_A); // not previewed yet
    // Until now the form's handlers are set but stay silent, so the A typed above leaves entries
    // from the edit alone.
    form->SetKeyPreview(true);
    QTest::keyClick(edit->Peer(), Qt::Key_B);
    QTest::keyClick(edit->Peer(), Qt::Key_Q);
    QTest::keyClick(edit->Peer(), Qt::Key_X);
    // The numbers are virtual key codes, which equal the capital letters: 65 is A, 66 B, 81 Q and
    // 88 X. The edit has no OnKeyUp, so only the form logs releases.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "edit down 65", "edit press a", "form down 66", "edit down 66",
                       "form press b", "edit press b", "form up 66", "form down 81", "form up 81",
                       "form down 88", "edit down 88", "form press x", "form up 88"}));
    // Zeroed keys never reach the edit.
    EXPECT_EQ(edit->Text(), "ab");
    delete form;
}

TEST(Cursors, WindowChoosesThroughSetCursorMessageAndAProcCanOverride) {
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 300, 200);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(0, 0, 200, 100);
    // A paint box has no window of its own, so mouse messages over it go to the panel, which has
    // to look up the child's cursor.
    auto* box = new TPaintBox(form);
    box->SetParent(panel);
    box->SetBounds(50, 20, 40, 40);
    box->SetCursor(crHandPoint);
    std::vector<std::pair<UINT, LPARAM>> seen;
    bool override = false;
    panel->WindowProc = [&, old = panel->WindowProc](TMessage& m) {
        // The two mouse messages are logged with 0, as only the lParam of WM_SETCURSOR is compared
        // below.
        if (m.Msg == WM_SETCURSOR || m.Msg == WM_MOUSEMOVE || m.Msg == WM_LBUTTONDOWN)
            seen.emplace_back(m.Msg, m.Msg == WM_SETCURSOR ? m.LParam : 0);
        if (m.Msg == WM_SETCURSOR) {
            EXPECT_EQ(reinterpret_cast<HWND>(m.WParam), panel->Handle());
            if (override) {
                ::SetCursor(LoadCursor(nullptr, IDC_HELP));
                // A result of 1 says that the cursor has been chosen. Returning without calling
                // the old procedure keeps it from choosing another one.
                m.Result = 1;
                return;
            }
        }
        old(m);
    };
    // Reads the shape from the Qt widget, which is what the user would see, not from the control's
    // Cursor property.
    auto shape = [&] { return panel->Peer()->cursor().shape(); };

    // The box covers 50 to 90 across and 20 to 60 down, so (60, 30) is inside it and (150, 80)
    // further down is outside.
    MoveTo(panel->Peer(), QPoint(60, 30)); // over the graphic child
    EXPECT_EQ(shape(), Qt::PointingHandCursor);
    MoveTo(panel->Peer(), QPoint(150, 80)); // the panel's own crDefault
    EXPECT_EQ(shape(), Qt::ArrowCursor);
    panel->SetCursor(crCross);
    seen.clear();
    // A new move is sent, one pixel on, so that the panel is asked again with its new cursor.
    MoveTo(panel->Peer(), QPoint(151, 80));
    EXPECT_EQ(shape(), Qt::CrossCursor);
    ASSERT_GE(seen.size(), 2u);
    // The low word of lParam is the hit-test code, the high word the mouse message that caused the
    // question. It has to come before that message itself, which is entry 1.
    EXPECT_EQ(seen[0], (std::pair<UINT, LPARAM>{
                           WM_SETCURSOR, static_cast<LPARAM>(MAKELONG(HTCLIENT, WM_MOUSEMOVE))}));
    EXPECT_EQ(seen[1].first, WM_MOUSEMOVE);
    seen.clear();
    QTest::mousePress(panel->Peer(), Qt::LeftButton, {}, QPoint(150, 80));
    QTest::mouseRelease(panel->Peer(), Qt::LeftButton, {}, QPoint(150, 80));
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::pair<UINT, LPARAM>{
                           WM_SETCURSOR, static_cast<LPARAM>(MAKELONG(HTCLIENT, WM_LBUTTONDOWN))}));
    EXPECT_EQ(seen[1].first, WM_LBUTTONDOWN);

    override = true;
    MoveTo(panel->Peer(), QPoint(60, 30));
    EXPECT_EQ(shape(), Qt::WhatsThisCursor);
    override = false;
    MoveTo(panel->Peer(), QPoint(61, 30));
    // The answer given while override was on leaves nothing behind: the next move takes the
    // child's hand again.
    EXPECT_EQ(shape(), Qt::PointingHandCursor);
    delete form;
}

// Items drawn as solid blocks of a colour per index, so the pixels tell which item is where.
const TColor kItemColors[] = {clRed, clLime, clBlue, clYellow};

struct DrawLog {
    std::vector<std::pair<int, TOwnerDrawState>> calls;
    // The returned handler keeps pointers to this log and to the control, so the log has to
    // outlive all painting. The tests delete the form before their local log goes out of scope.
    TDrawItemEvent Handler(TCustomListControl* control) {
        return
            [this, control](TWinControl* sender, int index, const TRect& r, TOwnerDrawState state) {
                EXPECT_EQ(sender, control);
                calls.emplace_back(index, state);
                // The remainder keeps the index inside the four colours: item 5 would be painted
                // like item 1.
                control->Canvas()->Brush()->SetColor(kItemColors[index % 4]);
                control->Canvas()->FillRect(r);
            };
    }
    // Searches all calls since the log was filled or last cleared, so one matching paint is
    // enough. A negative check has to come before the painting that would set the flag.
    bool Saw(int index, TOwnerDrawStateE flag) const {
        for (auto& [i, s] : calls)
            if (i == index && s.Contains(flag))
                return true;
        return false;
    }
};

TEST(OwnerDraw, FixedListBoxItemsArePaintedByTheHandler) {
    auto* form = new TForm(Application);
    auto* list = new TListBox(form);
    list->SetParent(form);
    list->SetBounds(0, 0, 120, 120);
    list->SetStyle(lbOwnerDrawFixed);
    list->SetItemHeight(20);
    list->Items()->SetCommaText("a,b,c");
    DrawLog log;
    list->OnDrawItem = log.Handler(list);
    list->SetItemIndex(1);
    list->SetSelected(1, true);

    // The list draws its items in the viewport, not on the outer widget, so the picture is taken
    // from there and ItemRect's positions can be used in it directly.
    QWidget* viewport = static_cast<QListWidget*>(list->Peer())->viewport();
    std::vector<TRect> rects; // asking for them lays the items out
    for (int i = 0; i < 3; ++i)
        rects.push_back(list->ItemRect(i));
    QImage img = Grab(viewport);
    for (int i = 0; i < 3; ++i) {
        TRect r = rects[i];
        EXPECT_EQ(r.Height(), 20);
        // The handler fills the whole rectangle, so the pixel in the middle shows both that the
        // item was painted and that it is at its own place.
        EXPECT_EQ(At(img, r.left + r.Width() / 2, r.top + r.Height() / 2), Rgb(kItemColors[i]))
            << "item " << i;
    }
    EXPECT_TRUE(log.Saw(1, odSelected));
    EXPECT_FALSE(log.Saw(0, odSelected));
    EXPECT_FALSE(log.Saw(0, odDisabled));
    list->SetEnabled(false);
    // Painted again only so that the handler is called with the disabled state; the picture itself
    // is not needed.
    Grab(viewport);
    EXPECT_TRUE(log.Saw(0, odDisabled));
    list->SetEnabled(true);

    // Without a handler the canvas comes prepared: the highlight behind a selected item.
    list->OnDrawItem = nullptr;
    img = Grab(viewport);
    TRect sel = list->ItemRect(1);
    // Taken 3 pixels from the right edge, away from the short text at the left, so the pixel shows
    // the background and not a letter.
    EXPECT_EQ(At(img, sel.right - 3, sel.top + sel.Height() / 2), Rgb(clHighlight));
    TRect plain = list->ItemRect(2);
    EXPECT_EQ(At(img, plain.right - 3, plain.top + plain.Height() / 2), Rgb(clWindow));
    delete form;
}

TEST(OwnerDraw, VariableListBoxAsksEachItemsHeight) {
    auto* form = new TForm(Application);
    auto* list = new TListBox(form);
    list->SetParent(form);
    list->SetBounds(0, 0, 120, 150);
    list->Items()->SetCommaText("a,b,c");
    DrawLog log;
    list->OnDrawItem = log.Handler(list);
    const int heights[] = {10, 30, 20};
    // The height comes in holding the list's ItemHeight as the default, and the handler replaces
    // it. An item it left alone would keep that default.
    list->OnMeasureItem = [&](TWinControl*, int index, int& h) {
        EXPECT_EQ(h, list->ItemHeight());
        h = heights[index];
    };
    list->SetStyle(lbOwnerDrawVariable);
    QImage img = Grab(static_cast<QListWidget*>(list->Peer())->viewport());
    // The running edge: each item has to start where the one before it ended. With heights of 10,
    // 30 and 20 from 0 the tops are 0, 10 and 40, and the last item ends at 60.
    int top = list->ItemRect(0).top;
    for (int i = 0; i < 3; ++i) {
        TRect r = list->ItemRect(i);
        EXPECT_EQ(r.top, top) << "item " << i;
        EXPECT_EQ(r.Height(), heights[i]) << "item " << i;
        EXPECT_EQ(At(img, r.left + 5, r.top + r.Height() / 2), Rgb(kItemColors[i]));
        // A rectangle's bottom is exclusive, so bottom - 1 is the last row still belonging to the
        // item.
        EXPECT_EQ(list->ItemAtPos(TPoint(r.left + 5, r.bottom - 1), true), i);
        top = r.bottom;
    }
    // Below the last item the flag decides: true accepts existing items only and gives -1, false
    // gives the position after the last one, here 3.
    EXPECT_EQ(list->ItemAtPos(TPoint(5, top + 5), true), -1);
    EXPECT_EQ(list->ItemAtPos(TPoint(5, top + 5), false), 3);
    delete form;
}

TEST(OwnerDraw, ComboBoxFaceAndListItems) {
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 300, 200);
    auto* combo = new TComboBox(form);
    combo->SetParent(form);
    combo->SetBounds(10, 10, 150, 24);
    combo->SetStyle(csOwnerDrawFixed);
    combo->SetItemHeight(18);
    combo->Items()->SetCommaText("a,b,c");
    DrawLog log;
    combo->OnDrawItem = log.Handler(combo);
    combo->SetItemIndex(2);
    form->Show();

    QImage face = Grab(combo->Peer());
    // (20, 12) is halfway down the 24-pixel face and near its left end, clear of the drop-down
    // button.
    EXPECT_EQ(At(face, 20, 12), Rgb(kItemColors[2]));
    ASSERT_FALSE(log.calls.empty());
    EXPECT_EQ(log.calls.back().first, 2);
    // The same handler paints the face and the list; odComboBoxEdit is how it can tell that it is
    // drawing the face.
    EXPECT_TRUE(log.calls.back().second.Contains(odComboBoxEdit));

    // No item chosen: the face is only filled.
    log.calls.clear();
    combo->SetItemIndex(-1);
    face = Grab(combo->Peer());
    // With no item there is no index to pass, so the handler must not be called at all.
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(At(face, 20, 12), Rgb(clWindow));

    auto* qcombo = static_cast<QComboBox*>(combo->Peer());
    qcombo->showPopup();
    QAbstractItemView* view = qcombo->view();
    // Showing the popup may take some time, so its items are looked at only once the view is
    // visible.
    ASSERT_TRUE(PumpUntil([&] { return view->isVisible(); }));
    QImage items = Grab(view->viewport());
    for (int i = 0; i < 3; ++i) {
        QRect r = view->visualRect(view->model()->index(i, 0));
        EXPECT_EQ(r.height(), 18);
        EXPECT_EQ(At(items, r.center().x(), r.center().y()), Rgb(kItemColors[i])) << i;
    }
    qcombo->hidePopup();
    form->Hide();
    delete form;
}

// A form with a neighbour aligned to one side, the splitter beside it and a client panel.
struct SplitFixture {
    TForm* form;
    TPanel* side;
    TSplitter* splitter;
    TPanel* client;
    int moved = 0;
    explicit SplitFixture(TAlign align) {
        form = new TForm(Application);
        form->SetBounds(0, 0, 400, 300);
        side = new TPanel(form);
        side->SetParent(form);
        side->SetBounds(0, 0, 100, 100);
        side->SetAlign(align);
        splitter = new TSplitter(form);
        splitter->SetParent(form);
        splitter->SetAlign(align);
        // Placed beyond the neighbour so the layout keeps it on the inner side.
        bool h = align == alLeft || align == alRight;
        // The neighbour is 100 thick, so 150 puts the splitter past it for left and top. For right
        // and bottom the offset is negative, since the inner side is then at smaller coordinates:
        // from 300 back to 150.
        int off = align == alLeft || align == alTop ? 150 : -150;
        splitter->SetBounds(h ? side->Left() + off : 0, h ? 0 : side->Top() + off, h ? 3 : 400,
                            h ? 300 : 3);
        client = new TPanel(form);
        client->SetParent(form);
        client->SetAlign(alClient);
        // Counts notifications through a pointer to this fixture, which therefore must not be
        // copied.
        splitter->OnMoved = [this](TObject*) { ++moved; };
    }
    ~SplitFixture() { delete form; }
    // Drags the splitter by (dx, dy) from the middle of it.
    void Drag(int dx, int dy) {
        TRect r = splitter->BoundsRect();
        QPoint from(r.left + r.Width() / 2, r.top + r.Height() / 2);
        // The events go to the form's peer in the form's coordinates, which are the ones
        // BoundsRect uses. The splitter has to be found from the position.
        QTest::mousePress(form->Peer(), Qt::LeftButton, {}, from);
        // The way is covered in two moves, so a handler is asked about the half distance before
        // the full one.
        QTest::mouseMove(form->Peer(), from + QPoint(dx / 2, dy / 2));
        QTest::mouseMove(form->Peer(), from + QPoint(dx, dy));
        QTest::mouseRelease(form->Peer(), Qt::LeftButton, {}, from + QPoint(dx, dy));
    }
    // The size across the splitter: the width for a side at the left or right, the height for one
    // at the top or bottom.
    int Size() const {
        return side->Align() == alLeft || side->Align() == alRight ? side->Width() : side->Height();
    }
};

TEST(Splitter, DragResizesTheNeighbourOnEverySide) {
    struct Case {
        TAlign align;
        int dx, dy;
        TCursor cursor;
    };
    // Each drag leads away from the neighbour's outer edge, hence the negative values for right
    // and bottom. All four grow the neighbour from 100 to 140.
    for (Case k : {Case{alLeft, 40, 0, crHSplit}, Case{alRight, -40, 0, crHSplit},
                   Case{alTop, 0, 40, crVSplit}, Case{alBottom, 0, -40, crVSplit}}) {
        SplitFixture f(k.align);
        EXPECT_EQ(f.splitter->Cursor(), k.cursor);
        TRect before = f.side->BoundsRect();
        f.Drag(k.dx, k.dy);
        EXPECT_EQ(f.Size(), 140) << k.align;
        // The number of notifications in one drag is left open; only that there was one matters.
        EXPECT_GE(f.moved, 1) << k.align;
        // The splitter and the client follow; the neighbour keeps its outer edge.
        TRect s = f.side->BoundsRect(), sp = f.splitter->BoundsRect();
        // In each direction the outer edge has to stay put and the splitter has to touch the
        // neighbour's inner edge.
        switch (k.align) {
        case alLeft:
            EXPECT_EQ(s.left, before.left);
            EXPECT_EQ(sp.left, s.right);
            EXPECT_EQ(f.client->Left(), sp.right);
            break;
        case alRight:
            EXPECT_EQ(s.right, before.right);
            EXPECT_EQ(sp.right, s.left);
            break;
        case alTop:
            EXPECT_EQ(s.top, before.top);
            EXPECT_EQ(sp.top, s.bottom);
            break;
        default:
            EXPECT_EQ(s.bottom, before.bottom);
            EXPECT_EQ(sp.bottom, s.top);
            break;
        }
    }
}

TEST(Splitter, MinSizeAutoSnapAndTheRoomLeft) {
    SplitFixture f(alLeft);
    f.splitter->SetMinSize(30);
    f.splitter->SetAutoSnap(false);
    f.Drag(-90, 0);
    // The drag asks for 100 - 90 = 10, which is below MinSize. With AutoSnap off the side stops at
    // 30.
    EXPECT_EQ(f.side->Width(), 30);
    // The client keeps MinSize too: 400 - 30 - 3.
    f.Drag(600, 0);
    EXPECT_EQ(f.side->Width(), 367);
    EXPECT_EQ(f.client->Width(), 30);
    // With AutoSnap on, a size below MinSize closes the neighbour: 367 - 400 is far below 30, so
    // the width becomes 0 where it stopped at 30 before.
    f.splitter->SetAutoSnap(true);
    f.Drag(-400, 0);
    EXPECT_EQ(f.side->Width(), 0);

    // OnCanResize can refuse a size; a click without movement changes nothing.
    SplitFixture g(alLeft);
    g.splitter->OnCanResize = [](TObject*, int& size, bool& accept) { accept = size <= 130; };
    g.Drag(50, 0); // the first half is taken, the rest refused
    // The first move asks for 100 + 25 = 125, which is within 130; the second asks for 150 and is
    // refused, so the last accepted size stays.
    EXPECT_EQ(g.side->Width(), 125);
    int moved = g.moved;
    g.Drag(0, 0);
    // Compared with the count before the click, since the earlier drag has already raised it.
    EXPECT_EQ(g.moved, moved);

    // Painted in its colour.
    f.splitter->SetColor(clMaroon);
    QImage img = Grab(f.form->Peer());
    TRect r = f.splitter->BoundsRect();
    // The side is closed to 0, so the 3-pixel splitter stands at the form's left edge and left + 1
    // is its middle column.
    EXPECT_EQ(At(img, r.left + 1, r.top + 50), Rgb(clMaroon));
}

} // namespace
