// The main window as a frame: its controls, services, layout, target formats and messages.
#include "app/main/MainForm.h"
#include "app/main/TempFolders.h"

#include "app/dialogs/CaptionFitting.h"
#include "app/dialogs/DialogEnv.h"
#include "app/dialogs/MessageDlg.h"
#include "app/extraction/FrameExtract.h"
#include "app/main/AppDataModule.h"
#include "app/main/MainImages.h"
#include "app/main/ProgramFlags.h"
#include "app/preview/FramePreview.h"
#include "app/settings/ControlExpander.h"
#include "app/settings/FrameAdditional.h"
#include "app/settings/FrameRename.h"
#include "app/shell/SkinData.h"
#include "components/KivRegistry.h"
#include "components/KivShell.h"
#include "components/KivStrings.h"
#include "platform/lang/SiLang.h"
#include "platform/skin/SkinControls.h"
#include "platform/skin/SkinForms.h"
#include "platform/skin/SkinPng.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Threads.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

// Set at the start of the constructor and cleared by the destructor, but only while it still
// points to the window being destroyed.
TfrmMain* frmMain = nullptr;

namespace {

// Texts the window stores in English; the others come from the language file.
constexpr const char* kStoredTexts[][2] = {
    {"capWelcomePage", "Welcome Page"},
    {"btnStartConvert", "Convert Now!"},
    {"btnStopConvert", "Stop Convert!"},
    {"capSelectDirectory", "Select Directory"},
    {"wrnFileClose1", "Document %1 is printing. Close document?"},
    {"wrnFileClose2",
     "A conversion is running. Stop converting and close the documents being converted?"},
    {"wrnFileClose3", "A conversion is running. Stop converting and close the document?"},
    {"errFileConvert1", "Error. Can't create destination folder."},
    {"cDocument", "Document"},
    {"cPath", "Path"},
    {"capNoteStatus1", "Note: %1 file(s) opened, %2 file(s) available for conversion"},
    {"capNoteStatus2", "Note: 0 files opened"},
    {"sAllSupported", "All supported"},
    {"cPresentation", "Presentation"},
    {"sAllFiles", "All files"},
    {"sWebPage", "Web Page"},
    {"cFile", "File"},
    {"sFileTiff", "Multipage TIFF File"},
};

// The targets of the format buttons; the file-type box names them as the format table does.
constexpr int16_t kFormatEntries[] = {fcPDF,  fcDOC, fcDOCX, fcODT,  fcRTF,  fcTXT, fcHTML, fcMHT,
                                      fcEPUB, fcFB2, fcMOBI, fcJPEG, fcTIFF, fcGIF, fcPNG};

// Uses Documents in the home folder if that is a directory, else the home folder itself, else the
// root. HOME=/home/u with a Documents folder gives /home/u/Documents/Dravemont/Paperwick. The
// folder is only named here, not created.
std::string DefaultOutputFolder() {
    fs::path docs;
    if (const char* home = std::getenv("HOME"); home && *home) {
        docs = fs::path(home) / "Documents";
        std::error_code ec;
        if (!fs::is_directory(docs, ec))
            docs = home;
    } else {
        docs = "/";
    }
    return (docs / "Dravemont" / "Paperwick").string();
}

} // namespace

// module_ is read once from the global AppDataModule and may be null. The window is still built
// then, but its buttons have no actions, its menu stays empty and ModulesPresent ends up false.
TfrmMain::TfrmMain(TComponent* AOwner) : TForm(AOwner), module_(AppDataModule) {
    frmMain = this;
    TspSkinData* skin = appdlg::SkinData();
    SetName("frmMain");
    SetCaption("Dravemont Paperwick");
    SetClientWidth(1000);
    SetClientHeight(800);
    SetPosition(poScreenCenter);

    siLang = CreateFormLang(this, "TfrmMain", "siLang");
    // The texts must be in place before SetInitialState, which already asks for capNoteStatus2
    // through Text.
    for (const auto& t : kStoredTexts)
        siLang->AddString(t[0], t[1]);

    MainSkinForm = new TspDynamicSkinForm(this);
    MainSkinForm->SetName("MainSkinForm");
    // The order of these steps matters. BuildMenusAndImages gives its pictures to the tab control
    // that BuildPreviewColumn made, WireEvents dereferences controls from all the Build steps, and
    // SetInitialState creates the services once everything they may report to exists.
    BuildOptionsColumn();
    BuildConvertStrip();
    BuildPreviewColumn();
    BuildMenusAndImages();
    WireEvents();
    WirePreview();
    SetInitialState(skin);
    // The language may have been chosen before the window existed.
    siLang->ChangeLanguage();
}

