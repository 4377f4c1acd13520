/*
 * Builds the program's actions and connects them with the main window, the event timer, printing
 * and help. A menu or key runs a TAction, and the handlers that need the window look up main_ at
 * that moment and do nothing without it. Deferred events take a similar road through
 * Events->Bindings. The constructor sets up texts, actions, bindings and settings in that order,
 * and SetMainForm supplies the window later. HelpActions exists only from SetInitialState on, so a
 * handler that uses it must not run before then.
 */
#include "app/main/AppDataModule.h"

#include "app/dialogs/DialogEnv.h"
#include "app/dialogs/FailureTexts.h"
#include "app/dialogs/FormAbout.h"
#include "app/dialogs/MessageDlg.h"
#include "app/dialogs/VersionCheck.h"
#include "app/documents/FormatCodes.h"
#include "app/extraction/FrameExtract.h"
#include "app/extraction/HelpActions.h"
#include "app/main/MainForm.h"
#include "app/main/ProgramFlags.h"
#include "app/preview/FramePreview.h"
#include "app/print/PrintAction.h"
#include "app/settings/FrameAdditional.h"
#include "app/shell/AppKeys.h"
#include "app/shell/HelpViewer.h"
#include "components/KivRegistry.h"
#include "components/KivShell.h"
#include "components/KivStrings.h"
#include "components/MediaUtils.h"
#include "platform/lang/SiLang.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/Menus.h"

#include <filesystem>

TAppDataModule* AppDataModule = nullptr;

namespace {

// Stored English texts of the module.
constexpr const char* kStoredTexts[][2] = {
    {"errPrint1", "Document not found."},
    {"errPrint2", "The document %1 cannot be printed yet: it is still being read."},
    {"sConvertFinish", "Conversion completed successfully!"},
};

} // namespace

// AppDataModule is set early, so code reached from here can already find the module but must not
// count on its actions or settings yet. siLang comes before BuildActions because the print action
// receives it, and Events before WireEvents, which fills its Bindings.
TAppDataModule::TAppDataModule(TComponent* AOwner, const std::vector<std::string>& arguments)
    : TDataModule(AOwner) {
    SetName("AppDataModule");
    AppDataModule = this;
    siLang = CreateFormLang(this, "TAppDataModule", "siLang");
    for (const auto& t : kStoredTexts)
        siLang->AddString(t[0], t[1]);

    BuildActions();
    Events = new TAppEvents(this, this);
    Events->SetName("Events");
    WireEvents();
    // The action captions in the language chosen at start.
    siLang->ChangeLanguage();
    SetInitialState(arguments);
}

