/*
 * Checks the message that ends a conversion or extraction run, with FakeHost in the place of the
 * main window. ShowConvertFinished reads the run's state bits and the failed documents from the
 * host, chooses a text, shows the message dialog and acts on the button pressed, then the bits are
 * found cleared and the controls reset. The dialog's ShowHook records what was shown and answers
 * it. Expected texts come from the same language tables as the real ones, so the tests check which
 * text is chosen and not its wording.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/dialogs/DialogEnv.h"
#include "app/dialogs/FailureTexts.h"
#include "app/dialogs/MessageDlg.h"
#include "app/dialogs/MessageText.h"
#include "app/dialogs/RunEndMessage.h"
#include "app/dialogs/tests/DlgTestEnv.h"
#include "components/KivStrings.h"
#include "platform/skin/SkinControls.h"
#include "services/interfaces/OfficeConverter.h"

namespace {

// A host whose answers are plain fields that a test sets before the call and reads after it. The
// set named state holds the numbers of the bits that are on, so an empty set means that all were
// cleared.
class FakeHost : public IRunEndHost {
public:
    bool closing = false;
    std::set<int> state;
    int resets = 0;
    TsiLang* lang;
    // The texts come from the section "TAppDataModule" and follow the global dispatcher, so
    // GetText gives them in the active language. The given owner owns lang, so nothing is deleted
    // here; the owner must outlive the host.
    explicit FakeHost(TComponent* owner) : lang(new TsiLang(owner)) {
        lang->SetSection("TAppDataModule");
        lang->SetLangDispatcher(TsiLangDispatcher::Global());
    }
    bool ApplicationClosing() const override { return closing; }
    bool StateBit(int bit) const override { return state.count(bit) != 0; }
    void ClearStateBit(int bit) override { state.erase(bit); }
    std::string ExtractDestinationFolder() const override { return "/out/images"; }
    std::string OutputFolder() const override { return "/out/docs"; }
    void ResetConvertControls() override { ++resets; }
    std::string ModuleText(const std::string& key) const override { return lang->GetText(key); }
    // Only the Help caption is known here; other keys give an empty string.
    std::string MainWindowText(const std::string& key) const override {
        return key == "btnHelp" ? "Help" : "";
    }
    // Pairs of document name and failure code, in the order in which the message lists them.
    std::vector<std::pair<std::string, long>> failures;
    std::vector<std::pair<std::string, long>> FailedDocuments() const override { return failures; }
};

// A copy of what one dialog displayed, because the form cannot be asked after the call returns.
struct Shown {
    std::string text;
    std::string caption;
    std::vector<std::string> buttons;
};

using Hook = std::function<void(TFormMessageDlg*)>;

// The state bits and counts go in, press names the button to click, and key names the text that
// the message must begin with. An empty opened list means that no folder may be opened.
struct RunCase {
    const char* name;
    std::set<int> state;
    int total, failed;
    const char* press;
    const char* key;
    const char* caption;
    std::vector<std::string> buttons;
    std::vector<std::string> opened;
};

TEST(RunEndMessage, ARunCutShortIsToldAsStoppedWithTheNumberConverted) {
    TComponent owner(nullptr);
    // Bit 5 marks a stop by the user, but a run also counts as cut short when failed and converted
    // together stay below the total. One failed and one written out of 3 give 2, so that run was
    // stopped; one failed and two written give 3, so it ended normally with a failure.
    const struct {
        const char* name;
        std::set<int> state;
        int total, failed, converted;
        const char* key;
        int countLine; // -1: no count line
    } cases[] = {
        {"documents closed before any was written", {6}, 3, 0, 0, "sConvertSkip", 0},
        {"closed after one failed and one written", {6}, 3, 1, 1, "sConvertSkip", 1},
        {"stopped by the user", {5, 6}, 3, 0, 2, "sConvertSkip", 2},
        {"every document written", {6}, 3, 0, 3, "sConvertFinish", -1},
        {"one failed, the others written", {6}, 3, 1, 2, "sConvertFailed2", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host(&owner);
        host.state = c.state;
        std::vector<std::string> shown;
        ScopedHook<Hook> hook(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
            shown.push_back(d->edMsg->Caption());
            d->SetModalResult(mrCancel);
        });
        TRunEndMessage::ShowConvertFinished(host, c.total, c.failed, c.converted);
        ASSERT_EQ(shown.size(), 1u);
        std::string expected = host.lang->GetText(c.key);
        // Zero is a real count and has its line, "none of 3" in effect, which is why -1 and not 0
        // stands for no line.
        if (c.countLine >= 0)
            expected +=
                "\n" + KIVUTILS::FormatString(appdlg::CommonText("sConvertedCount"),
                                              std::to_string(c.countLine), std::to_string(c.total));
        EXPECT_EQ(shown[0], expected);
        // A percent sign left in the text would mean that a placeholder was not filled in.
        EXPECT_EQ(shown[0].find("%"), std::string::npos);
        EXPECT_TRUE(host.state.empty());
    }
}

TEST(RunEndMessage, FourEndsOfARun) {
    TComponent owner(nullptr);
    // Bit 2 makes the run an extraction, with its own text and folder. Bit 5 wins over the failure
    // count, so a stopped run with 3 of 3 failed still reads as skipped. Only when all failed
    // without a stop is it a warning, and then Help takes the place of Open folder, as there is no
    // output to look at.
    const RunCase cases[] = {
        {"finished",
         {6},
         3,
         0,
         "Open folder",
         "sConvertFinish",
         "Information",
         {"Open folder", "Cancel"},
         {"/out/docs"}},
        {"some failed",
         {6},
         3,
         1,
         "Open folder",
         "sConvertFailed2",
         "Information",
         {"Open folder", "Cancel"},
         {"/out/docs"}},
        {"some failed, cancel",
         {6},
         3,
         1,
         "Cancel",
         "sConvertFailed2",
         "Information",
         {"Open folder", "Cancel"},
         {}},
        {"skipped even when all failed",
         {5, 6},
         3,
         3,
         "Cancel",
         "sConvertSkip",
         "Information",
         {"Open folder", "Cancel"},
         {}},
        {"extraction",
         {2, 6},
         2,
         0,
         "Open folder",
         "sExtractFinish",
         "Information",
         {"Open folder", "Cancel"},
         {"/out/images"}},
        {"all failed", {6}, 3, 3, "OK", "sConvertFailed1", "Warning", {"OK", "Help"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host(&owner);
        host.state = c.state;
        std::vector<std::string> opened;
        // Records the folder instead of opening a window. It refers to a local of this pass, so it
        // is taken out again right after the call and before the ASSERT that could leave the test.
        auto old = appdlg::SetShellOpen([&](const std::string& t) {
            opened.push_back(t);
            return true;
        });
        std::vector<Shown> shown;
        ScopedHook<Hook> hook(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
            // Everything is copied before a button is clicked, since the click ends the dialog.
            Shown s{d->edMsg->Caption(), d->Caption(), {}};
            for (auto* b : d->Buttons())
                s.buttons.push_back(b->Caption());
            shown.push_back(s);
            for (auto* b : d->Buttons())
                if (b->Caption() == c.press)
                    b->Click();
        });
        // The converted count is left out here, and the documents that did not fail then count as
        // converted.
        TRunEndMessage::ShowConvertFinished(host, c.total, c.failed);
        appdlg::SetShellOpen(old);
        ASSERT_EQ(shown.size(), 1u);
        // rfind with position 0 is a test for the beginning of the text: the skipped message has a
        // count line after the expected part. An empty beginning would match anything, so the next
        // check makes sure that some text was shown.
        EXPECT_EQ(shown[0].text.rfind(host.lang->GetText(c.key), 0), 0u) << shown[0].text;
        EXPECT_FALSE(shown[0].text.empty());
        EXPECT_EQ(shown[0].caption, c.caption);
        EXPECT_EQ(shown[0].buttons, c.buttons);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(host.resets, 1);
        EXPECT_TRUE(host.state.empty()); // bits 2, 5 and 6 are cleared
    }
}

TEST(RunEndMessage, HelpButtonAnswersUnderConstruction) {
    TComponent owner(nullptr);
    FakeHost host(&owner);
    std::vector<Shown> shown;
    // The hook runs once for the result message and once more for the answer to Help, so shown
    // gathers both in order.
    ScopedHook<Hook> hook(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
        Shown s{d->edMsg->Caption(), d->Caption(), {}};
        for (auto* b : d->Buttons())
            s.buttons.push_back(b->Caption());
        shown.push_back(s);
        d->Buttons().back()->Click(); // "Help" the first time, "OK" the second
    });
    TRunEndMessage::ShowConvertFinished(host, 3, 3);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Help is under construction!");
    EXPECT_EQ(shown[1].caption, "Information");
    EXPECT_EQ(shown[1].buttons, std::vector<std::string>{"OK"});
}

// When the application is closing the call returns before it does anything: no dialog, no reset,
// and the state bits stay as they were.
TEST(RunEndMessage, NothingWhileTheWindowCloses) {
    TComponent owner(nullptr);
    FakeHost host(&owner);
    host.closing = true;
    host.state = {5, 6};
    int shown = 0;
    ScopedHook<Hook> hook(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
        ++shown;
        d->SetModalResult(mrCancel);
    });
    TRunEndMessage::ShowConvertFinished(host, 3, 0);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(host.resets, 0);
    EXPECT_EQ(host.state, (std::set<int>{5, 6}));
}

// The documents that failed are named with why, in the language file's words, also when the
// user stopped the run after they failed.
TEST(RunEndMessage, FailedDocumentsAreNamedWithTheirReason) {
    TComponent owner(nullptr);
    // Two codes have a reason of their own in the language table. The third is unknown and falls
    // back to a general sentence with the code in hexadecimal.
    const std::vector<std::pair<std::string, long>> failures = {
        {"report.docx", static_cast<long>(KIVCONV_E_WRITE)},
        {"scan.pdf", static_cast<long>(KIVCONV_E_UNSUPPORTED)},
        {"odd.pdf", 0x12345678L}};
    const std::string list = appdlg::CommonText("sFailedDocuments") +
                             "\nreport.docx: " + appdlg::CommonText("errConvWrite") +
                             "\nscan.pdf: " + appdlg::CommonText("errConvUnsupported") +
                             "\nodd.pdf: The conversion failed (code 0x12345678).";
    // The list is taken from the host and not from the count: the case with 4 failed still names
    // the three documents that the host knows.
    const struct {
        const char* name;
        std::set<int> state;
        int failed;
        const char* key;
        bool listed;
    } cases[] = {
        {"some failed", {6}, 3, "sConvertFailed2", true},
        {"all failed", {6}, 4, "sConvertFailed1", true},
        {"stopped", {5, 6}, 3, "sConvertSkip", true},
        {"none failed", {6}, 0, "sConvertFinish", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host(&owner);
        host.state = c.state;
        host.failures = c.failed ? failures : decltype(failures){};
        std::string text;
        ScopedHook<Hook> hook(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
            // Keeps the text of the first dialog only; a later one would not overwrite it.
            if (text.empty())
                text = d->edMsg->Caption();
            d->SetModalResult(mrCancel);
        });
        TRunEndMessage::ShowConvertFinished(host, 4, c.failed);
        std::string head = host.lang->GetText(c.key);
        // With the converted count left out, 4 documents less 3 failed leaves the "1" of "4"
        // expected here.
        if (c.state.count(5)) // a stopped run says how many were converted
            head += "\n" + KIVUTILS::FormatString(appdlg::CommonText("sConvertedCount"), "1", "4");
        EXPECT_EQ(text, c.listed ? head + "\n\n" + list : head);
    }
    // More than ten are cut short with how many more there are.
    std::vector<std::pair<std::string, long>> many(12, {"x.pdf", KIVCONV_E_ENGINE});
    const std::string text = TRunEndMessage::WithFailedDocuments("Done.", many);
    // Two line breaks set the heading apart, each of the ten names brings one, and the closing
    // line brings the last, 13 in all. Of the 12 documents 10 are named, hence "(+2)".
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 10 + 1);
    EXPECT_NE(text.find("\n(+2)"), std::string::npos);
}

// A source past one of the service's bounds is named too large, in every language, and never
// read as damaged.
TEST(RunEndMessage, TooLargeSourceHasItsOwnReason) {
    // The English sentence is written out here and not looked up, so the other languages can be
    // compared with it to find a text that was never translated.
    const std::string english = "The document is too large to convert.";
    EXPECT_EQ(TRunEndMessage::WithFailedDocuments("Done.", {{"big.pdf", KIVCONV_E_TOOLARGE}}),
              "Done.\n\n" + appdlg::CommonText("sFailedDocuments") + "\nbig.pdf: " + english);
    for (int language = 1; language <= 7; ++language) {
        SCOPED_TRACE(language);
        // The reason is looked up in the language active at that moment, so the switch has to come
        // before the lookups.
        TsiLangDispatcher::Global()->SetActiveLanguage(language);
        const std::string reason = appdlg::ConversionFailureReason(KIVCONV_E_TOOLARGE);
        EXPECT_EQ(reason, appdlg::CommonText("errConvTooLarge"));
        EXPECT_NE(reason, appdlg::ConversionFailureReason(KIVCONV_E_SOURCE));
        if (language == 1)
            EXPECT_EQ(reason, english);
        else
            EXPECT_NE(reason, english) << "not translated";
    }
    // The dispatcher is global; without this, later tests would run in language 7.
    TsiLangDispatcher::Global()->SetActiveLanguage(1);
}

} // namespace