// The left column: output formats, the option frames, rename, extraction and the buttons.
void TfrmMain::BuildOptionsColumn() {
    PanelConvertOptions = vcl::MakeChild<TspSkinPanel>(this, this, "PanelConvertOptions");
    PanelConvertOptions->SetWidth(300);
    PanelConvertOptions->SetAlign(alLeft);

    PanelFormatsCaption =
        vcl::MakeChild<TspSkinPanel>(this, PanelConvertOptions, "PanelFormatsCaption");
    PanelFormatsCaption->SetHeight(44);
    PanelFormatsCaption->SetAlign(alTop);
    LabelOutputFormats =
        vcl::MakeChild<TspSkinStdLabel>(this, PanelFormatsCaption, "LabelOutputFormats");
    LabelOutputFormats->SetBounds(8, 4, 280, 16);
    LabelOutputFormats->SetCaption("Output Format");
    LabelFormat = vcl::MakeChild<TspSkinStdLabel>(this, PanelFormatsCaption, "LabelFormat");
    LabelFormat->SetBounds(8, 22, 284, 16);

    PanelFormats = vcl::MakeChild<TspSkinPanel>(this, PanelConvertOptions, "PanelFormats");
    PanelFormats->SetCaption("Output Format");
    PanelFormats->SetBounds(0, 44, 300, 136);
    PanelFormats->SetAlign(alTop);
    // This panel has to exist before the buttons below, as MakeFormatButton uses it as their
    // parent. The number passed for each button is its place in the grid, not its format code.
    PanelButtons = vcl::MakeChild<TspSkinPanel>(this, PanelFormats, "PanelButtons");
    PanelButtons->SetBounds(0, 0, 300, 100);
    PanelButtons->SetAlign(alTop);
    btnToPDF = MakeFormatButton("btnToPDF", "PDF", 0, "actToPDF");
    btnToDOC = MakeFormatButton("btnToDOC", "DOC", 1, "actToDOC");
    btnToDOCX = MakeFormatButton("btnToDOCX", "DOCX", 2, "actToDOCX");
    btnToRTF = MakeFormatButton("btnToRTF", "RTF", 3, "actToRTF");
    btnToODT = MakeFormatButton("btnToODT", "ODT", 4, "actToODT");
    btnToTXT = MakeFormatButton("btnToTXT", "TXT", 5, "actToTXT");
    btnToHTML = MakeFormatButton("btnToHTML", "HTML", 6, "actToHTML");
    btnToMHT = MakeFormatButton("btnToMHT", "MHT", 7, "actToMHT");
    btnToEPUB = MakeFormatButton("btnToEPUB", "EPUB", 8, "actToEPUB");
    btnToFB2 = MakeFormatButton("btnToFB2", "FB2", 9, "actToFB2");
    btnToMOBI = MakeFormatButton("btnToMOBI", "MOBI", 10, "actToMOBI");
    btnToJPEG = MakeFormatButton("btnToJPEG", "JPEG", 11, "actToJPEG");
    btnToTIFF = MakeFormatButton("btnToTIFF", "TIFF", 12, "actToTIFF");
    btnToGIF = MakeFormatButton("btnToGIF", "GIF", 13, "actToGIF");
    btnToPNG = MakeFormatButton("btnToPNG", "PNG", 14, "actToPNG");
    PanelFileType = vcl::MakeChild<TspSkinPanel>(this, PanelFormats, "PanelFileType");
    PanelFileType->SetBounds(0, 100, 300, 32);
    PanelFileType->SetAlign(alTop);
    lblFileType = vcl::MakeChild<TspSkinStdLabel>(this, PanelFileType, "lblFileType");
    lblFileType->SetBounds(8, 8, 80, 16);
    lblFileType->SetCaption("File Type");
    cmbPresetFormat = vcl::MakeChild<TspSkinComboBox>(this, PanelFileType, "cmbPresetFormat");
    cmbPresetFormat->SetBounds(96, 4, 196, 22);

    PanelFormatsAdditional =
        vcl::MakeChild<TspSkinPanel>(this, PanelConvertOptions, "PanelFormatsAdditional");
    // The starting tops continue the stack of top-aligned panels: 44 + 136 = 180, 180 + 260 = 440
    // and 440 + 150 = 590. A changed height should be carried through to the tops below it.
    PanelFormatsAdditional->SetBounds(0, 180, 300, 260);
    PanelFormatsAdditional->SetAlign(alTop);
    FrameAdditional =
        vcl::MakeChild<TFrameAdditional>(this, PanelFormatsAdditional, "FrameAdditional");
    FrameAdditional->SetAlign(alClient);

    PanelRename = vcl::MakeChild<TspSkinExPanel>(this, PanelConvertOptions, "PanelRename");
    PanelRename->SetCaption("Rename");
    PanelRename->SetBounds(0, 440, 300, 150);
    PanelRename->SetAlign(alTop);
    FrameRename = vcl::MakeChild<TFrameRename>(this, PanelRename, "FrameRename");
    FrameRename->SetAlign(alClient);

    PanelExtractImages =
        vcl::MakeChild<TspSkinExPanel>(this, PanelConvertOptions, "PanelExtractImages");
    PanelExtractImages->SetCaption("Extract Images");
    PanelExtractImages->SetBounds(0, 590, 300, 150);
    PanelExtractImages->SetAlign(alTop);
    FrameExtractImages =
        vcl::MakeChild<TFrameExtract>(this, PanelExtractImages, "FrameExtractImages");
    FrameExtractImages->SetAlign(alClient);
    // The Extract button's caption follows the run, so the window sets it, not the frame.
    FrameExtractImages->siLang->ExcludeComponent("btnExtract");

    PanelControls = vcl::MakeChild<TspSkinPanel>(this, PanelConvertOptions, "PanelControls");
    PanelControls->SetHeight(36);
    PanelControls->SetAlign(alBottom);
    // Makes one button of the row, 96 apart, so index 2 starts at 6 + 2 * 96 = 198. With `shown`
    // the button is linked to its action and follows it. Without it the button takes the caption
    // once and only runs the action on a click. A null action leaves a bare button.
    auto speed = [this](const char* name, TAction* action, int index, bool shown = true) {
        auto* b = vcl::MakeChild<TspSkinSpeedButton>(this, PanelControls, name);
        b->SetBounds(6 + index * 96, 4, 92, 28);
        if (action && shown) {
            LinkControlToAction(b, action);
        } else if (action) {
            // A linked button would take the action's visibility on every change of it.
            b->SetCaption(action->Caption());
            b->OnClick = [action](TObject*) { action->Execute(); };
        }
        return b;
    };
    btnAddFiles = speed("btnAddFiles", module_ ? module_->actAddFiles : nullptr, 0);
    btnPrint = speed("btnPrint", module_ ? module_->actPrint : nullptr, 1);
    // These three are passed as not shown because SetInitialState hides them; a link to their
    // actions could bring them back.
    btnCloseFile = speed("btnCloseFile", module_ ? module_->actDeleteFiles : nullptr, 2, false);
    btnCloseAll = speed("btnCloseAll", module_ ? module_->actDeleteAll : nullptr, 3, false);
    btnAbout = speed("btnAbout", module_ ? module_->actAbout : nullptr, 4, false);
}

