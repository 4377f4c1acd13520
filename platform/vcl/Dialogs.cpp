/*
 * Each dialog here fills a DialogRequest, offers it to the hook, and opens a Qt dialog only when
 * the hook declines and a QApplication exists. The outcome is gathered in a DialogAnswer and
 * copied to the dialog's fields or the return value only if accepted, so a cancelled dialog leaves
 * the caller's earlier choice untouched. MessageDlg and ShowMessage go through MessageBox, which
 * makes the hook see them as ordinary message requests.
 */
#include "platform/vcl/Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include <mutex>

#include "platform/vcl/Forms.h"

namespace {
std::mutex g_hookMutex;
vcl::DialogHook g_hook;

bool Hooked(const DialogRequest& req, DialogAnswer& ans) {
    vcl::DialogHook hook;
    {
        // The hook is copied under the lock and called after its release, so it may itself open a
        // dialog or replace the hook without deadlock.
        std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    return hook && hook(req, ans);
}

bool HaveWidgets() {
    // Widgets need a QApplication. With a plain QCoreApplication, or no application object, the
    // cast gives null and an unanswered dialog ends as cancelled.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

QWidget* ActiveWindow() {
    if (TForm* f = Screen->ActiveForm())
        return f->Peer();
    return Application->MainForm() ? Application->MainForm()->Peer() : nullptr;
}

// "Books|*.fb2;*.zip|All|*.*" -> "Books (*.fb2 *.zip);;All (*)"
QString QtFilter(const std::string& filter) {
    TStringList parts;
    parts.Delimiter = '|';
    // Splits at the bar only, so a description with spaces, such as "Text files", stays in one
    // piece.
    parts.StrictDelimiter = true;
    parts.SetDelimitedText(filter);
    QStringList out;
    // Walks description and mask pairs. A last description without a mask is dropped: three parts
    // give one filter.
    for (int i = 0; i + 1 < parts.Count(); i += 2) {
        QString masks = QString::fromStdString(parts[i + 1]).replace(';', ' ');
        // In a Qt pattern "*.*" would demand a dot in the name, while here it means every file.
        if (masks == "*.*")
            masks = "*";
        out << QString::fromStdString(parts[i]) + " (" + masks + ")";
    }
    return out.join(";;");
}
} // namespace

vcl::DialogHook vcl::SetDialogHook(DialogHook hook) {
    std::lock_guard lock(g_hookMutex);
    // After the swap the parameter holds the previous hook, which a caller can keep and set again
    // later.
    std::swap(g_hook, hook);
    return hook;
}

TOpenDialog::TOpenDialog(TComponent* AOwner)
    : TCommonDialog(AOwner), files_(std::make_unique<TStringList>()) {}
TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute() {
    DialogRequest req;
    req.kind = Kind();
    req.title = Title;
    req.fileName = FileName;
    req.initialDir = InitialDir;
    req.filter = Filter;
    req.multiSelect = Options.Contains(ofAllowMultiSelect);
    DialogAnswer ans;
    // Starting from the current index means a hook that does not set one leaves FilterIndex
    // unchanged.
    ans.filterIndex = FilterIndex;
    // OnShow and OnClose run in a pair even when the hook answers or no window can be shown.
    if (OnShow)
        OnShow(this);
    if (!Hooked(req, ans) && HaveWidgets()) {
        // Qt takes the start folder and the proposed name as one path: "/books" and "a.fb2" become
        // "/books/a.fb2".
        QString dir =
            QString::fromStdString(InitialDir.empty() ? FileName : InitialDir + "/" + FileName);
        QString filter = QtFilter(Filter);
        QString chosen;
        if (req.kind == DialogKind::Save) {
            QString f = QFileDialog::getSaveFileName(ActiveWindow(), QString::fromStdString(Title),
                                                     dir, filter, &chosen);
            if (!f.isEmpty())
                ans.files.push_back(f.toStdString());
        } else if (req.multiSelect) {
            for (const QString& f : QFileDialog::getOpenFileNames(
                     ActiveWindow(), QString::fromStdString(Title), dir, filter, &chosen))
                ans.files.push_back(f.toStdString());
        } else {
            QString f = QFileDialog::getOpenFileName(ActiveWindow(), QString::fromStdString(Title),
                                                     dir, filter, &chosen);
            if (!f.isEmpty())
                ans.files.push_back(f.toStdString());
        }
        ans.accepted = !ans.files.empty();
        // Qt reports the chosen filter's text, while FilterIndex counts from 1: the second filter
        // is found at 1 and gives 2. A text that is not found gives -1 + 1 = 0, which is raised to
        // 1.
        if (ans.accepted)
            ans.filterIndex = std::max(1, static_cast<int>(filter.split(";;").indexOf(chosen)) + 1);
    }
    if (OnClose)
        OnClose(this);
    // An acceptance without files, possible from a hook, counts as cancelled; front() below needs
    // at least one.
    if (!ans.accepted || ans.files.empty())
        return false;
    files_->Clear();
    for (auto& f : ans.files)
        files_->Add(f);
    FileName = ans.files.front();
    // With DefaultExt "fb2" or ".fb2", a saved name "book" becomes "book.fb2"; a name that already
    // has an extension is kept.
    if (Kind() == DialogKind::Save && !DefaultExt.empty() && ExtractFileExt(FileName).empty())
        FileName += (DefaultExt[0] == '.' ? "" : ".") + DefaultExt;
    FilterIndex = ans.filterIndex;
    return true;
}

bool TColorDialog::Execute() {
    DialogRequest req;
    req.kind = DialogKind::Color;
    req.title = Title;
    req.color = Color;
    DialogAnswer ans;
    if (!Hooked(req, ans) && HaveWidgets()) {
        // Color may hold a system colour constant, which has to be resolved before its red, green
        // and blue parts can be read.
        TColor rgb = ColorToRGB(Color);
        QColor c = QColorDialog::getColor(QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)),
                                          ActiveWindow());
        ans.accepted = c.isValid();
        if (ans.accepted)
            ans.color = RGB(c.red(), c.green(), c.blue());
    }
    if (ans.accepted)
        Color = ans.color;
    return ans.accepted;
}

