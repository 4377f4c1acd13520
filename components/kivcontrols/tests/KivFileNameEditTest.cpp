/*
 * Checks how a file name edit treats typed, pasted, cut and assigned text under its three name
 * types. The fixture replaces the beep and the drive lookup by hooks, so tests can count beeps and
 * choose the kind of drive without such a drive being present. Keys go to the inner Qt line edit,
 * while clipboard, focus and button actions are sent as messages through Perform. Warnings are
 * read back from the hint window and compared with the edit's own message texts. The last test
 * does without the fixture and asks the real drive lookup.
 */
#include "components/kivcontrols/KivFileNameEdit.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <string>

#include "components/KivShell.h"
#include "components/kivcontrols/tests/KivTestEnv.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"

namespace {

class FileNameEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hooks belong to the class, not to one edit, and capture this fixture. They are set
        // before the edit exists, so nothing it does reaches the real beeper or file system.
        TKivFileNameEdit::SetBeepHook([this] { ++beeps_; });
        // Ignores the path and reads driveType_ at the time of the call, so a test can change the
        // drive between two checks.
        TKivFileNameEdit::SetDriveTypeHook([this](const std::string&) { return driveType_; });
        form_ = new TForm(nullptr);
        form_->SetBounds(50, 50, 400, 200);
        edit_ = new TKivFileNameEdit(form_);
        edit_->SetParent(form_);
        edit_->SetBounds(10, 10, 300, 24);
        form_->Show();
    }
    void TearDown() override {
        // The edit goes first, with its form, while the hooks still point at a living fixture.
        // Left in place, they would later call into a destroyed one.
        delete form_;
        TKivFileNameEdit::SetBeepHook(nullptr);
        TKivFileNameEdit::SetDriveTypeHook(nullptr);
    }
    void Type(const std::string& keys) {
        QTest::keyClicks(edit_->LineEdit(), QString::fromStdString(keys));
    }
    const TKivFileNameMessages& M() { return *edit_->WarningMessages(); }

    int beeps_ = 0;
    // A fixed drive is accepted for full names, so tests that don't set a drive are not refused
    // because of it.
    UINT driveType_ = kivfs::DRIVE_FIXED;
    TForm* form_ = nullptr;
    TKivFileNameEdit* edit_ = nullptr;
};

} // namespace

TEST_F(FileNameEditTest, TypingRefusesCharactersByNameType) {
    struct Case {
        TFileNameType type;
        const char* typed;
        const char* text;
        int beeps;
    };
    const Case cases[] = {
        {fntFileNameOnly, "ab/c", "abc", 1},
        {fntFileNameOnly, "a?b", "ab", 1},
        {fntFileNameOnly, "r\\e\"p*o<r>t|:", "report", 7},
        {fntFileNameOnly, "name.txt", "name.txt", 0},
        {fntFullName, "/home/u/x.txt", "/home/u/x.txt", 0},
        {fntFullName, "/a:b", "/ab", 1},
        {fntDirectoryName, "/data\\x", "/datax", 1},
    };
    for (const Case& c : cases) {
        edit_->SetFileNameType(c.type);
        edit_->SetText("");
        // Reset after the type and text are set, so that only beeps from the typing are counted.
        beeps_ = 0;
        Type(c.typed);
        EXPECT_EQ(edit_->Text(), c.text) << c.typed;
        EXPECT_EQ(beeps_, c.beeps) << c.typed;
    }
}

TEST_F(FileNameEditTest, EnterSelectsTheWholeText) {
    edit_->SetText("/home/u/file");
    edit_->SetSelStart(3);
    QTest::keyClick(edit_->LineEdit(), Qt::Key_Return);
    EXPECT_EQ(edit_->SelStart(), 0);
    // "/home/u/file" has 12 characters; the caret set at 3 must not limit the selection.
    EXPECT_EQ(edit_->SelLength(), 12);
    EXPECT_EQ(edit_->Text(), "/home/u/file");
}

