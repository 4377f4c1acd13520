// The line container's relays: everything under a point, the context menu and the keys, each
// reached through the class library's dispatch.
#include "components/timeline/KivTimelineMath.h"
#include "components/timelinectl/KivLineContainer.h"
#include "components/trimbar/tests/TrimTestKit.h"
#include "platform/vcl/Messages.h"

#include <QHelpEvent>
#include <QKeyEvent>

namespace {

// One time unit per pixel, the view 0..1000.
double LinearAnswer(int selector, double v) {
    // Selector 3 is a fixed lookup by v, 4 and 5 hand the value back unchanged, and 6 and 7 cut it
    // to whole numbers. With the 81-pixel header in front, a time t is therefore drawn at x = 81 +
    // t.
    switch (selector) {
    case 3:
        return v == 1.0 ? 1000 : v == 5.0 ? 10000 : 0;
    case 4:
    case 5:
        return v;
    case 6:
    case 7:
        return kivtl::Trunc(v);
    default:
        return 0;
    }
}

// Each coordinate is narrowed to 16 bits before packing, so a negative x cannot spill its sign
// bits into the half that holds y. (-1, -1) becomes two halves of 0xFFFF, the value a
// keyboard-invoked menu carries.
LPARAM ScreenPoint(int x, int y) {
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(static_cast<SHORT>(x)),
                                        static_cast<WORD>(static_cast<SHORT>(y))));
}

// The container sits 30 pixels below the form's top, so a y in container coordinates and the same
// y in the form's differ visibly. The clip at 150..250 covers x 231..331 of the first line. The
// form owns the container, so deleting the form ends both.
struct InputTest : ::testing::Test {
    InputTest() {
        form = new TForm(Application);
        form->SetBounds(0, 0, 1200, 400);
        c = new TKivLineContainer3(form);
        c->SetParent(form);
        c->SetBounds(0, 30, 1100, 300);
        c->Param->GetParentParametr = [](int s, double v) { return LinearAnswer(s, v); };
        a = c->AddLine(nullptr); // 0..60
        clip = a->AddSelection();
        clip->SetPos(150, 250);
    }
    ~InputTest() override { delete form; }
    // The event is sent straight to the container's peer and handled before the call returns, so
    // the tests need neither keyboard focus nor an event loop.
    void Key(QEvent::Type type, Qt::Key key, const QString& text = {}) {
        QKeyEvent e(type, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(c->Peer(), &e);
    }
    TForm* form;
    TKivLineContainer3* c;
    TKivLine3* a;
    TKivSelection3* clip;
};

TEST_F(InputTest, ObjectsUnderAPointTopItemFirst) {
    TKivLineGroup3* g = c->AddGroup(); // 60..80
    TKivEnvelope3* volume = clip->AddEnvelope(etPolyline, 0.5, 0.5);
    // Three offsets are added to reach container coordinates: the line's top, the clip's top
    // inside the line, and the curve's height inside the clip at value 0.5.
    const int curveY =
        a->DrawRect.top + clip->PaintRect.top + kivtl::Trunc(volume->EnvelopeToPoint(0.5));
    // Time 200 is the middle of the clip's 150..250, well away from both of its edges.
    const int bodyX = 81 + 200;
    using Kinds = std::vector<int>;
    // Kinds are listed from the outside in: 0 is a line, 1 a group, 2 a clip and 5 an envelope.
    // The row that must miss the curve steps 15 pixels up or down, whichever keeps it inside the
    // clip.
    struct Case {
        const char* what;
        int x, y;
        Kinds kinds;
    } cases[] = {
        {"line header", 40, 20, {0}},
        {"empty body", 81 + 600, 20, {0}},
        {"clip away from its curve", bodyX, curveY > 20 ? curveY - 15 : curveY + 15, {0, 2}},
        {"clip on its curve", bodyX, curveY, {0, 2, 5}},
        {"group", 300, 70, {1}},
        {"below everything", 300, 200, {}},
    };
    for (const Case& k : cases) {
        std::vector<TKivTLObjectAtPoint> list;
        c->GetOjectsListByCoordinate(k.x, k.y, list);
        Kinds got;
        for (const auto& o : list)
            got.push_back(o.Kind);
        EXPECT_EQ(got, k.kinds) << k.what;
        // A kind alone could come from the wrong object, so the pointers are compared too. The
        // size checks keep the indexing within the list for rows that return fewer entries.
        if (got.size() >= 2) {
            EXPECT_EQ(list[0].Item, a) << k.what;
            EXPECT_EQ(list[1].Item, clip) << k.what;
        }
        if (got.size() == 3) {
            EXPECT_EQ(list[2].Envelope, volume);
        }
        if (!got.empty() && got[0] == 1) {
            EXPECT_EQ(list[0].Item, g);
        }
    }
}

TEST_F(InputTest, TheLinesCurrentSelectionComesFirstWhereClipsOverlap) {
    // The mode is set before the second clip is placed, because the test needs both clips to keep
    // their ranges: 150..250 and 200..300 share the stretch 200..250.
    c->SetSuperPosition(spInsertIn);
    TKivSelection3* over = a->AddSelection();
    over->SetPos(200, 300);
    over->SetSelected(true);
    std::vector<TKivTLObjectAtPoint> list;
    // Time 220 lies in both clips. The answer has the line first, then the selected clip, then the
    // other, although the other was added earlier.
    c->GetOjectsListByCoordinate(81 + 220, 10, list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].Item, over);
    EXPECT_EQ(list[2].Item, clip);
}

