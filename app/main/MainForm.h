// The main window: the tabs of the open documents, the target-format buttons, the options
// panel, the output folder and the Convert button; it opens and closes documents, starts and
// stops conversion runs and routes the document messages.
#pragma once

#include "app/documents/DocumentList.h"
#include "app/documents/FormatCodes.h"
#include "app/preparation/AppCOMEvents.h"
#include "app/preparation/ConverterRunEvents.h"
#include "app/preparation/ConverterServices.h"
#include "platform/vcl/Forms.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TAppDataModule;
class CControlExpander;
class TFrameAdditional;
class TFrameExtract;
class TFrameDocumentPreview;
class TFrameRename;
class TMainMenu;
class TOpenDialog;
class TPopupMenu;
class TsiLang;
class TspDataSkinMenuItem;
class TspDynamicSkinForm;
class TspSkinData;
class TspPngImageList;
class TspSkinHint;
class TspSkinPopupMenu;
class TImageList;
class TCanvas;
class TMenuItem;
class TspSkinButton;
class TspSkinComboBox;
class TspSkinEdit;
class TspSkinExPanel;
class TspSkinPanel;
class TspSkinSpeedButton;
class TspSkinStdLabel;
class TspSkinTabControl;
class TStrings;
class TWinControl;

// Tabs named by code instead of index (CloseDocument, SelectFile). Plain enum: SelectFile
// also takes a plain tab index.
enum TTabRef : int {
    kCurrentTab = -239,
    kAllTabs = -238,
    kPreviousTab = -255, // from the first tab to the last
    kNextTab = -254,     // from the last tab to the first
    kFirstTab = -253,
};
// What GetDocument found: bits of its answer.
enum TDocumentFound : int {
    dfRecord = 1,
    dfOfficeFile = 2, // the caller releases the object
};
inline constexpr int kMaxOpenDocuments = 10;

class TfrmMain : public TForm {
public:
    explicit TfrmMain(TComponent* AOwner);
    ~TfrmMain() override;

    // Target formats.
    void SelectOutputFormat(int16_t code, int unused = 0);
    int16_t CurrentTarget() const { return target_; }
    const TFormatSet& AcceptedSet() const { return accepted_; }
    const TFormatSet& ReadableSet() const { return readable_; }
    void UpdateStatusLine();
    void LayoutTabStrip();
    void UpdateTabWidth();

    // Documents.
    void ShowAddFilesDialog();
    void OpenFiles(TStrings* paths);
    // kCurrentTab or kAllTabs; any other code closes nothing.
    void CloseDocument(TTabRef which);
    // Close, Close All, Print and the file steps are enabled while documents are open.
    void UpdateDocumentActions();
    void SelectFile(int which);
    // A TDocumentFound set: dfRecord, and dfOfficeFile when an object slot was given and
    // the document has one (the caller releases it).
    int GetDocument(int index, TDocumentInfo** record, IUnknown** officeFile = nullptr);
    int GetTabCount() const;
    int SelectedTab() const;
    std::string OutputFolder() const;
    // The first show has run to its end (the start-up tasks wait for it).
    bool FirstShowDone() const { return firstShowDone_; }
    CDocumentList* Documents() { return &documents_; }

    // Conversion runs.
    void btnStartConvert_Click(TObject* Sender);
    void ConvertCurrent();
    bool ValidateConversion(_tagConvertionParams& request);
    bool StartConversion(_tagConvertionParams& request);
    bool CanConvertDocument(const TDocumentInfo* record) const;
    void StopConvert_Click(TObject* Sender);
    void FrameExtractImages_btnExtract_Click(TObject* Sender);
    void ConvertFinished();
    void ResetConvertControls();
    int RunTotal() const { return runTotal_; }
    int RunFailed() const { return runFailed_; }
    // Documents of the run whose file was written.
    int RunConverted() const { return runConverted_; }
    // The documents of the current or last run that failed: display name and service code.
    const std::vector<std::pair<std::string, long>>& RunFailures() const { return runFailures_; }

