/*
 * Opens the message dialog through ShowMessageDlg and ShowMessageDlgEx and inspects it from inside
 * TFormMessageDlg::ShowHook, which receives the live form. Each hook has to end the dialog, by a
 * click, a key or SetModalResult, because the call under test returns only then and hands back
 * that result. What a test needs after the call is copied out in the hook. The shell opener and
 * the active language are shared by the whole program, so tests that replace them put them back.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/dialogs/DialogEnv.h"
#include "app/dialogs/MessageDlg.h"
#include "app/dialogs/MessageText.h"
#include "app/dialogs/tests/DlgTestEnv.h"
#include "platform/skin/SkinControls.h"
#include "platform/vcl/ExtCtrls.h"

namespace {

using Hook = std::function<void(TFormMessageDlg*)>;

// Keeps the order of Buttons(), which is also the order from left to right on the form, so
// comparing the result checks the order as well as the texts.
std::vector<std::string> Captions(TFormMessageDlg* d) {
    std::vector<std::string> out;
    for (auto* b : d->Buttons())
        out.push_back(b->Caption());
    return out;
}

// Gives null when no button has exactly this caption; the caller must then close the dialog some
// other way.
TspSkinButton* ButtonCaptioned(TFormMessageDlg* d, const std::string& caption) {
    for (auto* b : d->Buttons())
        if (b->Caption() == caption)
            return b;
    return nullptr;
}

// One call and its expected outcome. With extended set the case goes through ShowMessageDlgEx, and
// only there is extra used. The char pointers are not copied, so the strings behind them must
// outlive the table.
struct ButtonCase {
    const char* name;
    bool extended;
    uint8_t kind;
    uint32_t buttons;
    std::vector<std::string> extra;
    std::vector<std::string> expectedCaptions;
    const char* press;
    int expectedResult;
    const char* expectedCaption;
};

TEST(MessageDlg, ButtonsOrderCaptionsAndResults) {
    const std::string title = "Folioport test";
    // The custom kind case expects the application title as its caption, so the title is set
    // before any dialog opens.
    Application->SetTitle(title);
    // The order of the buttons is fixed by the dialog and differs between the two calls: the short
    // one puts Cancel before Retry, the extended one puts it after All. The Retry caption differs
    // too, "Retry..." against "Retry". Extra buttons come after the standard ones, and pressing
    // one returns mrMsgExtra.
    const ButtonCase cases[] = {
        {"info ok", false, kMsgInformation, MsgBtn(mbOK), {}, {"OK"}, "OK", mrOk, "Information"},
        {"open folder",
         true,
         kMsgInformation,
         MsgBtn(kMsgBtnOpenFolder) | MsgBtn(mbCancel),
         {},
         {"Open folder", "Cancel"},
         "Open folder",
         mrMsgOpenFolder,
         "Information"},
        {"extra help",
         true,
         kMsgWarning,
         MsgBtn(mbOK),
         {"Help"},
         {"OK", "Help"},
         "Help",
         mrMsgExtra,
         "Warning"},
        {"short order",
         false,
         kMsgConfirmation,
         MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel) | MsgBtn(mbRetry) | MsgBtn(mbAll),
         {},
         {"Yes", "No", "Cancel", "Retry...", "All"},
         "No",
         mrNo,
         "Confirmation"},
        {"long order",
         true,
         kMsgError,
         MsgBtn(mbYes) | MsgBtn(mbCancel) | MsgBtn(mbRetry) | MsgBtn(mbAll) |
             MsgBtn(kMsgBtnSaveAs) | MsgBtn(mbHelp),
         {"Mine"},
         {"Yes", "Save as...", "Retry", "Help", "All", "Cancel", "Mine"},
         "Retry",
         mrRetry,
         "Error"},
        {"custom kind",
         false,
         4,
         MsgBtn(mbYesToAll) | MsgBtn(mbNoToAll) | MsgBtn(mbIgnore),
         {},
         {"Yes to all", "No to all", "Ignore"},
         "No to all",
         mrNoToAll,
         title.c_str()},
        {"save family",
         true,
         2,
         MsgBtn(kMsgBtnSave) | MsgBtn(kMsgBtnSaveAll) | MsgBtn(kMsgBtnNotSave) |
             MsgBtn(kMsgBtnOpen) | MsgBtn(mbAbort),
         {},
         {"Save", "Save all", "Not save", "Open", "Abort"},
         "Not save",
         mrMsgNotSave,
         "Information"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> seen;
        std::string caption;
        ScopedHook<Hook> hook(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
            seen = Captions(d);
            caption = d->Caption();
            // The click goes through the button's real widget, so the path from mouse to modal
            // result is covered. If the caption is not found, -1 ends the dialog, so that the run
            // goes on to the comparisons instead of waiting for input.
            if (auto* b = ButtonCaptioned(d, c.press))
                QTest::mouseClick(b->Peer(), Qt::LeftButton);
            else
                d->SetModalResult(-1);
        });
        int result;
        if (c.extended) {
            tagTKivMsgDlgParams options;
            for (const auto& e : c.extra)
                options.ExtraButtons->Add(e);
            result = ShowMessageDlgEx("Text", c.kind, c.buttons, &options);
        } else {
            // The short call takes a 16-bit button set, so the cast drops higher bits. The cases
            // with kMsgBtn values all use the extended call.
            result = ShowMessageDlg("Text", c.kind, static_cast<uint16_t>(c.buttons));
        }
        EXPECT_EQ(seen, c.expectedCaptions);
        EXPECT_EQ(caption, c.expectedCaption);
        EXPECT_EQ(result, c.expectedResult);
    }
}

TEST(MessageDlg, ButtonsAreCentredInARowAndTheDefaultHasTheFocus) {
    tagTKivMsgDlgParams options;
    // The index counts from zero, so 1 means the second button, No.
    options.DefaultButton = 1;
    ScopedHook<Hook> hook(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
        const auto& b = d->Buttons();
        ASSERT_EQ(b.size(), 3u);
        EXPECT_EQ(d->ActiveControl(), b[1]);
        // Each button takes 87 pixels, 80 of its own and a gap of 7, and one more gap leads the
        // row: 7 + 87 * 3 = 268. In a client width of 300 the row would start at (300 - 268) / 2 =
        // 16 and the buttons would stand at 23, 110 and 197.
        const int block = 7 + 87 * 3;
        const int start = (d->ClientWidth() - block) / 2;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(b[i]->Left(), start + i * 87 + 7);
            EXPECT_EQ(b[i]->Width(), 80);
            EXPECT_EQ(b[i]->Height(), 23);
            // A button 23 high in a strip of 42 leaves 19 pixels, and integer division puts its
            // top at 9.
            EXPECT_EQ(b[i]->Top(), (42 - 23) / 2);
        }
        d->SetModalResult(mrCancel);
    });
    ShowMessageDlgEx("Three buttons", 3, MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel), &options);
    // An index outside the buttons focuses the first.
    options.DefaultButton = 7;
    // This hook takes over from the first one while both are in scope. It is declared later, so it
    // is also destroyed first.
    ScopedHook<Hook> hook2(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
        EXPECT_EQ(d->ActiveControl(), d->Buttons()[0]);
        d->SetModalResult(mrCancel);
    });
    ShowMessageDlgEx("Two buttons", 3, MsgBtn(mbYes) | MsgBtn(mbNo), &options);
}

TEST(MessageDlg, ManyButtonsWidenTheDialog) {
    ScopedHook<Hook> hook(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
        // Six buttons need 7 + 87 * 6 = 529 pixels, more than the short text would ask for, so
        // here the row decides the width.
        EXPECT_GE(d->ClientWidth(), 7 + 87 * 6);
        EXPECT_GE(d->Buttons().front()->Left(), 0);
        // A button's right edge is its left plus 80. With the check on the first button, this
        // proves that the whole row lies inside the form.
        EXPECT_LE(d->Buttons().back()->Left() + 80, d->ClientWidth());
        d->SetModalResult(mrCancel);
    });
    ShowMessageDlgEx("Wide", 2,
                     MsgBtn(mbOK) | MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbAbort) |
                         MsgBtn(mbIgnore) | MsgBtn(mbCancel),
                     nullptr);
}

// An empty button set is allowed and gives a dialog without buttons. Escape, sent to the form
// itself, still closes it and counts as Cancel.
TEST(MessageDlg, EscapeAndNoButtons) {
    ScopedHook<Hook> hook(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
        EXPECT_TRUE(d->Buttons().empty());
        QTest::keyClick(d->Peer(), Qt::Key_Escape);
    });
    EXPECT_EQ(ShowMessageDlg("No buttons", 2, 0), mrCancel);
}

TEST(MessageDlg, AutoCloseCountsDownInTheCaptionAndAnswersCancel) {
    tagTKivMsgDlgParams options;
    options.AutoClose = true;
    options.Seconds = 3;
    std::vector<std::string> captions;
    ScopedHook<Hook> hook(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
        EXPECT_TRUE(d->Timer->Enabled());
        // The interval is in milliseconds, so one tick takes one second off the number in the
        // caption.
        EXPECT_EQ(d->Timer->Interval(), 1000u);
        captions.push_back(d->Caption());
        // The ticks of the timer, without waiting for them.
        for (int i = 0; i < 3 && d->ModalResult() == mrNone; ++i) {
            // With Seconds at 3 the captions run "(3)" at the start, then "(2)" and "(1)" after
            // two ticks. The third tick drops the number, stops the timer and sets the modal
            // result. The loop also ends as soon as a result is set, so a closed dialog gets no
            // further tick.
            d->TimerTimer(d->Timer);
            captions.push_back(d->Caption());
        }
        EXPECT_FALSE(d->Timer->Enabled());
    });
    // The answer is mrCancel although OK is the only button: running out of time is not taken as
    // consent.
    EXPECT_EQ(ShowMessageDlgEx("Closing soon", kMsgWarning, MsgBtn(mbOK), &options), mrCancel);
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Warning (3)", "Warning (2)", "Warning (1)", "Warning"}));
}

TEST(MessageDlg, CheckBoxStateComesBackWhateverButtonClosed) {
    // Both results are tried because the state of the box is written back to options on Cancel as
    // well as on OK.
    for (int result : {mrOk, mrCancel}) {
        tagTKivMsgDlgParams options;
        options.ShowCheckBox = true;
        options.CheckBoxCaption = "Never again";
        ScopedHook<Hook> hook(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
            EXPECT_TRUE(d->chbCheck->Visible());
            EXPECT_EQ(d->chbCheck->Caption(), "Never again");
            // The box starts unticked, so the single Click below leaves it ticked and Checked has
            // to come back true.
            EXPECT_FALSE(d->chbCheck->Checked());
            d->chbCheck->Click();
            d->SetModalResult(result);
        });
        EXPECT_EQ(ShowMessageDlgEx("Tick me", 2, MsgBtn(mbOK) | MsgBtn(mbCancel), &options),
                  result);
        EXPECT_TRUE(options.Checked);
    }
    // Without the check box the field is left alone.
    tagTKivMsgDlgParams options;
    options.Checked = true;
    ScopedHook<Hook> hook(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
        EXPECT_FALSE(d->chbCheck->Visible());
        d->SetModalResult(mrOk);
    });
    ShowMessageDlgEx("No box", 2, MsgBtn(mbOK), &options);
    EXPECT_TRUE(options.Checked);
}

TEST(MessageDlg, ShortTextNarrowsAndLongTextGrowsWithinBounds) {
    struct SizeCase {
        std::string text;
        int minW, maxW, minH, maxH;
    };
    // Sixty copies make nearly 3800 characters, enough to push the dialog towards its largest
    // size.
    std::string longText;
    for (int i = 0; i < 60; ++i)
        longText += "This sentence makes the message long enough to need more room. ";
    // A short text shrinks the dialog to no less than 280 by 140, and "Hi" lands on exactly that
    // width. The long text may take it up to 640 by 480 but not beyond.
    const SizeCase cases[] = {
        {"Done.", 280, 306, 140, 136 + 20},
        {"Hi", 280, 280, 140, 160},
        {longText, 600, 640, 300, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        ScopedHook<Hook> hook(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
            EXPECT_GE(d->Width(), c.minW);
            EXPECT_LE(d->Width(), c.maxW);
            EXPECT_GE(d->Height(), c.minH);
            EXPECT_LE(d->Height(), c.maxH);
            // However much text there is, centring must not push its top edge above the panel, or
            // the first lines could not be read.
            EXPECT_GE(d->edMsg->Top(), 0);
            d->SetModalResult(mrOk);
        });
        ShowMessageDlg(c.text, 2, MsgBtn(mbOK));
    }
}

// Covers the case between the two extremes: the text wraps over several lines, yet the dialog
// stays narrower than 640 and shows all of it.
TEST(MessageDlg, AMediumTextFitsAboveTheButtons) {
    std::string text;
    for (int i = 0; i < 8; ++i)
        text += "A message of several lines that wraps in the dialog. ";
    ScopedHook<Hook> hook(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
        EXPECT_GT(d->edMsg->LineCount(), 1);
        // The control is at least as high as its text, so no line is cut off; the next check keeps
        // its bottom edge inside the main panel, above the buttons.
        EXPECT_GE(d->edMsg->Height(), d->edMsg->TextHeight());
        EXPECT_LE(d->edMsg->Top() + d->edMsg->Height(), d->pnlMain->Height());
        // Centred vertically in the message area.
        const int below = d->pnlMain->Height() - (d->edMsg->Top() + d->edMsg->Height());
        // One pixel of difference is allowed for an odd remainder: 41 spare pixels split into 20
        // above and 21 below.
        EXPECT_NEAR(d->edMsg->Top(), below, 1);
        EXPECT_LT(d->Width(), 640);
        d->SetModalResult(mrOk);
    });
    ShowMessageDlg(text, 0, MsgBtn(mbOK));
}

TEST(MessageDlg, KindPictureShowsCentredAtTheLeft) {
    ScopedHook<Hook> hook(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
        EXPECT_TRUE(d->imgInformation->Visible());
        EXPECT_FALSE(d->imgWarning->Visible());
        EXPECT_EQ(d->imgInformation->Left(), 7);
        // The picture is 48 high and centred in the panel: in a panel of 98 its top would be at
        // (98 - 48) / 2 = 25.
        EXPECT_EQ(d->imgInformation->Top(), (d->pnlMain->Height() - 48) / 2);
        EXPECT_EQ(d->edMsg->Left(), 64);
        const QImage shot = GrabForm(d->pnlMain);
        // The sample is taken 24 pixels into the picture and 40 down, near its lower edge. Its
        // colour proves that the picture is really painted, which Visible alone does not.
        const QRgb centre = shot.pixel(7 + 24, d->imgInformation->Top() + 40);
        EXPECT_GT(qBlue(centre), 0xA0); // the blue disc of the information picture
        EXPECT_LT(qRed(centre), 0x60);
        d->SetModalResult(mrOk);
    });
    ShowMessageDlg("Information", kMsgInformation, MsgBtn(mbOK));
    ScopedHook<Hook> hook2(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
        // The custom kind has no picture, so all four images must be hidden and the text takes
        // over their space.
        for (TImage* img : {d->imgWarning, d->imgError, d->imgInformation, d->imgConfirmation})
            EXPECT_FALSE(img->Visible());
        EXPECT_EQ(d->edMsg->Left(), 14);
        // The text starts at 14 and its width is 28 less than the panel's, which leaves 14 on the
        // right as well.
        EXPECT_EQ(d->edMsg->Width(), d->pnlMain->Width() - 28);
        d->SetModalResult(mrOk);
    });
    ShowMessageDlg("No picture", kMsgCustom, MsgBtn(mbOK));
}

TEST(MessageDlg, WebAddressOpensOnClick) {
    std::vector<std::string> opened;
    // The replacement records each target instead of starting a browser, and SetShellOpen returns
    // the previous opener for the restore below. It captures a local of this test, so it must not
    // stay installed after the test ends.
    auto old = appdlg::SetShellOpen([&](const std::string& t) {
        opened.push_back(t);
        return true;
    });
    ScopedHook<Hook> hook(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
        // The full stop after the address ends the sentence and is not part of the link.
        ASSERT_EQ(d->edMsg->Links(), std::vector<std::string>{"https://example.org/help"});
        // Find the link on the text and click it.
        QPoint at(-1, -1);
        // The grid is scanned in steps of 2 pixels, row by row. The break leaves only the inner
        // loop; the outer one stops because at.x() is no longer negative. A value still at -1
        // afterwards means that no link was found.
        for (int y = 0; y < d->edMsg->Height() && at.x() < 0; y += 2)
            for (int x = 0; x < d->edMsg->Width(); x += 2)
                if (!d->edMsg->LinkAt(x, y).empty()) {
                    // One pixel further in each direction keeps the click off the very edge of the
                    // link.
                    at = QPoint(x + 1, y + 1);
                    break;
                }
        ASSERT_GE(at.x(), 0);
        QTest::mouseClick(d->edMsg->Peer(), Qt::LeftButton, {}, at);
        d->SetModalResult(mrOk);
    });
    ShowMessageDlg("Read https://example.org/help.", 2, MsgBtn(mbOK));
    appdlg::SetShellOpen(old);
    // Exactly one entry: a single click opens the address once.
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/help"});
}

TEST(MessageDlg, TranslatedCaptions) {
    TsiLangDispatcher::Global()->SetActiveLanguage(3); // German
    std::vector<std::string> seen;
    std::string caption;
    ScopedHook<Hook> hook(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
        seen = Captions(d);
        caption = d->Caption();
        d->SetModalResult(mrOk);
    });
    ShowMessageDlgEx("Text", 1, MsgBtn(kMsgBtnOpenFolder) | MsgBtn(mbCancel), nullptr);
    // The language is set back before the ASSERT below, which would leave the test at once and let
    // German captions reach later tests.
    TsiLangDispatcher::Global()->SetActiveLanguage(1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0], "Open folder");
    EXPECT_NE(caption, "Error");
    EXPECT_FALSE(caption.empty());
}

TEST(ShellOpen, RefusesWhatIsNotAnAddressOrFolder) {
    EXPECT_TRUE(appdlg::IsWebAddress("https://example.org"));
    EXPECT_TRUE(appdlg::IsWebAddress("www.example.org"));
    EXPECT_TRUE(appdlg::IsWebAddress("mailto:a@b.c"));
    EXPECT_FALSE(appdlg::IsWebAddress("file:///etc/passwd"));
    EXPECT_FALSE(appdlg::IsWebAddress("javascript:alert(1)"));
    EXPECT_FALSE(appdlg::IsWebAddress("http://"));
    EXPECT_FALSE(appdlg::ShellOpen("/no/such/folder/anywhere"));
    EXPECT_FALSE(appdlg::ShellOpen("rm -rf /"));
}

} // namespace
