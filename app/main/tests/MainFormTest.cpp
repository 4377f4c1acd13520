// The main window with the real services, registered at start-up into a private registry
// store: a PDF given as argument gets its tab, a conversion writes the output file and ends
// with the end-of-run message; and the converter library's working copy.
#include "app/dialogs/FailureTexts.h"
#include "app/dialogs/MessageText.h"
#include "app/main/tests/MainWindowFixture.h"
#include "app/preview/FramePreview.h"
#include "app/preview/ImageView5.h"
#include "components/KivStrings.h"
#include "platform/skin/SkinControls.h"
#include "platform/vcl/Menus.h"

#include <iterator>

using namespace apptest_main;

namespace {
::testing::Environment* const kProgramEnv =
    ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);
} // namespace

TEST(ProgramStartup, RegistersTheServicesAndTheConverterLibraryWorkingCopy) {
    EXPECT_TRUE(ProgramEnvironment::failed.empty())
        << "first failed module: " << ProgramEnvironment::failed.front();
    AppServices::KivOfficeUniversalConverter converter;
    EXPECT_EQ(converter.Create(), S_OK);
    AppServices::KivOfficeFormatChecker checker;
    EXPECT_EQ(checker.Create(), S_OK);

    TConverterLibraryPaths stored, working;
    const std::string folder = BuildConverterLibraryPaths(stored, working, true);
    EXPECT_EQ(fs::path(folder), ProgramEnvironment::root / "data" / "Dravemont" / "Temp");
    EXPECT_EQ(fs::path(stored[0]), fs::path(FOLIOPORT_MODULES_DIR) / "fb2porter.so");
    ASSERT_TRUE(fs::exists(working[0])) << "the working copy registered itself";
    // Libraries whose stored copy is absent are skipped.
    for (int i = 1; i < kConverterLibraryCount; ++i)
        EXPECT_FALSE(fs::exists(working[i])) << working[i];

    // At exit the working copy goes and the stored copy is registered again.
    RestoreConverterLibraries();
    EXPECT_FALSE(fs::exists(working[0]));
    RegisterConverterLibraries();
    EXPECT_TRUE(fs::exists(working[0]));
}

TEST_F(MainWindow, OpensThePdfOfTheCommandLineAndConvertsIt) {
    const std::string pdf = MakePdf(dir / "sample.pdf");
    Start({pdf});
    // The start-up tasks open the queued file once the window is visible.
    ASSERT_TRUE(PumpUntil([&] { return main->GetTabCount() == 1; }, 20000));
    EXPECT_TRUE(main->tabFiles->Visible());
    EXPECT_EQ(main->tabFiles->Tabs()->Strings(0).rfind("sample.pdf", 0), 0u);
    EXPECT_EQ(main->tabFiles->TabIndex(), 0);
    EXPECT_EQ(main->CurrentTarget(), fcPDF);
    EXPECT_TRUE(main->btnToPDF->Down());
    TDocumentInfo* record = nullptr;
    ASSERT_EQ(main->GetDocument(0, &record) & 1, 1);
    EXPECT_EQ(record->SourceFormat(), fcPDF);
    ASSERT_TRUE(PumpUntil([&] { return record->IsConvertible(); }, 60000));
    // The preview shows it (the queued file opens once the window's first show is over).
    EXPECT_TRUE(PumpUntil([&] { return main->Preview()->ImageView->PaintCount > 0; }, 20000));
    // Prepared: the tab shows the plain name again.
    EXPECT_TRUE(PumpUntil([&] { return main->tabFiles->Tabs()->Strings(0) == "sample.pdf"; }, 5000))
        << main->tabFiles->Tabs()->Strings(0);

    // To TXT: the button of that target is the one shown pressed.
    module->actToTXT->Execute();
    EXPECT_EQ(main->CurrentTarget(), fcTXT);
    EXPECT_TRUE(main->btnToTXT->Down());
    EXPECT_FALSE(main->btnToPDF->Down());
    EXPECT_NE(main->LabelAppStatus->Caption().find('1'), std::string::npos);

    int shown = 0;
    uint8_t kind = 255;
    TFormMessageDlg::ShowHook = [&](TFormMessageDlg* d) {
        ++shown;
        kind = d->Kind();
        d->SetModalResult(mrCancel);
    };
    main->btnConvert->Click();
    EXPECT_TRUE(module->HasAppState(kStateRunInProgress) || shown > 0);
    EXPECT_EQ(main->RunTotal(), 1);
    ASSERT_TRUE(PumpUntil([&] { return shown > 0; }, 120000));
    EXPECT_EQ(kind, kMsgInformation) << "a run without failures ends with its information";
    EXPECT_EQ(main->RunFailed(), 0);
    std::string written;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir / "out", ec))
        written += e.path().filename().string() + " ";
    EXPECT_TRUE(fs::exists(dir / "out" / "sample.txt")) << "written: " << written;
    EXPECT_FALSE(module->HasAppState(kStateRunInProgress));
    EXPECT_FALSE(module->HasAppState(kStateEndMessagePending));
    EXPECT_TRUE(main->btnConvert->Enabled());
    EXPECT_EQ(main->btnConvert->Caption(), main->Text("btnStartConvert"));
    EXPECT_FALSE(record->HasState(dsSelectedForRun | dsConverting));
}

