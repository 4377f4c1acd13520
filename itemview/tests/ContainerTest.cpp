// The container: its paint cache and partial repaints, the wheel, a press that a disabling
// ends, the panel without a view, and the pixels of a skinned and an unskinned view and of
// items that cannot be used.
#include "itemview/tests/SkinFixture.h"
#include "itemview/tests/ViewTestSupport.h"

#include "itemview/UcpAnimation.h"
#include "itemview/UcpSkinData.h"
#include "platform/vcl/DragDrop.h"
#include "platform/vcl/OverlayWindow.h"

using namespace viewtest;

namespace {

// Counts the items it is asked to draw; draws nothing itself beyond the standard look.
class CountingItemView : public UcpStandardListItemView {
public:
    using UcpStandardListItemView::UcpStandardListItemView;
    void DrawItem(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemStateFlags State) override {
        drawn.push_back(Item ? Item->GetIndex() : -1);
        UcpStandardListItemView::DrawItem(Item, Desc, State);
    }
    std::vector<int> drawn;
};

class ContainerFixture : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        counting = new CountingItemView(form.get());
        container->SetItemView(counting);
    }
    CountingItemView* counting = nullptr;
};

TEST_F(ContainerFixture, ARepaintWithoutChangesComesFromTheCache) {
    Layout(400, 400, 100, 50, 10, 0, 6);
    container->RenderCache();
    EXPECT_EQ(counting->drawn.size(), 6u);
    counting->drawn.clear();
    container->RenderCache();
    EXPECT_TRUE(counting->drawn.empty());
}

TEST_F(ContainerFixture, APartialRepaintDrawsOneItemAndTwoBecomeAFullOne) {
    Layout(400, 400, 100, 50, 10, 0, 6);
    container->RenderCache();
    counting->drawn.clear();
    std::unique_ptr<UcpInvalidateInfoItem> info(
        UcpInvalidateInfoItem::Create(4, view->GetItemRect(4)));
    ASSERT_TRUE(info);
    EXPECT_TRUE(container->PartialInvalidate(info.get()));
    container->RenderCache();
    EXPECT_EQ(counting->drawn, std::vector<int>{4});

    counting->drawn.clear();
    EXPECT_TRUE(container->PartialInvalidate(info.get()));
    EXPECT_FALSE(container->PartialInvalidate(info.get())); // a second one before the paint
    container->RenderCache();
    EXPECT_EQ(counting->drawn.size(), 6u);

    // Records that name nothing are not made.
    EXPECT_EQ(UcpInvalidateInfoItem::Create(-1, TRect(0, 0, 5, 5)), nullptr);
    EXPECT_EQ(UcpInvalidateInfoItem::Create(1, TRect(5, 5, 5, 9)), nullptr);
}

TEST_F(ContainerFixture, OneWheelNotchScrollsThreeRowsAndPartsOfNotchesAddUp) {
    ASSERT_EQ(UcpContainer::WheelScrollLines(), 3);
    Layout(216, 300, 50, 100, 0, 10, 40); // rows of 110
    auto wheel = [&](int delta) {
        container->Perform(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(delta)) << 16,
                           Pos(10, 10));
    };
    wheel(-120);
    EXPECT_EQ(VBar()->Position(), 330);
    for (int i = 0; i < 3; ++i)
        wheel(-30); // a touchpad: three quarters of a notch so far
    EXPECT_EQ(VBar()->Position(), 330);
    wheel(-30);
    EXPECT_EQ(VBar()->Position(), 660);
    wheel(120);
    EXPECT_EQ(VBar()->Position(), 330);
    view->WheelStepSize = 25;
    wheel(-120);
    EXPECT_EQ(VBar()->Position(), 355);
    view->WheelStepSize = -1;
    wheel(-120);
    EXPECT_EQ(VBar()->Position(), 440); // one step: to the next row's top
}

