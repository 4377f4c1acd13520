/*
 * Tests the event timer that runs deferred work of the shell: startup tasks, dropped files, tab
 * changes and ends of runs. The fixture binds each callback to a recorder, and the tests arm
 * events, serve the message loop and compare what was recorded. Nothing is delivered until the
 * loop runs, so a check made before pumping shows what is still waiting. One timer serves all
 * events through its tag, and many tests are about which event survives when several are armed.
 */
#include "app/shell/AppEvents.h"
#include "app/shell/tests/ShellTestEnv.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "platform/vcl/Forms.h"

namespace {

// Copies the strings, so the record stays valid after the list is changed or freed. A null list
// gives an empty result.
std::vector<std::string> Items(const TStrings* list) {
    std::vector<std::string> out;
    for (int i = 0; list && i < list->Count(); ++i)
        out.push_back(list->Strings(i));
    return out;
}

// The action module's side: counts every bound call.
class AppEventsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        module_ = std::make_unique<TComponent>(nullptr);
        // Owned by module_, which frees it; events_ is only a plain pointer to it.
        events_ = new TAppEvents(module_.get());
        auto& b = events_->Bindings;
        b.MainWindowVisible = [this] { return visible_; };
        b.OpenFiles = [this](TStrings* files) { opened_.push_back(Items(files)); };
        b.TabChanged = [this](TObject* sender, int tab) {
            // The sender handed on must be the owner given to the constructor, not the events
            // object.
            EXPECT_EQ(sender, module_.get());
            tabs_.push_back(tab);
        };
        b.TabCount = [this] { return tabCount_; };
        b.ShowConvertFinished = [this](const TAppEventRecord& r) { finished_.push_back(r); };
        b.RunAddFiles = [this] { ++addFiles_; };
        b.RunAction = [this](const std::string& name) { actions_.push_back(name); };
        b.CheckVersion = [this] { ++versionChecks_; };
    }
    void TearDown() override {
        // Destroys the events object and its timer before the base fixture is taken down.
        module_.reset();
        ShellTest::TearDown();
    }
    // Serves the loop until the timer has gone idle again.
    bool WaitIdle(int ms = 3000) {
        // A disabled timer is the sign that no event is left, including a record that was waiting
        // behind another one.
        return PumpUntil([&] { return !events_->EventTimer->Enabled(); }, ms);
    }
    void Pump(int ms) {
        const DWORD start = GetTickCount();
        // The unsigned difference stays right even when the tick counter wraps round.
        while (GetTickCount() - start < static_cast<DWORD>(ms)) {
            Application->ProcessMessages();
            Sleep(1);
        }
    }

    std::unique_ptr<TComponent> module_;
    TAppEvents* events_ = nullptr;
    bool visible_ = true;
    int tabCount_ = 0;
    std::vector<std::vector<std::string>> opened_;
    std::vector<int> tabs_;
    std::vector<TAppEventRecord> finished_;
    int addFiles_ = 0;
    std::vector<std::string> actions_;
    int versionChecks_ = 0;
};

TEST_F(AppEventsTest, TheTimerStartsIdleWithItsShortInterval) {
    EXPECT_FALSE(events_->EventTimer->Enabled());
    EXPECT_EQ(events_->EventTimer->Interval(), 10u);
    EXPECT_EQ(events_->EventTimer->Name(), "EventTimer");
}

// The first change is due at 400 ms. The second comes at about 150 ms and restarts the delay, so
// it is due at about 550. The check at about 450 lies between the two and would catch a timer that
// kept the first deadline.
TEST_F(AppEventsTest, TwoTabChangesWithinTheDelayDeliverOnlyTheLast) {
    events_->PostDeferredEvent({WM_TABCHANGED, 1, 0, 0}, 400);
    Pump(150);
    events_->PostDeferredEvent({WM_TABCHANGED, 3, 0, 0}, 400);
    EXPECT_EQ(events_->EventTimer->Tag(), static_cast<intptr_t>(WM_DEFERREDEVENT));
    EXPECT_EQ(events_->EventTimer->Interval(), 400u);
    Pump(300); // the first delay would have ended here
    EXPECT_TRUE(tabs_.empty());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(tabs_, std::vector<int>{3});
    EXPECT_EQ(events_->EventTimer->Interval(), 10u);
    // The kept record stays until the next event replaces it.
    ASSERT_NE(events_->KeptEvent(), nullptr);
    EXPECT_EQ(events_->KeptEvent()->WParam, 3);
}