// The bottom strip: output folder, Convert and the status line.
void TfrmMain::BuildConvertStrip() {
    PanelConvert = vcl::MakeChild<TspSkinPanel>(this, this, "PanelConvert");
    PanelConvert->SetHeight(72);
    PanelConvert->SetAlign(alBottom);
    Label2 = vcl::MakeChild<TspSkinStdLabel>(this, PanelConvert, "Label2");
    Label2->SetBounds(8, 10, 120, 16);
    Label2->SetCaption("Output Directory:");
    txtOutputPath = vcl::MakeChild<TspSkinEdit>(this, PanelConvert, "txtOutputPath");
    txtOutputPath->SetBounds(130, 6, 620, 24);
    // The field is anchored on both sides and the two buttons on the right, so extra width goes to
    // the field. The bounds are laid out for the starting client width of 1000: the field ends at
    // 750, Browse runs from 756 to 846 and Convert from 856 to 992.
    txtOutputPath->SetAnchors({akLeft, akTop, akRight});
    btnOutputPath = vcl::MakeChild<TspSkinButton>(this, PanelConvert, "btnOutputPath");
    btnOutputPath->SetBounds(756, 6, 90, 24);
    btnOutputPath->SetCaption("Browse...");
    btnOutputPath->SetAnchors({akTop, akRight});
    btnConvert = vcl::MakeChild<TspSkinButton>(this, PanelConvert, "btnConvert");
    btnConvert->SetBounds(856, 6, 136, 56);
    btnConvert->SetCaption("Convert Now!");
    btnConvert->SetAnchors({akTop, akRight});
    LabelAppStatus = vcl::MakeChild<TspSkinStdLabel>(this, PanelConvert, "LabelAppStatus");
    LabelAppStatus->SetBounds(8, 42, 740, 16);
}

// The preview column: the tab strip above the preview.
void TfrmMain::BuildPreviewColumn() {
    PanelPreview = vcl::MakeChild<TspSkinPanel>(this, this, "PanelPreview");
    PanelPreview->SetAlign(alClient);
    PanelTabControl = vcl::MakeChild<TspSkinPanel>(this, PanelPreview, "PanelTabControl");
    PanelTabControl->SetHeight(30);
    PanelTabControl->SetAlign(alTop);
    tabFiles = vcl::MakeChild<TspSkinTabControl>(this, PanelTabControl, "tabFiles");
    tabFiles->SetTabHeight(26);
    tabFiles->ShowCloseButtons = true;
    tabFiles->SetBounds(10, 2, 600, 28);
    auto strip = [this](const char* name, TAction* action) {
        auto* b = vcl::MakeChild<TspSkinButton>(this, PanelTabControl, name);
        b->SetBounds(0, 2, 30, 26);
        if (action)
            LinkControlToAction(b, action);
        return b;
    };
    btnFilePrev = strip("btnFilePrev", module_ ? module_->actPrevFile : nullptr);
    btnFileNext = strip("btnFileNext", module_ ? module_->actNextFile : nullptr);
    btnMenuFiles = strip("btnMenuFiles", nullptr);
    btnMenuFiles->SetCaption("...");
    btnAddTab = strip("btnAddTab", module_ ? module_->actAddFiles : nullptr);
    // preview_ and FramePreview point to the same frame. PreviewHandle tests the first and takes
    // the handle from the second, so they must be changed together.
    preview_ = vcl::MakeChild<TFrameDocumentPreview>(this, PanelPreview, "FramePreview");
    preview_->SetAlign(alClient);
    FramePreview = preview_;
}

// The pictures, the hint window, the files menu, the main menu and the open dialog.
void TfrmMain::BuildMenusAndImages() {
    // The picture lists are filled before the tab control, the files menu and the main menu take
    // them. BuildMainMenu reads ilControls16, so it must come after that list is made.
    TabImages = new TspPngImageList(this);
    TabImages->SetName("TabImages");
    mainimages::FillTabImages(TabImages);
    ilControls16 = new TImageList(this);
    ilControls16->SetName("ilControls16");
    mainimages::FillMenuImages(ilControls16);
    tabFiles->Images = TabImages;
    SkinHint = new TspSkinHint(this);
    SkinHint->SetName("SkinHint");

    PopupMenuFiles = new TspSkinPopupMenu(this);
    PopupMenuFiles->SetName("PopupMenuFiles");
    PopupMenuFiles->Alignment = spaRight;
    PopupMenuFiles->Images = TabImages;
    BuildMainMenu();

    OpenDialog = new TOpenDialog(this);
    OpenDialog->SetName("OpenDialog");
    OpenDialog->Options = {ofAllowMultiSelect, ofFileMustExist, ofDontAddToRecent};
}

