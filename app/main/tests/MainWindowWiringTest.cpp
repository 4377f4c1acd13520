// The parts of the program the main window reaches through its actions: printing through the
// print thread, the preview's watermark, the help, page, mail and about actions, and the
// start-up version check.
#include "app/dialogs/FormAbout.h"
#include "app/dialogs/MessageText.h"
#include "app/extraction/HelpActions.h"
#include "app/main/tests/MainWindowFixture.h"
#include "app/preview/FramePreview.h"
#include "app/preview/ImageView5.h"
#include "app/print/PrintAction.h"
#include "app/settings/FrameAdditional.h"
#include "platform/lang/SiLang.h"
#include "platform/skin/SkinControls.h"
#include "platform/vcl/Menus.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace apptest_main;

namespace {

// Menu items of the main menu, depth first.
void CollectItems(TMenuItem* item, std::vector<TMenuItem*>& out) {
    // Appends a parent before its children and leaves out the item it was called with, so the root
    // of a menu never appears in the list. The list is not cleared first, which lets the recursion
    // share one vector.
    for (int i = 0; i < item->Count(); ++i) {
        out.push_back(item->Items(i));
        CollectItems(item->Items(i), out);
    }
}

} // namespace

// Runs the print action twice, with the printer count replaced by 0 and then by 1. The message
// hook stays in place for both runs, so the message count shows that the second run raised no
// complaint.
TEST_F(MainWindow, PrintsTheCurrentDocumentToAPdfFileThroughThePrintThread) {
    Start({});
    OpenPrepared({MakePdf(dir / "printme.pdf")});
    std::vector<std::string> messages;
    TFormMessageDlg::ShowHook = [&](TFormMessageDlg* d) {
        messages.push_back(d->edMsg->Text());
        d->SetModalResult(mrOk);
    };
    // Without a printer the action says so and opens no dialog.
    module->PrintAction->Bindings.PrinterCount = [] { return 0; };
    // The comma expression counts the call and then answers false, so a dialog opened by mistake
    // shows up in the count without starting a job.
    int dialogs = 0;
    TPrintRangeDialog::ExecuteHook = [&](TPrintRangeDialog&) { return ++dialogs, false; };
    // Ctrl+P goes the program's key route to the action module's shortcut.
    QTest::keyClick(main->tabFiles->Peer(), Qt::Key_P, Qt::ControlModifier);
    // Fatal on purpose, because the next line reads the first element.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], module->Text("errPrint4"));
    EXPECT_EQ(dialogs, 0);

    // With one, the page dialog offers the document's pages and the job goes to a PDF file.
    module->PrintAction->Bindings.PrinterCount = [] { return 1; };
    const fs::path out = dir / "printed.pdf";
    // Stands in for the user: the prepared document has one page, so the range must be 1 to 1, and
    // answering true lets the job start with the file name set here.
    TPrintRangeDialog::ExecuteHook = [&](TPrintRangeDialog& d) {
        ++dialogs;
        EXPECT_EQ(d.MinPage, 1);
        EXPECT_EQ(d.MaxPage, 1);
        d.OutputFileName = out.string();
        return true;
    };
    TDocumentInfo* record = nullptr;
    ASSERT_EQ(main->GetDocument(0, &record) & 1, 1);
    // Remembers that the printing state was seen. Waiting just for the state to be absent would
    // succeed at once, before the print thread has taken the job. The polls go: not printing yet,
    // false; printing, remembered but still false; no longer printing, true.
    bool sawPrinting = false;
    FindMenuItem(main->MainMenu->Items(), "mnuPrint")->Click();
    // Checked before any pumping: the dialog has been answered by the time Click returns, while
    // the job itself goes on afterwards.
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(PumpUntil(
        [&] {
            sawPrinting = sawPrinting || record->HasState(dsPrinting);
            return sawPrinting && !record->HasState(dsPrinting);
        },
        60000));
    // The hook refers to locals of this test, so it must not outlive them.
    TPrintRangeDialog::ExecuteHook = nullptr;
    EXPECT_EQ(messages.size(), 1u);
    std::ifstream in(out, std::ios::binary);
    // Filled with zero bytes, so a missing or shorter file fails the comparison instead of
    // matching by chance.
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    EXPECT_GT(fs::file_size(out), 500u);
}