bool TPrintDialog::Execute() {
    DialogRequest req;
    req.kind = DialogKind::Print;
    req.title = Title;
    DialogAnswer ans;
    if (!Hooked(req, ans) && HaveWidgets()) {
        QPrinter printer;
        QPrintDialog dlg(&printer, ActiveWindow());
        ans.accepted = dlg.exec() == QDialog::Accepted;
        if (ans.accepted)
            Copies = printer.copyCount();
    }
    return ans.accepted;
}

bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory) {
    DialogRequest req;
    req.kind = DialogKind::Folder;
    req.title = caption;
    // The caller's present folder is the starting point; root serves only when that is empty.
    req.initialDir = directory.empty() ? root : directory;
    DialogAnswer ans;
    if (!Hooked(req, ans) && HaveWidgets()) {
        QString d =
            QFileDialog::getExistingDirectory(ActiveWindow(), QString::fromStdString(caption),
                                              QString::fromStdString(req.initialDir));
        ans.accepted = !d.isEmpty();
        ans.folder = d.toStdString();
    }
    if (!ans.accepted || ans.folder.empty())
        return false;
    directory = ans.folder;
    return true;
}

int MessageBox(HWND, const char* text, const char* caption, UINT type) {
    DialogRequest req;
    req.kind = DialogKind::Message;
    req.title = caption ? caption : "";
    req.text = text ? text : "";
    req.type = type;
    DialogAnswer ans;
    if (Hooked(req, ans))
        return ans.result;
    // The hook above is asked on whichever thread calls, but Qt widgets may be used only on the
    // main one.
    if (!HaveWidgets() || !IsMainThread())
        return IDCANCEL; // no window to show it on
    QMessageBox box(ActiveWindow());
    box.setWindowTitle(QString::fromStdString(req.title));
    box.setText(QString::fromStdString(req.text));
    // The flags pack the icon into bits 4 to 7 and the button set into bits 0 to 3: 0x34 is a
    // warning with Yes and No. An icon value without a case leaves the box without one.
    switch (type & 0xF0) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    }
    struct B {
        QMessageBox::StandardButton q;
        int id;
    };
    // The order in each list matters, since MB_DEFBUTTON2 picks entry 1: with MB_YESNO that is No.
    // The same list later turns Qt's result back into an ID.
    std::vector<B> buttons;
    switch (type & 0xF) {
    case MB_OKCANCEL:
        buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT},
                   {QMessageBox::Retry, IDRETRY},
                   {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        buttons = {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    case MB_RETRYCANCEL:
        buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    default:
        buttons = {{QMessageBox::Ok, IDOK}};
        break;
    }
    QMessageBox::StandardButtons all;
    for (auto& b : buttons)
        all |= b.q;
    box.setStandardButtons(all);
    if ((type & MB_DEFBUTTON2) && buttons.size() > 1)
        box.setDefaultButton(buttons[1].q);
    // exec runs a nested event loop until the box closes. The two calls bracket it, so no return
    // may come between them.
    Application->ModalStarted();
    int r = box.exec();
    Application->ModalFinished();
    for (auto& b : buttons)
        if (r == b.q)
            return b.id;
    // A result that matches no listed button counts as Cancel, even if the box had no such button.
    return IDCANCEL;
}

int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    UINT flags = type == mtError          ? MB_ICONERROR
                 : type == mtWarning      ? MB_ICONWARNING
                 : type == mtConfirmation ? MB_ICONQUESTION
                 : type == mtInformation  ? MB_ICONINFORMATION
                                          : 0;
    bool yes = buttons.Contains(mbYes), no = buttons.Contains(mbNo),
         cancel = buttons.Contains(mbCancel);
    // MessageBox knows only fixed button sets, so the first matching combination wins: Yes, No and
    // Cancel together give MB_YESNOCANCEL. When none matches, the button bits stay 0, which is
    // MB_OK.
    if (yes && no)
        flags |= cancel ? MB_YESNOCANCEL : MB_YESNO;
    else if (buttons.Contains(mbOK) && cancel)
        flags |= MB_OKCANCEL;
    else if (buttons.Contains(mbRetry) && cancel)
        flags |= MB_RETRYCANCEL;
    else if (buttons.Contains(mbAbort))
        flags |= MB_ABORTRETRYIGNORE;
    int id = MessageBox(nullptr, msg.c_str(), Application->Title().c_str(), flags);
    switch (id) {
    case IDOK:
        return mrOk;
    case IDYES:
        return mrYes;
    case IDNO:
        return mrNo;
    case IDABORT:
        return mrAbort;
    case IDRETRY:
        return mrRetry;
    case IDIGNORE:
        return mrIgnore;
    // Takes IDCANCEL and also the 0 that remains when a hook answers without setting a result.
    default:
        return mrCancel;
    }
}

void ShowMessage(const std::string& msg) {
    MessageBox(nullptr, msg.c_str(), Application->Title().c_str(), MB_OK);
}