// A new tab change replaces a waiting tab change, but it must not replace the end of a run, which
// the main window would otherwise never hear of. Hence tab 1 is lost to tab 2 while the record
// with WParam 3 still arrives.
TEST_F(AppEventsTest, AnEndOfRunIsNeitherLostToATabChangeNorToAnotherEvent) {
    // A tab clicked while the end of a run waits: both arrive, the end of the run first.
    events_->PostDeferredEvent({WM_CONVERTCOMPLETE, 3, 3, 0}, 200);
    events_->PostDeferredEvent({WM_TABCHANGED, 1, 0, 0}, 50);
    events_->PostDeferredEvent({WM_TABCHANGED, 2, 0, 0}, 50);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(finished_.size(), 1u);
    EXPECT_EQ(finished_[0].WParam, 3);
    EXPECT_EQ(tabs_, std::vector<int>{2});
    // Another event armed meanwhile runs first; the waiting record follows.
    events_->PostDeferredEvent({WM_CONVERTCOMPLETE, 4, 0, 0}, 200);
    events_->ArmAddFiles();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(addFiles_, 1);
    ASSERT_EQ(finished_.size(), 2u);
    EXPECT_EQ(finished_[1].WParam, 4);
}

TEST_F(AppEventsTest, DeferredEventsGoByKind) {
    events_->PostDeferredEvent({WM_CONVERTCOMPLETE, 7, 2, 0}, 5);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(finished_.size(), 1u);
    EXPECT_EQ(finished_[0].WParam, 7);
    EXPECT_EQ(finished_[0].LParam, 2);
    // None of these kinds may reach the finish or tab recorders, yet the timer must still go idle
    // after each.
    for (UINT kind : {1152u, 1u, 1148u}) {
        events_->PostDeferredEvent({kind, 1, 1, 0}, 5);
        ASSERT_TRUE(WaitIdle());
    }
    EXPECT_EQ(finished_.size(), 1u);
    EXPECT_TRUE(tabs_.empty());
    // An unknown tag only restores the interval.
    events_->EventTimer->SetInterval(20);
    events_->EventTimer->SetTag(4242);
    events_->EventTimer->SetEnabled(true);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(events_->EventTimer->Interval(), 10u);
}

// The startup work must not run before the main window shows, and then runs exactly once. The epub
// file is already filtered out while the command line is parsed, so it never gets into the queue.
TEST_F(AppEventsTest, StartupTasksWaitForTheMainWindowAndRunOnce) {
    const std::string doc = MakeFile("a.docx");
    const std::string pdf = MakeFile("b.pdf");
    const std::string epub = MakeFile("c.epub");
    events_->ParseCommandLine({"-cfmt:513", doc, epub, pdf});
    EXPECT_EQ(Items(events_->QueuedFiles()), (std::vector<std::string>{doc, pdf}));
    EXPECT_EQ(events_->StartFormat(), 513);

    visible_ = false;
    events_->ArmStartupTasks();
    // Long enough for the first short tick, which finds the window hidden and sets the slower
    // interval.
    Pump(80);
    EXPECT_TRUE(events_->EventTimer->Enabled());
    EXPECT_EQ(events_->EventTimer->Interval(), 500u); // checks again every 500 ms
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(versionChecks_, 0);

    visible_ = true;
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(opened_, (std::vector<std::vector<std::string>>{{doc, pdf}}));
    EXPECT_EQ(actions_, std::vector<std::string>{"actToPDF"});
    EXPECT_EQ(versionChecks_, 1);
    EXPECT_EQ(events_->QueuedFiles(), nullptr);
    EXPECT_EQ(events_->EventTimer->Interval(), 10u);
    // Several 10 ms intervals pass, so a startup task left armed would show up as a second version
    // check.
    Pump(30);
    EXPECT_EQ(versionChecks_, 1);
}

