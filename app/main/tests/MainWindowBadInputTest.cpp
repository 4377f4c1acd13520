// What the main window meets at its edges: hundreds of files at once, closing while a
// conversion, a print job and an extraction run, and a damaged settings store.
#include "app/dialogs/FailureReports.h"
#include "app/dialogs/MessageText.h"
#include "app/extraction/FrameExtract.h"
#include "app/main/tests/MainWindowFixture.h"
#include "app/print/PrintAction.h"
#include "app/print/PrintRangeDialog.h"

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <regex>

#include <zip.h>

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
    // Drops the paths on the window's centre as the desktop's drag manager does: the drop
    // goes to the deepest widget there that takes drops.
    void Drop(const std::vector<std::string>& paths) {
        QWidget* window = main->Peer();
        const QPoint centre(window->width() / 2, window->height() / 2);
        QWidget* target = window->childAt(centre);
        while (target && !target->acceptDrops())
            target = target->parentWidget();
        ASSERT_NE(target, nullptr) << "nothing in the window takes drops";
        QList<QUrl> urls;
        for (const std::string& p : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
        QMimeData mime;
        mime.setUrls(urls);
        const QPointF at = target->mapFrom(window, centre);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        static_cast<QObject*>(target)->event(&enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        static_cast<QObject*>(target)->event(&drop);
        EXPECT_TRUE(drop.isAccepted());
    }
    std::vector<std::string> texts;
};

// A word-processing package cut to half its length, as an interrupted copy leaves it.
std::string MakeHalfDocx(const fs::path& path) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    static const std::string types =
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
        "content-types\"><Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    static const std::string body =
        "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
        "wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>" +
        std::string(4000, 'x') + "</w:t></w:r></w:p></w:body></w:document>";
    for (const auto& [name, data] :
         {std::pair{"[Content_Types].xml", &types}, std::pair{"word/document.xml", &body}})
        zip_file_add(za, name, zip_source_buffer(za, data->data(), data->size(), 0), 0);
    zip_close(za);
    fs::resize_file(path, fs::file_size(path) / 2);
    return path.string();
}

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