TEST_F(ContainerFixture, TheArrowButtonsOfTheBarStepByRows) {
    Layout(216, 300, 50, 100, 0, 10, 40);
    const TRect down = VBar()->DownButtonBounds();
    VBar()->Perform(WM_LBUTTONDOWN, MK_LBUTTON, Pos(down.left + 2, down.top + 2));
    VBar()->Perform(WM_LBUTTONUP, 0, Pos(down.left + 2, down.top + 2));
    EXPECT_EQ(VBar()->Position(), 110);
    const TRect up = VBar()->UpButtonBounds();
    VBar()->Perform(WM_LBUTTONDOWN, MK_LBUTTON, Pos(up.left + 2, up.top + 2));
    VBar()->Perform(WM_LBUTTONUP, 0, Pos(up.left + 2, up.top + 2));
    EXPECT_EQ(VBar()->Position(), 0);
}

TEST_F(ContainerFixture, DisablingDuringAPressEndsIt) {
    Layout(400, 400, 100, 50, 10, 0, 6);
    Press(10, 10);
    EXPECT_EQ(view->CaptureCount(), 1);
    container->SetEnabled(false);
    EXPECT_EQ(view->CaptureCount(), 0);
    EXPECT_EQ(view->GetItemState(0, view->GetItemRect(0)), ucpisDisabled);
    container->SetEnabled(true);
}

TEST_F(ContainerFixture, WithoutAViewTheContainerShowsAGreyPanel) {
    Layout(400, 400, 100, 50, 10, 0, 6);
    container->SetView(nullptr);
    EXPECT_EQ(view->Container(), nullptr);
    const QImage img = container->RenderCache()->ToImage();
    EXPECT_TRUE(IsRgb(img.pixel(200, 200), 127, 127, 127, 2));
    // The view, the painter and the collection going away leave the container usable.
    container->SetView(view);
    delete counting;
    delete collection;
    EXPECT_EQ(container->ItemView(), nullptr);
    EXPECT_EQ(container->GetCollection(), nullptr);
    container->RenderCache();
    counting = nullptr;
    collection = nullptr;
}

TEST_F(ContainerFixture, ItemsRemovedDuringAPressOrAnAreaLeaveNothingBehind) {
    Layout(400, 400, 100, 50, 10, 0, 6);
    view->GetSelectedItems()->SetMultiSelect(true);
    Press(105, 2);
    container->Perform(WM_MOUSEMOVE, MK_LBUTTON, Pos(330, 120));
    ASSERT_TRUE(view->AreaSelectionRunning());
    collection->Clear();
    Release(330, 120);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(view->CaptureCount(), 0);
    container->RenderCache();
}

// ---- pixels -----------------------------------------------------------------------------------

TEST_F(ViewFixture, WithoutASkinSelectionAndFocusHaveTheBuiltInLook) {
    Layout(400, 300, 100, 50, 10, 0, 3);
    painter->SetLayout(lThumb);
    view->GetSelectedItems()->Select(1);
    view->GetSelectedItems()->SetFocusedItemIndex(1);
    const QImage img = container->RenderCache()->ToImage();
    const TRect r1 = view->GetItemRect(1);
    EXPECT_TRUE(IsRgb(img.pixel(r1.left + 50, r1.top + 25), 0x8F, 0x8F, 0x8F, 2));
    EXPECT_TRUE(IsRgb(img.pixel(r1.left - 2, r1.top + 25), 0, 0, 0, 2)); // the focus frame
    EXPECT_TRUE(IsRgb(img.pixel(r1.left - 4, r1.top + 25), 127, 127, 127, 2));
    const TRect r0 = view->GetItemRect(0);
    EXPECT_TRUE(IsRgb(img.pixel(r0.left + 50, r0.top + 25), 127, 127, 127, 2));
    EXPECT_TRUE(IsRgb(img.pixel(300, 200), 127, 127, 127, 2)); // the view's background
}

