// The timeline control: layout of ruler, container, buttons and scroll bars, the wiring of the
// services to the real ruler and container, and the horizontal bar.
#include "components/timelinectl/KivTimeLine.h"
#include "components/trimbar/tests/TrimTestKit.h"
#include "platform/vcl/DragDrop.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Messages.h"

#include <QKeyEvent>

namespace {

// Runs the timeline at 800 by 400 on a fresh form for each test, changes one part and reads the
// effect on another. Tests that need lines call AttachScale first, because lines are refused
// without a ruler. Horizontal positions then come from the ruler's 719 pixels, 800 less the
// 81-pixel header, over 0..9000; vertical ones count from the container's top at y 30. Tests that
// grab a picture or send mouse and key events show the form first. The form owns the controls made
// for it, so deleting it ends those a test has not deleted itself.
struct TimeLineTest : ::testing::Test {
    TimeLineTest() {
        form = new TForm(Application);
        form->SetBounds(0, 0, 900, 500);
        t = new TKivTimeLine3(form);
        t->SetParent(form);
        t->SetBounds(0, 0, 800, 400);
    }
    ~TimeLineTest() override { delete form; }
    // The 100 by 30 size is only a start: SetScale moves the ruler beside the header and stretches
    // it to the width left over, while the height of 30 stays and sets the container's top.
    TKivScaleSlider3* AttachScale() {
        auto* s = new TKivScaleSlider3(form);
        s->SetBounds(0, 0, 100, 30);
        t->SetScale(s);
        return s;
    }
    TForm* form;
    TKivTimeLine3* t;
};

TEST_F(TimeLineTest, HeaderButtonsAndLayoutWithoutAScale) {
    ASSERT_EQ(t->ButtonCount(), 3);
    // Three buttons share the 81-pixel header evenly, 27 pixels each.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t->Button(i)->Left(), 27 * i);
        EXPECT_EQ(t->Button(i)->Width(), 27);
    }
    EXPECT_EQ(t->Container()->Top(), 27);
    EXPECT_FALSE(t->Container()->Enabled());
    EXPECT_EQ(t->AddLine(nullptr), nullptr); // refused without a ruler
    t->SetButtonCount(2);
    // 81 does not divide by two, so the last button takes the odd pixel: 40 + 41.
    EXPECT_EQ(t->Button(0)->Width(), 40);
    EXPECT_EQ(t->Button(1)->Width(), 41);
    // A count of zero still leaves one disabled button across the whole header, so the corner is
    // never bare.
    t->SetButtonCount(0);
    ASSERT_NE(t->Button(0), nullptr);
    EXPECT_FALSE(t->Button(0)->Enabled());
    EXPECT_EQ(t->Button(0)->Width(), 81);
    t->SetButtonCount(2);
    EXPECT_EQ(t->ButtonCount(), 2);
    // The placeholder had been disabled; asking for real buttons again must enable the first one.
    EXPECT_TRUE(t->Button(0)->Enabled());
}

TEST_F(TimeLineTest, ScaleSitsRightOfTheHeaderAndFeedsTheItems) {
    TKivScaleSlider3* s = AttachScale();
    EXPECT_EQ(s->Left(), 81);
    EXPECT_EQ(s->Top(), 0);
    EXPECT_EQ(t->Container()->Top(), 30);
    EXPECT_TRUE(t->Container()->Enabled());
    EXPECT_EQ(s->Width(), 800 - 81);
    TKivLine3* line = t->AddLine(nullptr);
    ASSERT_NE(line, nullptr);
    // The items ask the real ruler through the services: 9000 units over 719 pixels.
    EXPECT_DOUBLE_EQ(t->GetParentParametr(4, 4500), s->PosToPixel(4500, false));
    // Selector 3 reads its second argument as a choice of value, not as a position as selector 4
    // does.
    EXPECT_DOUBLE_EQ(t->GetParentParametr(3, 5.0), 9000);
    TKivSelection3* clip = line->AddSelection();
    clip->SetPos(900, 1800);
    // The clip's rectangle is in ruler pixels and leaves out the 81-pixel header, which matters
    // when sampling the container's picture.
    EXPECT_EQ(clip->DrawRect.left, s->PosToPixel(900, false));
    // Half the range on the same width doubles the scale: position 900 goes from about pixel 72 to
    // about 144.
    s->SetViewRange(0, 4500); // zoom in: the clip follows
    EXPECT_EQ(clip->DrawRect.left, s->PosToPixel(900, false));
    EXPECT_EQ(clip->DrawRect.right, s->PosToPixel(1800, false));
    // The header buttons zoom the ruler.
    t->Button(2)->Click();
    // The view ended at 4500 before the click, so 9000 shows that the button reached the ruler.
    EXPECT_DOUBLE_EQ(s->EndView(), 9000);
}