TEST_F(FileNameEditTest, RefusedKeyHintStaysForFiveTicks) {
    edit_->SetFileNameType(fntFileNameOnly);
    Type("a?");
    EXPECT_EQ(edit_->Text(), "a");
    ASSERT_TRUE(edit_->HintShowing());
    EXPECT_EQ(edit_->HintText(), M().FollowingCharacters);
    EXPECT_TRUE(edit_->HintTimer()->Enabled());
    // Placed under the edit.
    const TPoint under = edit_->ClientToScreen(TPoint(0, edit_->Height()));
    // The point (0, Height) is just below the edit's lower edge, so in screen coordinates it gives
    // the hint's expected top.
    EXPECT_EQ(edit_->HintWindow()->Top(), under.y);

    // The handler is called directly, so the test needn't wait. The hint survives four calls; the
    // fifth hides it and stops the timer.
    TTimer* t = edit_->HintTimer();
    for (int i = 0; i < 4; ++i)
        t->OnTimer(t);
    EXPECT_TRUE(edit_->HintShowing());
    t->OnTimer(t);
    EXPECT_FALSE(edit_->HintShowing());
    EXPECT_FALSE(t->Enabled());

    // Without beep and tool tip: silently refused.
    edit_->Notifications()->Beep = false;
    edit_->Notifications()->ToolTip = false;
    beeps_ = 0;
    // The two switches silence the notice but not the rule: the character is still refused.
    Type("*");
    EXPECT_EQ(edit_->Text(), "a");
    EXPECT_EQ(beeps_, 0);
    EXPECT_FALSE(edit_->HintShowing());
}

TEST_F(FileNameEditTest, PastingCleansTheText) {
    struct Case {
        TFileNameType type;
        const char* before;
        int selStart, selLength;
        const char* clipboard;
        const char* text;
        int caret;
        bool hint; // the FollowingCharacters hint and a beep
    };
    // Text after the first line break is dropped without a hint. A path pasted as a bare file name
    // keeps its last part, and runs of slashes shrink to one even at the start, so
    // "//server//share///x" becomes "/server/share/x" with the caret at 15. The caret ends behind
    // the inserted text: replacing "XY" at 2 by "12" leaves it at 2 + 2 = 4.
    const Case cases[] = {
        {fntFileNameOnly, "", 0, 0, "report\n2024", "report", 6, false},
        {fntFileNameOnly, "", 0, 0, "report\r\n2024", "report", 6, false},
        {fntFileNameOnly, "", 0, 0, "name?", "name", 4, true},
        {fntFileNameOnly, "", 0, 0, "/home/u/file.txt", "file.txt", 8, true},
        {fntFileNameOnly, "abXYcd", 2, 2, "12", "ab12cd", 4, false},
        {fntFullName, "", 0, 0, "//server//share///x", "/server/share/x", 15, true},
        {fntFullName, "/home/", 6, 0, "a|b", "/home/ab", 8, true},
        {fntDirectoryName, "/data", 5, 0, "/new", "/data/new", 9, false},
    };
    for (const Case& c : cases) {
        edit_->SetFileNameType(c.type);
        edit_->SetText(c.before);
        // The selection refers to the text just assigned, so it has to be set after it.
        edit_->SetSelStart(c.selStart);
        edit_->SetSelLength(c.selLength);
        Clipboard()->SetAsText(c.clipboard);
        beeps_ = 0;
        edit_->Perform(WM_PASTE);
        EXPECT_EQ(edit_->Text(), c.text) << c.clipboard;
        EXPECT_EQ(edit_->SelStart(), c.caret) << c.clipboard;
        EXPECT_EQ(edit_->SelLength(), 0) << c.clipboard;
        EXPECT_EQ(beeps_, c.hint ? 1 : 0) << c.clipboard;
        // A hint with another message may be showing after the paste, so the text is compared as
        // well as the visibility.
        EXPECT_EQ(edit_->HintShowing() && edit_->HintText() == M().FollowingCharacters, c.hint)
            << c.clipboard;
    }
}

