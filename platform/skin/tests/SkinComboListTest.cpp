// The skinned combo box's list is a pop-up of the event loop: the press that opens it returns,
// a choice lands after the list closes, and the window answers other controls afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "platform/skin/SkinControls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/tests/VclTestEnv.h"

namespace {

// A click through the window system, where pop-ups and modality apply.
void SystemClick(QWidget* w, QPoint at) {
    QWidget* top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, at));
}

QMenu* OpenList() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

TEST(SkinComboList, ChoiceLandsAfterTheListClosesAndOtherControlsAnswer) {
    TForm form(nullptr);
    form.SetBounds(40, 40, 300, 120);
    auto* combo = new TspSkinComboBox(&form);
    combo->SetParent(&form);
    combo->SetBounds(10, 10, 150, 22);
    for (const char* zoom : {"Fit To Page", "Fit To Width", "100%"})
        combo->Items()->Add(zoom);
    auto* button = new TButton(&form);
    button->SetParent(&form);
    button->SetBounds(10, 60, 80, 25);
    std::vector<std::string> log;
    combo->OnDropDown = [&](TObject*) { log.push_back("drop"); };
    combo->OnCloseUp = [&](TObject*) { log.push_back("close"); };
    combo->OnChange = [&](TObject*) { log.push_back("change " + combo->Text()); };
    button->OnClick = [&](TObject*) { log.push_back("button"); };
    form.Show();
    Application->ProcessMessages();

    // The press returns with the list open.
    SystemClick(combo->Peer(), QPoint(20, 10));
    ASSERT_TRUE(PumpUntil([] { return OpenList() != nullptr; }));
    EXPECT_TRUE(combo->DroppedDown());
    EXPECT_EQ(log, (std::vector<std::string>{"drop"}));
    combo->DropDown(); // a second request while open changes nothing
    EXPECT_EQ(log.size(), 1u);

    QMenu* list = OpenList();
    QAction* fit = list->actions().at(0);
    QTest::mouseClick(list, Qt::LeftButton, {}, list->actionGeometry(fit).center());
    ASSERT_TRUE(PumpUntil([&] { return !combo->DroppedDown(); }));
    EXPECT_EQ(log, (std::vector<std::string>{"drop", "close", "change Fit To Page"}));

    // The next click goes where it is aimed, and the list stays shut.
    log.clear();
    SystemClick(button->Peer(), QPoint(10, 10));
    Application->ProcessMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"button"}));
    EXPECT_EQ(OpenList(), nullptr);
    EXPECT_EQ(GetCaptureControl(), nullptr);

    // Escape closes the list with no choice; the window still answers.
    log.clear();
    SystemClick(combo->Peer(), QPoint(20, 10));
    ASSERT_TRUE(PumpUntil([] { return OpenList() != nullptr; }));
    QTest::keyClick(OpenList(), Qt::Key_Escape);
    ASSERT_TRUE(PumpUntil([&] { return !combo->DroppedDown(); }));
    SystemClick(button->Peer(), QPoint(10, 10));
    Application->ProcessMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"drop", "close", "button"}));
    EXPECT_EQ(combo->Text(), "Fit To Page");
}

TEST(SkinComboList, AListThatWouldRunOffTheScreenOpensUpwards) {
    TForm form(nullptr);
    form.Show();
    Application->ProcessMessages();
    const QRect area = form.Peer()->screen()->availableGeometry();
    // The box sits near the screen's bottom edge, with room above it.
    form.SetBounds(area.left() + 40, area.bottom() - 90, 300, 80);
    auto* combo = new TspSkinComboBox(&form);
    combo->SetParent(&form);
    combo->SetBounds(10, 10, 150, 22);
    for (const char* zoom : {"Fit To Page", "Fit To Width", "50%", "75%", "100%", "150%", "200%"})
        combo->Items()->Add(zoom);
    Application->ProcessMessages();
    combo->DropDown();
    ASSERT_TRUE(PumpUntil([] { return OpenList() != nullptr; }));
    const QRect list = OpenList()->geometry();
    const QPoint boxTop = combo->Peer()->mapToGlobal(QPoint(0, 0));
    EXPECT_LE(list.bottom(), area.bottom()) << "the list stays on the screen";
    EXPECT_LE(list.bottom(), boxTop.y()) << "it opens above the box";
    OpenList()->close();
    ASSERT_TRUE(PumpUntil([&] { return !combo->DroppedDown(); }));
}

} // namespace