TEST_F(TimeLineTest, HorizontalBarFollowsTheViewAndScrollsIt) {
    TKivScaleSlider3* s = AttachScale();
    EXPECT_FALSE(t->HorzScrollBar()->Visible()); // the whole range shows
    // The bar takes its numbers straight from the view: the page is the view's width, 1100 - 1000,
    // and the position is its start.
    s->SetViewRange(1000, 1100);                 // exactly 100 units wide
    ASSERT_TRUE(t->HorzScrollBar()->Visible());
    EXPECT_EQ(t->HorzScrollBar()->PageSize(), 100);
    EXPECT_EQ(t->HorzScrollBar()->Position(), 1000);
    // Scrolling shifts the view and keeps its width, so the end goes to 1500 + 100.
    t->HorzScrollBar()->SetPosition(1500); // the view follows, even at a page size of 100
    EXPECT_DOUBLE_EQ(s->StartView(), 1500);
    EXPECT_DOUBLE_EQ(s->EndView(), 1600);
    s->ZoomFull();
    EXPECT_FALSE(t->HorzScrollBar()->Visible());
}

TEST_F(TimeLineTest, VerticalBarAppearsWhenTheLinesOverflow) {
    AttachScale();
    for (int i = 0; i < 4; ++i)
        t->AddLine(nullptr);
    EXPECT_FALSE(t->VertScrollBar()->Visible()); // 240 of 370 pixels
    // Eight lines of 60 pixels make 480, more than the 370 left under the ruler, so the bar
    // appears and takes 17 pixels of the container's width.
    for (int i = 0; i < 4; ++i)
        t->AddLine(nullptr);
    ASSERT_TRUE(t->VertScrollBar()->Visible());
    EXPECT_EQ(t->Container()->Width(), 800 - 17);
    // Scrolling moves the items' rectangles themselves: the first line's top becomes minus the bar
    // position.
    t->VertScrollBar()->SetPosition(50);
    EXPECT_EQ(t->Container()->Item(0)->DrawRect.top, -50);
    // The wheel moves the view by 10 pixels a notch.
    t->Container()->Perform(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(-240)) << 16, 0);
    EXPECT_EQ(t->VertScrollBar()->Position(), 70);
    EXPECT_EQ(t->Container()->Item(0)->DrawRect.top, -70);
    t->Clear();
    EXPECT_FALSE(t->VertScrollBar()->Visible());
    EXPECT_EQ(t->Container()->ItemCount(), 0);
}

TEST_F(TimeLineTest, ScaleDestroyedFirstLeavesTheTimelineSafe) {
    TKivScaleSlider3* s = AttachScale();
    t->AddLine(nullptr);
    // The ruler dies while the timeline still refers to it; the timeline has to drop the pointer
    // and disable the container.
    delete s;
    EXPECT_EQ(t->Scale(), nullptr);
    EXPECT_FALSE(t->Container()->Enabled());
    // With no ruler to convert by, selector 4 hands the position back unchanged.
    EXPECT_DOUBLE_EQ(t->GetParentParametr(4, 77), 77);
    // Nothing is compared here: redrawing a line with no ruler just has to come through.
    t->Container()->RedrawLines(true);
}