TEST_F(AppEventsTest, ArgumentsOfASecondStartOpenTheirFilesAndRaiseTheWindow) {
    const std::string doc = MakeFile("a.docx");
    const std::string pdf = MakeFile("b.pdf");
    const std::string epub = MakeFile("c.epub");
    int raised = 0;
    std::vector<std::vector<std::string>> skipped;
    events_->Bindings.BringToFront = [&] { ++raised; };
    events_->Bindings.ShowSkippedFiles = [&](const std::vector<std::string>& files) {
        skipped.push_back(files);
    };
    // The first start, with its format, is done.
    events_->ParseCommandLine({"-cfmt:513"});
    events_->ArmStartupTasks();
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(versionChecks_, 1);
    // Forgets the format action of the first start, so whatever is recorded from here on comes
    // from the second one.
    actions_.clear();

    events_->TakeArguments({doc, epub});
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(opened_, (std::vector<std::vector<std::string>>{{doc}}));
    EXPECT_EQ(skipped, (std::vector<std::vector<std::string>>{{epub}}));
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(actions_.empty()) << "the first start's format is not chosen again";
    EXPECT_EQ(versionChecks_, 1) << "the version is checked once a program";

    // A format switch among the new arguments does count: 69 selects the text action, though the
    // earlier 513 was not repeated.
    events_->TakeArguments({"-cfmt:69", pdf});
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(opened_.back(), std::vector<std::string>{pdf});
    EXPECT_EQ(actions_, std::vector<std::string>{"actToTXT"});
    EXPECT_EQ(raised, 2);
}

// 1024 is read as a code but has no action name, so no action may run, and with no files queued
// nothing is opened either.
TEST_F(AppEventsTest, StartupWithoutFilesOrKnownFormatOnlyChecksTheVersion) {
    events_->ParseCommandLine({"-cfmt:1024"});
    events_->ArmStartupTasks();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(actions_.empty());
    EXPECT_EQ(versionChecks_, 1);
}

// Events armed by tag alone are not queued: the drop takes the place of the add-files request,
// which never runs. Only deferred records are kept for later, as the end-of-run test shows.
TEST_F(AppEventsTest, TheEventArmedLastIsTheOneThatRuns) {
    events_->ArmAddFiles();
    TMessage drop{WM_DROPFILES, 0, 0, 0}; // a drop without files still arms its tag
    events_->WMDropFiles(drop);
    EXPECT_EQ(drop.Result, 1);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(addFiles_, 0);
    EXPECT_TRUE(opened_.empty()); // nothing was queued

    events_->ArmAddFiles();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(addFiles_, 1);
}

// Each path tests one rule: the upper-case extension is accepted, the epub has an unsupported one,
// the folder has a supported one but is no file, and the last path does not exist.
TEST_F(AppEventsTest, DroppedFilesOpenOnlyWhatIsSupported) {
    const std::string pdf = MakeFile("drop/SCAN.PDF");
    const std::string epub = MakeFile("drop/book.epub");
    const std::string folder = MakeDir("drop/folder.pdf");
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    const TWndMethod old = form.WindowProc;
    // Only the drop message is diverted; the rest must reach the old procedure for the form to
    // work.
    form.WindowProc = [&](TMessage& m) {
        if (m.Msg == WM_DROPFILES)
            events_->WMDropFiles(m);
        else
            old(m);
    };
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(pdf)),
                   QUrl::fromLocalFile(QString::fromStdString(epub)),
                   QUrl::fromLocalFile(QString::fromStdString(folder)),
                   QUrl::fromLocalFile(QString::fromStdString(Path("drop/gone.pdf")))});
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    DragAcceptFiles(form.Handle(), TRUE);
    std::vector<std::vector<std::string>> skipped;
    events_->Bindings.ShowSkippedFiles = [&](const std::vector<std::string>& files) {
        skipped.push_back(files);
    };
    // Straight to the widget: the application routes drops only to a live drag's target.
    static_cast<QObject*>(form.Peer())->event(&event);
    // The event does not own its mime data, so the test frees it once the event has been handled.
    delete mime;
    // The drop itself refuses only the folder and the missing path. The epub is still queued,
    // because extensions are checked later, when the timer event opens the files.
    EXPECT_EQ(Items(events_->QueuedFiles()), (std::vector<std::string>{pdf, epub}));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(opened_, (std::vector<std::vector<std::string>>{{pdf}}));
    EXPECT_EQ(events_->QueuedFiles(), nullptr);
    // The file left out for its type is named, once; the missing one is not a file to name.
    EXPECT_EQ(skipped, (std::vector<std::vector<std::string>>{{epub}}));
}

