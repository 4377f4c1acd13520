// The action module: the program's actions, the application state bits, the settings
// accessors, the event timer with its deferred events, the document notices and the
// end-of-run message's host.
#pragma once

#include "app/dialogs/RunEndMessage.h"
#include "app/documents/DocumentMessages.h"
#include "app/shell/AppEvents.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"

#include <cstdint>
#include <memory>
#include <string>

class KivRegistry;
class CHelpViewer;
class TPrintAction;
class TsiLang;
class TfrmMain;
struct IUnknown;

namespace appext {
class TAppHelpActions;
}

// Application state bits.
inline constexpr int kStateExtraction = 2;
inline constexpr int kStateRunNoDocumentYet = 3;
inline constexpr int kStateRunInProgress = 4;
inline constexpr int kStateStopped = 5;
inline constexpr int kStateEndMessagePending = 6;

class TAppDataModule : public TDataModule, public IRunEndHost {
public:
    // `arguments` are the program's arguments without its name.
    TAppDataModule(TComponent* AOwner, const std::vector<std::string>& arguments = {});
    ~TAppDataModule() override;

    // The main window the actions and the event timer work on (set by the window).
    void SetMainForm(TfrmMain* form);
    TfrmMain* MainForm() const { return main_; }

    // Application state: bits 0..7; others are ignored and test false.
    void SetAppState(int bit);
    void ClearAppState(int bit);
    bool HasAppState(int bit) const;

    int GetConvertProgress() const { return convertProgress_; }
    void SetConvertProgress(int value) { convertProgress_ = value; }

    static std::string GetFormatExtension(int16_t code);

    void PostNotify(UINT msg, WPARAM w, LPARAM l) { Notifier.PostNotify(msg, w, l); }
    void PostDeferredEvent(const TAppEventRecord& record, unsigned delayMs) {
        Events->PostDeferredEvent(record, delayMs);
    }
    void ShowConvertFinished(const TAppEventRecord& record);
    void ShowHelp(const std::string& topic);
    void ShowDefaultHelp() { ShowHelp({}); }
    // The watermark of the preview while it applies to the current target, else empty.
    std::u16string GetWatermarkText() const;
    std::u16string GetPreviewWatermarkXml(int pageWidth, int pageHeight, double scale) const;
    // A 32-bit frame of the media core sized width x height, or null.
    IUnknown* CreateVideoFrame(int width, int height) const;
    // Local and connected printers.
    static int GetPrinterCount();
    // The start-up version check (asynchronous; its message shows when the answer is in).
    void CheckVersion();
    // The running program's action by name ("actToPDF"); false when there is none.
    bool RunAction(const std::string& name);
    // Runs the format action that suits a document's source code (the Set Available Format
    // action's rule).
    void SelectAvailableFormat(int16_t sourceCode);

    KivRegistry* UserSettings() const { return user_.get(); }
    KivRegistry* MachineSettings() const { return machine_.get(); }
    std::string Text(const std::string& key) const;

    // IRunEndHost.
    bool ApplicationClosing() const override;
    bool StateBit(int bit) const override { return HasAppState(bit); }
    void ClearStateBit(int bit) override { ClearAppState(bit); }
    std::string ExtractDestinationFolder() const override;
    std::string OutputFolder() const override;
    void ResetConvertControls() override;
    std::string ModuleText(const std::string& key) const override { return Text(key); }
    std::string MainWindowText(const std::string& key) const override;
    std::vector<std::pair<std::string, long>> FailedDocuments() const override;

    void siLang_ChangeLanguage(TObject* Sender);

    TActionList* ActionList;
    TAction *actToPDF, *actToDOC, *actToHTML, *actToODT, *actToXLS, *actToRTF, *actToDOCX,
        *actToXLSX, *actToJPEG, *actToTXT, *actAddFiles, *actAddFolder, *actDeleteFiles,
        *actDeleteAll, *actPrevFile, *actNextFile, *actPrevPage, *actNextPage, *actPrint,
        *actToImage, *actPrintPage, *actAbout, *actZoomIn, *actZoomOut, *actZoomToPage,
        *actZoomToWidth, *actHelp, *actChangeLanguage, *actHomePage, *actSupport, *actEmail,
        *actAppClose, *actCurrConvert, *actSetAvailableFormat, *actFindTarget, *actToMHT,
        *actToTIFF, *actToGIF, *actToPNG, *actToEPUB, *actToFB2, *actToMOBI;
    TAppEvents* Events;
    // The Print action's own part: its page dialog and the job threads.
    TPrintAction* PrintAction;
    std::unique_ptr<appext::TAppHelpActions> HelpActions;
    TDocumentNotifier Notifier;
    TsiLang* siLang;

private:
    // The constructor's steps, in order.
    void BuildActions();
    void WireEvents();
    void SetInitialState(const std::vector<std::string>& arguments);

    TAction* MakeAction(const char* name, const char* category, const char* caption,
                        TShortCut shortcut, TNotifyEvent handler);
    TNotifyEvent SelectFormat(int16_t code, TAction** self, bool check);

    TfrmMain* main_ = nullptr;
    uint8_t state_ = 0;
    int convertProgress_ = 0;
    std::unique_ptr<KivRegistry> user_, machine_;
    std::unique_ptr<CHelpViewer> help_;
    // Cleared when the module goes, so a late answer of the version check finds nobody.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The program's instance (set by the constructor, cleared by the destructor).
extern TAppDataModule* AppDataModule;
