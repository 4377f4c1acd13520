#include "app/main/AppDataModule.h"

#include "app/dialogs/DialogEnv.h"
#include "app/dialogs/FailureTexts.h"
#include "app/dialogs/FormAbout.h"
#include "app/dialogs/MessageDlg.h"
#include "app/documents/FormatCodes.h"
#include "app/main/MainForm.h"
#include "app/main/ProgramFlags.h"
#ifdef FOLIOPORT_HAVE_PREVIEW
#include "app/preview/FramePreview.h"
#endif
#include "app/shell/AppKeys.h"
#include "app/shell/HelpViewer.h"
#include "components/KivRegistry.h"
#include "components/KivStrings.h"
#include "platform/lang/SiLang.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/Menus.h"

#include <filesystem>

TAppDataModule* AppDataModule = nullptr;

namespace {

// Addresses of the maker's site; settings of the build.
constexpr const char* kHomePage = "https://www.dravemont.example/";
constexpr const char* kSupportPage = "https://www.dravemont.example/support/";
constexpr const char* kSupportMail = "support@dravemont.example";

// Stored English texts of the module.
constexpr const char* kStoredTexts[][2] = {
    {"errPrint1", "Document not found."},
    {"errPrint2", "Can not print document %1. Document is parsing."},
    {"sConvertFinish", "Conversion completed successfully!"},
};

} // namespace

