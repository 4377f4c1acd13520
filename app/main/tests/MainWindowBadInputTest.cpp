// What the main window meets at its edges: hundreds of files at once, closing while a
// conversion, a print job and an extraction run, and a damaged settings store.
#include "app/dialogs/MessageText.h"
#include "app/extraction/FrameExtract.h"
#include "app/main/tests/MainWindowFixture.h"
#include "app/print/PrintAction.h"

using namespace apptest_main;

namespace {

class Edges : public MainWindow {
protected:
    void Count() {
        TFormMessageDlg::ShowHook = [this](TFormMessageDlg* d) {
            texts.push_back(d->edMsg->Text());
            d->SetModalResult(mrYes);
        };
    }
    std::vector<std::string> texts;
};

} // namespace

TEST_F(Edges, HundredsOfFilesOpenTheFirstTenWithOneWarning) {
    Start({});
    Count();
    TStringList files;
    for (int i = 0; i < 300; ++i)
        files.Add(i < 12 ? MakePdf(dir / ("many" + std::to_string(i) + ".pdf"))
                         : (dir / ("missing" + std::to_string(i) + ".pdf")).string());
    main->OpenFiles(&files);
    EXPECT_EQ(main->GetTabCount(), kMaxOpenDocuments);
    EXPECT_EQ(main->Documents()->Count(), kMaxOpenDocuments);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(main->Text("warnFilesLimit").substr(0, 10), 0), 0u);
    // Full: one more file is refused with the same warning and nothing opens.
    TStringList more;
    more.Add(MakePdf(dir / "one-more.pdf"));
    main->OpenFiles(&more);
    EXPECT_EQ(main->GetTabCount(), kMaxOpenDocuments);
    EXPECT_EQ(texts.size(), 2u);
}

TEST_F(Edges, ClosingWhileConvertingPrintingAndExtractingEndsCleanly) {
    Start({});
    Count();
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i)
        paths.push_back(MakePdf(dir / ("busy" + std::to_string(i) + ".pdf")));
    OpenPrepared(paths);
    module->PrintAction->Bindings.PrinterCount = [] { return 1; };
    TPrintRangeDialog::ExecuteHook = [&](TPrintRangeDialog& d) {
        d.OutputFileName = (dir / "printing.pdf").string();
        return true;
    };
    module->actToTXT->Execute();
    main->btnConvert->Click();
    EXPECT_TRUE(module->HasAppState(kStateRunInProgress));
    main->btnPrint->Click();
    TPrintRangeDialog::ExecuteHook = nullptr;

    const DWORD start = GetTickCount();
    main->Close();
    EXPECT_TRUE(ApplicationClosing);
    EXPECT_LT(GetTickCount() - start, 30000u) << "closing does not hang";
    // Nothing is shown after the close: no end-of-run message for the stopped run.
    const size_t before = texts.size();
    PumpUntil([] { return false; }, 800);
    EXPECT_EQ(texts.size(), before);
}

TEST_F(Edges, ADamagedSettingsStoreStartsWithTheDefaults) {
    // The user's hive is garbage: the store sets it aside and the window starts as new.
    fs::create_directories(ProgramEnvironment::root / "registry");
    std::ofstream(ProgramEnvironment::root / "registry" / "HKCU.reg", std::ios::binary)
        << "\x01\x02[HKEY_CURRENT_USER\\Software\\Dravemont\n\"OutputPath\"=dword:zz\n";
    Start({});
    EXPECT_TRUE(main->Visible());
    EXPECT_EQ(main->CurrentTarget(), fcPDF);
}
