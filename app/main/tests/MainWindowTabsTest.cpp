// The main window's tab strip and its neighbours: tab widths and layout, the icons drawn on
// the tabs, the tab hints, Close All with its questions and the language change.
#include "app/dialogs/MessageText.h"
#include "app/documents/DocumentMessages.h"
#include "app/extraction/FrameExtract.h"
#include "app/main/MainImages.h"
#include "app/main/tests/MainWindowFixture.h"
#include "components/KivStrings.h"
#include "platform/lang/SiLang.h"
#include "platform/skin/SkinForms.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "services/interfaces/OfficeConverter.h"

#include <QImage>

#include <algorithm>
#include <sstream>

using namespace apptest_main;

namespace {

class Tabs : public MainWindow {
protected:
    std::vector<std::string> MakePdfs(int count, const std::string& stem = "doc") {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i)
            paths.push_back(MakePdf(dir / (stem + std::to_string(i) + ".pdf")));
        return paths;
    }
    void Open(const std::vector<std::string>& paths) {
        TStringList files;
        for (const auto& p : paths)
            files.Add(p);
        main->OpenFiles(&files);
    }
    // The left column is 300 wide: the tab panel gets the rest of the client width.
    void SetTabPanelWidth(int width) {
        main->SetClientWidth(main->PanelConvertOptions->Width() + width);
        ASSERT_EQ(main->PanelTabControl->Width(), width);
    }
    std::vector<std::string> Answer(std::function<int(const std::string&)> answer) {
        TFormMessageDlg::ShowHook = [this, answer](TFormMessageDlg* d) {
            asked.push_back(d->edMsg->Text());
            d->SetModalResult(answer(d->edMsg->Text()));
        };
        return {};
    }
    std::vector<std::string> asked;
};

} // namespace

TEST_F(Tabs, TabWidthsFollowThePanelAndTheCaption) {
    Start({});
    SetTabPanelWidth(800);
    ASSERT_EQ(main->btnAddTab->Width(), 30);
    ASSERT_EQ(main->btnMenuFiles->Width(), 30);
    Open(MakePdfs(10));
    ASSERT_EQ(main->GetTabCount(), 10);
    // (800 - 30 - 30 - 14) / 10 = 72, less the 20 pixels the default skin's menu margin
    // takes beyond the usual 2: 70; no scroll buttons, and the last tab ends before the add
    // button.
    ASSERT_EQ(800 - main->btnMenuFiles->Left() - main->btnMenuFiles->Width(), 22);
    EXPECT_EQ(main->tabFiles->TabWidth(), 70);
    EXPECT_LE(main->tabFiles->Left() + main->tabFiles->TabRect(9).Right, main->btnAddTab->Left());
    EXPECT_FALSE(main->btnFilePrev->Visible());
    EXPECT_FALSE(main->btnFileNext->Visible());
    EXPECT_EQ(main->tabFiles->Left(), 10);

    // 700 wide: 62 per tab, below 69: scroll mode with the smallest width.
    SetTabPanelWidth(700);
    EXPECT_EQ(main->tabFiles->TabWidth(), 69);
    EXPECT_TRUE(main->btnFilePrev->Visible());
    EXPECT_TRUE(main->btnFileNext->Visible());
    EXPECT_EQ(main->btnAddTab->Left(), main->btnMenuFiles->Left() - main->btnAddTab->Width());
    EXPECT_TRUE(main->btnAddTab->Anchors() == (TAnchors{akTop, akRight}));

    // At 760 ten tabs scroll and nine fit (666 / 9 = 74): once one is closed while the strip
    // is scrolled to the last, the tabs end before the add button.
    SetTabPanelWidth(760);
    ASSERT_TRUE(main->btnFilePrev->Visible());
    main->tabFiles->SetTabIndex(9);
    ASSERT_LT(main->tabFiles->TabRect(0).Left, 2); // scrolled
    main->tabFiles->CloseTab(0);
    ASSERT_EQ(main->GetTabCount(), 9);
    EXPECT_EQ(main->tabFiles->TabWidth(), 74);
    EXPECT_FALSE(main->btnFilePrev->Visible());
    EXPECT_EQ(main->tabFiles->Left(), 10);
    EXPECT_EQ(main->tabFiles->TabRect(0).Left, 2);
    EXPECT_LE(main->tabFiles->Left() + main->tabFiles->TabRect(8).Right, main->btnAddTab->Left());

    Answer([](const std::string&) { return mrYes; });
    module->actDeleteAll->Execute();
    ASSERT_EQ(main->GetTabCount(), 0);
    EXPECT_FALSE(main->tabFiles->Visible());

    // One tab: its own width up to 100 characters, 300 pixels beyond.
    Open({MakePdf(dir / (std::string(97, 'n') + ".pdf"))});
    ASSERT_EQ(main->tabFiles->Tabs()->Strings(0).size(), 101u);
    EXPECT_EQ(main->tabFiles->TabWidth(), 300);
    module->actDeleteAll->Execute();
    Open({MakePdf(dir / (std::string(96, 's') + ".pdf"))});
    EXPECT_EQ(main->tabFiles->TabWidth(), 0);
    EXPECT_TRUE(asked.empty());
}