TAppDataModule::TAppDataModule(TComponent* AOwner, const std::vector<std::string>& arguments)
    : TDataModule(AOwner) {
    SetName("AppDataModule");
    AppDataModule = this;
    siLang = appdlg::CreateFormLang(this, "TAppDataModule", "siLang");
    for (const auto& t : kStoredTexts)
        siLang->AddString(t[0], t[1]);

    ActionList = new TActionList(this);
    ActionList->SetName("ActionList");
    auto format = [this](const char* name, const char* caption, int16_t code, bool check,
                         TAction** slot) {
        *slot = MakeAction(name, "Formats", caption, 0, SelectFormat(code, slot, check));
    };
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
    for (TAction* a : {actToPDF, actToDOC, actToHTML, actToODT, actToXLS, actToRTF, actToDOCX,
                       actToXLSX, actToJPEG, actToTXT})
        a->GroupIndex = 1;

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
    // The page and zoom actions act on the preview frame; without one they do nothing.
    auto preview = [this](auto f) {
        return [this, f](TObject*) {
#ifdef FOLIOPORT_HAVE_PREVIEW
            if (main_ && main_->Preview())
                f(main_->Preview());
#else
            (void)this;
            (void)f;
#endif
        };
    };
    actPrevPage = MakeAction("actPrevPage", "DocActions", "Previous Page", scCtrl | VK_LEFT,
                             preview([](auto* p) { p->GoToPage(-255); }));
    actNextPage = MakeAction("actNextPage", "DocActions", "Next Page", scCtrl | VK_RIGHT,
                             preview([](auto* p) { p->GoToPage(-254); }));
    actPrint = MakeAction("actPrint", "DocActions", "Print", scCtrl | 'P', [](TObject*) {});
    format("actToImage", "To Image", fcImage, false, &actToImage);
    actPrintPage = MakeAction("actPrintPage", "DocActions", "Print Page", 0, nullptr);
    actAbout = MakeAction("actAbout", "", "About", 0, [this](TObject*) {
        TFormAbout about(this);
        about.ShowModal();
    });
    actZoomIn = MakeAction("actZoomIn", "DocActions", "Zoom In", scCtrl | VK_ADD,
                           preview([](auto* p) { p->SetZoom(-244); }));
    actZoomOut = MakeAction("actZoomOut", "DocActions", "Zoom Out", scCtrl | VK_SUBTRACT,
                            preview([](auto* p) { p->SetZoom(-243); }));
    actZoomToPage = MakeAction("actZoomToPage", "DocActions", "Fit To Page", scCtrl | '0',
                               preview([](auto* p) { p->SetZoom(-247); }));
    actZoomToWidth = MakeAction("actZoomToWidth", "DocActions", "Fit To Width", scCtrl | '1',
                                preview([](auto* p) { p->SetZoom(-246); }));
    actHelp = MakeAction("actHelp", "", "Help", VK_F1, [this](TObject*) { ShowHelp(""); });
    actChangeLanguage = MakeAction(
        "actChangeLanguage", "", "actChangeLanguage", scCtrl | scShift | VK_F12, [](TObject*) {
            TsiLangDispatcher* d = TsiLangDispatcher::Global();
            if (!d)
                return;
            const int next = d->ActiveLanguage() < d->LangCount() ? d->ActiveLanguage() + 1 : 1;
            d->SetActiveLanguage(next);
        });
    actHomePage = MakeAction("actHomePage", "", "Dravemont Home Page", 0,
                             [](TObject*) { appdlg::ShellOpen(kHomePage); });
    actSupport = MakeAction("actSupport", "", "Dravemont Support Page", 0,
                            [](TObject*) { appdlg::ShellOpen(kSupportPage); });
    actEmail = MakeAction("actEmail", "", "E-mail us...", 0, [](TObject*) {
        appdlg::ShellOpen(std::string("mailto:") + kSupportMail);
    });
    actAppClose = MakeAction("actAppClose", "", "Exit", 0, [this](TObject*) {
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
            if (main_ && (main_->GetDocument(main_->SelectedTab(), &record) & 1) &&
                !main_->CanConvertDocument(record))
                SelectAvailableFormat(record->SourceFormat());
        });
    actSetAvailableFormat->SetVisible(false);
    actFindTarget = MakeAction("actFindTarget", "Files", "Find Target", 0, [this](TObject*) {
        TDocumentInfo* record = nullptr;
        if (main_ && (main_->GetDocument(main_->SelectedTab(), &record) & 1))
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

    Events = new TAppEvents(this, this);
    Events->SetName("Events");
    Events->Bindings.MainWindowHandle = [this] { return main_ ? main_->Handle() : nullptr; };
    Events->Bindings.PreviewHandle = [this] { return main_ ? main_->PreviewHandle() : nullptr; };
    Events->Bindings.MainWindowVisible = [this] { return main_ && main_->Visible(); };
    Events->Bindings.OpenFiles = [this](TStrings* files) {
        if (main_)
            main_->OpenFiles(files);
    };
    Events->Bindings.TabChanged = [this](TObject* sender, int index) {
        if (!main_ || index < 0 || index >= main_->GetTabCount())
            return;
        main_->tabFiles_Change(sender);
    };
    Events->Bindings.TabCount = [this] { return main_ ? main_->GetTabCount() : 0; };
    Events->Bindings.ShowConvertFinished = [this](const TAppEventRecord& r) {
        ShowConvertFinished(r);
    };
    Events->Bindings.RunAddFiles = [this] { actAddFiles->Execute(); };
    Events->Bindings.ShowIntakeErrors = [](const std::vector<std::string>& errors) {
        std::string details;
        for (const std::string& e : errors)
            details += (details.empty() ? "" : "\n") + e;
        ShowMessageDlg(KIVUTILS::FormatString(appdlg::CommonText("errListFile"), details),
                       kMsgError, MsgBtn(mbOK));
    };
    Events->Bindings.RunAction = [this](const std::string& name) { RunAction(name); };
    Events->ParseCommandLine(arguments);

    user_ = std::make_unique<KivRegistry>(HKEY_CURRENT_USER, appshell::kAppKey);
    machine_ = std::make_unique<KivRegistry>(HKEY_LOCAL_MACHINE, appshell::kAppKey);
    help_ = std::make_unique<CHelpViewer>();
    const std::string defaultHelp =
        (std::filesystem::path(Application->ExeName()).parent_path() / appshell::kHelpFileName)
            .string();
    if (machine_->ValueExists(appshell::kValueHelpPath)) {
        help_->SetHelpFile(machine_->ReadString(appshell::kValueHelpPath, defaultHelp));
    } else {
        KivRegistry brand(HKEY_LOCAL_MACHINE, appshell::kBrandKey);
        help_->SetHelpFile(brand.ReadString(appshell::kValueHelpPath, defaultHelp));
    }
    siLang->OnChangeLanguage = [this](TObject* s) { siLang_ChangeLanguage(s); };
    Events->ArmStartupTasks();
}

TAppDataModule::~TAppDataModule() {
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
    if (handler)
        a->OnExecute = [a, handler](TObject* sender) {
            if (a->Enabled())
                handler(sender);
        };
    return a;
}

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

void TAppDataModule::SetMainForm(TfrmMain* form) {
    main_ = form;
    Notifier.SetMainWindow(form ? form->Handle() : nullptr);
    Notifier.SetPreviewWindow(form ? form->PreviewHandle() : nullptr);
}

void TAppDataModule::SetAppState(int bit) {
    if (bit >= 0 && bit <= 7)
        state_ |= static_cast<uint8_t>(1u << bit);
}

void TAppDataModule::ClearAppState(int bit) {
    if (bit >= 0 && bit <= 7)
        state_ &= static_cast<uint8_t>(~(1u << bit));
}

bool TAppDataModule::HasAppState(int bit) const {
    return bit >= 0 && bit <= 7 && (state_ & (1u << bit)) != 0;
}

std::string TAppDataModule::GetFormatExtension(int16_t code) {
    return ::GetFormatExtension(code);
}

void TAppDataModule::ShowConvertFinished(const TAppEventRecord& record) {
    TRunEndMessage::ShowConvertFinished(*this, record.WParam, record.LParam);
}

void TAppDataModule::ShowHelp(const std::string& topic) {
    appshell::ShowHelp(*help_, topic);
}

bool TAppDataModule::RunAction(const std::string& name) {
    for (int i = 0; i < ActionList->ActionCount(); ++i) {
        TBasicAction* a = ActionList->Actions(i);
        if (a && a->Name() == name)
            return a->Execute();
    }
    return false;
}

void TAppDataModule::SelectAvailableFormat(int16_t sourceCode) {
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
    return siLang->GetTextOrDefault(key, {});
}

bool TAppDataModule::ApplicationClosing() const {
    return ::ApplicationClosing.load();
}

std::string TAppDataModule::ExtractDestinationFolder() const {
    return {};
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
    return main_ ? main_->RunFailures() : std::vector<std::pair<std::string, long>>{};
}

void TAppDataModule::siLang_ChangeLanguage(TObject*) {
    // Texts are read by key when they are shown.
}