// Compares pixel counts of the same view before and after the watermark is switched on, so the
// result does not depend on fonts or on the exact place of the text.
TEST_F(MainWindow, TheWatermarkOfTheOptionsShowsInThePreviewPixels) {
    Start({});
    OpenPrepared({MakePdf(dir / "marked.pdf")});
    TFrameDocumentPreview* preview = main->Preview();
    ASSERT_TRUE(preview);
    ASSERT_TRUE(PumpUntil([&] { return preview->GetDocument() != nullptr; }, 20000));
    TImageView5* view = preview->ImageView;
    ASSERT_TRUE(PumpUntil([&] { return view->PaintCount > 0; }, 20000)) << "the page shows";
    // Grey and dark pixels of the page view (its page is white with one line of text).
    const auto dark = [&] {
        // Lets events run for about 300 ms so that pending repaints reach the screen grab. The
        // limit of 1000 ms is longer than that, so the inner clock normally ends the wait.
        const DWORD until = GetTickCount() + 300;
        PumpUntil([&] { return GetTickCount() > until; }, 1000);
        const QImage shot = view->Peer()->grab().toImage();
        int n = 0;
        // Each comparison adds 1 or 0. A grey value of 234 counts and 235 does not, which leaves
        // the white page out but catches a pale watermark.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += qGray(shot.pixel(x, y)) < 235;
        return n;
    };
    // Must be taken before the options change, as it is the baseline holding the page's own text
    // and whatever else is dark in the view.
    const int plain = dark();
    EXPECT_TRUE(module->GetWatermarkText().empty());

    TFrameWatermark* wm = main->FrameAdditional->FrameWatermark;
    // The text and the check box are set as a user would set them; the view learns of them later
    // through the event loop, hence the wait that follows.
    wm->EditText->SetText("CONFIDENTIAL");
    wm->chWatemarkEnabled->SetChecked(true);
    ASSERT_TRUE(PumpUntil([&] { return view->WatermarkText() == u"CONFIDENTIAL"; }, 5000));
    EXPECT_FALSE(view->WatermarkXml().empty());
    // With a baseline of 300, for example, more than 2300 dark pixels are needed, so small repaint
    // differences cannot pass for a watermark.
    EXPECT_GT(dark(), plain + 2000) << "the watermark text is drawn over the page";

    // A target without watermark options takes it off the page.
    module->actToDOC->Execute();
    ASSERT_TRUE(PumpUntil([&] { return view->WatermarkText().empty(); }, 5000));
}

TEST_F(MainWindow, HelpPagesMailAndAboutGoThroughTheHelpActions) {
    Start({});
    std::vector<std::string> opened;
    // Records each target instead of opening it and answers true as a successful launch would. The
    // earlier function is kept so that it can be put back for later tests.
    appdlg::ShellOpenFunc previous = appdlg::SetShellOpen([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    TsiLangDispatcher* d = TsiLangDispatcher::Global();
    const int language = d->ActiveLanguage();
    TMenuItem* menu = main->MainMenu->Items();
    d->SetActiveLanguage(3); // German
    FindMenuItem(menu, "mnuSupport")->Click();
    FindMenuItem(menu, "mnuHomePage")->Click();
    // Restored before the mail item is clicked, so the subject checked below is built in the
    // language the test began with.
    d->SetActiveLanguage(language);
    FindMenuItem(menu, "mnuEmail")->Click();
    int abouts = 0;
    // Runs while the box is showing, when the global pointer must name this very form; the modal
    // result then lets Click return. After that the pointer must be null again.
    TFormAbout::ShowHook = [&](TFormAbout* about) {
        ++abouts;
        EXPECT_EQ(appext::TAppHelpActions::AboutBox(), about);
        about->SetModalResult(mrOk);
    };
    FindMenuItem(menu, "mnuAbout")->Click();
    TFormAbout::ShowHook = nullptr;
    appdlg::SetShellOpen(previous);

    ASSERT_EQ(opened.size(), 3u);
    const appext::SiteSettings site;
    EXPECT_EQ(opened[0], appext::LocalizeUrl(site.SupportPage, site.SiteDomain, "de"));
    // Guards the line above, which would also hold if localizing changed nothing.
    EXPECT_NE(opened[0], site.SupportPage);
    EXPECT_EQ(opened[1], site.HomePage) << "an address ending at the domain stays as it is";
    // A search from the right that may start no later than position 0 is a prefix test.
    EXPECT_EQ(
        opened[2].rfind("mailto:" + site.SupportEmail + "?Subject=question%20Dravemont%20", 0), 0u)
        << opened[2];
    EXPECT_NE(opened[2].find("&body="), std::string::npos);
    // The marker itself has 6 characters, so a size beyond its position plus 20 means at least 15
    // characters of body.
    EXPECT_GT(opened[2].size(), opened[2].find("&body=") + 20) << "the body carries the note";
    EXPECT_EQ(abouts, 1);
    EXPECT_EQ(appext::TAppHelpActions::AboutBox(), nullptr);
}

TEST_F(MainWindow, TheStartUpTasksAnnounceANewerVersion) {
    // A version endpoint of our own that answers a higher version than any build.
    QTcpServer server;
    // No port is given, so the system picks a free one, and the address stored below is built from
    // it. The server lives on this thread and answers while the test pumps events.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = server.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, [s] {
            s->readAll();
            s->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 8\r\n\r\n"
                     "99.0.0.1");
            s->disconnectFromHost();
        });
    });
    KivRegistry machine(HKEY_LOCAL_MACHINE, appshell::kAppKey);
    const std::string kept = machine.ReadString("VersionURL", "");
    // Written before Start, since the start-up check reads its address from here.
    machine.WriteString("VersionURL",
                        "http://127.0.0.1:" + std::to_string(server.serverPort()) + "/v.txt");
    std::vector<std::string> messages;
    TFormMessageDlg::ShowHook = [&](TFormMessageDlg* d) {
        messages.push_back(d->edMsg->Text());
        d->SetModalResult(mrOk);
    };
    Start({});
    // Kept in a variable so that the stored address is put back before the fatal check can leave
    // the test.
    const bool shown = PumpUntil([&] { return !messages.empty(); }, 20000);
    machine.WriteString("VersionURL", kept);
    ASSERT_TRUE(shown);
    EXPECT_EQ(messages[0], module->Text("newVersion") + " - 99.0.0.1");
}

