// The main window's left column: the format panel and the options area follow the target
// through their expanders, and the roll panels give way when the column runs out of room.
#include "app/extraction/FrameExtract.h"
#include "app/main/tests/MainWindowFixture.h"
#include "app/settings/FrameAdditional.h"
#include "platform/skin/SkinPanels.h"

#include <QCursor>

using namespace apptest_main;

namespace {

class Column : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        CControlExpander::SleepHook = [](int) {};
    }
    void TearDown() override {
        CControlExpander::SleepHook = nullptr;
        MainWindow::TearDown();
    }
    TspSkinExPanel* Settings() const { return main->FrameAdditional->PanelSettings; }
    int Used() const {
        return main->PanelFormatsCaption->Height() + main->PanelFormats->Height() +
               main->PanelFormatsAdditional->Height() + main->PanelRename->Height() +
               main->PanelExtractImages->Height() + main->PanelControls->Height();
    }
};

} // namespace

TEST_F(Column, TheOptionsAreaFollowsTheTargetAndItsRollButton) {
    Start({});
    // The format panel shows only its buttons (one entry in the file-type combo).
    EXPECT_EQ(main->PanelFormats->Height(),
              main->PanelButtons->Top() + main->PanelButtons->Height());
    // PDF has options; they start rolled up: only their caption shows.
    EXPECT_TRUE(main->OptionsRolledUp());
    EXPECT_TRUE(Settings()->RollState());
    const int strip = main->PanelFormatsAdditional->Height();
    EXPECT_GT(strip, 10);
    EXPECT_LE(strip, Settings()->CaptionHeight());

    // The roll button opens them to their full height.
    const LPARAM button = (8 << 16) | (Settings()->Width() - 8);
    Settings()->Perform(WM_LBUTTONDOWN, MK_LBUTTON, button);
    Settings()->Perform(WM_LBUTTONUP, 0, button);
    EXPECT_FALSE(Settings()->RollState());
    EXPECT_FALSE(main->OptionsRolledUp());
    EXPECT_GT(main->PanelFormatsAdditional->Height(), 100);
    EXPECT_EQ(main->PanelFormatsAdditional->Height(), Settings()->Height());

    // A target without options closes the area; TXT opens it to its own size.
    module->actToDOC->Execute();
    EXPECT_EQ(main->PanelFormatsAdditional->Height(), 0);
    module->actToTXT->Execute();
    EXPECT_FALSE(Settings()->RollState());
    EXPECT_EQ(main->PanelFormatsAdditional->Height(), Settings()->Height());
    EXPECT_LT(main->PanelFormatsAdditional->Height(), 100);

    // Rolled up again, it stays a caption across target changes.
    Settings()->Perform(WM_LBUTTONDOWN, MK_LBUTTON, button);
    Settings()->Perform(WM_LBUTTONUP, 0, button);
    EXPECT_TRUE(main->OptionsRolledUp());
    module->actToJPEG->Execute();
    EXPECT_EQ(main->PanelFormatsAdditional->Height(), strip);
}

TEST_F(Column, RollPanelsGiveWayWhenTheColumnIsFull) {
    Start({});
    main->SetClientHeight(720);
    ASSERT_FALSE(main->PanelExtractImages->RollState());
    // The PDF options are tall: opening them rolls up the extraction panel.
    main->FrameAdditional_PanelSettings_ClickRollButton(nullptr);
    ASSERT_FALSE(Settings()->RollState());
    EXPECT_TRUE(main->PanelExtractImages->RollState());
    EXPECT_LE(Used(), main->PanelConvertOptions->Height());

    // Unrolling the extraction panel collapses the options area instead.
    main->PanelExtractImages->SetRollState(false);
    EXPECT_FALSE(main->PanelExtractImages->RollState());
    EXPECT_FALSE(main->OptionsExpander()->Expanded());
    EXPECT_LT(main->PanelFormatsAdditional->Height(), 30);

    // A double click on a roll panel's caption strip rolls it; elsewhere it does nothing.
    const TPoint inside = main->PanelRename->ClientToScreen(TPoint{40, 5});
    QCursor::setPos(inside.x, inside.y);
    POINT cursor{};
    GetCursorPos(&cursor);
    if (cursor.x != inside.x || cursor.y != inside.y)
        GTEST_SKIP() << "the platform does not move the cursor";
    const bool rolled = main->PanelRename->RollState();
    main->PanelRename->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, (5 << 16) | 40);
    EXPECT_NE(main->PanelRename->RollState(), rolled);
    const TPoint below = main->PanelExtractImages->ClientToScreen(TPoint{40, 60});
    QCursor::setPos(below.x, below.y);
    const bool extract = main->PanelExtractImages->RollState();
    main->PanelExtractImages->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, (60 << 16) | 40);
    EXPECT_EQ(main->PanelExtractImages->RollState(), extract);
}
