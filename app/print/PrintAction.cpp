/*
 * Carries out the print command for the current document. The action checks in turn that there is
 * an open tab, a printer, a document that is ready and the permission to print, then shows the
 * range dialog and configures a print thread from its answers. A trial call on the UI thread
 * decides the mode, and may lead to a question for the user, before the thread is started and
 * takes over its own lifetime. The outside world is reached through Bindings, several of which
 * have fallbacks when unset.
 */
#include "app/print/PrintAction.h"

#include "app/dialogs/MessageDlg.h"
#include "platform/lang/SiLang.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Printers.h"

#include <QPrinterInfo>

namespace {

constexpr const char* kOutOfArea = "Print out of Area. Fit to area?";

std::string ReplaceName(std::string text, const std::string& name) {
    const auto at = text.find("%1");
    // Only the first placeholder is replaced, so a "%1" inside the document's own name is left
    // alone.
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

} // namespace

int GetPrinterCount() {
    return QPrinterInfo::availablePrinterNames().size();
}

TPrintAction::TPrintAction(TComponent* AOwner, const TDocumentNotifier* notifier, TsiLang* lang)
    : TComponent(AOwner), siPrintDialog(new TPrintRangeDialog(this)), FNotifier(notifier),
      FLang(lang) {
    siPrintDialog->SetName("siPrintDialog");
    siPrintDialog->Options = TPrintDialogOptions{poPageNums, poSelection};
}

std::string TPrintAction::Text(const std::string& key) const {
    const std::string english =
        key == "errPrint2" ? "The document %1 cannot be printed yet: it is still being read." : "";
    return FLang ? FLang->GetTextOrDefault(key, english) : english;
}

int TPrintAction::Show(const std::string& text, uint8_t kind, uint16_t buttons) const {
    if (Bindings.ShowMessage)
        return Bindings.ShowMessage(text, kind, buttons);
    return ShowMessageDlg(text, kind, buttons);
}

void TPrintAction::actPrint_Execute(TObject*) {
    // Without bindings the defaults -1 and 0 fail the range check below, so the command does
    // nothing.
    const int tabIndex = Bindings.TabIndex ? Bindings.TabIndex() : -1;
    const int tabCount = Bindings.TabCount ? Bindings.TabCount() : 0;
    if (tabIndex < 0 || tabIndex >= tabCount)
        return;
    const int printers = Bindings.PrinterCount ? Bindings.PrinterCount() : GetPrinterCount();
    if (printers == 0) {
        Show(Text("errPrint4"), kMsgInformation, MsgBtn(mbOK));
        return;
    }

    TDocumentInfo* record = nullptr;
    com::ComPtr<IUnknown> unknown;
    if (Bindings.GetDocument)
        Bindings.GetDocument(record, unknown);
    AppServices::KivOfficeFile file = AppServices::KivOfficeFile::FromUnknown(unknown.Get());
    if (!record || !file)
        return;

    // Checked before the service is asked for permissions or pages.
    if (record->HasState(dsPreparing)) {
        Show(ReplaceName(Text("errPrint2"), record->GetDisplayName()), kMsgInformation,
             MsgBtn(mbOK));
        return;
    }

    LONG pages = 0;
    try {
        if ((file.Permissions() & KIV_PERM_PRINT) == 0) {
            Show(ReplaceName(Text("errPrint3"), record->GetDisplayName()), kMsgError, MsgBtn(mbOK));
            return;
        }
        pages = file.GetPageCount();
    } catch (...) {
        // Stopped at the failed-call report: the action is abandoned.
        return;
    }
    if (pages <= 0)
        return;

    // The dialog object is reused, so the limits and range of the previous document are
    // overwritten each time.
    siPrintDialog->MinPage = 1;
    siPrintDialog->MaxPage = pages;
    siPrintDialog->FromPage = 1;
    siPrintDialog->ToPage = pages;
    siPrintDialog->PrintRange = prAllPages;
    if (!siPrintDialog->Execute())
        return;

    auto* job = new TDocumentPrint(FNotifier);
    // Must come before the switch below: it sets the full range, which prAllPages keeps and the
    // other choices override.
    job->SetDocument(file.Get(), record);
    job->OutputFileName = siPrintDialog->OutputFileName;
    job->PrinterIndex = siPrintDialog->PrinterIndex;
    job->Copies = siPrintDialog->Copies;
    // Announced before the start, because a started job frees itself and may be gone at any time
    // afterwards.
    if (Bindings.JobCreated)
        Bindings.JobCreated(job);

    switch (siPrintDialog->PrintRange) {
    case prSelection: {
        // The preview counts from 0 and the job from 1, so preview index 4 prints page 5 alone.
        const LONG page =
            static_cast<LONG>(Bindings.PreviewPageIndex ? Bindings.PreviewPageIndex() : 0) + 1;
        job->SetFirstPage(page);
        job->SetLastPage(page);
        break;
    }
    case prPageNums:
        job->SetFirstPage(siPrintDialog->FromPage);
        job->SetLastPage(siPrintDialog->ToPage);
        break;
    default:
        break;
    }

    LONG mode = kPrintModeActual;
    HRESULT result = job->PrintSync(mode);
    if (result == kPrintOutOfArea) {
        // Yes switches to fitting, No goes on at actual size, and any other answer leaves the
        // result as it is, so the job is terminated below.
        switch (
            Show(kOutOfArea, kMsgConfirmation, MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel))) {
        case mrYes:
            mode = kPrintModeFit;
            result = S_OK;
            break;
        case mrNo:
            result = S_OK;
            break;
        default:
            break;
        }
    }
    // A terminated job is still started: Execute then skips the printing, gives back the
    // references and frees the thread.
    if (result != S_OK)
        job->Terminate();
    // After a successful start the pointer must not be used again; only a job that did not start
    // is still owned here.
    if (!job->Start(u"", mode))
        delete job;
}