TEST_F(ViewFixture, TheSkinPaintsTheBackgroundAndEachStatesItemPieces) {
    RegisterUcpSkinData();
    const std::string keys =
        "RectNames=Views.Default.Background ItemViews.Default.Background.Solid "
        "ItemViews.Default.Background.Selected.Focused.Solid\n"
        "Views.Default.Background=40,0,50,10\nViews.Default.Background.Client=2,2,8,8\n"
        "ItemViews.Default.Background.Solid=30,0,40,10\n"
        "ItemViews.Default.Background.Solid.Client=2,2,8,8\n"
        "ItemViews.Default.Background.Selected.Focused.Solid=50,0,60,10\n"
        "ItemViews.Default.Background.Selected.Focused.Solid.Client=2,2,8,8\n";
    const std::string ini =
        "[SKINCONTROLS]\ncount=1\n0=UcpItemView:ucpskindata\n\n[UcpItemView]\npictureindex=0\n" +
        keys;
    const auto dir = itemviewtest::MakeSkin("container", ini, itemviewtest::Pictures());
    TspSkinData skin(nullptr);
    skin.LoadFromFolder(dir.string());
    Layout(400, 300, 100, 50, 10, 0, 3);
    view->SetSkinDataName("UcpItemView");
    painter->SetSkinDataName("UcpItemView");
    container->SetSkinData(&skin);
    view->GetSelectedItems()->Select(1);
    view->GetSelectedItems()->SetFocusedItemIndex(1);
    const QImage img = container->RenderCache()->ToImage();
    EXPECT_TRUE(IsRgb(img.pixel(300, 200), 0, 255, 255));                          // background
    EXPECT_TRUE(IsRgb(img.pixel(50, 25), 255, 255, 0));                            // item 0
    EXPECT_TRUE(IsRgb(img.pixel(160, 25), 255, 0, 255));                           // item 1
    EXPECT_TRUE(IsRgb(img.pixel(view->GetItemRect(1).left - 2, 25), 0, 255, 255)); // no frame

    // A skin without the view's entries: the plain look again, nothing missing.
    TspSkinData bare(nullptr);
    container->SetSkinData(&bare);
    const QImage plain = container->RenderCache()->ToImage();
    EXPECT_TRUE(IsRgb(plain.pixel(300, 200), 127, 127, 127, 2));
    EXPECT_TRUE(IsRgb(plain.pixel(160, 25), 0x8F, 0x8F, 0x8F, 2));
    container->SetSkinData(nullptr);
    std::filesystem::remove_all(dir);
}

// An entry that cannot be used, as a file list shows a dangling link.
class GoneItem : public UcpStandardListItem {
public:
    using UcpStandardListItem::UcpStandardListItem;
    bool IsAvailable() const override { return false; }
};

// The pixel of the area that stands out most from the given background: the text's ink.
QRgb Ink(const QImage& img, const TRect& area, QRgb background) {
    QRgb best = background;
    int most = -1;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const QRgb p = img.pixel(x, y);
            const int d = std::abs(qRed(p) - qRed(background)) +
                          std::abs(qGreen(p) - qGreen(background)) +
                          std::abs(qBlue(p) - qBlue(background));
            if (d > most) {
                most = d;
                best = p;
            }
        }
    return best;
}

// Items 0 and 1 (available, unavailable) with a pure red 20 x 20 picture and a caption; item 2
// is unavailable, selected and focused.
class UnavailableItems : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        Layout(400, 300, 100, 50, 10, 0, 0);
        painter->SetLayout(lThumbText);
        painter->SetThumbSize(30);
        collection->BeginUpdate();
        for (int i = 0; i < 3; ++i) {
            auto* item = i == 0 ? new UcpStandardListItem("HHHH") : new GoneItem("HHHH");
            auto* picture = new UcpBitmapContainer;
            TBitmap* b = picture->Bitmap();
            b->SetSize(20, 20);
            b->Canvas()->Brush()->SetColor(static_cast<TColor>(0x0000FF));
            b->Canvas()->FillRect(TRect(0, 0, 20, 20));
            item->SetGraphicContainer(picture);
            picture->Release();
            collection->Add(item);
        }
        collection->EndUpdate();
        view->GetSelectedItems()->Select(2);
        view->GetSelectedItems()->SetFocusedItemIndex(2);
    }
    // The caption's part of item i (clear of the view's border) and a spot of its background
    // beside the text.
    TRect Caption(int i) {
        const TRect r = view->GetItemRect(i);
        return TRect(r.left + 30, r.top + 5, r.right, r.bottom - 5);
    }
    QPoint Thumb(int i) {
        const TRect r = view->GetItemRect(i);
        return QPoint(r.left + 15, r.top + 25);
    }
    QRgb Background(const QImage& img, int i) {
        const TRect r = view->GetItemRect(i);
        return img.pixel(r.right - 2, r.top + 5);
    }
};