TEST_F(TimeLineTest, EventsReachTheTimelinesHandlersWithItAsSender) {
    AttachScale();
    TKivLine3* line = t->AddLine(nullptr);
    std::vector<TObject*> senders;
    int dbl = -1;
    // The handlers record the sender, which has to be the timeline although the mouse events go to
    // the container.
    t->OnSelectItem = [&](TObject* sender, TKivDrawItem3* item) {
        senders.push_back(sender);
        EXPECT_EQ(item, line);
    };
    t->OnDblClick = [&](TObject* sender, TKivDrawItem3*, int param) {
        senders.push_back(sender);
        dbl = param;
    };
    t->SetContainerEvent();
    form->Show();
    TKivLineContainer3* c = t->Container();
    // A move with no button held comes first, as with a real mouse. The point (40, 30) lies in the
    // 81-pixel header of the first line, which is 60 pixels high.
    SendMouse(c, QEvent::MouseMove, 40, 30, Qt::NoButton);
    SendMouse(c, QEvent::MouseButtonPress, 40, 30);
    SendMouse(c, QEvent::MouseButtonRelease, 40, 30);
    // Qt delivers the second press of a double click as this event instead of a press, so the
    // sequence is press, release, double click, release.
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(40, 30),
                  QPointF(c->Peer()->mapToGlobal(QPoint(40, 30))), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(c->Peer(), &e);
    SendMouse(c, QEvent::MouseButtonRelease, 40, 30);
    // One selection and one double click: the second click falls on a line already selected and
    // reports no new selection.
    ASSERT_EQ(senders.size(), 2u);
    EXPECT_EQ(senders[0], t);
    EXPECT_EQ(senders[1], t);
    EXPECT_EQ(dbl, 1); // a line header
}

TEST_F(TimeLineTest, ZeroSizeTimelineStillWorks) {
    TKivScaleSlider3* s = AttachScale();
    // The ruler is attached before the size goes to zero, so adding a line, placing a clip,
    // drawing and zooming all run with no room at all.
    t->SetBounds(0, 0, 0, 0);
    TKivLine3* line = t->AddLine(nullptr);
    ASSERT_NE(line, nullptr);
    line->AddSelection()->SetPos(100, 200);
    form->Show();
    t->Container()->RedrawLines(true);
    s->ZoomIn();
    (void)s->RenderImage();
    t->SetBounds(0, 0, 800, 400);
    // One 60-pixel line fits under the ruler, so no vertical bar takes from the full width.
    EXPECT_EQ(t->Container()->Width(), 800);
}

TEST_F(TimeLineTest, KeysOfTheFocusedContainerReachTheTimelinesHandlers) {
    AttachScale();
    form->Show();
    std::vector<TObject*> senders;
    std::vector<WORD> downs;
    std::vector<char16_t> presses;
    // This handler sees a key before the others, and a nonzero Result stops it there.
    t->OnWMChar = [&](TObject* sender, TMessage& m) {
        senders.push_back(sender);
        if (m.WParam == VK_ESCAPE)
            m.Result = 1; // eaten: no key-down for it
    };
    t->OnKeyDown = [&](TObject* sender, WORD& key, TShiftState) {
        senders.push_back(sender);
        downs.push_back(key);
    };
    t->OnKeyPress = [&](TObject*, char16_t& key) { presses.push_back(key); };
    // The key-down handler gets the key code 'A' and the key-press handler the typed character
    // 'a', so the two lists differ in case.
    for (auto [key, text] : {std::pair{Qt::Key_A, QString("a")}, {Qt::Key_Escape, QString()}}) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(t->Container()->Peer(), &down);
    }
    EXPECT_EQ(downs, (std::vector<WORD>{'A'}));
    EXPECT_EQ(presses, (std::vector<char16_t>{u'a'}));
    // A gives two senders, from OnWMChar and OnKeyDown; the eaten Escape gives one, from OnWMChar.
    // OnKeyPress records none.
    ASSERT_EQ(senders.size(), 3u);
    for (TObject* s : senders)
        EXPECT_EQ(s, t);
}