// The actions in the action list's order, each with its handler (one without is disabled).
void TAppDataModule::BuildActions() {
    ActionList = new TActionList(this);
    ActionList->SetName("ActionList");
    // slot is the address of the member, handed to SelectFormat before MakeAction has made the
    // action. The handler reads *slot only when it runs, after the assignment; passing the TAction
    // pointer itself would capture a value not yet set.
    auto format = [this](const char* name, const char* caption, int16_t code, bool check,
                         TAction** slot) {
        *slot = MakeAction(name, "Formats", caption, 0, SelectFormat(code, slot, check));
    };
    // PDF and DOC are the two formats that pass check as true and so move the check marks.
    format("actToPDF", "To PDF", fcPDF, true, &actToPDF);
    format("actToDOC", "To DOC", fcDOC, true, &actToDOC);
    format("actToHTML", "To HTML", fcHTML, false, &actToHTML);
    format("actToODT", "To ODT", fcODT, false, &actToODT);
    actToXLS = MakeAction("actToXLS", "Formats", "To XLS", 0, nullptr);
    format("actToRTF", "To RTF", fcRTF, false, &actToRTF);
    format("actToDOCX", "To DOCX", fcDOCX, false, &actToDOCX);
    actToXLSX = MakeAction("actToXLSX", "Formats", "To XLSX", 0, nullptr);
    format("actToJPEG", "To JPEG", fcJPEG, false, &actToJPEG);
    format("actToTXT", "To TXT", fcTXT, false, &actToTXT);
    // Stands after the ten formats it names because it dereferences each of them. SelectFormat
    // holds the same list, so a format added to one belongs in the other as well.
    for (TAction* a : {actToPDF, actToDOC, actToHTML, actToODT, actToXLS, actToRTF, actToDOCX,
                       actToXLSX, actToJPEG, actToTXT})
        a->GroupIndex = 1;

    // Turns a window call into a handler that tests main_ on each run. The actions are built
    // before a window is bound, so the window has to be looked up late and not captured here.
    auto main = [this](auto f) {
        return [this, f](TObject*) {
            if (main_)
                f(main_);
        };
    };
    actAddFiles = MakeAction("actAddFiles", "Files", "Add File(s)...", scCtrl | 'O',
                             main([](TfrmMain* m) { m->ShowAddFilesDialog(); }));
    actAddFolder = MakeAction("actAddFolder", "Files", "Add Folder...", 0, nullptr);
    actAddFolder->SetVisible(false);
    actDeleteFiles = MakeAction("actDeleteFiles", "Files", "Close", scCtrl | VK_F4,
                                main([](TfrmMain* m) { m->CloseDocument(kCurrentTab); }));
    actDeleteAll = MakeAction("actDeleteAll", "Files", "Close All", 0,
                              main([](TfrmMain* m) { m->CloseDocument(kAllTabs); }));
    actPrevFile = MakeAction("actPrevFile", "Files", "Previous File", scCtrl | scShift | VK_TAB,
                             main([](TfrmMain* m) { m->SelectFile(kPreviousTab); }));
    actNextFile = MakeAction("actNextFile", "Files", "Next File", scCtrl | VK_TAB,
                             main([](TfrmMain* m) { m->SelectFile(kNextTab); }));
    // The page and zoom actions act on the preview frame; before the main window is bound
    // they do nothing.
    auto preview = [this](auto f) {
        return [this, f](TObject*) {
            if (main_ && main_->Preview())
                f(main_->Preview());
        };
    };
    actPrevPage = MakeAction(
        "actPrevPage", "DocActions", "Previous Page", scCtrl | VK_LEFT,
        preview([](TFrameDocumentPreview* p) { p->GoToPage(TFrameDocumentPreview::kPagePrev); }));
    actNextPage = MakeAction(
        "actNextPage", "DocActions", "Next Page", scCtrl | VK_RIGHT,
        preview([](TFrameDocumentPreview* p) { p->GoToPage(TFrameDocumentPreview::kPageNext); }));
    // Keeps the address of Notifier, whose window handles arrive later, in SetMainForm.
    PrintAction = new TPrintAction(this, &Notifier, siLang);
    PrintAction->SetName("PrintAction");
    actPrint = MakeAction("actPrint", "DocActions", "Print", scCtrl | 'P',
                          [this](TObject* s) { PrintAction->actPrint_Execute(s); });
    format("actToImage", "To Image", fcImage, false, &actToImage);
    actPrintPage = MakeAction("actPrintPage", "DocActions", "Print Page", 0, nullptr);
    // HelpActions is still null at this point. The handler reaches it through this when it runs,
    // as do the home page, support and mail actions below.
    actAbout = MakeAction("actAbout", "", "About", 0,
                          [this](TObject*) { HelpActions->actAbout_Execute(); });
    actZoomIn = MakeAction(
        "actZoomIn", "DocActions", "Zoom In", scCtrl | VK_ADD,
        preview([](TFrameDocumentPreview* p) { p->SetZoom(TFrameDocumentPreview::kZoomIn); }));
    actZoomOut = MakeAction(
        "actZoomOut", "DocActions", "Zoom Out", scCtrl | VK_SUBTRACT,
        preview([](TFrameDocumentPreview* p) { p->SetZoom(TFrameDocumentPreview::kZoomOut); }));
    actZoomToPage = MakeAction(
        "actZoomToPage", "DocActions", "Fit To Page", scCtrl | '0',
        preview([](TFrameDocumentPreview* p) { p->SetZoom(TFrameDocumentPreview::kZoomFitPage); }));
    actZoomToWidth = MakeAction("actZoomToWidth", "DocActions", "Fit To Width", scCtrl | '1',
                                preview([](TFrameDocumentPreview* p) {
                                    p->SetZoom(TFrameDocumentPreview::kZoomFitWidth);
                                }));
    actHelp = MakeAction("actHelp", "", "Help", VK_F1, [this](TObject*) { ShowDefaultHelp(); });
    actChangeLanguage = MakeAction(
        "actChangeLanguage", "", "actChangeLanguage", scCtrl | scShift | VK_F12, [](TObject*) {
            TsiLangDispatcher* d = TsiLangDispatcher::Global();
            if (!d)
                return;
            // Languages count from 1, and the last wraps to the first: with seven, 6 goes to 7 and
            // 7 goes back to 1.
            const int next = d->ActiveLanguage() < d->LangCount() ? d->ActiveLanguage() + 1 : 1;
            d->SetActiveLanguage(next);
        });
    actHomePage = MakeAction("actHomePage", "", "Dravemont Home Page", 0,
                             [this](TObject*) { HelpActions->actHomePageExecute(); });
    actSupport = MakeAction("actSupport", "", "Dravemont Support Page", 0,
                            [this](TObject*) { HelpActions->actSupportExecute(); });
    actEmail = MakeAction("actEmail", "", "E-mail us...", 0,
                          [this](TObject*) { HelpActions->actEmailExecute(); });
    actAppClose = MakeAction("actAppClose", "", "Exit", 0, [this](TObject*) {
        // Disabled before closing, so a second Exit while the close is under way is stopped by the
        // Enabled test in MakeAction's wrapper. main_ is used only when the application has no
        // main form.
        actAppClose->SetEnabled(false);
        if (TForm* f = Application->MainForm())
            f->Close();
        else if (main_)
            main_->Close();
    });
    actCurrConvert = MakeAction("actCurrConvert", "DocActions", "Convert Current", 0,
                                main([](TfrmMain* m) { m->ConvertCurrent(); }));
    actCurrConvert->SetVisible(false);
    actSetAvailableFormat = MakeAction(
        "actSetAvailableFormat", "DocActions", "Set Available Format", 0, [this](TObject*) {
            TDocumentInfo* record = nullptr;
            // GetDocument answers with flags, and record may be read only when dfRecord is set, so
            // the order of these tests matters. A document the window can already convert keeps
            // the chosen format.
            if (main_ && (main_->GetDocument(main_->SelectedTab(), &record) & dfRecord) &&
                !main_->CanConvertDocument(record))
                SelectAvailableFormat(record->SourceFormat());
        });
    actSetAvailableFormat->SetVisible(false);
    actFindTarget = MakeAction("actFindTarget", "Files", "Find Target", 0, [this](TObject*) {
        TDocumentInfo* record = nullptr;
        // Opens the folder that holds the document, not the document: for /docs/a.docx the shell
        // gets /docs.
        if (main_ && (main_->GetDocument(main_->SelectedTab(), &record) & dfRecord))
            appdlg::ShellOpen(std::filesystem::path(record->FileName).parent_path().string());
    });
    actFindTarget->SetVisible(false);
    format("actToMHT", "To MHT", fcMHT, false, &actToMHT);
    format("actToTIFF", "To TIFF", fcTIFF, false, &actToTIFF);
    format("actToGIF", "To GIF", fcGIF, false, &actToGIF);
    format("actToPNG", "To PNG", fcPNG, false, &actToPNG);
    format("actToEPUB", "To EPUB", fcEPUB, false, &actToEPUB);
    format("actToFB2", "To FB2", fcFB2, false, &actToFB2);
    format("actToMOBI", "To MOBI", fcMOBI, false, &actToMOBI);
}