// While the first files are being opened, new ones are queued and armed. They must survive the
// clean-up that follows the callback and open in a round of their own.
TEST_F(AppEventsTest, AFreshDropDuringOpeningIsKept) {
    const std::string a = MakeFile("a.pdf");
    const std::string b = MakeFile("b.pdf");
    events_->Bindings.OpenFiles = [&](TStrings* files) {
        opened_.push_back(Items(files));
        // Limits the nested drop to the first call; otherwise every opening would arm another and
        // the test would not end.
        if (opened_.size() == 1) {
            // Another drop arrives while the first files open (a nested loop).
            events_->ParseCommandLine({b});
            TMessage m{WM_DROPFILES, 0, 0, 0};
            events_->WMDropFiles(m);
        }
    };
    events_->ParseCommandLine({a});
    TMessage m{WM_DROPFILES, 0, 0, 0};
    events_->WMDropFiles(m);
    // Waits for the second opening itself, since the test is about that call and not about the
    // timer's state.
    ASSERT_TRUE(PumpUntil([&] { return opened_.size() == 2; }));
    EXPECT_EQ(opened_, (std::vector<std::vector<std::string>>{{a}, {b}}));
}

// Posting returns before either window is called, while sending calls both at once, main window
// first. The two windows answer with different results to show whose answer comes back.
TEST_F(AppEventsTest, NoticesReachTheMainWindowThenThePreview) {
    std::vector<std::string> seen;
    HWND main = AllocateHWnd([&](TMessage& m) {
        seen.push_back("main " + std::to_string(m.Msg) + " " + std::to_string(m.WParam));
        m.Result = 11;
    });
    HWND preview = AllocateHWnd([&](TMessage& m) {
        seen.push_back("preview " + std::to_string(m.Msg) + " " + std::to_string(m.WParam));
        m.Result = 22;
    });
    // The value 4 is used nowhere else, so it would be noticed below if the notice had been kept
    // for later.
    events_->PostNotify(1136, 4, 0); // unbound handles: nothing to post to
    events_->Bindings.MainWindowHandle = [&] { return main; };
    events_->Bindings.PreviewHandle = [&] { return preview; };
    events_->PostNotify(1136, 5, 9);
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(PumpUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"main 1136 5", "preview 1136 5"}));
    seen.clear();
    // The answer is the preview's 22, not the main window's 11. Without a preview it is 0, even
    // though the main window is still bound.
    EXPECT_EQ(events_->SendNotify({1147, 6, 0}), 22);
    EXPECT_EQ(seen, (std::vector<std::string>{"main 1147 6", "preview 1147 6"}));
    events_->Bindings.PreviewHandle = nullptr;
    EXPECT_EQ(events_->SendNotify({1147, 6, 0}), 0);
    DeallocateHWnd(main);
    DeallocateHWnd(preview);
}

// With a limit of ten documents, eight open tabs leave two places, so the first two of five paths
// stay. With ten tabs none is left and the list is emptied, which also answers true.
TEST_F(AppEventsTest, FreeSlotsFollowTheOpenTabs) {
    TStringList list;
    for (int i = 0; i < 5; ++i)
        list.Add("p" + std::to_string(i));
    tabCount_ = 8;
    EXPECT_TRUE(events_->TrimToFreeSlots(&list));
    EXPECT_EQ(Items(&list), (std::vector<std::string>{"p0", "p1"}));
    tabCount_ = 10;
    EXPECT_TRUE(events_->TrimToFreeSlots(&list));
    EXPECT_EQ(list.Count(), 0);
}

// One file is broken XML; the other is well formed, but its root has no attribute. Both count as
// errors, and the existing document named in the second is not queued.
TEST_F(AppEventsTest, ListFileErrorsAreShownOnceByTheStartupTasks) {
    const std::string bad = MakeFile("bad.xml", "<list");
    const std::string doc = MakeFile("a.docx");
    const std::string bare = MakeFile("bare.xml", "<list><file name=\"" + doc + "\"/></list>");
    events_->ParseCommandLine({"-f", bad, "-f", bare});
    ASSERT_EQ(events_->IntakeErrors().size(), 2u);
    EXPECT_NE(events_->IntakeErrors()[0].find("bad.xml"), std::string::npos);
    EXPECT_NE(events_->IntakeErrors()[1].find("GUID"), std::string::npos);
    ASSERT_NE(events_->QueuedFiles(), nullptr);
    // The queue exists but is empty, which differs from the null it becomes after the files have
    // been opened.
    EXPECT_EQ(events_->QueuedFiles()->Count(), 0);
    std::vector<std::vector<std::string>> shown;
    events_->Bindings.ShowIntakeErrors = [&](const std::vector<std::string>& e) {
        shown.push_back(e);
    };
    events_->ArmStartupTasks();
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].size(), 2u);
    EXPECT_TRUE(events_->IntakeErrors().empty());
    // A second round shows nothing, because the errors were cleared once they had been reported.
    events_->ArmStartupTasks();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(shown.size(), 1u);
}

} // namespace