TEST_F(TimeLineTest, AnOutsideDragOverTheLinesReachesTheTimelineInItsCoordinates) {
    AttachScale();
    form->Show();
    auto* source = new TPanel(form);
    source->SetParent(form);
    source->SetBounds(0, 0, 20, 20);
    TControl* container = t->Container();
    // The drag finds its target through this replaceable function; here it answers the container
    // for any point, so the test does not depend on which window lies under the mouse.
    const auto previous = vcl::drag::SetTargetFinder([&](const TPoint&) { return container; });
    std::vector<std::string> seen;
    t->OnDragOver = [&](TObject* sender, TObject*, int x, int y, TDragState, bool& accept) {
        EXPECT_EQ(sender, t);
        seen.push_back("over " + std::to_string(x) + "," + std::to_string(y));
        // The target has to accept, or MoveTo would not report true and no drop would follow.
        accept = true;
    };
    t->OnDragDrop = [&](TObject* sender, TObject*, int x, int y) {
        EXPECT_EQ(sender, t);
        seen.push_back("drop " + std::to_string(x) + "," + std::to_string(y));
    };
    source->BeginDrag(true);
    const TPoint at = container->ClientToScreen(TPoint(30, 12));
    EXPECT_TRUE(vcl::drag::MoveTo(at));
    vcl::drag::Finish(true);
    // The finder outlives the test and the lambda refers to a local variable, so the old one is
    // put back before the first ASSERT that could leave the test early.
    vcl::drag::SetTargetFinder(previous);
    // The handlers get timeline coordinates: the container's own offset is added to the point, so
    // y 12 becomes 12 + 30 = 42.
    const std::string where =
        std::to_string(30 + container->Left()) + "," + std::to_string(12 + container->Top());
    ASSERT_FALSE(seen.empty());
    // Other drag-over calls may be recorded too, so the expected one is searched for, while the
    // drop has to be the last entry.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "over " + where), seen.end());
    EXPECT_EQ(seen.back(), "drop " + where);
}

TEST_F(TimeLineTest, HeaderButtonsShowTheirImagesAndHints) {
    auto* images = new TImageList(form);
    images->SetWidth(8);
    images->SetHeight(8);
    const TColor colours[] = {clRed, clLime, clBlue};
    for (TColor colour : colours) {
        QImage img(8, 8, QImage::Format_ARGB32);
        img.fill(QColor::fromRgb(Rgb(colour)));
        images->AddImage(img);
    }
    // One hint goes in before the image list and one after it, as both orders have to reach the
    // buttons.
    t->ButtonHint()->Add("Zoom in");
    t->SetImageList(images);
    t->ButtonHint()->Add("Zoom out");
    form->Show();
    const QImage shot = t->Peer()->grab().toImage();
    for (int i = 0; i < 3; ++i) {
        TspSkinButton* b = t->Button(i);
        EXPECT_EQ(b->ImageIndex, i);
        // The middle of each button is sampled, where its 8 by 8 image is drawn.
        EXPECT_TRUE(Near(shot.pixel(b->Left() + b->Width() / 2, b->Top() + b->Height() / 2),
                         Rgb(colours[i])))
            << i;
    }
    EXPECT_EQ(t->Button(0)->Hint(), "Zoom in");
    EXPECT_EQ(t->Button(1)->Hint(), "Zoom out");
    EXPECT_EQ(t->Button(2)->Hint(), "");
    // Hints match buttons by index: two are there already, so "Full" becomes the third and
    // "Fourth" lands on the new button 3.
    t->SetButtonCount(4); // a new button takes its image and hint at once
    t->ButtonHint()->Add("Full");
    t->ButtonHint()->Add("Fourth");
    EXPECT_EQ(t->Button(3)->ImageList, images);
    EXPECT_EQ(t->Button(3)->Hint(), "Fourth");
    // Deleting the list has to clear the pointer in the timeline and in its buttons; the grab at
    // the end then paints without images.
    delete images; // the buttons forget the list
    EXPECT_EQ(t->ImageList(), nullptr);
    EXPECT_EQ(t->Button(0)->ImageList, nullptr);
    (void)t->Peer()->grab();
}

