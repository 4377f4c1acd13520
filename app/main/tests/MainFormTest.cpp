// The main window with the real services, registered at start-up into a private registry
// store: a PDF given as argument gets its tab, a conversion writes the output file and ends
// with the end-of-run message; and the converter library's working copy.
#include "app/main/MainForm.h"
#include "app/dialogs/DialogEnv.h"
#include "app/dialogs/FailureTexts.h"
#include "app/dialogs/MessageDlg.h"
#include "app/dialogs/MessageText.h"
#include "app/main/AppDataModule.h"
#include "app/main/ConverterLibraries.h"
#include "app/main/ProgramFlags.h"
#include "app/main/Startup.h"
#include "app/preparation/DocumentPrepare.h"
#include "app/shell/LanguageData.h"
#include "app/shell/SkinData.h"
#include "components/KivRegistry.h"
#include "components/KivStrings.h"
#include "platform/com/Activation.h"
#include "platform/skin/SkinControls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Threads.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPdfWriter>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Runs the message loop until `done` answers true or the time is up. The condition is asked before
// the clock, so one that already holds succeeds even with a limit of 0. The loop has to run here
// because the work waited for reports back to the main thread through it.
template <typename F> bool PumpUntil(F done, int ms) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > static_cast<DWORD>(ms))
            return false;
        Application->ProcessMessages();
        Sleep(2);
    }
    return true;
}

// The start-up of the program, once: private store and data folders, language and skin,
// the modules registered as the program registers them.
class ProgramEnvironment : public ::testing::Environment {
public:
    // Follows an order: the variables that redirect storage, then Application, language and skin,
    // then the message hooks, and the registrations last. The registrations write to the store, so
    // they must not run before it points below root.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "appmain-window-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        fs::create_directories(root / "home");
        ::setenv("FOLIOPORT_REGISTRY", (root / "registry").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("FOLIOPORT_MODULES", FOLIOPORT_MODULES_DIR, 1);
        Application->Initialize();
        std::string lang = FOLIOPORT_LANG_FILE_PATH;
        language = new TLanguageData(Application, lang.substr(0, lang.size() - 4));
        LanguageData = language;
        skin = new TSkinData(Application);
        SkinData = skin;
        appdlg::SetSkinData(skin->GlobalSkinData);
        BindMessageHooks();
        RegisterConverterLibraries();
        // Failures are kept, not asserted, so that a test can name the module that failed.
        failed = RegisterServiceModules();
    }
    // The converter libraries are restored first, while the store and the working copies still
    // exist. The dialogs then drop the skin before it is deleted, and root is removed last,
    // because all the rest lives in it.
    void TearDown() override {
        RestoreConverterLibraries();
        appdlg::SetSkinData(nullptr);
        delete skin;
        SkinData = nullptr;
        delete language;
        LanguageData = nullptr;
        OleUninitialize();
        fs::remove_all(root);
    }
    // Static, so the tests can reach root and failed without the environment object, which belongs
    // to the test framework.
    static inline fs::path root;
    static inline std::vector<std::string> failed;
    TLanguageData* language = nullptr;
    TSkinData* skin = nullptr;
};

::testing::Environment* const kProgramEnv =
    ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

std::string MakePdf(const fs::path& path) {
    QPdfWriter writer(QString::fromStdString(path.string()));
    QPainter painter(&writer);
    painter.drawText(200, 400, QStringLiteral("A page to convert"));
    // Ending the painter completes the document, so the file is whole before its path is handed
    // out.
    painter.end();
    return path.string();
}