void TAppDataModule::WireEvents() {
    // The bindings capture this and test main_ on each call, so they can be set before the window
    // exists and stay valid after it is unbound.
    Events->Bindings.MainWindowHandle = [this] { return main_ ? main_->Handle() : nullptr; };
    Events->Bindings.PreviewHandle = [this] { return main_ ? main_->PreviewHandle() : nullptr; };
    // Visible and done with its first show: the show pumps messages while its panels open.
    Events->Bindings.MainWindowVisible = [this] {
        return main_ && main_->Visible() && main_->FirstShowDone();
    };
    Events->Bindings.OpenFiles = [this](TStrings* files) {
        if (main_)
            main_->OpenFiles(files);
    };
    Events->Bindings.TabChanged = [this](TObject* sender, int index) {
        // An index outside the tabs is dropped: with three tabs, 3 is already out. The index
        // serves this test alone, since tabFiles_Change gets just the sender.
        if (!main_ || index < 0 || index >= main_->GetTabCount())
            return;
        main_->tabFiles_Change(sender);
    };
    Events->Bindings.TabCount = [this] { return main_ ? main_->GetTabCount() : 0; };
    Events->Bindings.ShowConvertFinished = [this](const TAppEventRecord& r) {
        ShowConvertFinished(r);
    };
    // Runs the action and not the window's method, so a disabled actAddFiles blocks this request
    // too.
    Events->Bindings.RunAddFiles = [this] { actAddFiles->Execute(); };
    Events->Bindings.ShowIntakeErrors = [](const std::vector<std::string>& errors) {
        std::string details;
        // The line break goes in only once details holds text, so the list does not open with an
        // empty line.
        for (const std::string& e : errors)
            details += (details.empty() ? "" : "\n") + e;
        ShowMessageDlg(KIVUTILS::FormatString(appdlg::CommonText("errListFile"), details),
                       kMsgError, MsgBtn(mbOK));
    };
    Events->Bindings.ShowSkippedFiles = [](const std::vector<std::string>& files) {
        std::string text = appdlg::CommonText("msgFilesSkipped");
        // Names beyond the tenth are given as a number: 13 files show ten names and (+3), while
        // exactly ten show no extra line.
        constexpr size_t kListed = 10;
        for (size_t i = 0; i < files.size() && i < kListed; ++i)
            text += "\n" + files[i];
        if (files.size() > kListed)
            text += "\n(+" + std::to_string(files.size() - kListed) + ")";
        ShowMessageDlg(text, kMsgInformation, MsgBtn(mbOK));
    };
    Events->Bindings.BringToFront = [this] {
        if (!main_)
            return;
        // Only a minimised window is set back to normal; a maximised one keeps its state.
        if (main_->WindowState() == wsMinimized)
            main_->SetWindowState(wsNormal);
        main_->Show();
        main_->BringToFront();
    };
    Events->Bindings.RunAction = [this](const std::string& name) { RunAction(name); };
    Events->Bindings.CheckVersion = [this] { CheckVersion(); };
    siLang->OnChangeLanguage = [this](TObject* s) { siLang_ChangeLanguage(s); };
}