TEST_F(FileNameEditTest, PasteKeysAndOnPasteGoThroughTheRules) {
    edit_->SetFileNameType(fntFileNameOnly);
    Clipboard()->SetAsText("x:y");
    // The keyboard shortcut has to take the same route as WM_PASTE; a paste done by the line edit
    // alone would keep the colon.
    QTest::keyClick(edit_->LineEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit_->Text(), "xy");

    edit_->OnPaste = [](TObject*, const std::string& text, bool& allow) { allow = text != "no"; };
    Clipboard()->SetAsText("no");
    edit_->Perform(WM_PASTE);
    EXPECT_EQ(edit_->Text(), "xy");
    // Undo takes back the whole paste at once.
    Clipboard()->SetAsText("zz");
    edit_->Perform(WM_PASTE);
    EXPECT_EQ(edit_->Text(), "xyzz");
    // A single undo brings back "xy", so the paste has to enter the line edit as one step and not
    // wipe the undo history.
    edit_->LineEdit()->undo();
    EXPECT_EQ(edit_->Text(), "xy");
}

TEST_F(FileNameEditTest, CutPutsTheSelectionOnTheClipboard) {
    edit_->SetFileNameType(fntFileNameOnly);
    edit_->SetText("abcdef");
    edit_->Perform(WM_CUT);
    EXPECT_EQ(edit_->Text(), "abcdef") << "nothing without a selection";

    edit_->SetSelStart(1);
    edit_->SetSelLength(3);
    // The handler receives the selected part, three characters from index 1, and its veto must
    // leave the text as it was.
    edit_->OnCut = [](TObject*, const std::string& text, bool& allow) { allow = text != "bcd"; };
    edit_->Perform(WM_CUT);
    EXPECT_EQ(edit_->Text(), "abcdef") << "OnCut forbade it";

    edit_->OnCut = nullptr;
    Clipboard()->SetAsText("");
    edit_->Perform(WM_CUT);
    EXPECT_EQ(edit_->Text(), "aef");
    EXPECT_EQ(Clipboard()->AsText(), "bcd");
    // The caret stays where the removed part began, between "a" and "ef".
    EXPECT_EQ(edit_->SelStart(), 1);
}