TEST_F(UnavailableItems, WithoutASkinTheyShowGreyTextAndAFadedPicture) {
    const QImage img = container->RenderCache()->ToImage();
    const QRgb bg = Background(img, 0);
    ASSERT_TRUE(IsRgb(bg, 127, 127, 127, 2));
    const auto text = static_cast<COLORREF>(ColorToRGB(clGrayText));
    EXPECT_TRUE(IsRgb(Ink(img, Caption(0), bg), 0, 0, 0, 8));
    EXPECT_TRUE(
        IsRgb(Ink(img, Caption(1), bg), GetRValue(text), GetGValue(text), GetBValue(text), 8));
    // The picture: red as it is, grey and half blended with the background when unavailable.
    EXPECT_TRUE(IsRgb(img.pixel(Thumb(0)), 255, 0, 0, 2));
    const int grey = qGray(qRgb(255, 0, 0));
    EXPECT_TRUE(
        IsRgb(img.pixel(Thumb(1)), (grey + 127) / 2, (grey + 127) / 2, (grey + 127) / 2, 4));
    // Selection and focus still show; the selected caption stays white.
    const TRect r2 = view->GetItemRect(2);
    EXPECT_TRUE(IsRgb(Background(img, 2), 0x8F, 0x8F, 0x8F, 2));
    EXPECT_TRUE(IsRgb(img.pixel(r2.left - 2, r2.top + 25), 0, 0, 0, 2));
    EXPECT_TRUE(IsRgb(Ink(img, Caption(2), Background(img, 2)), 255, 255, 255, 8));
    EXPECT_TRUE(
        IsRgb(img.pixel(Thumb(2)), (grey + 0x8F) / 2, (grey + 0x8F) / 2, (grey + 0x8F) / 2, 4));
}

