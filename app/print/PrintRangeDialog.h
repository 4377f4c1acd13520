// The program's print dialog: printer, copies and which pages (all, the selection - the page
// the preview shows -, or a range of page numbers).
#pragma once

#include "platform/vcl/Classes.h"

#include <functional>
#include <string>

enum TPrintRange { prAllPages, prSelection, prPageNums };
enum TPrintDialogOption { poPrintToFile, poPageNums, poSelection, poWarning, poDisablePrintToFile };
using TPrintDialogOptions = Set<TPrintDialogOption, 8>;

class TPrintRangeDialog : public TComponent {
public:
    explicit TPrintRangeDialog(TComponent* AOwner);

    // True when the user chose to print. Answered in turn by ExecuteHook, by the class
    // library's dialog hook (a Print request; accepting keeps the range as it was set), or
    // by the desktop's print dialog.
    bool Execute();

    std::string Title;
    int MinPage = 0;
    int MaxPage = 0;
    int FromPage = 0;
    int ToPage = 0;
    int Copies = 1;
    TPrintRange PrintRange = prAllPages;
    TPrintDialogOptions Options;
    // What the desktop's dialog chose: the printer's place in TPrinter::Printers() (-1: the
    // default one) and the file of a "print to file" job (empty: the printer).
    int PrinterIndex = -1;
    std::string OutputFileName;

    // Tests and batch runs answer here: set the fields and answer true to print.
    static std::function<bool(TPrintRangeDialog& dialog)> ExecuteHook;
};