TEST_F(FileNameEditTest, ChecksTheWholeName) {
    const std::string ok;
    struct Case {
        TFileNameType type;
        const char* text;
        UINT drive;
        bool allowCd;
        bool valid;
        // A pointer to member lets each row name the message it expects, which is then read from
        // the live message set with M().*c.hint.
        std::string TKivFileNameMessages::*hint; // null: no hint
    };
    using M = TKivFileNameMessages;
    // Reserved words are matched without regard to case, in any part of the path and up to the
    // dot, so "/dir/lpt9.log/x" fails, while "/CONSOLE" and "/COM10" pass because the whole word
    // differs. A space is refused beside a slash but allowed inside a name. A network name needs
    // both server and share. The single letter "a" passes as a full name, though longer relative
    // names don't.
    const Case cases[] = {
        {fntFullName, "a", kivfs::DRIVE_FIXED, false, true, nullptr},
        {fntFullName, "relative/file.txt", kivfs::DRIVE_FIXED, false, false, &M::CheckDrive},
        {fntFullName, "C:/file.txt", kivfs::DRIVE_FIXED, false, false, &M::CheckDrive},
        {fntFullName, "/home/u/file.txt", kivfs::DRIVE_FIXED, false, true, nullptr},
        {fntFullName, "/media/stick/f", kivfs::DRIVE_REMOVABLE, false, true, nullptr},
        {fntFullName, "/mnt/net/file", kivfs::DRIVE_REMOTE, false, false, &M::ErrorDriveName},
        {fntFullName, "/run/ram/file", kivfs::DRIVE_RAMDISK, false, false, &M::ErrorDriveName},
        {fntFullName, "/nowhere", kivfs::DRIVE_NO_ROOT_DIR, false, false, &M::ErrorDriveName},
        {fntFullName, "/media/cd/f", kivfs::DRIVE_CDROM, false, false, &M::ErrorDriveName},
        {fntFullName, "/media/cd/f", kivfs::DRIVE_CDROM, true, true, nullptr},
        {fntFullName, "//server", kivfs::DRIVE_REMOTE, false, false, &M::ErrorNetName},
        {fntFullName, "//server/", kivfs::DRIVE_REMOTE, false, false, &M::ErrorNetName},
        {fntFullName, "//server/share", kivfs::DRIVE_REMOTE, false, true, nullptr},
        {fntFullName, "///server", kivfs::DRIVE_REMOTE, false, false, &M::ErrorDelimiter},
        {fntFullName, "//server/share//x", kivfs::DRIVE_REMOTE, false, false, &M::ErrorDelimiter},
        {fntFullName, "/folder /name", kivfs::DRIVE_FIXED, false, false, &M::Spacings},
        {fntFullName, "/folder/ name", kivfs::DRIVE_FIXED, false, false, &M::Spacings},
        {fntFullName, "/fol der/name", kivfs::DRIVE_FIXED, false, true, nullptr},
        {fntFullName, "/NUL.txt", kivfs::DRIVE_FIXED, false, false, &M::ReservedWord},
        {fntFullName, "/dir/COM1", kivfs::DRIVE_FIXED, false, false, &M::ReservedWord},
        {fntFullName, "/dir/lpt9.log/x", kivfs::DRIVE_FIXED, false, false, &M::ReservedWord},
        {fntFullName, "/dir/clock$", kivfs::DRIVE_FIXED, false, false, &M::ReservedWord},
        {fntFullName, "/CONSOLE", kivfs::DRIVE_FIXED, false, true, nullptr},
        {fntFullName, "/COM10", kivfs::DRIVE_FIXED, false, true, nullptr},
        {fntFileNameOnly, "report", kivfs::DRIVE_REMOTE, false, true, nullptr},
        {fntFileNameOnly, "aux", kivfs::DRIVE_FIXED, false, false, &M::ReservedWord},
        {fntFileNameOnly, "prn.doc", kivfs::DRIVE_FIXED, false, false, &M::ReservedWord},
        {fntDirectoryName, "/srv/data", kivfs::DRIVE_FIXED, false, true, nullptr},
        {fntDirectoryName, "data", kivfs::DRIVE_FIXED, false, false, &M::CheckDrive},
    };
    for (const Case& c : cases) {
        edit_->SetFileNameType(c.type);
        edit_->SetAllowSelectCd(c.allowCd);
        // Fixed and removable drives pass, and a CD only with allowCd. A remote drive is refused
        // behind a local path but accepted for "//server/share". A bare file name is not judged by
        // its drive: "report" passes with a remote one.
        driveType_ = c.drive;
        EXPECT_EQ(edit_->CheckFileName(c.text), c.valid) << c.text;
        if (c.hint) {
            EXPECT_TRUE(edit_->HintShowing()) << c.text;
            EXPECT_EQ(edit_->HintText(), M().*c.hint) << c.text;
        } else {
            // The edit is shared by the rows, so this also checks that a valid name takes away the
            // hint left by the row before.
            EXPECT_FALSE(edit_->HintShowing()) << c.text;
        }
    }
}

TEST_F(FileNameEditTest, ReservedWordHintCanBeSilenced) {
    edit_->SetFileNameType(fntFileNameOnly);
    edit_->Notifications()->ReservedWordEnabled = false;
    // The switch silences the hint alone; the name is still reported as invalid.
    EXPECT_FALSE(edit_->CheckFileName("NUL"));
    EXPECT_FALSE(edit_->HintShowing());
}

TEST_F(FileNameEditTest, EveryChangeIsChecked) {
    int changes = 0;
    edit_->OnChange = [&](TObject*) { ++changes; };
    edit_->SetText("relative");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(edit_->HintShowing());
    EXPECT_EQ(edit_->HintText(), M().CheckDrive);
    edit_->SetText("/home/u");
    EXPECT_FALSE(edit_->HintShowing());
    // Changing what the text means checks it again.
    edit_->SetText("relative");
    // The text stays "relative", but a bare file name needs no root, so the new check passes and
    // hides the hint.
    edit_->SetFileNameType(fntFileNameOnly);
    EXPECT_FALSE(edit_->HintShowing());
}