TEST_F(TimeLineTest, PaintFillsOnlyTheCornersNoChildCovers) {
    form->Show();
    const QRgb face = Rgb(t->GetParentColor(6, 0));
    // Without a ruler its place above the container shows the face colour.
    QImage shot = t->Peer()->grab().toImage();
    EXPECT_TRUE(Near(shot.pixel(400, 10), face));
    // With both bars: the corner between them.
    TKivScaleSlider3* s = AttachScale();
    // svAlways shows the bars although there are no lines and the whole range is in view.
    t->SetShowVScrol(svAlways);
    t->SetShowHScrol(svAlways);
    ASSERT_TRUE(t->VertScrollBar()->Visible());
    ASSERT_TRUE(t->HorzScrollBar()->Visible());
    shot = t->Peer()->grab().toImage();
    // The vertical bar's column starts at x 800 - 17 = 783, so x 795 is inside it, and y 395 is
    // below the bar's lower end.
    EXPECT_TRUE(Near(shot.pixel(795, 395), face));
    // And the strip right of the ruler, above the vertical bar.
    EXPECT_EQ(s->Left() + s->Width(), 800 - 17);
    EXPECT_TRUE(Near(shot.pixel(795, 5), face));
}

TEST_F(TimeLineTest, RulerMarkersDrawFullHeightLinesAtTheirOwnTimes) {
    TKivScaleSlider3* s = AttachScale();
    t->AddLine(nullptr);
    // Selector 3 with 10 answers MaxCursorPos, a position: a pixel 300 if misread as one.
    s->SetMaxCursorPos(300);
    s->SetSelectPos(8900); // keep the play-position line (same green) out of the way
    TKivMarkers3* markers = s->Markers();
    markers->AddMarker(1800)->SetFullDraw(true);
    markers->AddMarker(6300)->SetFullDraw(true);
    markers->AddMarker(4500); // no full-height line
    form->Show();
    const int hw = t->Container()->GetLineHeaderWidth();
    // Container x is the header width plus the ruler pixel, cut to a whole number: 1800 gives 81 +
    // 143 = 224.
    auto column = [&](double time) { return hw + static_cast<int>(t->GetParentParametr(4, time)); };
    const QRgb line = Rgb(t->GetParentColor(4, 0));
    // Both indexes give the same colour, so the comparison holds whichever one the drawing uses.
    ASSERT_EQ(line, Rgb(t->GetParentColor(4, 1)));
    QImage shot = t->Container()->Peer()->grab().toImage();
    for (int y : {20, 200}) { // across the line and below it
        EXPECT_TRUE(Near(shot.pixel(column(1800), y), line)) << y;
        EXPECT_TRUE(Near(shot.pixel(column(6300), y), line)) << y;
        EXPECT_FALSE(Near(shot.pixel(column(4500), y), line)) << y;
        // This is the column a marker line would take if the 300 set above were used as a pixel.
        EXPECT_FALSE(Near(shot.pixel(hw + 300, y), line)) << y;
    }
    // Two pixels to the side the colour is gone, so the line is thin and not a filled band.
    EXPECT_FALSE(Near(shot.pixel(column(1800) + 2, 200), line));
    // A hidden marker loses its line; the other keeps its own.
    markers->GetMarker(0)->SetVisible(false);
    t->Container()->RedrawLines(true);
    shot = t->Container()->Peer()->grab().toImage();
    EXPECT_FALSE(Near(shot.pixel(column(1800), 200), line));
    EXPECT_TRUE(Near(shot.pixel(column(6300), 200), line));
}

TEST_F(TimeLineTest, PointQueriesTakeTheTimelinesCoordinates) {
    AttachScale(); // the container starts at y 30
    TKivLine3* line = t->AddLine(nullptr);
    std::vector<TKivTLObjectAtPoint> list;
    // y 40 in the timeline is y 10 in the container, inside the first line; 30 + 70 further down
    // is past its 60 pixels.
    t->GetOjectsListByCoordinate(40, 30 + 10, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Item, line);
    EXPECT_EQ(t->GetObjectByCoordinate(40, 30 + 10), line);
    EXPECT_EQ(t->GetObjectByCoordinate(40, 30 + 70), nullptr); // below the only line
}

TEST_F(TimeLineTest, SuperpositionReachesEveryLine) {
    AttachScale();
    TKivLine3* line = t->AddLine(nullptr);
    t->SetSuperposition(spInsertAndMove);
    EXPECT_EQ(line->Superposition, spInsertAndMove);
    // A line added later takes the mode in force, and a later change reaches lines that already
    // exist.
    EXPECT_EQ(t->AddLine(nullptr)->Superposition, spInsertAndMove);
    t->SetSuperposition(spBetween);
    EXPECT_EQ(line->Superposition, spBetween);
}