// The command line, the help file the installation names, and the tasks that wait for the
// main window.
void TAppDataModule::SetInitialState(const std::vector<std::string>& arguments) {
    Events->ParseCommandLine(arguments);
    user_ = std::make_unique<KivRegistry>(HKEY_CURRENT_USER, appshell::kAppKey);
    machine_ = std::make_unique<KivRegistry>(HKEY_LOCAL_MACHINE, appshell::kAppKey);
    help_ = std::make_unique<CHelpViewer>();
    HelpActions = std::make_unique<appext::TAppHelpActions>(help_.get(), this);
    // The last resort is the help file in the executable's own folder, whether or not it exists.
    const std::string defaultHelp =
        (std::filesystem::path(Application->ExeName()).parent_path() / appshell::kHelpFileName)
            .string();
    // The program's own key wins over the brand key. ValueExists has to be asked first, because
    // ReadString alone would answer with the default and hide that the brand key should be read.
    if (machine_->ValueExists(appshell::kValueHelpPath)) {
        help_->SetHelpFile(machine_->ReadString(appshell::kValueHelpPath, defaultHelp));
    } else {
        KivRegistry brand(HKEY_LOCAL_MACHINE, appshell::kBrandKey);
        help_->SetHelpFile(brand.ReadString(appshell::kValueHelpPath, defaultHelp));
    }
    // Comes last because a deferred event can run any action by name through RunAction, and the
    // help actions need help_ and HelpActions in place.
    Events->ArmStartupTasks();
}

TAppDataModule::~TAppDataModule() {
    *alive_ = false;
    // Cleared only while it still points here: if another module was constructed since, the
    // pointer belongs to that one and must survive.
    if (AppDataModule == this)
        AppDataModule = nullptr;
}