TEST_F(FileNameEditTest, LeavingWithAnInvalidTextAsksOnWarning) {
    edit_->SetText("/home/good");
    // Entering the edit records the current valid text, which is what a refused exit falls back
    // to.
    edit_->Perform(CM_ENTER);
    EXPECT_EQ(edit_->LastValidText(), "/home/good");
    // Trimming removes the outer spaces, but the one before the slash stays, so the text is still
    // invalid and the handler is asked.
    edit_->SetText("  /home/bad /x ");
    bool answer = false;
    std::string warned;
    // The flag arrives as true, so a handler that leaves it alone keeps the text. Setting it to
    // false brings back the last valid text. The answer is captured by reference, so the same
    // handler serves both halves of the test.
    edit_->OnWarning = [&](TObject*, const std::string& text, bool& allow) {
        EXPECT_TRUE(allow);
        warned = text;
        allow = answer;
    };
    edit_->Perform(CM_EXIT);
    EXPECT_EQ(warned, "/home/bad /x") << "trimmed first";
    EXPECT_EQ(edit_->Text(), "/home/good");
    EXPECT_FALSE(edit_->HintShowing());

    edit_->Perform(CM_ENTER);
    edit_->SetText("/home/bad /y");
    answer = true;
    edit_->Perform(CM_EXIT);
    EXPECT_EQ(edit_->Text(), "/home/bad /y");
}

TEST_F(FileNameEditTest, FormMovesHideTheHintWhileFocused) {
    edit_->Perform(CM_ENTER);
    edit_->SetText("relative");
    ASSERT_TRUE(edit_->HintShowing());
    form_->SetBounds(80, 60, 400, 200);
    EXPECT_FALSE(edit_->HintShowing());

    edit_->Perform(CM_EXIT);
    edit_->SetText("relative2");
    ASSERT_TRUE(edit_->HintShowing());
    // The position has to differ from the last one, otherwise no move would happen and the check
    // would prove nothing. After CM_EXIT the edit no longer reacts to the form.
    form_->SetBounds(90, 70, 400, 200);
    EXPECT_TRUE(edit_->HintShowing()) << "the form's window procedure was given back";
}

TEST_F(FileNameEditTest, TheButtonBrowsesByNameType) {
    edit_->SetButtonMode(true);
    edit_->DialogCaption = "Pick";
    DialogRequest seen;
    // The hook stands in for the dialog: it records what was asked and answers with one file. The
    // previous hook is kept and put back below.
    auto old = vcl::SetDialogHook([&](const DialogRequest& r, DialogAnswer& a) {
        seen = r;
        a.accepted = true;
        a.files = {"/home/u/out/book.doc"};
        return true;
    });
    edit_->SetText("/home/u/in/draft.doc");
    edit_->Perform(WM_NCLBUTTONUP);
    EXPECT_EQ(seen.title, "Pick");
    EXPECT_EQ(seen.initialDir, "/home/u/in");
    EXPECT_EQ(seen.fileName, "draft.doc");
    EXPECT_EQ(edit_->Text(), "/home/u/out/book.doc");
    vcl::SetDialogHook(old);

    edit_->SetFileNameType(fntDirectoryName);
    std::string start;
    // The path goes both ways: it arrives holding the edit's text and leaves holding the chosen
    // folder, whose final slash the edit drops.
    KIVUTILS::SetFolderDialog([&](const std::string&, std::string& path, KivSelDirSet, void*) {
        start = path;
        path = "/srv/chosen/";
        return true;
    });
    edit_->Perform(WM_NCLBUTTONUP);
    // Removed at once, because the lambda refers to a local variable of this test.
    KIVUTILS::SetFolderDialog(nullptr);
    EXPECT_EQ(start, "/home/u/out/book.doc");
    EXPECT_EQ(edit_->Text(), "/srv/chosen");

    edit_->SetFileNameType(fntFileNameOnly);
    // Choosing the bare file name type switches the button off, so the click that follows must
    // leave the text alone.
    EXPECT_FALSE(edit_->ButtonMode());
    edit_->Perform(WM_NCLBUTTONUP);
    EXPECT_EQ(edit_->Text(), "/srv/chosen");
}

TEST(FileNameEditDriveType, MapsFileSystemsOfRealPaths) {
    EXPECT_NE(kivfs::GetDriveType("/"), kivfs::DRIVE_NO_ROOT_DIR);
    // A path that does not exist yet is judged by its nearest existing folder.
    EXPECT_EQ(kivfs::GetDriveType("/no/such/folder/file.txt"), kivfs::GetDriveType("/"));
}
