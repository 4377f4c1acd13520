// The real folder dialog, driven on the offscreen platform.
#include "components/KivShell.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

QApplication* App() {
    static int argc = 1;
    static char name[] = "dialog_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Runs the dialog; once it shows, reports whether OK is enabled and answers it.
bool RunDialog(const std::string& start, KivSelDirSet options, bool accept, bool& okEnabled,
               std::string& path, void* owner = nullptr, QWidget** parent = nullptr) {
    App();
    path = start;
    okEnabled = false;
    QTimer timer;
    timer.setInterval(50);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            if (++ticks < 4)
                return; // let the start folder be judged
            auto* box = dialog->findChild<QDialogButtonBox*>();
            QPushButton* ok = box ? box->button(QDialogButtonBox::Open) : nullptr;
            okEnabled = ok && ok->isEnabled();
            if (parent)
                *parent = dialog->parentWidget();
            if (accept && okEnabled)
                ok->click();
            else
                dialog->reject();
            timer.stop();
            return;
        }
    });
    timer.start();
    return KIVUTILS::SelectDirectory("Choose", &path, options, owner);
}

} // namespace

TEST(FolderDialog, ConfirmsAnAllowedFolder) {
    char tmpl[] = "/tmp/kivdialogXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    bool okEnabled = false;
    std::string path;
    EXPECT_TRUE(RunDialog(tmpl, {sdpNoCDROM, sdpNoRemote}, true, okEnabled, path));
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(path, tmpl);
    rmdir(tmpl);
}

TEST(FolderDialog, RefusesTheRootOfItsDrive) {
    bool okEnabled = true;
    std::string path;
    EXPECT_FALSE(RunDialog("/", {sdpNoDriveRoot}, true, okEnabled, path));
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(path, "/");
    // Without the option the root may be chosen.
    EXPECT_FALSE(RunDialog("/", {}, false, okEnabled, path));
    EXPECT_TRUE(okEnabled);
}

// The owner is a window handle: the dialog belongs to that control's window; anything that
// is not a handle (an object's address) leaves the dialog without an owner, never a crash.
TEST(FolderDialog, BelongsToTheWindowOfItsOwnerHandle) {
    App();
    Application->Initialize();
    auto* form = new TForm(Application);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    form->Show();
    bool okEnabled = false;
    std::string path;
    QWidget* parent = nullptr;
    RunDialog("/tmp", {}, false, okEnabled, path, panel->Handle(), &parent);
    EXPECT_EQ(parent, form->Peer());
    parent = form->Peer();
    RunDialog("/tmp", {}, false, okEnabled, path, form, &parent);
    EXPECT_EQ(parent, nullptr);
    delete form;
}