TEST_F(InputTest, ContextMenuReportsThePointInTheOwnersCoordinates) {
    form->Show();
    std::vector<TPoint> points;
    std::vector<TObject*> senders;
    c->OnContextPopupTL = [&](TObject* sender, TPoint& p) {
        senders.push_back(sender);
        points.push_back(p);
    };
    // A right click: the class library asks for the menu at the release.
    SendMouse(c, QEvent::MouseButtonPress, 300, 40, Qt::RightButton);
    SendMouse(c, QEvent::MouseButtonRelease, 300, 40, Qt::RightButton);
    // From the keyboard: no point.
    c->Perform(WM_CONTEXTMENU, 0, ScreenPoint(-1, -1));
    // Someone answered already: nothing.
    TMessage answered{WM_CONTEXTMENU, 0, ScreenPoint(5, 5), 1};
    // The message goes in with its Result already 1, which marks it as handled. The handler must
    // stay silent, so of the three attempts just two are recorded.
    c->WindowProc(answered);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(senders[0], c);
    EXPECT_EQ(points[0].x, 300);
    EXPECT_EQ(points[0].y, 40 + 30); // the container's Top added
    // The keyboard's -1 passes through untouched. Adding the container's Top here as well would
    // give 29 and turn "no point" into a real place.
    EXPECT_EQ(points[1].x, -1);
    EXPECT_EQ(points[1].y, -1);
}

TEST_F(InputTest, KeysGoToOnWMCharFirstWhichMayEatThem) {
    form->Show();
    std::vector<WPARAM> raw;
    std::vector<WORD> downs;
    bool eat = false;
    // A nonzero Result stops the key before OnKeyDown. The handler reads eat by reference, so
    // flipping the variable later changes its answer without binding it again.
    c->OnWMChar = [&](TObject* sender, TMessage& m) {
        EXPECT_EQ(sender, c->Param->sender);
        raw.push_back(m.WParam);
        if (eat)
            m.Result = 1;
    };
    c->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { downs.push_back(key); };
    Key(QEvent::KeyPress, Qt::Key_Delete);
    Key(QEvent::KeyRelease, Qt::Key_Delete);
    eat = true;
    Key(QEvent::KeyPress, Qt::Key_Left);
    Key(QEvent::KeyRelease, Qt::Key_Left);
    // Four events were sent but two are recorded: the releases do not reach OnWMChar.
    EXPECT_EQ(raw, (std::vector<WPARAM>{VK_DELETE, VK_LEFT}));
    EXPECT_EQ(downs, (std::vector<WORD>{VK_DELETE})); // the eaten key went no further
}

TEST_F(InputTest, AnItemsHintCarriesTheItem) {
    form->Show();
    a->Hint = "Voice";
    clip->Hint = "Take 3";
    TKivLine3* quiet = c->AddLine(nullptr); // 60..120, no hint
    std::vector<std::pair<std::string, void*>> shown;
    std::vector<TControl*> controls;
    Application->OnShowHint = [&](std::string& t, bool&, THintInfo& info) {
        shown.emplace_back(t, info.HintData);
        controls.push_back(info.HintControl);
    };
    // The pointer is moved first so that the container knows what lies under it, then the tooltip
    // request follows with the same point in local and in screen coordinates.
    auto tooltip = [&](int x, int y) {
        SendMouse(c, QEvent::MouseMove, x, y, Qt::NoButton);
        QHelpEvent help(QEvent::ToolTip, QPoint(x, y), c->Peer()->mapToGlobal(QPoint(x, y)));
        QCoreApplication::sendEvent(c->Peer(), &help);
    };
    tooltip(40, 20);       // the line's header
    tooltip(81 + 200, 20); // its clip
    tooltip(40, 90);       // a line without a hint: none shows
    // The hover delay's timer shows the hint of what lies under the pointer.
    SendMouse(c, QEvent::MouseMove, 41, 20, Qt::NoButton);
    SendMouse(c, QEvent::MouseMove, 40, 21, Qt::NoButton);
    ASSERT_TRUE(c->Timer->Enabled());
    // Calling the handler directly stands for the elapsed delay, so the test does not have to wait
    // for real time.
    c->Timer->OnTimer(c->Timer);
    // Two tooltips and one timer tick make three; the line without a hint adds nothing, not even
    // an empty text.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], std::make_pair(std::string("Voice"), static_cast<void*>(a)));
    EXPECT_EQ(shown[1], std::make_pair(std::string("Take 3"), static_cast<void*>(clip)));
    EXPECT_EQ(shown[2], std::make_pair(std::string("Voice"), static_cast<void*>(a)));
    for (TControl* k : controls)
        EXPECT_EQ(k, c); // the context's sender: the container when it stands alone
    (void)quiet;
    // Application outlives this test, while the handler holds references to local vectors. Leaving
    // it bound would let a later hint write into destroyed objects.
    Application->OnShowHint = nullptr;
    Application->CancelHint();
}

} // namespace
