/*
 * Checks the parts of the library that work beside or across the controls, from actions and menus
 * to printing, hints and cursors. Many of them hang on objects shared by the whole process, such
 * as the application, the screen and the clipboard. Dialogs and popup menus would wait for a user,
 * so hooks answer in their place. Hooks, handlers and cursor slots that a test fills are put back
 * before it ends, because they would otherwise reach into later tests or refer to local variables
 * that are gone.
 */
#include <QCursor>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/vcl/ActnList.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Printers.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/tests/VclTestEnv.h"

namespace {

TEST(Actions, ShortcutRunsTheActionAndClientsFollowItsState) {
    auto* form = new TForm(Application);
    auto* list = new TActionList(form);
    auto* save = new TAction(form);
    save->SetActionList(list);
    save->SetCaption("&Save");
    save->SetShortCut(TextToShortCut("Ctrl+S"));
    int runs = 0;
    save->OnExecute = [&](TObject*) { ++runs; };
    auto* button = new TButton(form);
    button->SetParent(form);
    // Linking copies the caption and ties the enabled state, so the test changes the action alone
    // and looks at the button.
    button->SetAction(save);
    EXPECT_EQ(button->Caption(), "&Save");
    save->SetEnabled(false);
    EXPECT_FALSE(button->Enabled());
    // Sent to the button's widget, although the shortcut belongs to the action; the key has to be
    // looked up in the form's action list.
    QTest::keyClick(button->Peer(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(runs, 0); // disabled
    save->SetEnabled(true);
    QTest::keyClick(button->Peer(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(runs, 1);
    // The button has no OnClick, so the second run can only come from the linked action.
    QTest::mouseClick(button->Peer(), Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(ShortCutToText(save->ShortCut()), "Ctrl+S");
    // Key names are read without regard to case, and the modifier is a flag combined with the key
    // code.
    EXPECT_EQ(TextToShortCut("shift+f5"), static_cast<TShortCut>(VK_F5 | scShift));
    delete save; // the button lets go of it
    EXPECT_EQ(button->Action(), nullptr);
    delete form;
}

TEST(Menus, PopupHookPicksAnItemAndMenuShortcutsReachTheForm) {
    auto* form = new TForm(Application);
    auto* popup = new TPopupMenu(form);
    auto* open = new TMenuItem(form);
    open->SetCaption("&Open");
    auto* line = new TMenuItem(form);
    line->SetCaption("-");
    auto* view = new TMenuItem(form);
    view->SetCaption("View");
    view->AutoCheck = true;
    popup->Items()->Add(open);
    popup->Items()->Add(line);
    popup->Items()->Add(view);
    int opened = 0;
    open->OnClick = [&](TObject*) { ++opened; };
    // The hook stands in for the user: the item it returns counts as picked. Find matches "Open"
    // although the caption is "&Open".
    auto old = vcl::SetPopupHook([&](TPopupMenu* m, int, int) { return m->Items()->Find("Open"); });
    popup->Popup(10, 10);
    // The separator takes an index too, so View is number 2. Picking it toggles its check mark
    // through AutoCheck and leaves the count of Open at 1.
    vcl::SetPopupHook([&](TPopupMenu* m, int, int) { return m->Items()->Items(2); });
    popup->Popup(10, 10);
    vcl::SetPopupHook(old);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(view->Checked());

    auto* mainMenu = new TMainMenu(form);
    auto* file = new TMenuItem(form);
    file->SetCaption("&File");
    auto* quit = new TMenuItem(form);
    quit->SetCaption("&Quit");
    quit->SetShortCut(ShortCut('Q', {ssCtrl}));
    int quits = 0;
    quit->OnClick = [&](TObject*) { ++quits; };
    file->Add(quit);
    mainMenu->Items()->Add(file);
    form->SetBounds(0, 0, 200, 150);
    form->SetMenu(mainMenu);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetAlign(alClient);
    // The menu bar takes its height from the top of the form. If it were 20 high, the client panel
    // would start at 20 and be 150 - 20 = 130 high.
    EXPECT_GT(form->ClientOffset().y, 0);
    EXPECT_EQ(panel->Peer()->geometry().top(), form->ClientOffset().y);
    EXPECT_EQ(panel->Height(), 150 - form->ClientOffset().y);
    // The key goes to a child panel, so the shortcut has to travel from there to the menu of the
    // form.
    QTest::keyClick(panel->Peer(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);

    // Items with a picture of the menu's image list show it.
    TImageList images(nullptr);
    images.SetWidth(8);
    images.SetHeight(8);
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    images.AddImage(red);
    quit->ImageIndex = 0;
    mainMenu->Images = &images;
    QMenu filled;
    file->FillQMenu(&filled, &images);
    ASSERT_EQ(filled.actions().size(), 1);
    EXPECT_FALSE(filled.actions()[0]->icon().isNull());
    quit->ImageIndex = 3; // beyond the list: none
    QMenu plain;
    file->FillQMenu(&plain, &images);
    EXPECT_TRUE(plain.actions()[0]->icon().isNull());
    // The image list is a local object, so the menu lets go of it before either is destroyed.
    mainMenu->Images = nullptr;
    delete form;
}

// The strip is twice as wide as the list's images, so one call adds two and returns the index of
// the first, which is 0.
TEST(ImageList, AddCutsStripsAndDrawsWithTransparency) {
    TImageList list(nullptr);
    list.SetWidth(4);
    list.SetHeight(4);
    TBitmap strip(8, 4);
    strip.Canvas()->Brush()->SetColor(clRed);
    strip.Canvas()->FillRect(TRect(0, 0, 4, 4));
    strip.Canvas()->Brush()->SetColor(clBlue);
    strip.Canvas()->FillRect(TRect(4, 0, 8, 4));
    strip.Canvas()->Brush()->SetColor(clLime); // the key colour
    // Strip pixel (4, 0) becomes pixel (0, 0) of the second image. Drawn at (2, 2), that spot
    // stays white while (3, 3) shows blue.
    strip.Canvas()->FillRect(TRect(4, 0, 5, 1));
    EXPECT_EQ(list.AddMasked(&strip, clLime), 0);
    EXPECT_EQ(list.Count(), 2);
    TBitmap target(10, 10);
    target.Canvas()->Brush()->SetColor(clWhite);
    target.Canvas()->FillRect(TRect(0, 0, 10, 10));
    list.Draw(target.Canvas(), 2, 2, 1);
    QImage img = target.ToImage();
    // The mask removes the alpha byte, so just the colour is compared.
    EXPECT_EQ(img.pixel(3, 3) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(img.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu); // keyed out
    // The list holds two images, so index 5 must raise.
    EXPECT_THROW(list.Delete(5), EInvalidOperation);
}

TEST(Dialogs, HookAnswersEveryKind) {
    std::vector<DialogKind> seen;
    // Answers in place of a real dialog; returning true says that the request has been dealt with.
    // The kinds are noted in `seen`, so the test can count them at the end.
    auto old = vcl::SetDialogHook([&](const DialogRequest& r, DialogAnswer& a) {
        seen.push_back(r.kind);
        switch (r.kind) {
        case DialogKind::Open:
            a.files = {"/tmp/a.fb2", "/tmp/b.fb2"};
            break;
        case DialogKind::Save:
            a.files = {"/tmp/out"};
            break;
        case DialogKind::Folder:
            a.folder = "/tmp/books";
            break;
        case DialogKind::Color:
            a.color = clRed;
            break;
        case DialogKind::Message:
            // The low four bits of the type give the set of buttons, the rest icon and options.
            // Yes/No boxes get No and others OK. Message boxes are answered by `result`, so this
            // case returns before `accepted` is set.
            a.result = (r.type & 0xF) == MB_YESNO ? IDNO : IDOK;
            return true;
        default:
            break;
        }
        // Printing is turned down, which covers the path where Execute returns false.
        a.accepted = r.kind != DialogKind::Print;
        return true;
    });
    TOpenDialog open(nullptr);
    open.Options << ofAllowMultiSelect;
    ASSERT_TRUE(open.Execute());
    EXPECT_EQ(open.Files()->Count(), 2);
    // With several files chosen, FileName holds the first.
    EXPECT_EQ(open.FileName, "/tmp/a.fb2");
    TSaveDialog save(nullptr);
    save.DefaultExt = "fb2";
    ASSERT_TRUE(save.Execute());
    // The hook gave "/tmp/out" without an extension, so the default one is added.
    EXPECT_EQ(save.FileName, "/tmp/out.fb2");
    std::string dir;
    EXPECT_TRUE(SelectDirectory("Pick", "/", dir));
    EXPECT_EQ(dir, "/tmp/books");
    TColorDialog color(nullptr);
    EXPECT_TRUE(color.Execute());
    EXPECT_EQ(color.Color, clRed);
    TPrintDialog print(nullptr);
    EXPECT_FALSE(print.Execute());
    EXPECT_EQ(MessageBox(nullptr, "Delete?", "Q", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageDlg("Sure?", mtConfirmation, {mbYes, mbNo}, 0), mrNo);
    ShowMessage("done");
    // Open, save, folder, colour and print make five, and the three message calls bring it to
    // eight.
    EXPECT_EQ(seen.size(), 8u);
    vcl::SetDialogHook(old);
}

TEST(Clipboard, TextRoundTrip) {
    // Cyrillic letters take more than one byte each in UTF-8, so a wrong conversion on the way
    // would show.
    Clipboard()->SetAsText("Книга 1");
    EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
    EXPECT_EQ(Clipboard()->AsText(), "Книга 1");
}

// Runs a whole print job away from the main thread and inspects the PDF after the thread has
// ended.
TEST(Printer, WorkerThreadPrintsAPdfOfTwoPages) {
    // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vclprintXXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string file = dir + "/job.pdf";
    std::atomic<int> width{0};
    std::thread worker([&] {
        TPrinter* p = Printer();
        p->OutputFileName = file;
        p->Title = "Job";
        p->BeginDoc();
        width = p->PageWidth();
        p->Canvas()->Brush()->SetColor(clRed);
        p->Canvas()->FillRect(TRect(100, 100, 600, 600));
        p->NewPage();
        p->Canvas()->TextOut(100, 100, "page two");
        EXPECT_EQ(p->PageNumber(), 2);
        p->EndDoc();
        // The job is already closed, so ending it again must raise and not write a second time.
        EXPECT_THROW(p->EndDoc(), EPrinter);
    });
    // After the join the file is complete and the width has been stored.
    worker.join();
    // A4 is 210 mm wide: 210 / 25.4 x 300 is about 2480. The margin allows for rounding.
    EXPECT_NEAR(width.load(), 2480, 10); // A4 at 300 dpi
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string pdf = ss.str();
    EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    size_t pages = 0;
    // The search text is also the start of "/Type /Pages", the node that groups the pages, so
    // matches followed by an "s" are left out of the count.
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
         at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0)
            ++pages;
    EXPECT_EQ(pages, 2u);
    // An aborted job leaves no file.
    TPrinter job;
    job.OutputFileName = dir + "/aborted.pdf";
    job.BeginDoc();
    job.Abort();
    EXPECT_TRUE(job.Aborted());
    EXPECT_FALSE(std::filesystem::exists(job.OutputFileName));
    std::filesystem::remove_all(dir);
}

// The timer fires from the event loop, so the test has to pump messages for a tick to arrive.
TEST(Timer, TicksOnTheEventLoopUntilDisabled) {
    TTimer timer(nullptr);
    timer.SetEnabled(false);
    timer.SetInterval(5);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
        // Switches the timer off from within its own handler, which must be allowed and must take
        // effect at once.
        if (++ticks == 3)
            timer.SetEnabled(false);
    };
    timer.SetEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return ticks == 3; }));
    // Six intervals of 5 ms pass, long enough for a timer that is still running to show a fourth
    // tick once messages are processed.
    Sleep(30);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 3);
}

} // namespace

namespace {

TEST(Screen, CursorSlotsAndTheApplicationCursor) {
    auto* form = new TForm(Application);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    // Puts a custom cursor in slot 1, after which controls can name it by that number like a
    // built-in one.
    Screen->SetCursors(1, CreateCursorHandle(QCursor(Qt::OpenHandCursor)));
    panel->SetCursor(1);
    EXPECT_EQ(panel->Peer()->cursor().shape(), Qt::OpenHandCursor);
    panel->SetCursor(crHandPoint);
    EXPECT_EQ(panel->Peer()->cursor().shape(), Qt::PointingHandCursor);
    // A cursor set on the screen overrides those of the widgets; setting the default again removes
    // the override altogether.
    Screen->SetCursor(crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen->SetCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_GT(Screen->PixelsPerInch(), 0);
    EXPECT_FALSE(Screen->WorkAreaRect().IsEmpty());
    // Empties the slot so that number 1 means nothing to later tests.
    Screen->SetCursors(1, nullptr);
    delete form;
}

TEST(Hints, ShortPartGoesToTheTooltipLongPartToTheApplication) {
    // The bar divides the text into a short and a long part. Text without a bar serves as both, as
    // "Plain" shows.
    EXPECT_EQ(GetShortHint("Open|Opens a book"), "Open");
    EXPECT_EQ(GetLongHint("Open|Opens a book"), "Opens a book");
    EXPECT_EQ(GetLongHint("Plain"), "Plain");
    auto* form = new TForm(Application);
    form->SetShowHint(true);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(0, 0, 100, 50);
    panel->SetHint("Drop|Drop books here");
    // Qt asks for a tooltip with this event, so sending it replaces waiting with the mouse at
    // rest.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), QPoint(5, 5));
    QCoreApplication::sendEvent(panel->Peer(), &help);
    EXPECT_EQ(Application->Hint(), "Drop books here");
    Application->CancelHint();
    delete form;
}

// A panel that answers CM_HINTSHOW: it puts its data in, and may refuse.
class HintPanel : public TPanel {
public:
    using TPanel::TPanel;
    void Dispatch(void* Message) override {
        auto& m = *static_cast<TMessage*>(Message);
        if (m.Msg == CM_HINTSHOW) {
            auto* info = reinterpret_cast<THintInfo*>(m.LParam);
            // Copied before the changes below, so a test sees what arrived: `seen` keeps "Drop"
            // while the handler later gets "Drop!".
            seen = *info;
            info->HintData = this;
            info->HintStr += "!";
            // A result other than zero refuses the hint. The message ends here and does not go on
            // to the inherited panel.
            m.Result = refuse ? 1 : 0;
            return;
        }
        TPanel::Dispatch(Message);
    }
    THintInfo seen;
    bool refuse = false;
};

TEST(Hints, TheControlAndOnShowHintDecideWhatShows) {
    auto* form = new TForm(Application);
    form->SetShowHint(true);
    form->SetBounds(0, 0, 300, 200);
    auto* panel = new HintPanel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 100, 50);
    panel->SetHint("Drop|Drop books here");
    form->Show();
    std::vector<std::string> shown;
    void* data = nullptr;
    bool allow = true;
    Application->OnShowHint = [&](std::string& text, bool& canShow, THintInfo& info) {
        shown.push_back(text);
        data = info.HintData;
        canShow = allow;
    };
    struct Case {
        bool refuse, allow;
        // Tells whether OnShowHint is expected to run, not whether a hint appears: in the third
        // case the handler is called and then says no.
        bool wantShown;
    } cases[] = {{false, true, true}, {true, true, false}, {false, false, true}};
    for (const Case& k : cases) {
        shown.clear();
        data = nullptr;
        panel->refuse = k.refuse;
        allow = k.allow;
        // Clears the text left by the case before, so an old "Drop books here" can't pass for a
        // new one.
        Application->SetHint("");
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 6), panel->Peer()->mapToGlobal(QPoint(5, 6)));
        QCoreApplication::sendEvent(panel->Peer(), &help);
        EXPECT_EQ(panel->seen.HintControl, panel);
        EXPECT_EQ(panel->seen.CursorPos.x, 5);
        EXPECT_EQ(panel->seen.CursorPos.y, 6);
        EXPECT_EQ(panel->seen.HintStr, "Drop");
        EXPECT_EQ(shown.empty(), !k.wantShown); // a refusing control never reaches OnShowHint
        if (k.wantShown) {
            EXPECT_EQ(shown[0], "Drop!");
            // The pointer that the panel put in during its own message must reach the handler in
            // the same record.
            EXPECT_EQ(data, panel);
        }
        // The status-line part goes out only when the hint shows.
        EXPECT_EQ(Application->Hint(), k.refuse || !k.allow ? "" : "Drop books here");
    }
    // Activated at a screen point: the control under it is asked the same way.
    panel->refuse = false;
    allow = true;
    shown.clear();
    // Reset, so the checks that follow can't be met by values from the loop above.
    panel->seen = THintInfo();
    Application->ActivateHint(panel->ClientToScreen(TPoint(7, 8)));
    EXPECT_EQ(panel->seen.HintControl, panel);
    EXPECT_EQ(panel->seen.CursorPos.x, 7);
    EXPECT_EQ(panel->seen.CursorPos.y, 8);
    EXPECT_EQ(shown.size(), 1u);
    // The handler refers to local variables of this test, so it must be gone before they are.
    Application->OnShowHint = nullptr;
    Application->CancelHint();
    delete form;
}

// A press on a graphic control captures the mouse for it, and moves go to it until the release
// even when they fall outside.
TEST(Controls, CapturedGraphicControlFollowsTheMouseOutsideItself) {
    auto* form = new TForm(Application);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(0, 0, 200, 100);
    auto* box = new TPaintBox(form);
    box->SetParent(panel);
    box->SetBounds(50, 20, 40, 40);
    std::vector<TPoint> moves;
    box->OnMouseMove = [&](TObject*, TShiftState, int x, int y) { moves.emplace_back(x, y); };
    QTest::mousePress(panel->Peer(), Qt::LeftButton, {}, QPoint(55, 30));
    EXPECT_EQ(GetCaptureControl(), box);
    QTest::mouseMove(panel->Peer(), QPoint(150, 90));
    QTest::mouseRelease(panel->Peer(), Qt::LeftButton, {}, QPoint(150, 90));
    EXPECT_EQ(GetCaptureControl(), nullptr);
    ASSERT_FALSE(moves.empty());
    // Panel point (150, 90) less the box's corner (50, 20) gives (100, 70), far beyond its 40 x 40
    // size. The last entry is checked because more than one move may be reported.
    EXPECT_EQ(moves.back(), TPoint(100, 70));
    delete form;
}

} // namespace