TEST_F(MainWindow, EveryMenuItemRunsSomethingOrIsDisabled) {
    Start({});
    std::vector<TMenuItem*> items;
    CollectItems(main->MainMenu->Items(), items);
    // Keeps the loop from passing on an empty or barely filled menu.
    ASSERT_GT(items.size(), 15u);
    for (TMenuItem* item : items) {
        if (item->Count() > 0)
            continue; // a submenu opens its items
        // Gives null when the item has no action or one of another class; the test below checks
        // for that before reading the handler.
        auto* action = dynamic_cast<TAction*>(item->Action());
        const bool runs = item->OnClick || (action && action->OnExecute);
        EXPECT_TRUE(runs || !item->Enabled()) << item->Name();
    }
    // The actions the program has no use for are disabled, not silent; so is the welcome
    // page, which nothing shows.
    for (TAction* a : {module->actToXLS, module->actToXLSX, module->actPrintPage})
        EXPECT_FALSE(a->Enabled()) << a->Name();
    EXPECT_FALSE(FindMenuItem(main->MainMenu->Items(), "ppiWelcomePage")->Enabled());
    // The document actions wait for documents.
    TMenuItem* close = FindMenuItem(main->MainMenu->Items(), "mnuClose");
    EXPECT_FALSE(close->Enabled());
    EXPECT_FALSE(main->btnPrint->Enabled());
    TStringList files;
    files.Add(MakePdf(dir / "one.pdf"));
    // The enabled states are checked right after this call without pumping, so opening must update
    // them before it returns.
    main->OpenFiles(&files);
    EXPECT_TRUE(close->Enabled());
    EXPECT_TRUE(main->btnPrint->Enabled());
    close->Click();
    EXPECT_EQ(main->GetTabCount(), 0);
    EXPECT_FALSE(close->Enabled());
    IUnknown* frame = module->CreateVideoFrame(142, 182);
    ASSERT_NE(frame, nullptr);
    // Gives back the reference that the creation handed to this test.
    frame->Release();
}

TEST_F(MainWindow, CtrlTSwitchesThePreviewBetweenPageAndThumbnails) {
    Start({});
    OpenPrepared({MakePdf(dir / "pages.pdf")});
    TFrameDocumentPreview* preview = main->Preview();
    ASSERT_TRUE(PumpUntil([&] { return preview->GetDocument() != nullptr; }, 20000));
    ASSERT_TRUE(preview->Thumbnails());
    // A widget receives keyboard focus only in an active window, and activation arrives through
    // events, so the focus is waited for before a key is sent.
    main->Peer()->activateWindow();
    preview->ImageView->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return preview->ImageView->Focused(); }, 2000));
    EXPECT_TRUE(preview->PageMode());
    // The key goes the program's way: the application's hook, then the preview.
    QTest::keyClick(preview->ImageView->Peer(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(preview->PageMode());
    ASSERT_TRUE(PumpUntil([&] { return preview->Thumbnails()->Count() == 1; }, 20000));
    // Focus moves to the thumbnails along with the view, so the second key press is sent there,
    // proving that the shortcut works from both sides.
    TWinControl* grid = preview->Thumbnails()->FocusControl();
    ASSERT_TRUE(PumpUntil([&] { return grid->Focused(); }, 2000));
    QTest::keyClick(grid->Peer(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(preview->PageMode());
}