TEST_F(UnavailableItems, WithASkinTheirTextTakesTheSkinsGreyText) {
    RegisterUcpSkinData();
    const std::string ini =
        "[SKINCOLORS]\ncGrayText=" + std::to_string(0x0000C0) +
        "\n\n[SKINCONTROLS]\ncount=1\n0=UcpItemView:ucpskindata\n\n[UcpItemView]\n"
        "pictureindex=0\n"
        "RectNames=ItemViews.Default.Background.L ItemViews.Default.Background.R\n"
        "ItemViews.Default.Background.L=30,0,40,10\n"
        "ItemViews.Default.Background.L.Client=0,0,10,10\n"
        "ItemViews.Default.Background.R=30,0,40,10\n"
        "ItemViews.Default.Background.R.Client=0,0,10,10\n";
    const auto dir = itemviewtest::MakeSkin("unavailable", ini, itemviewtest::Pictures());
    TspSkinData skin(nullptr);
    skin.LoadFromFolder(dir.string());
    ASSERT_EQ(skin.SkinColors.cGrayText, static_cast<TColor>(0x0000C0));
    view->SetSkinDataName("UcpItemView");
    painter->SetSkinDataName("UcpItemView");
    container->SetSkinData(&skin);
    const QImage img = container->RenderCache()->ToImage();
    const QRgb bg = Background(img, 0);
    ASSERT_TRUE(IsRgb(bg, 255, 255, 0, 2));
    EXPECT_TRUE(IsRgb(Ink(img, Caption(0), bg), 0, 0, 0, 8));
    EXPECT_TRUE(IsRgb(Ink(img, Caption(1), bg), 0xC0, 0, 0, 8));
    EXPECT_TRUE(IsRgb(img.pixel(Thumb(0)), 255, 0, 0, 2));
    const int grey = qGray(qRgb(255, 0, 0));
    EXPECT_TRUE(IsRgb(img.pixel(Thumb(1)), (grey + 255) / 2, (grey + 255) / 2, grey / 2, 4));
    container->SetSkinData(nullptr);
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

// Supplies a drag picture: a white 60 x 40 card, at opacity 180 while the target accepts and
// 90 while it refuses.
class DragPainter : public UcpStandardListItemView {
public:
    using UcpStandardListItemView::UcpStandardListItemView;
    TSize GetDraggedItemsWindowSize(int Index) override {
        return Index >= 0 ? TSize(60, 40) : TSize(0, 0);
    }
    void DrawDragInfo(UcpDrawDescriptor* Desc, bool Accepted, BYTE& Opacity, const TRect&,
                      int) override {
        Desc->Canvas()->Brush()->SetColor(clWhite);
        Desc->Canvas()->FillRect(Desc->GetDrawRect());
        Opacity = Accepted ? 180 : 90;
    }
};

TEST_F(ViewFixture, DraggingSelectedItemsShowsTheirPictureUntilTheDragEnds) {
    Layout(400, 400, 100, 50, 10, 0, 6);
    auto* dragPainter = new DragPainter(form.get());
    container->SetItemView(dragPainter);
    view->SetAllowShowDragInfo(true);
    int ended = 0;
    container->OnEndDrag = [&](TObject*, TObject*, int, int) { ++ended; };
    // The container itself is the target, accepting while `accept` says so.
    bool accept = true;
    container->OnDragOver = [&](TObject*, TObject*, int, int, TDragState, bool& a) { a = accept; };
    struct Restore {
        vcl::drag::TargetFinder previous;
        ~Restore() {
            vcl::drag::Finish(false); // a failed step may leave the drag running
            vcl::drag::SetTargetFinder(previous);
        }
    } restore{vcl::drag::SetTargetFinder([&](const TPoint&) -> TControl* { return container; })};
    // One beat of the shared animation clock, as its thread delivers it.
    auto tick = [&] { container->AnimationManager()->Timer()->OnTimer(nullptr); };
    Click(10, 10);
    Press(10, 10);
    container->Perform(WM_MOUSEMOVE, MK_LBUTTON, Pos(20, 10));
    ASSERT_TRUE(container->Dragging());
    ASSERT_NE(container->DragObject(), nullptr);
    TOverlayWindow* w = view->DragWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_EQ(w->Opacity(), 180);
    EXPECT_EQ(w->Picture().width(), 60);
    EXPECT_FALSE(view->AreaSelectionRunning());

    // The clock moves the picture after the mouse, centred on it, every 20 ms.
    UcpAnimation* follow = view->Animation(UcpView::vaDragWindow);
    EXPECT_EQ(follow->State(), ucpasPlaying);
    EXPECT_EQ(follow->IntervalMultiplier(), 2);
    EXPECT_TRUE(container->AnimationManager()->Timer()->Enabled());
    EXPECT_EQ(container->AnimationManager()->Timer()->Interval(), 20);
    QCursor::setPos(500, 300);
    tick();
    EXPECT_EQ(w->pos(), QPoint(470, 280));
    EXPECT_EQ(w->Opacity(), 180);

    // A target that refuses redraws the picture at the next beat, not before.
    accept = false;
    EXPECT_FALSE(vcl::drag::MoveTo(TPoint(510, 300)));
    EXPECT_EQ(w->Opacity(), 180);
    QCursor::setPos(510, 300);
    tick();
    EXPECT_EQ(w->Opacity(), 90);
    EXPECT_EQ(w->pos(), QPoint(480, 280));

    // The items go away under the drag: nothing breaks, the drag still ends cleanly.
    collection->Clear();
    tick();
    vcl::drag::Finish(true);
    EXPECT_FALSE(container->Dragging());
    EXPECT_EQ(container->DragObject(), nullptr);
    EXPECT_EQ(view->DragWindow(), nullptr);
    EXPECT_EQ(follow->State(), ucpasStopped);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(view->CaptureCount(), 0);
    tick();
}

TEST_F(ViewFixture, WithoutAPictureSizeNoDragWindowIsShown) {
    Layout(400, 400, 100, 50, 10, 0, 6);
    view->SetAllowShowDragInfo(true);
    Click(10, 10);
    Press(10, 10);
    container->Perform(WM_MOUSEMOVE, MK_LBUTTON, Pos(20, 10));
    ASSERT_TRUE(container->Dragging());
    EXPECT_EQ(view->DragWindow(), nullptr);
    vcl::drag::Finish(false);
}

} // namespace