TEST_F(TimeLineTest, DisablingReachesTheRulerLinesButtonsAndBars) {
    TKivScaleSlider3* s = AttachScale();
    TKivLine3* line = t->AddLine(nullptr);
    t->SetShowVScrol(svAlways);
    form->Show();
    // Kept so that enabling again can be checked to bring back exactly the same pixel.
    const QImage before = t->Container()->Peer()->grab().toImage();
    t->SetEnabled(false);
    EXPECT_FALSE(s->Enabled());
    EXPECT_FALSE(t->Container()->Enabled());
    EXPECT_FALSE(line->Enabled);
    for (int i = 0; i < t->ButtonCount(); ++i)
        EXPECT_FALSE(t->Button(i)->Enabled()) << i;
    EXPECT_FALSE(t->VertScrollBar()->Enabled());
    EXPECT_FALSE(t->HorzScrollBar()->Enabled());
    // The line's lane is drawn greyed.
    const QImage after = t->Container()->Peer()->grab().toImage();
    EXPECT_NE(before.pixel(400, 30), after.pixel(400, 30));
    t->SetEnabled(true);
    EXPECT_TRUE(s->Enabled());
    EXPECT_TRUE(line->Enabled);
    EXPECT_TRUE(t->Button(2)->Enabled());
    EXPECT_TRUE(t->VertScrollBar()->Enabled());
    EXPECT_EQ(t->Container()->Peer()->grab().toImage().pixel(400, 30), before.pixel(400, 30));
    // Without a ruler the lines stay disabled; the placeholder button stays disabled.
    TKivTimeLine3 bare(form);
    bare.SetParent(form);
    bare.SetButtonCount(0);
    bare.SetEnabled(false);
    bare.SetEnabled(true);
    EXPECT_FALSE(bare.Container()->Enabled());
    EXPECT_FALSE(bare.Button(0)->Enabled());
}

TEST_F(TimeLineTest, LinesAndGroupsChangeOnlyWithARuler) {
    EXPECT_EQ(t->InsertGroup(0), nullptr);
    EXPECT_EQ(t->InsertLine(nullptr, 0), nullptr);
    EXPECT_EQ(t->AddLineToGroup(0, 0), -1);
    EXPECT_EQ(t->GetItemCount(), 0);
    EXPECT_EQ(t->GetLines(0), nullptr);
    // Without a ruler the moving cursor's position is read from the container.
    EXPECT_EQ(t->GetMoveCursorPos(), t->Container()->MoveCursorPos);

    AttachScale();
    TKivLineGroup3* g = t->InsertGroup(0);
    ASSERT_NE(g, nullptr);
    TKivLine3* a = t->InsertLine(g, 0);
    TKivLine3* b = t->InsertLine(g, 1);
    ASSERT_TRUE(a && b);
    // Groups count as items, so one group and two lines make three, while GetLines and
    // GetLineCount skip the group.
    EXPECT_EQ(t->GetItemCount(), 3);
    EXPECT_EQ(t->GetLineCount(), 2);
    EXPECT_EQ(t->GetGroupCount(), 1);
    EXPECT_EQ(t->GetGroup(0), g);
    EXPECT_EQ(t->GetItems(0), g);
    EXPECT_EQ(t->GetLines(0), a);
    EXPECT_EQ(t->GetNextVisibleItem(a), b);
    EXPECT_EQ(t->GetPreviousVisibleItem(b), a);
    t->MoveLine(b, 0); // to the top of its own group
    EXPECT_EQ(t->GetLines(0), b);
    EXPECT_EQ(b->GetIndexInGroup(), 0);
    TKivLine3* loose = t->AddLine(nullptr);
    // The line is named by its item index and the group by its group number; the answer is 0 where
    // the refusal above gave -1.
    EXPECT_EQ(t->AddLineToGroup(loose->Index, 0), 0);
    EXPECT_EQ(loose->Group, g);
    t->DeleteLine(b);
    // Three lines less b leaves a and loose, both in g. Deleting g with true takes them along, so
    // no item remains.
    EXPECT_EQ(t->GetLineCount(), 2);
    t->DeleteGroup(g, true);
    EXPECT_EQ(t->GetItemCount(), 0);
}