// Gives each test its own folder and builds the module and the window only in Start, so a test can
// prepare files or arguments beforehand.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ApplicationClosing = false;
        // Cleared so that the check in Start proves this test's own module found the services, not
        // an earlier one.
        ModulesPresent = false;
        dir = ProgramEnvironment::root /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir);
        // Each case starts from the default output folder.
        KivRegistry(HKEY_CURRENT_USER, "Software\\Dravemont\\Paperwick\\")
            .DeleteValue("OutputPath");
    }
    void TearDown() override {
        // Comes first: the hooks hold references to local variables of the test body, which has
        // already ended, so a message shown while closing must not reach them.
        TFormMessageDlg::ShowHook = nullptr;
        // Null when the test stopped before Start had built the window.
        if (main) {
            bool can = true;
            main->Form_CloseQuery(main, can);
            TCloseAction action = caFree;
            main->Form_Close(main, action);
            // Preparation threads end once their documents are cancelled.
            PumpUntil([] { return TDocumentPrepare_Running() == 0; }, 30000);
        }
        // The window goes before the module it was built after, and only after the wait above.
        delete main;
        delete module;
    }
    static int TDocumentPrepare_Running();

    // Builds the module with the given command line, then the window, and shows it. The output
    // folder read at first show is checked before it is replaced by one inside the test's folder,
    // so the results of different tests do not mix. That folder is not created here; the run has
    // to make it.
    void Start(const std::vector<std::string>& arguments) {
        module = new TAppDataModule(Application, arguments);
        main = new TfrmMain(Application);
        ASSERT_TRUE(ModulesPresent);
        main->Show();
        // The folder of the settings (or the default) is read when the window first shows.
        EXPECT_EQ(fs::path(main->txtOutputPath->Text()),
                  ProgramEnvironment::root / "home" / "Dravemont" / "Paperwick");
        main->txtOutputPath->SetText((dir / "out").string());
    }

    // Opens a fresh PDF and waits until it can be converted; null when it never could.
    TDocumentInfo* OpenReadyPdf(const std::string& name) {
        TStringList files;
        files.Add(MakePdf(dir / name));
        main->OpenFiles(&files);
        TDocumentInfo* record = nullptr;
        // The newest document is the last tab. The lowest bit of the answer says whether `record`
        // was filled, and it is tested first, so the wait never looks through a null pointer.
        if ((main->GetDocument(main->GetTabCount() - 1, &record) & 1) != 1 ||
            !PumpUntil([&] { return record->IsConvertible(); }, 60000))
            return nullptr;
        return record;
    }

    fs::path dir;
    TAppDataModule* module = nullptr;
    TfrmMain* main = nullptr;
};

} // namespace

int MainWindow::TDocumentPrepare_Running() {
    return TDocumentPrepare::RunningCount();
}

// Works on what the environment registered and needs no window: both services can be created, the
// working copy is there, and restoring and registering again removes it and brings it back.
TEST(ProgramStartup, RegistersTheServicesAndTheConverterLibraryWorkingCopy) {
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ProgramEnvironment::failed.empty())
        << "first failed module: " << ProgramEnvironment::failed.front();
    AppServices::KivOfficeUniversalConverter converter;
    EXPECT_EQ(converter.Create(), S_OK);
    AppServices::KivOfficeFormatChecker checker;
    EXPECT_EQ(checker.Create(), S_OK);

    // The two arrays run in parallel: working[i] is the copy made of stored[i].
    TConverterLibraryPaths stored, working;
    const std::string folder = BuildConverterLibraryPaths(stored, working, true);
    EXPECT_EQ(fs::path(folder), ProgramEnvironment::root / "data" / "Dravemont" / "Temp");
    // Index 0 is the one library whose stored copy this test expects to find.
    EXPECT_EQ(fs::path(stored[0]), fs::path(FOLIOPORT_MODULES_DIR) / "fb2porter.so");
    ASSERT_TRUE(fs::exists(working[0])) << "the working copy registered itself";
    // Libraries whose stored copy is absent are skipped.
    for (int i = 1; i < kConverterLibraryCount; ++i)
        EXPECT_FALSE(fs::exists(working[i])) << working[i];

    // At exit the working copy goes and the stored copy is registered again.
    RestoreConverterLibraries();
    EXPECT_FALSE(fs::exists(working[0]));
    // The registration is shared by the whole test program, so it is put back for the tests that
    // follow.
    RegisterConverterLibraries();
    EXPECT_TRUE(fs::exists(working[0]));
}

