// The dynamic list view: the hover animation's progress and hot-item transitions, also in
// owner-data mode, and the preview frame drawn in icon view.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "components/MediaUtils.h"
#include "components/views/DynamicListView.h"
#include "platform/vcl/Forms.h"

namespace {

// Logs every animation call with the row it was made for.
class LogItem : public TDynamicListItem {
public:
    LogItem(TListItems* owner, std::vector<std::string>* log)
        : TDynamicListItem(owner), log_(log) {}
    void BeginProgress() override {
        log_->push_back("begin" + std::to_string(Index()));
        TDynamicListItem::BeginProgress();
    }
    void ResetProgress() override {
        log_->push_back("reset" + std::to_string(Index()));
        TDynamicListItem::ResetProgress();
    }
    void UpdateImage() override { ++images; }
    int images = 0;

private:
    std::vector<std::string>* log_;
};

class LogView : public TDynamicListView {
public:
    using TDynamicListView::TDynamicListView;
    std::vector<std::string> log;
    TPoint pointer{-1, -1};

protected:
    TListItem* CreateListItem() override { return new LogItem(Items(), &log); }
};

struct DynamicView : ::testing::Test {
    TForm form{nullptr};
    LogView* v = nullptr;
    void SetUp() override {
        v = new LogView(&form);
        v->SetParent(&form);
        v->SetBounds(0, 0, 250, 150);
        v->SetViewStyle(vsReport);
        v->Columns() = {{"Name", 200}};
        v->PointerPosition = [this] { return v->pointer; };
    }
    void PointAt(int row) {
        v->pointer = row < 0 ? TPoint(-5, -5) : TPoint(30, 20 + row * v->RowHeight() + 2);
    }
    void Tick() { v->Timer()->OnTimer(v->Timer()); }
    LogItem* Item(int i) { return static_cast<LogItem*>(v->Items()->Item(i)); }
};

TEST_F(DynamicView, ProgressSteps) {
    TDynamicListItem item(nullptr);
    item.Progress = 0.995; // 1.005 is past the end: the same step wraps to 0
    item.UpdateProgress();
    EXPECT_EQ(item.Progress, 0.0);
    item.Progress = 0.99;
    item.UpdateProgress(); // exactly 1.0 (as the sum rounds) stays
    EXPECT_LE(item.Progress, 1.0 + 1e-12);
    EXPECT_GT(item.Progress, 0.5);
    item.SetStartProgress(0.7);
    item.BeginProgress();
    EXPECT_EQ(item.Progress, 0.7);
    item.SetDefaultProgress(0.2);
    EXPECT_EQ(item.Progress, 0.2);
    item.Progress = 0.9;
    item.SetDefaultProgress(0.2); // unchanged: nothing happens
    EXPECT_EQ(item.Progress, 0.9);
}

TEST_F(DynamicView, HotItemTransitions) {
    for (int i = 0; i < 4; ++i)
        v->Items()->Add();
    v->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_TRUE(v->Timer()->Enabled());
    PointAt(1);
    Tick();
    Tick();
    EXPECT_EQ(v->HotIndex(), 1);
    EXPECT_NEAR(Item(1)->Progress, 0.42, 1e-9);
    PointAt(2); // straight to another item: the first is reset before the second starts
    Tick();
    EXPECT_EQ(v->log, (std::vector<std::string>{"begin1", "reset1", "begin2"}));
    EXPECT_DOUBLE_EQ(Item(1)->Progress, 0.4);
    // Deleting the hot item clears it; the next tick starts afresh.
    v->Items()->Delete(2);
    EXPECT_EQ(v->HotIndex(), -1);
    Tick();
    EXPECT_EQ(v->HotIndex(), 2);
    EXPECT_EQ(v->log.back(), "begin2");
    // Leaving resets the hot item, even before a tick.
    v->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(v->Timer()->Enabled());
    EXPECT_EQ(v->HotIndex(), -1);
    EXPECT_EQ(v->log.back(), "reset2");
    PointAt(-1);
    Tick();
    EXPECT_EQ(v->log.back(), "reset2");
}

TEST_F(DynamicView, OwnerDataRowsAreToldApartByIndex) {
    v->SetOwnerData(true);
    v->SetItemsCount(5);
    v->Perform(CM_MOUSEENTER, 0, 0);
    PointAt(0);
    Tick();
    PointAt(3);
    Tick();
    PointAt(4);
    Tick();
    // One item object serves every row, yet each move is a new hot row.
    EXPECT_EQ(v->log, (std::vector<std::string>{"begin0", "reset0", "begin3", "reset3", "begin4"}));
    EXPECT_EQ(v->HotIndex(), 4);
}

TEST_F(DynamicView, IconViewDrawsThePreviewFrameCentred) {
    v->SetViewStyle(vsIcon);
    TListItem* raw = v->Items()->Add();
    auto* item = static_cast<TDynamicListItem*>(raw);
    TBitmap b(10, 6);
    b.Canvas()->Brush()->SetColor(clLime);
    b.Canvas()->FillRect(TRect(0, 0, 10, 6));
    IUnknown* frame = nullptr;
    ASSERT_TRUE(Mediautils::BitmapToVideoData(&b, &frame, false, false));
    item->MediaFrame.Attach(frame);
    const QImage img = v->RenderImage();
    const TRect icon = raw->DisplayRect(drIcon);
    const int cx = (icon.left + icon.right) / 2, cy = (icon.top + icon.bottom) / 2;
    EXPECT_EQ(img.pixel(cx, cy) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(img.pixel(cx - 6, cy) & 0xFFFFFF, 0xFFFFFFu);
    // Other styles show image 0 of the small images for every item.
    TImageList small(nullptr);
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    small.AddImage(red);
    v->SetSmallImages(&small);
    raw->SetImageIndex(7);
    v->SetViewStyle(vsList);
    const TRect r = raw->DisplayRect(drIcon);
    EXPECT_EQ(v->RenderImage().pixel(r.left + 8, r.top + 8) & 0xFFFFFF, 0xFF0000u);
}

} // namespace