TEST_F(TimeLineTest, PropertiesReachTheContainer) {
    TKivLineContainer3* c = t->Container();
    // The timeline's defaults where they differ from the container's own.
    EXPECT_TRUE(t->DrawMoveRectIfSelectChange());
    EXPECT_TRUE(t->MoveOnlySelectedObject());
    EXPECT_TRUE(t->UseLBoundWhenMoveSelection());
    EXPECT_TRUE(t->ResizeLine());
    EXPECT_FLOAT_EQ(t->TransparentCrossSelection(), 0.5f);
    EXPECT_EQ(t->HeadStyle(), lhtNone);
    // The new values differ from the defaults checked above, so a setter that did nothing would
    // show.
    t->SetLineHeight(40);
    t->SetGroupHeight(12);
    t->SetHeadStyle(lhtAll);
    t->SetCaption("Tracks");
    t->SetTLTextAlign(alsLeftTop);
    t->SetResizeLine(false);
    t->SetMoveOnlySelectedObject(false);
    t->SetReindexSelection(true);
    t->SetTransparentCrossSelection(0.25f);
    t->SetParagraph(9);
    t->SetDrawMoveRectIfSelectChange(false);
    t->SetUseRBoundWhenMoveSelection(false);
    t->SetTabStop(false);
    EXPECT_EQ(c->GetLineHeight(), 40);
    EXPECT_EQ(c->GetGroupHeigh(), 12);
    EXPECT_EQ(c->Param->HeadStyle, lhtAll);
    EXPECT_EQ(c->GetCaption(), "Tracks");
    EXPECT_EQ(c->TLTextAlign, alsLeftTop);
    EXPECT_FALSE(c->ResizeLine);
    EXPECT_FALSE(c->MoveOnlySelectedObject);
    EXPECT_TRUE(c->ReindexSelection);
    EXPECT_FLOAT_EQ(c->Transparency, 0.25f);
    EXPECT_EQ(c->GetLeftParagraph(), 9);
    EXPECT_FALSE(c->Param->DrawMoveRectIfSelectChange);
    EXPECT_FALSE(c->Param->UseRBoundWhenMoveSelection);
    EXPECT_FALSE(c->TabStop());
    TFont big;
    big.SetSize(20);
    t->SetFont(&big);
    EXPECT_EQ(t->Font()->Size(), 20);
    // The lines made afterwards take the new height; the lines there are, a new
    // ReindexSelection.
    AttachScale();
    TKivLine3* line = t->AddLine(nullptr);
    // The height was set before there was a ruler, and the timeline keeps it for lines added
    // later.
    EXPECT_EQ(line->Height, 40);
    EXPECT_TRUE(line->ReindexSelection);
    t->SetReindexSelection(false);
    EXPECT_FALSE(line->ReindexSelection);
}

TEST_F(TimeLineTest, TheMovingCursorGoesToTheRulerOnlyWhileItRuns) {
    TKivScaleSlider3* s = AttachScale();
    t->AddLine(nullptr);
    const double start = t->GetMoveCursorPos();
    // Before BeginMoveCursor and after EndMoveCursor a draw request leaves the position alone,
    // which is why 2000 at the end does not replace 1000.
    t->DrawMoveCursor(1000); // not started: nothing
    EXPECT_EQ(t->GetMoveCursorPos(), start);
    t->BeginMoveCursor();
    EXPECT_TRUE(t->MovingCursor());
    t->DrawMoveCursor(1000);
    EXPECT_EQ(s->MoveCursorPos(), 1000);
    EXPECT_EQ(t->GetMoveCursorPos(), 1000);
    // Redrawing while it runs keeps it running.
    t->FullRedrawLines(true);
    t->RedrawLines(true);
    // Both redraws have to leave the lock set, or the cursor would stop following in the middle of
    // a run.
    EXPECT_TRUE(t->Container()->MoveCursorLocked);
    t->EndMoveCursor();
    EXPECT_FALSE(t->MovingCursor());
    t->DrawMoveCursor(2000);
    EXPECT_EQ(t->GetMoveCursorPos(), 1000);
}

} // namespace