TAction* TAppDataModule::MakeAction(const char* name, const char* category, const char* caption,
                                    TShortCut shortcut, TNotifyEvent handler) {
    auto* a = new TAction(this);
    a->SetName(name);
    a->Category = category;
    a->SetCaption(caption);
    a->SetShortCut(shortcut);
    a->SetActionList(ActionList);
    // The wrapper tests Enabled at run time, so a direct Execute, from RunAction for example, does
    // not reach the handler of a disabled action. Handlers can therefore count on their action
    // being enabled.
    if (handler)
        a->OnExecute = [a, handler](TObject* sender) {
            if (a->Enabled())
                handler(sender);
        };
    else
        a->SetEnabled(false); // an action without a handler offers nothing to run
    return a;
}

// With check set, the other nine actions lose their mark before this one gets it, leaving a single
// mark among the ten. The window gets the format code in either case, after the marks have moved.
TNotifyEvent TAppDataModule::SelectFormat(int16_t code, TAction** self, bool check) {
    return [this, code, self, check](TObject*) {
        if (check && *self) {
            for (TAction* a : {actToPDF, actToDOC, actToHTML, actToODT, actToXLS, actToRTF,
                               actToDOCX, actToXLSX, actToJPEG, actToTXT})
                if (a && a != *self)
                    a->SetChecked(false);
            (*self)->SetChecked(true);
        }
        if (main_)
            main_->SelectOutputFormat(code, 0);
    };
}

// Passing null unbinds the window. The lambdas read main_ and not form, so they follow a later
// change by themselves, while Notifier is given plain handles and needs this call to renew them.
void TAppDataModule::SetMainForm(TfrmMain* form) {
    main_ = form;
    TPrintActionBindings& print = PrintAction->Bindings;
    print.TabIndex = [this] { return main_ ? main_->SelectedTab() : -1; };
    print.TabCount = [this] { return main_ ? main_->GetTabCount() : 0; };
    print.GetDocument = [this](TDocumentInfo*& record, com::ComPtr<IUnknown>& file) {
        // Attach takes over the reference in found without adding another. It happens only with
        // dfOfficeFile set; otherwise file stays as the caller passed it, even if record was
        // filled.
        IUnknown* found = nullptr;
        if (main_ && (main_->GetDocument(main_->SelectedTab(), &record, &found) & dfOfficeFile))
            file.Attach(found);
    };
    print.PreviewPageIndex = [this]() -> DWORD {
        if (main_ && main_->Preview())
            return main_->Preview()->GetPageIndex();
        // The answer without a preview is also a valid index, so the caller cannot tell the two
        // apart from this value.
        return 0;
    };
    Notifier.SetMainWindow(form ? form->Handle() : nullptr);
    Notifier.SetPreviewWindow(form ? form->PreviewHandle() : nullptr);
}

// Bit 4, a run in progress, sets 0x10. The range test does more than protect the eight bits of
// state_: shifting by a negative or too large count would be undefined.
void TAppDataModule::SetAppState(int bit) {
    if (bit >= 0 && bit <= 7)
        state_ |= static_cast<uint8_t>(1u << bit);
}

void TAppDataModule::ClearAppState(int bit) {
    // For bit 4 the mask is 0xEF after the cast, so the other seven bits keep their values.
    if (bit >= 0 && bit <= 7)
        state_ &= static_cast<uint8_t>(~(1u << bit));
}

bool TAppDataModule::HasAppState(int bit) const {
    return bit >= 0 && bit <= 7 && (state_ & (1u << bit)) != 0;
}

std::string TAppDataModule::GetFormatExtension(int16_t code) {
    // The :: is needed: the bare name would find this method and call itself without end. The same
    // holds for GetPrinterCount below.
    return ::GetFormatExtension(code);
}

void TAppDataModule::ShowConvertFinished(const TAppEventRecord& record) {
    // The module passes itself as the IRunEndHost, through which the message can read state bits,
    // folders and failed documents.
    TRunEndMessage::ShowConvertFinished(*this, record.WParam, record.LParam, record.Spare);
}

void TAppDataModule::ShowHelp(const std::string& topic) {
    HelpActions->ShowHelp(topic);
}

std::u16string TAppDataModule::GetWatermarkText() const {
    // A missing window and an inactive watermark give the same empty text, so a caller needs just
    // one test.
    if (!main_ || !main_->FrameAdditional->IsWatermarkActive())
        return {};
    return main_->FrameAdditional->FrameWatermark->GetText(true);
}