TEST_F(MainWindow, RefusesAFileItCannotReadWithOneMessageAndKeepsTheOthers) {
    const std::string pdf = MakePdf(dir / "good.pdf");
    const fs::path sheet = dir / "table.xyz";
    std::ofstream(sheet) << "\x01\x02 not a document";
    Start({});
    std::vector<std::string> messages;
    TFormMessageDlg::ShowHook = [&](TFormMessageDlg* d) {
        messages.push_back(std::to_string(d->Kind()));
        d->SetModalResult(mrOk);
    };
    TStringList files;
    files.Add(sheet.string());
    files.Add(pdf);
    main->OpenFiles(&files);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(main->GetTabCount(), 1);
    // The same file again selects its tab and opens nothing.
    main->OpenFiles(&files);
    EXPECT_EQ(main->GetTabCount(), 1);
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(MainWindow, ConvertWithoutDocumentsAsksForFilesInsteadOfAMessage) {
    Start({});
    int shown = 0;
    TFormMessageDlg::ShowHook = [&](TFormMessageDlg* d) {
        ++shown;
        d->SetModalResult(mrCancel);
    };
    main->btnConvert->Click();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(module->Events->EventTimer->Tag(), static_cast<intptr_t>(WM_RUNADDFILES));
    EXPECT_TRUE(module->Events->EventTimer->Enabled());
    EXPECT_FALSE(module->HasAppState(kStateRunInProgress));
    module->Events->EventTimer->SetEnabled(false); // no dialog in the test
}

TEST_F(MainWindow, ClosingTheLastTabLeavesNoDocument) {
    Start({});
    TStringList files;
    files.Add(MakePdf(dir / "one.pdf"));
    files.Add(MakePdf(dir / "two.pdf"));
    main->OpenFiles(&files);
    ASSERT_EQ(main->GetTabCount(), 2);
    EXPECT_EQ(main->tabFiles->TabIndex(), 1);
    main->CloseDocument(kCurrentTab);
    EXPECT_EQ(main->GetTabCount(), 1);
    EXPECT_EQ(main->Documents()->Count(), 1);
    EXPECT_EQ(main->tabFiles->Tabs()->Strings(0), "one.pdf");
    main->CloseDocument(kAllTabs);
    EXPECT_EQ(main->GetTabCount(), 0);
    EXPECT_EQ(main->Documents()->Count(), 0);
    EXPECT_FALSE(main->tabFiles->Visible());
}

TEST_F(MainWindow, AnOutputFolderThatCannotBeMadeStopsTheRunWithOneError) {
    Start({});
    TDocumentInfo* record = OpenPrepared({MakePdf(dir / "doc.pdf")}).at(0);
    ASSERT_TRUE(record->IsConvertible());
    std::ofstream(dir / "plain-file") << "x";
    main->txtOutputPath->SetText((dir / "plain-file" / "out").string());
    std::vector<uint8_t> kinds;
    TFormMessageDlg::ShowHook = [&](TFormMessageDlg* d) {
        kinds.push_back(d->Kind());
        d->SetModalResult(mrOk);
    };
    main->btnConvert->Click();
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(kinds[0], kMsgError);
    EXPECT_FALSE(module->HasAppState(kStateRunInProgress));
    EXPECT_FALSE(record->HasState(dsSelectedForRun));
    EXPECT_EQ(main->btnConvert->Caption(), main->Text("btnStartConvert"));
    // The button still starts runs: with a good folder the same click converts.
    main->txtOutputPath->SetText((dir / "out").string());
    kinds.clear();
    main->btnConvert->Click();
    ASSERT_TRUE(PumpUntil([&] { return !kinds.empty(); }, 120000));
    EXPECT_TRUE(fs::exists(dir / "out" / "doc.pdf"));
}

TEST_F(MainWindow, TheFilesMenuListsTheTabsAndSelectsOne) {
    Start({});
    TStringList files;
    files.Add(MakePdf(dir / "first.pdf"));
    files.Add(MakePdf(dir / "second.pdf"));
    main->OpenFiles(&files);
    ASSERT_EQ(main->tabFiles->TabIndex(), 1);
    std::vector<std::string> captions;
    std::vector<bool> checks;
    vcl::PopupHook previous = vcl::SetPopupHook([&](TPopupMenu* menu, int, int) -> TMenuItem* {
        for (int i = 0; i < menu->Items()->Count(); ++i) {
            captions.push_back(menu->Items()->Items(i)->Caption());
            checks.push_back(menu->Items()->Items(i)->Checked());
        }
        return menu->Items()->Items(0);
    });
    main->btnMenuFiles->Click();
    PumpUntil([&] { return main->tabFiles->TabIndex() == 0; }, 2000);
    vcl::SetPopupHook(previous);
    EXPECT_EQ(captions, (std::vector<std::string>{"first.pdf", "second.pdf"}));
    EXPECT_EQ(checks, (std::vector<bool>{false, true}));
    EXPECT_EQ(main->tabFiles->TabIndex(), 0);
}

TEST_F(MainWindow, AnOutputFolderThatCannotBeWrittenIsNamedBeforeAnyRun) {
    Start({});
    TDocumentInfo* record = OpenPrepared({MakePdf(dir / "doc.pdf")}).at(0);
    ASSERT_TRUE(record->IsConvertible());
    // A folder even the superuser may not write to.
    main->txtOutputPath->SetText("/proc/self");
    std::vector<std::string> texts;
    TFormMessageDlg::ShowHook = [&](TFormMessageDlg* d) {
        texts.push_back(d->edMsg->Caption());
        d->SetModalResult(mrOk);
    };
    main->btnConvert->Click();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0],
              KIVUTILS::FormatString(appdlg::CommonText("errOutputFolder"), "/proc/self/"));
    EXPECT_FALSE(module->HasAppState(kStateRunInProgress));
    EXPECT_EQ(main->btnConvert->Caption(), main->Text("btnStartConvert"));
}

TEST_F(MainWindow, ADocumentThatCannotBeOpenedIsNamedAndTheOthersOpen) {
    const std::string good = MakePdf(dir / "good.pdf");
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const fs::path cut = dir / "cut.pdf";
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    Start({});
    std::vector<std::string> texts;
    TFormMessageDlg::ShowHook = [&](TFormMessageDlg* d) {
        texts.push_back(d->edMsg->Caption());
        d->SetModalResult(mrOk);
    };
    TStringList files;
    files.Add(cut.string());
    files.Add(good);
    main->OpenFiles(&files);
    EXPECT_EQ(main->GetTabCount(), 1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], appdlg::CommonText("errOpenFailed") + "\n" + cut.string());
}