    std::string Text(const std::string& key) const;
    const AppServices::KivOfficeUniversalConverter& Converter() const { return converter_; }
    const AppServices::KivOfficeFilesCache& FilesCache() const { return cache_; }
    const std::string& TempFolder() const { return tempFolder_; }
    HWND PreviewHandle() const;
    // The preview frame.
    TFrameDocumentPreview* Preview() const { return preview_; }

    // Handlers.
    void Form_Show(TObject* Sender);
    void Form_Close(TObject* Sender, TCloseAction& Action);
    void Form_CloseQuery(TObject* Sender, bool& CanClose);
    void Form_Resize(TObject* Sender);
    void cmbPresetFormat_Change(TObject* Sender);
    void btnOutputPath_Click(TObject* Sender);
    void tabFiles_Change(TObject* Sender);
    void tabFiles_TabClose(int index, bool& canClose);
    void tabFiles_AfterClose(TObject* Sender);
    void PanelTabControl_Resize(TObject* Sender);
    void tabFiles_DrawSkinTab(int index, const TRect& rect, TCanvas* canvas, int state);
    void tabFiles_MouseMove(TShiftState Shift, int X, int Y);
    void TabStripWindowProc(TMessage& Message);
    // The hint of a tab: the document's name and folder, or why it cannot be converted.
    std::string TabHint(int index);
    int HoveredTab() const { return hoveredTab_; }
    void btnMenuFiles_Click(TObject* Sender);
    void UpdateFilesMenuCheck();
    void DrawFilesMenuItem(TMenuItem* item, TCanvas* canvas, const TRect& rect);
    void PopupMenuFiles_OnPopup(TObject* Sender);
    void PopupMenuFiles_OnMenuClose(TObject* Sender);
    void MainSkinForm_Maximize(TObject* Sender);
    void MainSkinForm_Restore(TObject* Sender);
    void ExitSizeMove();
    // The left column.
    void PanelConvertOptions_Resize(TObject* Sender);
    void PanelRename_ChangeRollState(TObject* Sender);
    void PanelExtractImages_ChangeRollState(TObject* Sender);
    void PanelExtractImages_DblClick(TObject* Sender);
    void FrameAdditional_PanelSettings_DblClick(TObject* Sender);
    void FrameAdditional_PanelSettings_ClickRollButton(TObject* Sender);
    // Makes room in the column for `panel` (unrolled or expanded) by rolling up or collapsing
    // its neighbours.
    void ExpandVisiblePanels(TControl* panel);
    CControlExpander* FormatExpander() const { return formatExpander_.get(); }
    CControlExpander* OptionsExpander() const { return optionsExpander_.get(); }
    bool OptionsRolledUp() const { return optionsRolledUp_; }
    void ChangeSkinClick(TObject* Sender);
    void ppiWelcomePage_Click(TObject* Sender);
    void siLang_ChangeLanguage(TObject* Sender);
    void Application_Message(MSG& Msg, bool& Handled);
    void Dispatch(void* Message) override;

    TspDynamicSkinForm* MainSkinForm = nullptr;
    TspSkinPanel* PanelConvertOptions;
    TspSkinPanel* PanelFormatsCaption;
    TspSkinStdLabel* LabelOutputFormats;
    TspSkinStdLabel* LabelFormat;
    TspSkinPanel* PanelFormats;
    TspSkinPanel* PanelButtons;
    TspSkinPanel* PanelFileType;
    TspSkinStdLabel* lblFileType;
    TspSkinComboBox* cmbPresetFormat;
    TspSkinButton *btnToPDF, *btnToDOC, *btnToDOCX, *btnToRTF, *btnToODT, *btnToTXT, *btnToHTML,
        *btnToMHT, *btnToEPUB, *btnToFB2, *btnToMOBI, *btnToJPEG, *btnToTIFF, *btnToGIF, *btnToPNG;
    TspSkinPanel* PanelFormatsAdditional;
    TFrameAdditional* FrameAdditional;
    TspSkinExPanel* PanelRename;
    TFrameRename* FrameRename;
    TspSkinExPanel* PanelExtractImages;
    TFrameExtract* FrameExtractImages;
    TspSkinPanel* PanelControls;
    TspSkinSpeedButton *btnAddFiles, *btnPrint, *btnCloseFile, *btnCloseAll, *btnAbout;
    TspSkinPanel* PanelConvert;
    TspSkinStdLabel* Label2;
    TspSkinEdit* txtOutputPath;
    TspSkinButton* btnOutputPath;
    TspSkinButton* btnConvert;
    TspSkinStdLabel* LabelAppStatus;
    TspSkinPanel* PanelPreview;
    TspSkinPanel* PanelTabControl;
    TspSkinTabControl* tabFiles;
    TspSkinButton *btnFilePrev, *btnFileNext, *btnMenuFiles, *btnAddTab;
    // The preview frame under the name the form's controls know it by.
    TWinControl* FramePreview;
    TOpenDialog* OpenDialog;
    TMainMenu* MainMenu;
    TspSkinPopupMenu* PopupMenuFiles;
    TspSkinHint* SkinHint;
    // Document icons of the tabs and the files menu; pictures of the menu items.
    TspPngImageList* TabImages;
    TImageList* ilControls16;
    TsiLang* siLang;

private:
    // The constructor's steps, in order.
    void BuildOptionsColumn();
    void BuildConvertStrip();
    void BuildPreviewColumn();
    void BuildMenusAndImages();
    void WireEvents();
    void WirePreview();
    void SetInitialState(TspSkinData* skin);