void TfrmMain::WireEvents() {
    // The left column.
    cmbPresetFormat->OnChange = [this](TObject* s) { cmbPresetFormat_Change(s); };
    // Notices from the options frame go on to the action module, and are dropped when there is
    // none.
    FrameAdditional->PostNotify = [this](UINT msg, WPARAM w, LPARAM l) {
        if (module_)
            module_->PostNotify(msg, w, l);
    };
    // The Rename panel shares this handler with the Extract Images panel, so
    // PanelExtractImages_DblClick can get either of them as its sender.
    PanelRename->OnDblClick = [this](TObject* s) { PanelExtractImages_DblClick(s); };
    PanelRename->OnChangeRollState = [this](TObject* s) { PanelRename_ChangeRollState(s); };
    FrameExtractImages->btnExtract->OnClick = [this](TObject* s) {
        FrameExtractImages_btnExtract_Click(s);
    };
    PanelExtractImages->OnDblClick = [this](TObject* s) { PanelExtractImages_DblClick(s); };
    PanelExtractImages->OnChangeRollState = [this](TObject* s) {
        PanelExtractImages_ChangeRollState(s);
    };
    FrameAdditional->PanelSettings->OnDblClick = [this](TObject* s) {
        FrameAdditional_PanelSettings_DblClick(s);
    };
    FrameAdditional->PanelSettings->OnClickRollButton = [this](TObject* s) {
        FrameAdditional_PanelSettings_ClickRollButton(s);
    };
    PanelConvertOptions->OnResize = [this](TObject* s) { PanelConvertOptions_Resize(s); };

    // The bottom strip.
    btnOutputPath->OnClick = [this](TObject* s) { btnOutputPath_Click(s); };
    btnConvert->OnClick = [this](TObject* s) { btnStartConvert_Click(s); };

    // The tab strip and its files menu.
    tabFiles->OnChange = [this](TObject* s) { tabFiles_Change(s); };
    // `can` goes through by reference, so tabFiles_TabClose can change the answer that the tab
    // control reads back.
    tabFiles->OnTabClose = [this](TObject*, int i, bool& can) { tabFiles_TabClose(i, can); };
    tabFiles->OnAfterClose = [this](TObject* s) { tabFiles_AfterClose(s); };
    PanelTabControl->OnResize = [this](TObject* s) { PanelTabControl_Resize(s); };
    tabFiles->OnDrawSkinTab = [this](TObject*, int i, const TRect& r, TCanvas* c, int state) {
        tabFiles_DrawSkinTab(i, r, c, state);
    };
    tabFiles->OnMouseMove = [this](TObject*, TShiftState shift, int x, int y) {
        tabFiles_MouseMove(shift, x, y);
    };
    PopupMenuFiles->OnPopup = [this](TObject* s) { PopupMenuFiles_OnPopup(s); };
    PopupMenuFiles->OnMenuClose = [this](TObject* s) { PopupMenuFiles_OnMenuClose(s); };
    btnMenuFiles->OnClick = [this](TObject* s) { btnMenuFiles_Click(s); };

    // The window.
    MainSkinForm->OnMaximize = [this](TObject* s) { MainSkinForm_Maximize(s); };
    MainSkinForm->OnRestore = [this](TObject* s) { MainSkinForm_Restore(s); };
    OnShow = [this](TObject* s) { Form_Show(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { Form_Close(s, a); };
    OnCloseQuery = [this](TObject* s, bool& c) { Form_CloseQuery(s, c); };
    OnResize = [this](TObject* s) { Form_Resize(s); };
    siLang->OnChangeLanguage = [this](TObject* s) { siLang_ChangeLanguage(s); };
}

// The preview reaches the action module through its bindings and shows its actions.
void TfrmMain::WirePreview() {
    if (!module_)
        return;
    preview_->Bindings.PostNotify = [this](UINT msg, WPARAM w, LPARAM l) {
        module_->PostNotify(msg, w, l);
    };
    preview_->Bindings.OverallProgress = [this] {
        return static_cast<long>(module_->GetConvertProgress());
    };
    preview_->Bindings.RunAddFiles = [this] { module_->actAddFiles->Execute(); };
    preview_->Bindings.GetWatermarkText = [this] { return module_->GetWatermarkText(); };
    preview_->Bindings.GetPreviewWatermarkXml = [this](int w, int h, double scale) {
        return module_->GetPreviewWatermarkXml(w, h, scale);
    };
    TPreviewActions actions;
    actions.actPrevPage = module_->actPrevPage;
    actions.actNextPage = module_->actNextPage;
    actions.actZoomIn = module_->actZoomIn;
    actions.actZoomOut = module_->actZoomOut;
    actions.actZoomToPage = module_->actZoomToPage;
    actions.actZoomToWidth = module_->actZoomToWidth;
    actions.actConvertCurrent = module_->actCurrConvert;
    actions.actSetFormat = module_->actSetAvailableFormat;
    actions.actFindTarget = module_->actFindTarget;
    actions.actPrint = module_->actPrint;
    actions.actAddFiles = module_->actAddFiles;
    actions.actClose = module_->actDeleteFiles;
    preview_->SetActions(actions);
}

void TfrmMain::SetInitialState(TspSkinData* skin) {
    btnCloseFile->SetVisible(false);
    btnCloseAll->SetVisible(false);
    btnAbout->SetVisible(false);

    // The window takes keys and dropped files once its services and format sets exist.
    CreateServices();
    BuildFormatSets();
    tabFiles->Tabs()->Clear();
    // This hook sees the messages of the whole application, not only this window's. Form_Close
    // takes it off again before it shuts the preview down, as the handler passes keys to the
    // preview.
    Application->OnMessage = [this](MSG& m, bool& handled) { Application_Message(m, handled); };
    // Only the tab strip's panel is registered for dropped files. The drop arrives as WM_DROPFILES
    // in Application_Message, which passes it to the module's events.
    DragAcceptFiles(PanelTabControl->Handle(), TRUE);

    settings::ApplySkinData(this, skin);
    // From here the module can reach this window. The destructor takes the pointer back, provided
    // that the module still holds this window and not another.
    if (module_)
        module_->SetMainForm(this);
    Constraints()->SetMinWidth(950);
    Constraints()->SetMinHeight(720);
    LayoutTabStrip();
    LabelAppStatus->SetCaption(Text("capNoteStatus2"));
}

// Builds the tree in three passes: the items with their actions, then the picture numbers on the
// actions, then the copy of those numbers to the items. Without the module it stops early, leaving
// an empty menu that is not attached to the window.
void TfrmMain::BuildMainMenu() {
    MainMenu = new TspSkinMainMenu(this);
    MainMenu->SetName("MainMenu");
    MainMenu->Images = ilControls16;
    // An item without an action is either a submenu heading or gets its own click handler from the
    // caller, which is why the new item is returned.
    auto add = [this](TMenuItem* parent, const char* name, const char* caption, TAction* action) {
        auto* item = new TMenuItem(this);
        item->SetName(name);
        item->SetCaption(caption);
        if (action)
            LinkMenuItemToAction(item, action);
        parent->Add(item);
        return item;
    };
    TAppDataModule* m = module_;
    if (!m)
        return;
    TMenuItem* file = add(MainMenu->Items(), "mnuFile", "File", nullptr);
    add(file, "mnuAddFiles", "Add File(s)...", m->actAddFiles);
    add(file, "mnuClose", "Close", m->actDeleteFiles);
    add(file, "mnuCloseAll", "Close All", m->actDeleteAll);
    add(file, "mnuPrint", "Print", m->actPrint);
    TMenuItem* convertTo = add(file, "mnuConvertTo", "Convert To", nullptr);
    add(convertTo, "mnuToPDF", "To PDF", m->actToPDF);
    add(convertTo, "mnuToDOC", "To DOC", m->actToDOC);
    add(convertTo, "mnuToJPEG", "To JPEG", m->actToJPEG);
    add(file, "mnuExit", "Exit", m->actAppClose);
    TMenuItem* view = add(MainMenu->Items(), "mnuView", "View", nullptr);
    add(view, "mnuNextPage", "Next Page", m->actNextPage);
    add(view, "mnuPrevPage", "Previous Page", m->actPrevPage);
    add(view, "mnuChangeSkin", "Change Skin >>", nullptr)->OnClick = [this](TObject* s) {
        ChangeSkinClick(s);
    };
    add(view, "mnuZoomIn", "Zoom In", m->actZoomIn);
    add(view, "mnuZoomOut", "Zoom Out", m->actZoomOut);
    TMenuItem* help = add(MainMenu->Items(), "mnuHelp", "Help", nullptr);
    add(help, "mnuHelpTopics", "Help", m->actHelp);
    TMenuItem* welcome = add(help, "ppiWelcomePage", "Welcome Page", nullptr);
    welcome->OnClick = [this](TObject* s) { ppiWelcomePage_Click(s); };
    welcome->SetEnabled(false); // nothing shows the welcome page
    add(help, "mnuHomePage", "Dravemont Home Page", m->actHomePage);
    add(help, "mnuSupport", "Dravemont Support Page", m->actSupport);
    add(help, "mnuEmail", "E-mail us...", m->actEmail);
    add(help, "mnuAbout", "About", m->actAbout);
    // Pictures of the items (kept by their actions, which the items follow).
    const std::pair<TAction*, int> images[] = {
        {m->actAddFiles, 0}, {m->actNextPage, 2}, {m->actPrevPage, 1}, {m->actZoomIn, 4},
        {m->actZoomOut, 5},  {m->actHelp, 7},     {m->actAbout, 6},    {m->actPrint, 9}};
    for (const auto& [action, index] : images)
        action->ImageIndex = index;
    // Walks the whole tree with a stack of its own instead of recursion. It must run after the
    // numbers above are set on the actions. An item without an action keeps the picture number it
    // had, and one whose action has none set takes that action's value.
    std::vector<TMenuItem*> stack{MainMenu->Items()};
    while (!stack.empty()) {
        TMenuItem* item = stack.back();
        stack.pop_back();
        for (int i = 0; i < item->Count(); ++i) {
            TMenuItem* child = item->Items(i);
            if (auto* action = dynamic_cast<TAction*>(child->Action()))
                child->ImageIndex = action->ImageIndex;
            stack.push_back(child);
        }
    }
    // Attached only once the tree is complete. siLang_ChangeLanguage sets the same menu again
    // after the captions have changed.
    SetMenu(MainMenu);
}

// Does nothing without a global skin, whose current index is what the next one is worked out from.
void TfrmMain::ChangeSkinClick(TObject*) {
    if (SkinData && SkinData->GlobalSkinData)
        SkinData->ChangeSkin(appshell::NextSkinIndex(SkinData->GlobalSkinData->SkinIndex()));
}

// Fits the page once when the drag ends and not at each step of it. Form_Resize sets the flag, so
// a window that was moved but not resized leaves the page as it is.
void TfrmMain::ExitSizeMove() {
    if (resized_)
        preview_->RefitPage();
    resized_ = false;
}

// The page is refitted directly here and on restore, without waiting for ExitSizeMove to look at
// the resized_ flag.
void TfrmMain::MainSkinForm_Maximize(TObject*) {
    Invalidate();
    preview_->RefitPage();
}

void TfrmMain::MainSkinForm_Restore(TObject*) {
    preview_->RefitPage();
}

void TfrmMain::ppiWelcomePage_Click(TObject*) {
    // The welcome page stays hidden.
}

// Form_Close may have run already through OnClose; if not, it runs here, so the services are shut
// down either way. The document list is cleared only after that, because the converter's event
// handlers hold its address.
TfrmMain::~TfrmMain() {
    if (!closed_) {
        TCloseAction action = caFree;
        Form_Close(this, action);
    }
    if (module_ && module_->MainForm() == this)
        module_->SetMainForm(nullptr);
    documents_.Clear();
    if (frmMain == this)
        frmMain = nullptr;
}

// Finds the action by name with a linear search. A name that matches nothing raises no error: the
// button is made but does nothing when clicked, so the strings in BuildOptionsColumn must agree
// with the action names.
TspSkinButton* TfrmMain::MakeFormatButton(const char* name, const char* caption, int index,
                                          const char* action) {
    auto* b = vcl::MakeChild<TspSkinButton>(this, PanelButtons, name);
    // Five buttons to a row: index 7 is column 2 of row 1, so its left is 6 + 2 * 58 = 122 and its
    // top 4 + 32 = 36.
    b->SetBounds(6 + (index % 5) * 58, 4 + (index / 5) * 32, 56, 28);
    b->SetCaption(caption);
    // All format buttons share one group. SelectOutputFormat still sets the down state of each, so
    // the group matches the target when the choice did not come from a click.
    b->GroupIndex = 1;
    if (module_) {
        for (int i = 0; i < module_->ActionList->ActionCount(); ++i) {
            TAction* a = module_->ActionList->Actions(i);
            if (a->Name() == action) {
                b->OnClick = [a](TObject*) { a->Execute(); };
                break;
            }
        }
    }
    return b;
}

// A code without a button gives null, so callers must test the result. A new target needs a case
// here as well as an entry in kFormatEntries, or its button will never be shown as pressed.
TspSkinButton* TfrmMain::FormatButton(int16_t code) const {
    switch (code) {
    case fcPDF:
        return btnToPDF;
    case fcDOC:
        return btnToDOC;
    case fcDOCX:
        return btnToDOCX;
    case fcODT:
        return btnToODT;
    case fcRTF:
        return btnToRTF;
    case fcTXT:
        return btnToTXT;
    case fcHTML:
        return btnToHTML;
    case fcMHT:
        return btnToMHT;
    case fcEPUB:
        return btnToEPUB;
    case fcFB2:
        return btnToFB2;
    case fcMOBI:
        return btnToMOBI;
    case fcJPEG:
        return btnToJPEG;
    case fcTIFF:
        return btnToTIFF;
    case fcGIF:
        return btnToGIF;
    case fcPNG:
        return btnToPNG;
    default:
        return nullptr;
    }
}

// `ok` stands last in these conditions on purpose: each service is tried even after an earlier one
// failed, so the window can still use those that were made. With `ok` first, one failure would
// skip the rest.
void TfrmMain::CreateServices() {
    bool ok = checker_.Create() == S_OK && checker_;
    ok = (cache_.Create() == S_OK && cache_) && ok;
    ok = (converter_.Create() == S_OK && converter_) && ok;
    if (converter_) {
        sink_ = new AppCOMEvents::CDocConverterEvents(this);
        // The window's own reference to the sink, given back by the Release in Form_Close.
        sink_->AddRef();
        ok = sink_->Connect(converter_.Get()) && ok;
        // The run events keep the address of documents_, so the list must stay in place for as
        // long as events can arrive. Without the module they get no notifier.
        runEvents_ = std::make_unique<TConverterRunEvents>(&documents_,
                                                           module_ ? &module_->Notifier : nullptr);
        runEvents_->Bind(sink_);
        runEvents_->OnOverallProgress = [this](int p) {
            if (module_)
                module_->SetConvertProgress(p);
        };
        runEvents_->OnDocumentBegun = [this](TDocumentInfo*) {
            if (module_)
                module_->ClearAppState(kStateRunNoDocumentYet);
        };
        runEvents_->OnDocumentConverted = [this](TDocumentInfo*) { ++runConverted_; };
        runEvents_->OnDocumentFailed = [this](TDocumentInfo* record) {
            ++runFailed_;
            runFailures_.emplace_back(record->GetDisplayName(),
                                      static_cast<long>(record->Progress()));
            RefreshTabCaptions();
        };
    }
    // True only when all three services were created, the event sink was connected and the action
    // module exists. One failure among these is enough to make it false, though the services that
    // did work stay in use.
    ModulesPresent = ok && module_ != nullptr;
}

// One set serves a whole family of targets: the DOCX set also stands for DOC, ODT, RTF, HTML and
// MHT, the EPUB set for FB2 and MOBI, and the JPEG set for the other pictures.
// cmbPresetFormat_Change makes that choice. accepted_ stays empty until a target is picked.
void TfrmMain::BuildFormatSets() {
    documentSet_ = AcceptedSourceSet(fcDOCX);
    textSet_ = AcceptedSourceSet(fcTXT);
    ebookSet_ = AcceptedSourceSet(fcEPUB);
    pdfSet_ = AcceptedSourceSet(fcPDF);
    imageSet_ = AcceptedSourceSet(fcJPEG);
    readable_ = ebookSet_;
    accepted_ = {};
}

// A key that is not found gives an empty string, so a misspelled key shows as a blank caption and
// not as an error.
std::string TfrmMain::Text(const std::string& key) const {
    return siLang->GetTextOrDefault(key, {});
}

HWND TfrmMain::PreviewHandle() const {
    // Without a preview frame its notices are dropped.
    return preview_ ? static_cast<TWinControl*>(FramePreview)->Handle() : nullptr;
}

std::string TfrmMain::OutputFolder() const {
    return txtOutputPath->Text();
}

int TfrmMain::GetTabCount() const {
    return tabFiles->Tabs()->Count();
}

int TfrmMain::SelectedTab() const {
    return tabFiles->TabIndex();
}

// Falls back to /tmp when the system names no temporary folder. The converter is told about the
// folder and the cache only if the folder could be made.
void TfrmMain::MakeTempFolder() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    // Folders of runs that were killed are cleaned first; ours is private and unpredictable,
    // as a fixed name in a shared folder could be planted.
    apptemp::RemoveAbandonedTempFolders(base);
    // An empty path means that no folder was made. Form_Show and Form_Close both test for that, so
    // tempFolder_ also tells them whether the first show got this far.
    tempFolder_ = apptemp::MakeTempFolder(base);
    if (converter_ && !tempFolder_.empty()) {
        converter_.SetTempDirectory(tempFolder_);
        converter_.SetOfficeFilesCache(cache_);
    }
}

void TfrmMain::Form_Show(TObject*) {
    if (!tempFolder_.empty())
        return; // shown again after a hide
    FrameAdditional->SetDefaults();
    SetupExpanders();
    preview_->InitImageView();
    if (module_)
        module_->actToPDF->Execute();
    const std::string def = DefaultOutputFolder();
    // The folder from the last session, or the default when none was saved. Form_Close writes the
    // field back under the same key.
    txtOutputPath->SetText(module_ ? module_->UserSettings()->ReadString("OutputPath", def) : def);
    MakeTempFolder();
    SetStripGlyphs();
    LayoutTabStrip();
    preview_->ClearPage(TFrameDocumentPreview::ClearMode::NoFiles);
    UpdateDocumentActions();
    // The tab strip's own window procedure is kept so that Form_Close can put it back. The
    // replacement captures this window and must not stay behind when the window goes.
    savedTabProc_ = tabFiles->WindowProc;
    tabFiles->WindowProc = [this](TMessage& m) { TabStripWindowProc(m); };
    LabelAppStatus->SetCaption(Text("capNoteStatus2"));
    firstShowDone_ = true;
}

// Takes the window apart in the reverse order of need: hooks first, then the documents and their
// threads, then the frames, the event sink, the converter, the cache and the temporary folder.
// Moving a service ahead of the threads would let a thread use it after it is gone.
void TfrmMain::Form_Close(TObject*, TCloseAction&) {
    if (closed_)
        return;
    if (module_)
        module_->actAppClose->SetEnabled(false);
    // Set before the message pumping below, since a message handled there could close the window
    // again. It also keeps the destructor from running all this a second time.
    closed_ = true;
    FreeExpanders();
    if (savedTabProc_) {
        tabFiles->WindowProc = savedTabProc_;
        savedTabProc_ = nullptr;
    }
    // The documents are cancelled first, so their preparation threads end before the
    // services go; each thread ends through the UI thread, hence the pumping.
    bool canClose = true;
    // Called for its effect on the documents. The answer in canClose is not looked at, as closing
    // goes on in any case.
    Form_CloseQuery(this, canClose);
    const DWORD start = GetTickCount();
    // Waits for at most 30 seconds, then goes on even if some preparations remain. The unsigned
    // difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives 0x20,
    // which is 32 ms.
    while (preparations_ > 0 && GetTickCount() - start < 30000) {
        Application->ProcessMessages();
        Sleep(2);
    }
    Application->OnMessage = nullptr;
    preview_->Shutdown();
    // The frame lets go of its document here, before the destructor clears the list that holds the
    // documents.
    FrameAdditional->SetDocument(nullptr);
    FrameAdditional->Shutdown();
    checker_.Reset();
    if (sink_) {
        // The handlers go first, so an event that is still on its way finds nothing to call. The
        // sink is then disconnected while the converter still exists, and last the reference from
        // CreateServices is released.
        sink_->ClearHandlers();
        sink_->Disconnect();
        sink_->Release();
        sink_ = nullptr;
    }
    if (converter_) {
        converter_.Stop();
        converter_.Reset();
    }
    // The cache goes after the converter, which was given it in MakeTempFolder and could still
    // read from it until it was stopped.
    if (cache_) {
        cache_.RemoveAll();
        cache_.Reset();
    }
    // The string itself is not cleared after the folder is deleted, because the test that follows
    // still reads it.
    if (!tempFolder_.empty()) {
        std::error_code ec;
        apptemp::ReleaseTempFolder(tempFolder_);
        fs::remove_all(tempFolder_, ec);
    }
    // The field gets its text in Form_Show, just before the folder is made. A window that was
    // never shown has no temporary folder, and saving then would replace the stored path with an
    // empty one.
    if (module_ && !tempFolder_.empty())
        module_->UserSettings()->WriteString("OutputPath", txtOutputPath->Text());
}

void TfrmMain::Form_Resize(TObject*) {
    if (!Visible())
        return;
    resized_ = true;
    // Tab widths are worked out again only for 2 to 10 tabs. With other counts a resize reaches
    // the strip through PanelTabControl_Resize, which lays it out but leaves the widths alone.
    const int n = GetTabCount();
    if (n >= 2 && n <= 10) {
        UpdateTabWidth();
        LayoutTabStrip();
    }
}

void TfrmMain::PanelTabControl_Resize(TObject*) {
    LayoutTabStrip();
}

// Leaves one entry in the file-type box, the format of the given code. A code that is not in
// kFormatEntries leaves the box empty, sets the target to 0 and lifts all the format buttons.
void TfrmMain::SelectOutputFormat(int16_t code, int) {
    cmbPresetFormat->Items()->Clear();
    formatSetByButton_ = true;
    TspSkinButton* taken = nullptr;
    for (int16_t e : kFormatEntries) {
        if (e == code) {
            // The object slot of the entry holds the format code itself, not a pointer to
            // anything. It must never be dereferenced or freed; cmbPresetFormat_Change turns it
            // back into a number with the reverse cast.
            cmbPresetFormat->Items()->AddObject(
                std::string(formats::Name(e)),
                reinterpret_cast<TObject*>(static_cast<intptr_t>(e)));
            taken = FormatButton(code);
        }
    }
    if (cmbPresetFormat->Items()->Count() > 0) {
        // Going through -1 makes the step to 0 a real change of index, even if the box had 0
        // selected before.
        cmbPresetFormat->SetItemIndex(-1);
        cmbPresetFormat->SetItemIndex(0);
    } else {
        cmbPresetFormat->SetItemIndex(-1);
        // With an empty list the index may have been -1 already, so the handler is called directly
        // to reset the target and refit the panels.
        cmbPresetFormat_Change(cmbPresetFormat);
    }
    // Each button is set, so the one pressed before comes up. When no format matched, `taken` is
    // null and differs from every button that exists.
    for (int16_t e : kFormatEntries)
        if (TspSkinButton* b = FormatButton(e))
            b->SetDown(b == taken);
}

// Turns the selected entry into the state the rest of the window reads: the target code, the set
// of source files it accepts and whether it has options to show. A target of 0 means that none is
// selected, and it is set first so that an empty box ends there.
void TfrmMain::cmbPresetFormat_Change(TObject*) {
    optionsShown_ = false;
    target_ = 0;
    const int i = cmbPresetFormat->ItemIndex();
    if (i >= 0 && i < cmbPresetFormat->Items()->Count()) {
        const auto code =
            static_cast<int16_t>(reinterpret_cast<intptr_t>(cmbPresetFormat->Items()->Objects(i)));
        // Targets of one family share a set of accepted sources. Only TXT, PDF and the picture
        // formats switch the options on; a new target with options of its own must do so here too.
        switch (code) {
        case fcDOCX:
        case fcDOC:
        case fcODT:
        case fcRTF:
        case fcHTML:
        case fcMHT:
            accepted_ = documentSet_;
            break;
        case fcTXT:
            accepted_ = textSet_;
            optionsShown_ = true;
            break;
        case fcEPUB:
        case fcFB2:
        case fcMOBI:
            accepted_ = ebookSet_;
            break;
        case fcPDF:
            accepted_ = pdfSet_;
            optionsShown_ = true;
            break;
        case fcJPEG:
        case fcTIFF:
        case fcGIF:
        case fcPNG:
            accepted_ = imageSet_;
            optionsShown_ = true;
            break;
        default:
            break;
        }
        target_ = code;
        LabelFormat->SetCaption(FrameAdditional->GetFormatDescription(code));
    }
    // The options area opens in steps that suit the size of the target's options.
    int step = 80;
    // The remaining targets keep the 80, among them PDF, and so does the case with no target.
    switch (target_) {
    case fcTXT:
        step = 10;
        break;
    case fcJPEG:
    case fcTIFF:
        step = 30;
        break;
    case fcGIF:
    case fcPNG:
        step = 20;
        break;
    default:
        break;
    }
    FitPanelsToTarget(step);
}

// The first number counts the open tabs, the second the documents that the current target can
// take. Five tabs with three suitable documents give "Note: 5 file(s) opened, 3 file(s) available
// for conversion" in English.
void TfrmMain::UpdateStatusLine() {
    const std::string text =
        KIVUTILS::FormatString(Text("capNoteStatus1"), std::to_string(GetTabCount()),
                               std::to_string(documents_.CountConvertible(&accepted_)));
    LabelAppStatus->SetCaption(text);
}

void TfrmMain::btnOutputPath_Click(TObject*) {
    // The dialog works on a copy, so the field keeps its text when the user cancels.
    std::string path = txtOutputPath->Text();
    if (KIVUTILS::SelectDirectory(Text("capSelectDirectory"), &path,
                                  {sdpNoCDROM, sdpNoRAMDisk, sdpNoRemote, sdpNoLink, sdpNoReadOnly},
                                  Handle()))
        txtOutputPath->SetText(path);
}

void TfrmMain::siLang_ChangeLanguage(TObject*) {
    // The captions that depend on the run in progress, then the texts made from keys.
    const bool extracting = module_ && module_->HasAppState(kStateExtraction);
    const bool converting = module_ && module_->HasAppState(kStateRunInProgress);
    // Extraction is tested first, so its caption wins if both states are set.
    btnConvert->SetCaption(Text(extracting   ? "btnStopExtract"
                                : converting ? "btnStopConvert"
                                             : "btnStartConvert"));
    FrameExtractImages->btnExtract->SetCaption(
        Text(extracting ? "btnStopExtract" : "btnExtractImage"));
    // This caption is made from the target code and not from a stored key, so it has to be asked
    // for again in the new language. With no target there is nothing to describe.
    if (target_ != 0)
        LabelFormat->SetCaption(FrameAdditional->GetFormatDescription(target_));
    if (GetTabCount() > 0)
        UpdateStatusLine();
    else
        LabelAppStatus->SetCaption(Text("capNoteStatus2"));
    if (MainMenu)
        SetMenu(MainMenu);
    // Browse keeps its right edge and takes from the folder field what its caption needs.
    const int right = btnOutputPath->Left() + btnOutputPath->Width();
    // At the starting size the right edge is 846. A caption that needs 110 moves the button's left
    // to 736, and the field, which starts at 130, becomes 736 - 6 - 130 = 600 wide.
    const int width = TAppCaptionFitting::ButtonWidth(btnOutputPath, 90);
    btnOutputPath->SetBounds(right - width, btnOutputPath->Top(), width, btnOutputPath->Height());
    txtOutputPath->SetWidth(btnOutputPath->Left() - 6 - txtOutputPath->Left());
    TAppCaptionFitting::FitAfterLabel(Label2, txtOutputPath, 130);
    // The buttons under the options, each as wide as its caption needs, side by side.
    int left = 6;
    // Hidden buttons take no room, so the visible ones close up. If the first needs 120, the
    // second starts at 6 + 120 + 4 = 130; with the minimum of 92 it would start at 102.
    for (TspSkinSpeedButton* b : {btnAddFiles, btnPrint, btnCloseFile, btnCloseAll, btnAbout}) {
        if (!b->Visible())
            continue;
        const int width = std::max(92, b->CaptionWidth() + 8);
        b->SetBounds(left, b->Top(), width, b->Height());
        left += width + 4;
    }
    // The strip's small buttons keep their glyphs whatever their actions are called.
    SetStripGlyphs();
    LayoutTabStrip();
}

// Three of the strip's buttons are linked to actions, and a new caption on an action would replace
// the sign. That is why this runs again after each change of language as well as on the first
// show.
void TfrmMain::SetStripGlyphs() {
    btnAddTab->SetCaption("+");
    btnFileNext->SetCaption(">");
    btnFilePrev->SetCaption("<");
}

// Handles the window's shortcuts before a message reaches the control it was meant for; setting
// Handled keeps it from going further. Only what is left unhandled among the plain key presses is
// offered to the preview.
void TfrmMain::Application_Message(MSG& Msg, bool& Handled) {
    if (!module_)
        return;
    // GetKeyState sets the top bit while a key is down, which makes the result negative.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    const auto key = static_cast<int>(Msg.wParam);
    switch (Msg.message) {
    case WM_KEYDOWN:
        // Both the digit row and the numeric keypad count, and they send different key codes.
        if (ctrl && (key == '0' || key == VK_NUMPAD0)) {
            module_->actZoomToPage->Execute();
            Handled = true;
        } else if (ctrl && (key == '1' || key == VK_NUMPAD0 + 1)) {
            module_->actZoomToWidth->Execute();
            Handled = true;
        } else if (ctrl && key == VK_TAB) {
            (shift ? module_->actPrevFile : module_->actNextFile)->Execute();
            Handled = true;
        } else if (key == VK_F1) {
            (ctrl ? module_->actAbout : module_->actHelp)->Execute();
            Handled = true;
        }
        break;
    // Keys pressed with Alt arrive as this message, and so do keys pressed while no window has the
    // focus, which is why Alt is still tested below. Alt+F1 without Ctrl runs nothing, but is
    // marked as handled and goes no further.
    case WM_SYSKEYDOWN:
        if (key == VK_F12) {
            module_->actChangeLanguage->Execute();
            Handled = true;
        } else if (key == VK_F1) {
            if (ctrl)
                module_->actAbout->Execute();
            else if (!alt)
                module_->ShowHelp("");
            Handled = true;
        }
        break;
    // Copied into a TMessage, the form the module's handler takes. A result other than 0 marks the
    // drop as handled.
    case WM_DROPFILES: {
        TMessage m;
        m.Msg = Msg.message;
        m.WParam = Msg.wParam;
        m.LParam = Msg.lParam;
        module_->Events->WMDropFiles(m);
        Handled = m.Result != 0;
        break;
    }
    default:
        break;
    }
    // Other keys, and those above without their modifiers, go to the preview.
    if (Msg.message == WM_KEYDOWN && !Handled) {
        TMessage m;
        m.Msg = Msg.message;
        m.WParam = Msg.wParam;
        m.LParam = Msg.lParam;
        preview_->KeyDown(m, Handled);
    }
}

// Receives the notices as window messages, so captions and the status line change on the UI
// thread. Cases that return are finished here and do not reach the base form.
void TfrmMain::Dispatch(void* Message) {
    auto* m = static_cast<TMessage*>(Message);
    switch (m->Msg) {
    // Progress changes only the tab captions. The count in the status line waits for a notice that
    // a document has stopped preparing, completed its parsing or failed.
    case WM_PARSEPROGRESS:
        RefreshTabCaptions();
        return;
    case WM_DOCSTATECHANGED:
        RefreshTabCaptions();
        // A document counts as convertible only once it has stopped preparing, which comes
        // after the end of its parsing.
        if (static_cast<LPARAM>(m->LParam) == MakeDocStateParam(dskPreparing, kPhaseEnd))
            UpdateStatusLine();
        return;
    case WM_PARSECOMPLETE:
    case WM_PREPAREERROR:
        RefreshTabCaptions();
        UpdateStatusLine();
        return;
    case WM_CONVERTCOMPLETE:
        ConvertFinished();
        return;
    // A WParam of 0 means that another application is becoming active.
    case WM_ACTIVATEAPP:
        if (m->WParam == 0)
            preview_->AppDeactivate(*m);
        break;
    case WM_MOUSEWHEEL:
        preview_->MouseWheel(*m);
        return;
    case WM_EXITSIZEMOVE:
        ExitSizeMove();
        break;
    // The constructor sets the client size before it makes MainSkinForm, so a size message can
    // arrive while there is none. The base form gets the message in either case.
    case WM_SIZE:
        // The skinned form raises its maximise and restore events from the size kind.
        if (MainSkinForm)
            MainSkinForm->WindowSized(m->WParam);
        TForm::Dispatch(Message);
        break;
    default:
        TForm::Dispatch(Message);
    }
}
