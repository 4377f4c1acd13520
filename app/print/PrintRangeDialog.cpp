/*
 * Asks for the printer, the copies and the pages of a print job and leaves the answer in the
 * dialog object's own fields. Three answerers are tried in turn: a static hook that gets the whole
 * object, the class library's hook, of which only the yes or no is used, and Qt's print dialog.
 * The fields are input before the call and result after it, and a cancelled Qt dialog leaves them
 * as they were.
 */
#include "app/print/PrintRangeDialog.h"

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

std::function<bool(TPrintRangeDialog&)> TPrintRangeDialog::ExecuteHook;

TPrintRangeDialog::TPrintRangeDialog(TComponent* AOwner) : TComponent(AOwner) {}

namespace {

QWidget* DialogParent() {
    if (TForm* f = Screen->ActiveForm())
        return f->Peer();
    return Application->MainForm() ? Application->MainForm()->Peer() : nullptr;
}

} // namespace

bool TPrintRangeDialog::Execute() {
    if (ExecuteHook)
        return ExecuteHook(*this);

    // The class library's hook answers every dialog of a test or batch run.
    vcl::DialogHook hook = vcl::SetDialogHook({});
    // Setting a hook hands back the one it replaces, so the current hook is read by swapping in an
    // empty one. It has to go back at once, or later dialogs would find none.
    vcl::SetDialogHook(hook);
    if (hook) {
        DialogRequest request;
        request.kind = DialogKind::Print;
        request.title = Title;
        DialogAnswer answer;
        if (hook(request, answer))
            return answer.accepted;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;

    QPrinter printer;
    printer.setCopyCount(Copies);
    QPrintDialog dialog(&printer, DialogParent());
    if (!Title.empty())
        dialog.setWindowTitle(QString::fromStdString(Title));
    QAbstractPrintDialog::PrintDialogOptions options;
    options.setFlag(QAbstractPrintDialog::PrintToFile, !Options.Contains(poDisablePrintToFile));
    options.setFlag(QAbstractPrintDialog::PrintPageRange, Options.Contains(poPageNums));
    options.setFlag(QAbstractPrintDialog::PrintSelection, Options.Contains(poSelection));
    options.setFlag(QAbstractPrintDialog::PrintShowPageSize, true);
    dialog.setOptions(options);
    dialog.setMinMax(MinPage, std::max(MinPage, MaxPage));
    if (FromPage > 0 && ToPage >= FromPage)
        printer.setFromTo(FromPage, ToPage);
    if (dialog.exec() != QDialog::Accepted)
        return false;

    switch (dialog.printRange()) {
    case QAbstractPrintDialog::Selection:
        PrintRange = prSelection;
        break;
    case QAbstractPrintDialog::PageRange:
        PrintRange = prPageNums;
        FromPage = printer.fromPage();
        ToPage = printer.toPage();
        break;
    default:
        PrintRange = prAllPages;
        break;
    }
    Copies = printer.copyCount();
    OutputFileName = printer.outputFileName().toStdString();
    // indexOf gives -1 for a name that is not in the list, the same value that stands for the
    // default printer.
    PrinterIndex = QPrinterInfo::availablePrinterNames().indexOf(printer.printerName());
    return true;
}