    TspSkinButton* MakeFormatButton(const char* name, const char* caption, int index,
                                    const char* action);
    TspSkinButton* FormatButton(int16_t code) const;
    void CreateServices();
    void OpenOne(const std::string& path, std::vector<std::string>& captions, int& lastFound,
                 std::vector<std::string>& unopened);
    bool CloseAt(int index);
    // After tabs were closed: lays the strip out and shows tab `select`, or the empty state.
    void ShowAfterClose(int select);
    void MakeTempFolder();
    void BuildMainMenu();
    // Tab captions follow their records: a document being prepared shows its progress.
    void RefreshTabCaptions();
    void BuildFormatSets();
    int MenuButtonMargin() const;
    // Width the tabs may fill between the strip's start and the add and menu buttons.
    int TabRoom() const;
    void SetStripGlyphs();
    void SetupExpanders();
    void FreeExpanders();
    void FitPanelsToTarget(int optionsStep);
    void CollapseOptionsArea();
    int OptionsCaptionStrip() const;
    bool ColumnHasRoom() const;
    bool CursorInCaptionStrip(TWinControl* panel) const;
    TspDataSkinMenuItem* MenuItemSkinRecord() const;

    TAppDataModule* module_;
    TFrameDocumentPreview* preview_ = nullptr;
    int hoveredTab_ = -1;
    bool resized_ = false;
    int runTotal_ = 0;
    int runFailed_ = 0;
    int runConverted_ = 0;
    std::vector<std::pair<std::string, long>> runFailures_;
    CDocumentList documents_;
    int16_t target_ = 0;
    TFormatSet documentSet_{}, textSet_{}, ebookSet_{}, pdfSet_{}, imageSet_{};
    TFormatSet accepted_{};
    TFormatSet readable_{};
    AppServices::KivOfficeFormatChecker checker_;
    AppServices::KivOfficeUniversalConverter converter_;
    AppServices::KivOfficeFilesCache cache_;
    AppCOMEvents::CDocConverterEvents* sink_ = nullptr;
    std::unique_ptr<TConverterRunEvents> runEvents_;
    bool optionsShown_ = false;
    bool formatSetByButton_ = false;
    bool closed_ = false;
    bool closeQueried_ = false;
    int preparations_ = 0; // preparation threads started and not yet ended
    std::string tempFolder_;
    TWndMethod savedTabProc_;
    // The skin's menu-item entry while the files menu is open, and its values before.
    TspDataSkinMenuItem* menuItemRecord_ = nullptr;
    TRect savedItemRect_;
    bool savedFixedItemRect_ = false;
    int ownerDrawnItem_ = -1;
    std::unique_ptr<CControlExpander> formatExpander_, optionsExpander_;
    bool optionsRolledUp_ = true;
    bool closingAll_ = false;
    bool firstShowDone_ = false;
};

extern TfrmMain* frmMain;