std::u16string TAppDataModule::GetPreviewWatermarkXml(int pageWidth, int pageHeight,
                                                      double scale) const {
    if (!main_ || !main_->FrameAdditional->IsWatermarkActive())
        return {};
    return main_->FrameAdditional->FrameWatermark->GetPreviewWatermarkXml(pageWidth, pageHeight,
                                                                          scale);
}

IUnknown* TAppDataModule::CreateVideoFrame(int width, int height) const {
    IUnknown* frame = nullptr;
    // On failure the result is null, whatever the call may have left in frame.
    if (!Mediautils::CreateVideoData(width, height, width, height, &frame))
        return nullptr;
    return frame;
}

int TAppDataModule::GetPrinterCount() {
    return ::GetPrinterCount();
}

void TAppDataModule::CheckVersion() {
    // VersionFile, when set, takes the executable's place as the file whose version is reported.
    const std::string file =
        TFormAbout::VersionFile.empty() ? Application->ExeName() : TFormAbout::VersionFile;
    // A weak pointer, so a waiting check does not itself keep the flag alive. The lambda has to
    // ask it before it uses this, because Text reads siLang from a module that may be destroyed by
    // then.
    std::weak_ptr<bool> alive = alive_;
    TVersionCheck::RunVersionCheck(TVersionCheck::VersionEndpoint(),
                                   KIVUTILS::GetVersionInfo(file, "FileVersion"),
                                   [this, alive]() -> std::string {
                                       // The answer may come after the module went; the message is
                                       // then left out.
                                       if (alive.expired() || ::ApplicationClosing.load())
                                           throw std::runtime_error("closing");
                                       return Text("newVersion");
                                   });
}

bool TAppDataModule::RunAction(const std::string& name) {
    // The name must match exactly, upper and lower case included, and the first hit ends the
    // search. The result is then that of Execute, so false does not prove that the name is
    // unknown.
    for (int i = 0; i < ActionList->ActionCount(); ++i) {
        TBasicAction* a = ActionList->Actions(i);
        if (a && a->Name() == name)
            return a->Execute();
    }
    return false;
}

void TAppDataModule::SelectAvailableFormat(int16_t sourceCode) {
    // Text documents, presentations and TIFF go to PDF, and a PDF goes to image; other codes leave
    // the choice alone. Running the action instead of calling SelectOutputFormat lets PDF move its
    // check mark as well.
    switch (sourceCode) {
    case fcDOCX:
    case fcDOC:
    case fcRTF:
    case fcPPTX:
    case fcPPT:
    case fcPresentation:
    case fcTIFF:
        actToPDF->Execute();
        break;
    case fcPDF:
        actToImage->Execute();
        break;
    default:
        break;
    }
}

std::string TAppDataModule::Text(const std::string& key) const {
    // A key without a text gives an empty string, not an error.
    return siLang->GetTextOrDefault(key, {});
}

bool TAppDataModule::ApplicationClosing() const {
    // Here :: picks the program-wide flag, since the bare name would mean this method.
    return ::ApplicationClosing.load();
}

std::string TAppDataModule::ExtractDestinationFolder() const {
    // Like the accessors that follow, this gives an empty value while no window is bound, so the
    // end-of-run message can ask without testing for one.
    return main_ ? main_->FrameExtractImages->GetDestinationFolder() : std::string();
}

std::string TAppDataModule::OutputFolder() const {
    return main_ ? main_->OutputFolder() : std::string();
}

void TAppDataModule::ResetConvertControls() {
    if (main_)
        main_->ResetConvertControls();
}

std::string TAppDataModule::MainWindowText(const std::string& key) const {
    return main_ ? main_->Text(key) : std::string();
}

std::vector<std::pair<std::string, long>> TAppDataModule::FailedDocuments() const {
    // Both branches need one type, hence the spelled-out empty vector. Without a window the answer
    // reads like a run with no failures.
    return main_ ? main_->RunFailures() : std::vector<std::pair<std::string, long>>{};
}

void TAppDataModule::siLang_ChangeLanguage(TObject*) {
    // Texts are read by key when they are shown.
}