// Follows one document all the way: queued by the command line, opened by the start-up tasks,
// prepared, given another target, converted, and reported by the closing message.
TEST_F(MainWindow, OpensThePdfOfTheCommandLineAndConvertsIt) {
    const std::string pdf = MakePdf(dir / "sample.pdf");
    Start({pdf});
    // The start-up tasks open the queued file once the window is visible.
    ASSERT_TRUE(PumpUntil([&] { return main->GetTabCount() == 1; }, 20000));
    EXPECT_TRUE(main->tabFiles->Visible());
    // Compares the beginning only, because the tab may show more than the name until the document
    // is prepared.
    EXPECT_EQ(main->tabFiles->Tabs()->Strings(0).rfind("sample.pdf", 0), 0u);
    EXPECT_EQ(main->tabFiles->TabIndex(), 0);
    EXPECT_EQ(main->CurrentTarget(), fcPDF);
    EXPECT_TRUE(main->btnToPDF->Down());
    TDocumentInfo* record = nullptr;
    ASSERT_EQ(main->GetDocument(0, &record) & 1, 1);
    EXPECT_EQ(record->SourceFormat(), fcPDF);
    ASSERT_TRUE(PumpUntil([&] { return record->IsConvertible(); }, 60000));
    // Prepared: the tab shows the plain name again.
    EXPECT_TRUE(PumpUntil([&] { return main->tabFiles->Tabs()->Strings(0) == "sample.pdf"; }, 5000))
        << main->tabFiles->Tabs()->Strings(0);

    // To TXT: the button of that target is the one shown pressed.
    module->actToTXT->Execute();
    EXPECT_EQ(main->CurrentTarget(), fcTXT);
    EXPECT_TRUE(main->btnToTXT->Down());
    EXPECT_FALSE(main->btnToPDF->Down());
    // Looks for the digit alone, so the wording of the status line does not matter.
    EXPECT_NE(main->LabelAppStatus->Caption().find('1'), std::string::npos);

    int shown = 0;
    uint8_t kind = 255;
    // Stands in for the user: it notes the dialog's kind and answers at once, so nothing waits for
    // a click.
    TFormMessageDlg::ShowHook = [&](TFormMessageDlg* d) {
        ++shown;
        kind = d->Kind();
        d->SetModalResult(mrCancel);
    };
    main->btnConvert->Click();
    // A short run may be over by the time the click returns; then the message has been shown
    // instead of the state being set.
    EXPECT_TRUE(module->HasAppState(kStateRunInProgress) || shown > 0);
    EXPECT_EQ(main->RunTotal(), 1);
    ASSERT_TRUE(PumpUntil([&] { return shown > 0; }, 120000));
    EXPECT_EQ(kind, kMsgInformation) << "a run without failures ends with its information";
    EXPECT_EQ(main->RunFailed(), 0);
    std::string written;
    std::error_code ec;
    // The listing only serves the failure text below. With the error code a missing folder gives
    // an empty list instead of an exception.
    for (const auto& e : fs::directory_iterator(dir / "out", ec))
        written += e.path().filename().string() + " ";
    EXPECT_TRUE(fs::exists(dir / "out" / "sample.txt")) << "written: " << written;
    // A finished run must leave nothing behind: both states are cleared and the button is enabled
    // with its starting caption, ready for another run.
    EXPECT_FALSE(module->HasAppState(kStateRunInProgress));
    EXPECT_FALSE(module->HasAppState(kStateEndMessagePending));
    EXPECT_TRUE(main->btnConvert->Enabled());
    EXPECT_EQ(main->btnConvert->Caption(), main->Text("btnStartConvert"));
    EXPECT_FALSE(record->HasState(dsSelectedForRun | dsConverting));
}