TEST_F(Tabs, TabsShowTheirDocumentStateAndHints) {
    Start({});
    QImage tiff(40, 60, QImage::Format_RGB32);
    tiff.fill(Qt::white);
    const fs::path tiffPath = dir / "scan.tif";
    ASSERT_TRUE(tiff.save(QString::fromStdString(tiffPath.string()), "TIFF"));
    Open({MakePdf(dir / "text.pdf"), tiffPath.string()});
    ASSERT_EQ(main->GetTabCount(), 2);
    TDocumentInfo *pdf = nullptr, *scan = nullptr;
    main->GetDocument(0, &pdf);
    main->GetDocument(1, &scan);
    ASSERT_TRUE(PumpUntil([&] { return pdf->IsConvertible() && scan->IsConvertible(); }, 30000));

    // The icon's top right: white on a document page, red where the "cannot convert" stroke
    // or the error disc is.
    const auto iconPixel = [&](int tab) {
        main->tabFiles->Repaint();
        const QImage shot = Grab(main->tabFiles->Peer());
        const TRect r = main->tabFiles->TabRect(tab);
        const int top = r.top + r.Height() / 2 - main->TabImages->Height() / 2;
        return QColor(shot.pixel(r.left + 6 + 12, top + 4 + (tab == main->SelectedTab() ? -1 : 1)));
    };
    const auto red = [](QColor c) { return c.red() > 150 && c.green() < 100; };
    const auto white = [](QColor c) { return c.red() > 230 && c.green() > 230 && c.blue() > 230; };
    module->actToJPEG->Execute(); // a TIFF cannot become a JPEG
    EXPECT_TRUE(white(iconPixel(0))) << iconPixel(0).name().toStdString();
    EXPECT_TRUE(red(iconPixel(1))) << iconPixel(1).name().toStdString();
    pdf->SetStateBits(dsError);
    EXPECT_TRUE(red(iconPixel(0))) << "the error icon";
    pdf->ClearStateBits(dsError);

    // Hints: the name and folder, and why a document cannot be converted.
    const TRect second = main->tabFiles->TabRect(1);
    const int x = second.left + 8, y = second.top + second.Height() / 2;
    main->tabFiles->Perform(WM_MOUSEMOVE, 0, (y << 16) | x);
    EXPECT_EQ(main->HoveredTab(), 1);
    EXPECT_TRUE(main->SkinHint->IsVisible());
    const std::string hint = main->TabHint(1);
    EXPECT_EQ(hint.rfind(main->Text("cDocument") + ": scan.tif\n" + main->Text("cPath") + ": " +
                             dir.string(),
                         0),
              0u)
        << hint;
    EXPECT_NE(hint.find(main->Text("hintDocNotAvailable")), std::string::npos);
    EXPECT_EQ(main->TabHint(0).find(main->Text("hintDocNotAvailable")), std::string::npos);

    // A failed document's hint says why, in the active language; the reason goes with the
    // failure.
    const LONG progress = pdf->Progress();
    pdf->SetStateBits(dsError | dsConvertError);
    pdf->SetProgress(KIVCONV_E_TIMEOUT);
    EXPECT_NE(main->TabHint(0).find("Not converted: The conversion took too long and was stopped."),
              std::string::npos)
        << main->TabHint(0);
    TsiLangDispatcher* d = TsiLangDispatcher::Global();
    const int language = d->ActiveLanguage();
    d->SetActiveLanguage(3); // German
    EXPECT_NE(main->TabHint(0).find(
                  "Nicht konvertiert: Die Konvertierung dauerte zu lange und wurde abgebrochen."),
              std::string::npos)
        << main->TabHint(0);
    pdf->ClearStateBits(dsConvertError);
    pdf->SetStateBits(dsPrepareError);
    EXPECT_NE(main->TabHint(0).find("Das Dokument konnte nicht geöffnet werden"), std::string::npos)
        << main->TabHint(0);
    d->SetActiveLanguage(language);
    EXPECT_NE(main->TabHint(0).find("The document could not be opened"), std::string::npos);
    pdf->ClearStateBits(dsError | dsPrepareError);
    pdf->SetProgress(progress);
    EXPECT_EQ(main->TabHint(0).find("opened"), std::string::npos);
    EXPECT_EQ(main->TabHint(0).find("Not converted"), std::string::npos);
    // Leaving the strip takes the hint away.
    main->tabFiles->Perform(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(main->HoveredTab(), -1);
    EXPECT_FALSE(main->SkinHint->IsVisible());
    // The strip paints all of itself.
    TMessage erase{WM_ERASEBKGND, 0, 0, 0};
    main->tabFiles->WindowProc(erase);
    EXPECT_EQ(erase.Result, 1);
}

TEST_F(Tabs, CloseAllAsksForPrintingDocumentsAndARunningConversion) {
    Start({});
    Open(MakePdfs(3));
    ASSERT_EQ(main->GetTabCount(), 3);
    TDocumentInfo *first = nullptr, *second = nullptr, *third = nullptr;
    main->GetDocument(0, &first);
    main->GetDocument(1, &second);
    main->GetDocument(2, &third);
    // Only prepared documents print.
    ASSERT_TRUE(PumpUntil(
        [&] { return first->IsConvertible() && second->IsConvertible() && third->IsConvertible(); },
        30000));
    first->SetStateBits(dsPrinting);
    third->SetStateBits(dsPrinting);

    // "No" keeps that printing document and closes the others, asking for each printer.
    Answer([](const std::string&) { return mrNo; });
    module->actDeleteAll->Execute();
    EXPECT_EQ(asked.size(), 2u);
    ASSERT_EQ(main->GetTabCount(), 2);
    EXPECT_EQ(main->Documents()->Count(), 2);
    EXPECT_EQ(main->tabFiles->Tabs()->Strings(0), "doc0.pdf");
    EXPECT_EQ(main->tabFiles->Tabs()->Strings(1), "doc2.pdf");

    // Yes to All on the first question closes every printing document without more.
    asked.clear();
    Answer([](const std::string&) { return mrYesToAll; });
    FindMenuItem(main->MainMenu->Items(), "mnuCloseAll")->Click();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], KIVUTILS::FormatString(main->Text("wrnFileClose1"), "doc2.pdf"));
    EXPECT_EQ(main->GetTabCount(), 0);
    EXPECT_EQ(main->Documents()->Count(), 0);

    // While a conversion runs: one question; refusing it ends the whole operation, and tab i
    // and record i stay the same document.
    Open(MakePdfs(3, "run"));
    module->SetAppState(kStateRunInProgress);
    asked.clear();
    Answer([](const std::string&) { return mrNo; });
    module->actDeleteAll->Execute();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], main->Text("wrnFileClose2"));
    ASSERT_EQ(main->GetTabCount(), 3);
    ASSERT_EQ(main->Documents()->Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(main->tabFiles->Tabs()->Strings(i), main->Documents()->Get(i)->GetDisplayName());
    Answer([](const std::string&) { return mrYes; });
    module->actDeleteAll->Execute();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(main->GetTabCount(), 0);
    module->ClearAppState(kStateRunInProgress);
}

