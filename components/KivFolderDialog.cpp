// The real folder dialog: a folder picker that refuses the folders the options exclude.
#include "components/KivShell.h"
#include "platform/vcl/Controls.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace KIVUTILS {

namespace {
// The owner is a window handle, as the shell's folder dialog takes one: the dialog belongs
// to the top-level window of that control (none when the handle names no control).
QWidget* OwnerWindow(void* owner) {
    if (TWinControl* c = FindControl(static_cast<HWND>(owner)))
        return c->Peer() ? c->Peer()->window() : nullptr;
    return nullptr;
}
} // namespace

bool RealFolderDialog(const std::string& caption, std::string& path, KivSelDirSet options,
                      void* owner) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    QFileDialog dialog(OwnerWindow(owner), QString::fromStdString(caption),
                       QString::fromStdString(path));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (!path.empty())
        dialog.selectFile(QString::fromStdString(path));
    auto refresh = [&dialog, options](const QString& current) {
        auto* box = dialog.findChild<QDialogButtonBox*>();
        QPushButton* ok = box ? box->button(QDialogButtonBox::Open) : nullptr;
        if (!ok && box)
            ok = box->button(QDialogButtonBox::Ok);
        const bool allowed = FolderAllowed(ProbeFolder(current.toStdString()), options);
        if (ok)
            ok->setEnabled(allowed);
    };
    QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, refresh);
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, refresh);
    // The start folder is judged too, before any selection changes.
    QTimer::singleShot(0, &dialog,
                       [&dialog, refresh] { refresh(dialog.directory().absolutePath()); });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    path = chosen.front().toStdString();
    return true;
}

} // namespace KIVUTILS