// The unreadable file comes first in the list, so the test also shows that opening goes on after
// it.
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
    // The second call adds one message, for the unreadable file again; the PDF that is already
    // open causes none.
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
    // The request to add files is left with the event timer, its Tag naming the message to run, so
    // the test can see it without a file dialog opening.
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
    // The file opened last is the selected one, so closing the current tab below must leave
    // "one.pdf".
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
    TDocumentInfo* record = OpenReadyPdf("doc.pdf");
    ASSERT_NE(record, nullptr);
    // A regular file stands where a folder would be needed, so the folder below it cannot be made,
    // whoever runs the test.
    std::ofstream(dir / "plain-file") << "x";
    main->txtOutputPath->SetText((dir / "plain-file" / "out").string());
    std::vector<uint8_t> kinds;
    TFormMessageDlg::ShowHook = [&](TFormMessageDlg* d) {
        kinds.push_back(d->Kind());
        d->SetModalResult(mrOk);
    };
    main->btnConvert->Click();
    // Must stop the test when it fails, because kinds[0] is read next.
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(kinds[0], kMsgError);
    EXPECT_FALSE(module->HasAppState(kStateRunInProgress));
    EXPECT_FALSE(record->HasState(dsSelectedForRun));
    EXPECT_EQ(main->btnConvert->Caption(), main->Text("btnStartConvert"));
    // The button still starts runs: with a good folder the same click converts.
    main->txtOutputPath->SetText((dir / "out").string());
    // Emptied so that the wait below sees the message of the second run, not the one already
    // counted.
    kinds.clear();
    main->btnConvert->Click();
    ASSERT_TRUE(PumpUntil([&] { return !kinds.empty(); }, 120000));
    // The target is still PDF, so the result has the name of its source and differs only in the
    // folder.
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
    // Takes the place of the popup: it notes the captions and check marks as offered, then answers
    // the first item as if the user had picked it.
    vcl::PopupHook previous = vcl::SetPopupHook([&](TPopupMenu* menu, int, int) -> TMenuItem* {
        for (int i = 0; i < menu->Items()->Count(); ++i) {
            captions.push_back(menu->Items()->Items(i)->Caption());
            checks.push_back(menu->Items()->Items(i)->Checked());
        }
        return menu->Items()->Items(0);
    });
    main->btnMenuFiles->Click();
    // The choice may take effect only through the message loop. The result is not used here, since
    // the tab index is checked again at the end.
    PumpUntil([&] { return main->tabFiles->TabIndex() == 0; }, 2000);
    // Put back before the checks, because the hook refers to this test's local vectors.
    vcl::SetPopupHook(previous);
    EXPECT_EQ(captions, (std::vector<std::string>{"first.pdf", "second.pdf"}));
    // Noted before the choice took effect, so the mark is still on the second file, the tab
    // selected at that time.
    EXPECT_EQ(checks, (std::vector<bool>{false, true}));
    EXPECT_EQ(main->tabFiles->TabIndex(), 0);
}

TEST_F(MainWindow, AnOutputFolderThatCannotBeWrittenIsNamedBeforeAnyRun) {
    Start({});
    ASSERT_NE(OpenReadyPdf("doc.pdf"), nullptr);
    // A folder even the superuser may not write to.
    main->txtOutputPath->SetText("/proc/self");
    std::vector<std::string> texts;
    TFormMessageDlg::ShowHook = [&](TFormMessageDlg* d) {
        texts.push_back(d->edMsg->Caption());
        d->SetModalResult(mrOk);
    };
    main->btnConvert->Click();
    ASSERT_EQ(texts.size(), 1u);
    // The message names the folder with a closing slash, although the field held the path without
    // one.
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
    // Keeps the first third only: the file still begins like a PDF but has lost its end, where a
    // reader finds the cross-reference table. The unnamed stream closes at the end of the
    // statement, so the bytes are on disk before the file is opened.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    Start({});
    std::vector<std::string> texts;
    TFormMessageDlg::ShowHook = [&](TFormMessageDlg* d) {
        texts.push_back(d->edMsg->Caption());
        d->SetModalResult(mrOk);
    };
    TStringList files;
    // The damaged file goes first, so the good one opens only if the failure does not end the
    // loop.
    files.Add(cut.string());
    files.Add(good);
    main->OpenFiles(&files);
    EXPECT_EQ(main->GetTabCount(), 1);
    ASSERT_EQ(texts.size(), 1u);
    // One message holds both the reason and, on its second line, the full path of the file that
    // failed.
    EXPECT_EQ(texts[0], appdlg::CommonText("errOpenFailed") + "\n" + cut.string());
}