TEST_F(Tabs, TheStatusLineCountsADocumentOnceItHasStoppedPreparing) {
    // A document named on the command line, as a user starts the program with one.
    Start({MakePdf(dir / "ready.pdf")});
    ASSERT_TRUE(PumpUntil([&] { return main->GetTabCount() == 1; }, 30000));
    TDocumentInfo* record = nullptr;
    main->GetDocument(0, &record);
    ASSERT_TRUE(PumpUntil([&] { return record->IsConvertible(); }, 30000));
    const std::string expected = KIVUTILS::FormatString(main->Text("capNoteStatus1"), "1", "1");
    EXPECT_TRUE(PumpUntil([&] { return main->LabelAppStatus->Caption() == expected; }, 10000))
        << main->LabelAppStatus->Caption();
    // The end of parsing, which updates the line too, can come before the document stops
    // preparing; the notice of that end must bring the line up to date by itself.
    main->LabelAppStatus->SetCaption(
        KIVUTILS::FormatString(main->Text("capNoteStatus1"), "1", "0"));
    main->Perform(WM_DOCSTATECHANGED, record->Id, MakeDocStateParam(dskPreparing, kPhaseEnd));
    EXPECT_EQ(main->LabelAppStatus->Caption(), expected);
}

TEST_F(Tabs, ALanguageChangeRecaptionsTheWindowItsMenusAndActions) {
    Start({});
    Open({MakePdf(dir / "one.pdf")});
    TDocumentInfo* record = nullptr;
    main->GetDocument(0, &record);
    ASSERT_TRUE(PumpUntil([&] { return record->IsConvertible(); }, 30000));
    TsiLangDispatcher* d = TsiLangDispatcher::Global();
    const int language = d->ActiveLanguage();
    TMenuItem* file = main->MainMenu->Items()->Items(0);
    EXPECT_EQ(file->Caption(), "File");
    d->SetActiveLanguage(3); // German
    EXPECT_EQ(main->btnConvert->Caption(), "Jetzt konvertieren!");
    EXPECT_EQ(main->Label2->Caption(), "Ausgabeordner:");
    EXPECT_EQ(main->PanelRename->Caption(), "Umbenennen");
    EXPECT_EQ(main->PanelExtractImages->Caption(), "Bilder extrahieren");
    EXPECT_EQ(file->Caption(), "Datei");
    EXPECT_EQ(module->actAddFiles->Caption(), "Datei(en) hinzufügen...");
    EXPECT_EQ(main->FrameExtractImages->btnExtract->Caption(), "Bilder extrahieren!");
    // Hidden buttons stay hidden and the strip's buttons keep their glyphs.
    EXPECT_FALSE(main->btnCloseFile->Visible());
    EXPECT_FALSE(main->btnAbout->Visible());
    EXPECT_EQ(main->btnAddTab->Caption(), "+");
    EXPECT_EQ(main->btnAddFiles->Caption(), "Datei(en) hinzufügen...");
    EXPECT_EQ(main->LabelAppStatus->Caption(),
              KIVUTILS::FormatString(main->Text("capNoteStatus1"), "1", "1"));
    // The menu bar shows the new captions.
    QMenuBar* bar = main->MainMenu->MenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->actions().at(0)->text().remove('&').toStdString(), "Datei");
    // During an extraction both buttons keep reading Stop in the new language.
    module->SetAppState(kStateExtraction);
    d->SetActiveLanguage(1);
    d->SetActiveLanguage(3);
    EXPECT_EQ(main->FrameExtractImages->btnExtract->Caption(), main->Text("btnStopExtract"));
    EXPECT_EQ(main->btnConvert->Caption(), main->Text("btnStopExtract"));
    module->ClearAppState(kStateExtraction);
    d->SetActiveLanguage(language);
    EXPECT_EQ(main->btnConvert->Caption(), "Convert Now!");
    EXPECT_EQ(file->Caption(), "File");
}

