// Where the windows, controls and menu items are on the screen, written to the file named by
// FOLIOPORT_CONTROL_MAP while the program runs: a tool driving the program with real input
// (an acceptance test, an accessibility aid) finds its targets there instead of by guessing
// pixel positions. Nothing is written when the variable is unset.
#include "platform/vcl/ControlMap.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

#include "platform/vcl/Forms.h"

namespace {

constexpr int kIntervalMs = 100;

QString Clean(QString s) {
    s.replace('\t', ' ');
    s.replace('\n', ' ');
    s.remove('&');
    return s;
}

QString Rect(const QPoint& at, const QSize& size) {
    return QString("%1\t%2\t%3\t%4").arg(at.x()).arg(at.y()).arg(size.width()).arg(size.height());
}

void AddControls(QStringList& out, const QString& form, TWinControl* parent) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (!c->Visible())
            continue;
        if (!c->Name().empty()) {
            // Where the toolkit really shows it (a form's menu bar moves the client area).
            auto* win = dynamic_cast<TWinControl*>(c);
            QPoint at;
            if (win && win->Peer())
                at = win->Peer()->mapToGlobal(QPoint(0, 0));
            else if (parent->Peer())
                at = parent->Peer()->mapToGlobal(QPoint(c->Left() + parent->ClientOffset().x,
                                                        c->Top() + parent->ClientOffset().y));
            out << QString("control\t%1\t%2\t%3\t%4\t%5")
                       .arg(form, QString::fromStdString(c->Name()),
                            Rect(at, QSize(c->Width(), c->Height())), c->Enabled() ? "1" : "0",
                            Clean(QString::fromStdString(c->Caption())));
        }
        if (auto* w = dynamic_cast<TWinControl*>(c))
            AddControls(out, form, w);
    }
}

QString Snapshot() {
    QStringList out;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Hints come and go with the pointer: they are no windows a user answers.
        if (!top->isVisible() || top->windowType() == Qt::ToolTip)
            continue;
        if (auto* menu = qobject_cast<QMenu*>(top)) {
            for (QAction* a : menu->actions())
                if (a->isVisible() && !a->isSeparator())
                    out << QString("menu\t%1\t%2\t%3")
                               .arg(Clean(a->text()),
                                    Rect(menu->mapToGlobal(menu->actionGeometry(a).topLeft()),
                                         menu->actionGeometry(a).size()),
                                    a->isEnabled() ? "1" : "0");
            continue;
        }
        out << QString("window\t%1\t%2\t%3\t%4")
                   .arg(Clean(top->windowTitle()),
                        Rect(top->mapToGlobal(QPoint(0, 0)), top->size()),
                        top->metaObject()->className(), top->isActiveWindow() ? "1" : "0");
        for (QMenuBar* bar : top->findChildren<QMenuBar*>())
            if (bar->isVisible())
                for (QAction* a : bar->actions())
                    out << QString("menubar\t%1\t%2")
                               .arg(Clean(a->text()),
                                    Rect(bar->mapToGlobal(bar->actionGeometry(a).topLeft()),
                                         bar->actionGeometry(a).size()));
    }
    for (TForm* f : Application->Forms())
        if (f->Visible() && !f->Parent())
            AddControls(out, QString::fromStdString(f->Name()), f);
    return out.join('\n') + '\n';
}

} // namespace

namespace vcl {

void StartControlMap() {
    static QTimer* timer = nullptr;
    const char* path = std::getenv("FOLIOPORT_CONTROL_MAP");
    if (timer || !path || !*path || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [file = QString::fromLocal8Bit(path)] {
        static QString last;
        const QString now = Snapshot();
        if (now == last)
            return;
        // Whole files only: a reader never sees half a map.
        QSaveFile out(file);
        if (out.open(QIODevice::WriteOnly) && out.write(now.toUtf8()) >= 0 && out.commit())
            last = now;
    });
    timer->start(kIntervalMs);
}

} // namespace vcl