TEST_F(Edges, NoShownMessageKeepsAPlaceholderInAnyLanguage) {
    Start({});
    Count();
    // Damaged documents (packages cut to half): one more than the window takes.
    std::vector<std::string> junk;
    for (int i = 0; i <= kMaxOpenDocuments; ++i)
        junk.push_back(MakeHalfDocx(dir / ("junk" + std::to_string(i) + ".docx")));
    const fs::path epub = dir / "book.epub";
    std::ofstream(epub) << "x";
    TsiLangDispatcher* d = TsiLangDispatcher::Global();
    const int language = d->ActiveLanguage();
    const std::regex placeholder("%[0-9]");
    for (int lang = 1; lang <= 7; ++lang) {
        SCOPED_TRACE("language " + std::to_string(lang));
        d->SetActiveLanguage(lang);
        texts.clear();
        TStringList files; // the window trims the list it is given
        for (const std::string& j : junk)
            files.Add(j);
        main->OpenFiles(&files);                        // too many files; each one damaged
        module->Events->TakeArguments({epub.string()}); // a type the command line skips
        ASSERT_TRUE(PumpUntil([&] { return texts.size() == kMaxOpenDocuments + 2u; }, 10000))
            << ::testing::PrintToString(texts);
        module->ShowConvertFinished({WM_CONVERTCOMPLETE, 3, 0, 1}); // cut short
        {
            appdlg::TFailureReports reports;
            reports.Report("IKivOfficeFile::GetPageCount failed: 0x80004005");
        }
        ASSERT_EQ(texts.size(), kMaxOpenDocuments + 4u);
        EXPECT_NE(texts[0].find(std::to_string(kMaxOpenDocuments)), std::string::npos) << texts[0];
        // Damaged, not "not supported".
        EXPECT_NE(texts[1].find("junk0.docx"), std::string::npos) << texts[1];
        EXPECT_EQ(texts[1].find("not supported"), std::string::npos) << texts[1];
        EXPECT_NE(texts[kMaxOpenDocuments + 1].find("book.epub"), std::string::npos);
        EXPECT_NE(texts[kMaxOpenDocuments + 2].find("1"), std::string::npos);
        for (const std::string& t : texts) {
            EXPECT_FALSE(t.empty());
            EXPECT_FALSE(std::regex_search(t, placeholder)) << t;
        }
    }
    d->SetActiveLanguage(language);
    EXPECT_EQ(main->GetTabCount(), 0);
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

TEST_F(Edges, DroppedFoldersOpenNothingAndHundredsOfDroppedFilesFillTheTabs) {
    Start({});
    Count();
    // A folder, even one named like a document and full of documents, opens nothing; the
    // file dropped with it opens.
    const fs::path folder = dir / "folder.pdf";
    fs::create_directories(folder);
    MakePdf(folder / "inside.pdf");
    Drop({folder.string()});
    PumpUntil([] { return false; }, 500);
    EXPECT_EQ(main->GetTabCount(), 0);
    const std::string single = MakePdf(dir / "single.pdf");
    Drop({folder.string(), single});
    ASSERT_TRUE(PumpUntil([&] { return main->GetTabCount() == 1; }, 10000));
    TDocumentInfo* record = nullptr;
    main->GetDocument(0, &record);
    EXPECT_EQ(record->FileName, single);
    EXPECT_TRUE(texts.empty());

    // Three hundred files in one drop: the tabs fill up with one warning, and the window
    // goes on taking input.
    std::vector<std::string> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(i < 20 ? MakePdf(dir / ("drop" + std::to_string(i) + ".pdf"))
                              : (dir / ("gone" + std::to_string(i) + ".pdf")).string());
    Drop(many);
    ASSERT_TRUE(PumpUntil([&] { return main->GetTabCount() == kMaxOpenDocuments; }, 20000));
    PumpUntil([] { return false; }, 500);
    EXPECT_EQ(main->GetTabCount(), kMaxOpenDocuments);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(main->Text("warnFilesLimit").substr(0, 10), 0), 0u);
    main->GetDocument(1, &record);
    EXPECT_EQ(record->FileName, many[0]);
    module->actNextPage->Execute();
    EXPECT_TRUE(main->Visible());
}

// The real print dialog of the toolkit, not a hook: Escape prints nothing, and its file
// output makes a PDF of the document.
TEST_F(Edges, ThePrintDialogClosesOnEscapeAndPrintsToAPdfFile) {
    Start({});
    OpenPrepared({MakePdf(dir / "paper.pdf")});
    Count();
    // The machine may have no printer; the dialog's own file output needs none.
    module->PrintAction->Bindings.PrinterCount = [] { return 1; };
    TDocumentInfo* record = nullptr;
    ASSERT_EQ(main->GetDocument(0, &record) & 1, 1);
    const fs::path out = dir / "on paper.pdf";
    int dialogs = 0;
    bool accept = false;
    // Answers the dialog once it is up, from inside its modal loop.
    std::function<void()> answer = [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(50, answer);
            return;
        }
        ++dialogs;
        if (!accept) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        // Print to a file: the PDF printer, with the file name typed into its field.
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            if (edit->objectName() == QLatin1String("filename"))
                edit->setText(QString::fromStdString(out.string()));
        dialog->printer()->setOutputFileName(QString::fromStdString(out.string()));
        dialog->accept();
    };
    QTimer::singleShot(50, answer);
    module->actPrint->Execute();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(record->HasState(dsPrinting));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(main->Visible());

    accept = true;
    QTimer::singleShot(50, answer);
    bool sawPrinting = false;
    module->actPrint->Execute();
    EXPECT_EQ(dialogs, 2);
    ASSERT_TRUE(PumpUntil(
        [&] {
            sawPrinting = sawPrinting || record->HasState(dsPrinting);
            return sawPrinting && !record->HasState(dsPrinting);
        },
        60000));
    EXPECT_TRUE(texts.empty()) << texts[0];
    std::ifstream in(out, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
}