TEST_F(Tabs, MenuItemsShowTheirPicturesAndTheFilesMenuItsDocuments) {
    Start({});
    Open(MakePdfs(2));
    EXPECT_EQ(main->MainMenu->Images, main->ilControls16);
    EXPECT_EQ(main->ilControls16->Count(), 10);
    EXPECT_EQ(main->TabImages->Count(), mainimages::kIconError + 1);
    EXPECT_EQ(module->actPrint->ImageIndex, 9);
    std::vector<int> images;
    bool ownerDrawn = false;
    vcl::PopupHook previous = vcl::SetPopupHook([&](TPopupMenu* menu, int, int) -> TMenuItem* {
        for (int i = 0; i < menu->Items()->Count(); ++i)
            images.push_back(menu->Items()->Items(i)->ImageIndex);
        ownerDrawn = main->PopupMenuFiles->HasItemDrawHandler(menu->Items()->Items(1));
        return nullptr;
    });
    main->btnMenuFiles->Click();
    vcl::SetPopupHook(previous);
    EXPECT_EQ(images, (std::vector<int>{0, 0})) << "the PDF icon";
    EXPECT_TRUE(ownerDrawn) << "the selected document's item is drawn bold by the window";
}

// A language file that lacks texts: the window shows the default language's text where the
// chosen one lacks it, its own stored English where the file lacks it altogether, and goes on.
TEST_F(Tabs, ALanguageFileMissingTextsFallsBackToEnglish) {
    TsiLangDispatcher* d = TsiLangDispatcher::Global();
    const int language = d->ActiveLanguage();
    std::ifstream in(FOLIOPORT_LANG_FILE_PATH, std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    // Dropped from German only, from every language, and a whole German section.
    const std::vector<std::string> germanOnly = {"btnStartConvert", "btnConvert.Caption",
                                                 "mnuFile.Caption", "hintConvertFailed"};
    const std::vector<std::string> everywhere = {"hintOpenFailed", "capNoteStatus1"};
    std::istringstream lines(whole.str());
    std::string line, section, trimmed;
    while (std::getline(lines, line)) {
        if (line.rfind('[', 0) == 0)
            section = line;
        const std::string key = line.substr(0, line.find('='));
        const bool german = section.find(":German]") != std::string::npos;
        const auto in = [&](const std::vector<std::string>& keys) {
            return std::find(keys.begin(), keys.end(), key) != keys.end();
        };
        if ((german && in(germanOnly)) || in(everywhere) || section == "[TFrameExtract:German]")
            continue;
        trimmed += line + "\n";
    }
    d->LoadAllFromText(trimmed, "trimmed language file");
    struct Restore {
        TsiLangDispatcher* d;
        int language;
        ~Restore() {
            d->LoadAllFromFile(FOLIOPORT_LANG_FILE_PATH);
            d->SetActiveLanguage(language);
        }
    } restore{d, language};

    Start({});
    Open({MakePdf(dir / "one.pdf")});
    TDocumentInfo* record = nullptr;
    main->GetDocument(0, &record);
    ASSERT_TRUE(PumpUntil([&] { return record->IsConvertible(); }, 30000));
    d->SetActiveLanguage(3); // German
    EXPECT_EQ(main->btnConvert->Caption(), "Convert Now!");
    EXPECT_EQ(main->MainMenu->Items()->Items(0)->Caption(), "File");
    EXPECT_EQ(main->FrameExtractImages->LabelDestFolder->Caption(), "Destination folder");
    EXPECT_EQ(main->FrameExtractImages->chExtractMakeFolder->Caption(),
              "Make picture folders for each document");
    // What the file still has stays German.
    EXPECT_EQ(main->PanelRename->Caption(), "Umbenennen");
    EXPECT_EQ(module->actAddFiles->Caption(), "Datei(en) hinzufügen...");

    // The tab hint: English frame around the German reason, then the stored English text.
    record->SetStateBits(dsError | dsConvertError);
    record->SetProgress(KIVCONV_E_TIMEOUT);
    EXPECT_NE(main->TabHint(0).find(
                  "Not converted: Die Konvertierung dauerte zu lange und wurde abgebrochen."),
              std::string::npos)
        << main->TabHint(0);
    record->ClearStateBits(dsConvertError);
    record->SetStateBits(dsPrepareError);
    EXPECT_NE(main->TabHint(0).find("The document could not be opened"), std::string::npos)
        << main->TabHint(0);
    record->ClearStateBits(dsError | dsPrepareError);
    // A text no language has: the status line shows the window's stored English.
    EXPECT_EQ(main->LabelAppStatus->Caption(),
              "Note: 1 file(s) opened, 1 file(s) available for conversion");
    module->actNextPage->Execute();
    d->SetActiveLanguage(1);
    EXPECT_EQ(main->btnConvert->Caption(), "Convert Now!");
    EXPECT_TRUE(main->Visible());
}