namespace {

TEST(Application, ExceptionsFromHandlersReachOnException) {
    auto* form = new TForm(Application);
    auto* button = new TButton(form);
    button->SetParent(form);
    // Thrown inside a Qt event, so it has to be caught on the way and handed to OnException, where
    // class name and text are still available.
    button->OnClick = [](TObject*) { throw EConvertError("'x' is not a valid integer value"); };
    std::string caught;
    Application->OnException = [&](TObject*, Exception* e) {
        caught = e->ClassName() + ": " + e->Message;
    };
    QTest::mouseClick(button->Peer(), Qt::LeftButton);
    EXPECT_EQ(caught, "EConvertError: 'x' is not a valid integer value");
    // EAbort is silent.
    caught.clear();
    // Abort raises an exception as well, one that ends the action without a report, so `caught`
    // must stay empty.
    button->OnClick = [](TObject*) { Abort(); };
    QTest::mouseClick(button->Peer(), Qt::LeftButton);
    EXPECT_EQ(caught, "");
    Application->OnException = nullptr;
    delete form;
}

} // namespace

#include <QBuffer>
#include <QImageWriter>

#include "platform/vcl/Cursors.h"

namespace {

TEST(Cursors, CurFileKeepsItsHotSpot) {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(QColor(255, 0, 0));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buf, "ico").write(img));
    // Turn the icon into a cursor with its hot spot at (5, 7).
    bytes[2] = 2;
    // The first entry follows a header of six bytes. In a cursor file its bytes 4 and 5 hold the x
    // of the hot spot and 6 and 7 the y, low byte first; an icon keeps other values there.
    bytes[6 + 4] = 5;
    bytes[6 + 5] = 0;
    bytes[6 + 6] = 7;
    bytes[6 + 7] = 0;
    HCURSOR c = LoadCursorFromBytes(bytes.constData(), static_cast<size_t>(bytes.size()));
    ASSERT_NE(c, nullptr);
    // The handle is a pointer to a QCursor underneath, which lets the test look at hot spot and
    // pixels directly.
    auto* q = static_cast<QCursor*>(c);
    EXPECT_EQ(q->hotSpot(), QPoint(5, 7));
    EXPECT_EQ(q->pixmap().toImage().pixel(3, 3) & 0xFFFFFF, 0xFF0000u);
    Screen->SetCursors(3, c); // the slot owns it now
    EXPECT_EQ(Screen->Cursors(3), c);
    Screen->SetCursors(3, nullptr);
    // Unreadable data gives a null handle and no exception, so callers have to test the result.
    EXPECT_EQ(LoadCursorFromBytes("junk", 4), nullptr);
    HCURSOR arrow = LoadCursor(nullptr, IDC_HAND);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(static_cast<QCursor*>(arrow)->shape(), Qt::PointingHandCursor);
    // This handle was not put into a slot, so the test has to free it itself.
    DestroyCursor(arrow);
}

} // namespace
