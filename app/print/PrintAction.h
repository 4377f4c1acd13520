// The Print action (Ctrl+P): prints the document of the current tab on a TDocumentPrint
// thread after checking the printer, the document's state and permission, and the pages.
// The main window and the action module bind it through TPrintActionBindings.
#pragma once

#include "app/print/DocumentPrint.h"
#include "app/print/PrintRangeDialog.h"
#include "platform/com/ComPtr.h"
#include "platform/vcl/Classes.h"

#include <cstdint>
#include <functional>
#include <string>

class TsiLang;

// Local and connected printers known to the system.
int GetPrinterCount();

// Answer of the probe for a page outside the printable area.
inline constexpr HRESULT kPrintOutOfArea = KIV_E_NOTPRINTABLE;

struct TPrintActionBindings {
    // TfrmMain's current tab index and tab count.
    std::function<int()> TabIndex;
    std::function<int()> TabCount;
    // TfrmMain::GetDocument: the current tab's record and office-file object (null when the
    // tab has none).
    std::function<void(TDocumentInfo*& record, com::ComPtr<IUnknown>& officeFile)> GetDocument;
    // TFrameDocumentPreview::GetPageIndex: the 0-based page the preview shows.
    std::function<DWORD()> PreviewPageIndex;
    // TAppDataModule::GetPrinterCount; GetPrinterCount() when unbound.
    std::function<int()> PrinterCount;
    // ShowMessageDlg when unbound (kind kMsg..., buttons MsgBtn(mb...)); answers mr*.
    std::function<int(const std::string& text, uint8_t kind, uint16_t buttons)> ShowMessage;
    // The new thread, still suspended and bound, before its range and start (where the job
    // goes, what to do at its end).
    std::function<void(TDocumentPrint* job)> JobCreated;
};

class TPrintAction : public TComponent {
public:
    // Notices of the jobs go through `notifier`; texts come from `lang` (the action module's
    // translation component), with the stored English texts when it has none.
    TPrintAction(TComponent* AOwner, const TDocumentNotifier* notifier, TsiLang* lang);

    // The handler of actPrint.
    void actPrint_Execute(TObject* Sender);

    TPrintRangeDialog* siPrintDialog;
    TPrintActionBindings Bindings;

    // Texts by key: the language's, else the stored English one ("" for keys without one).
    std::string Text(const std::string& key) const;

private:
    int Show(const std::string& text, uint8_t kind, uint16_t buttons) const;

    const TDocumentNotifier* FNotifier;
    TsiLang* FLang;
};
