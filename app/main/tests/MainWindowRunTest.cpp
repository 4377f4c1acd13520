// Conversion runs from the main window through its buttons and actions: the checks before a
// run with their messages, Convert Current, Stop, and the failed count that reaches the
// end-of-run message.
#include "app/dialogs/MessageText.h"
#include "app/main/tests/MainWindowFixture.h"
#include "app/settings/FrameAdditional.h"
#include "app/settings/FrameSecurity.h"

#include <QImage>

using namespace apptest_main;

namespace {

struct Shown {
    uint8_t kind;
    std::string text;
    int extraButtons;
};

class Run : public MainWindow {
protected:
    std::string MakeTiff(const std::string& name) {
        QImage page(40, 60, QImage::Format_RGB32);
        page.fill(Qt::white);
        const fs::path path = dir / name;
        EXPECT_TRUE(page.save(QString::fromStdString(path.string()), "TIFF"));
        return path.string();
    }
    // Every message is recorded and answered with `answer`.
    void AnswerWith(int answer) {
        TFormMessageDlg::ShowHook = [this, answer](TFormMessageDlg* d) {
            shown.push_back({d->Kind(), d->edMsg->Text(), 0});
            d->SetModalResult(answer);
        };
    }
    bool EndMessageShown(size_t count) {
        return PumpUntil([&] { return shown.size() >= count; }, 120000);
    }
    bool ButtonsIdle() const {
        return main->btnConvert->Enabled() &&
               main->btnConvert->Caption() == main->Text("btnStartConvert") &&
               !module->HasAppState(kStateRunInProgress);
    }
    std::vector<Shown> shown;
};

} // namespace

TEST_F(Run, ChecksBeforeARunGiveOneMessageAndStartNothing) {
    Start({});
    OpenPrepared({MakePdf(dir / "text.pdf"), MakeTiff("scan.tif")});
    module->actToJPEG->Execute(); // a TIFF cannot become a JPEG
    AnswerWith(mrCancel);
    main->btnConvert->Click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, main->Text("warnSomeFiles"));
    EXPECT_EQ(shown[0].kind, kMsgConfirmation);
    EXPECT_TRUE(ButtonsIdle());

    // With only the TIFF selected, Convert Current has nothing to convert.
    main->tabFiles->SetTabIndex(1);
    module->actCurrConvert->Execute();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, main->Text("warnAllFiles"));
    EXPECT_EQ(shown[1].kind, kMsgInformation);

    // PDF with permissions but no owner password: the security frame refuses the run.
    module->actToPDF->Execute();
    main->FrameAdditional->FrameSecurity->chSecurityEnabled->SetChecked(true);
    main->tabFiles->SetTabIndex(0);
    module->actCurrConvert->Execute();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[2].text, main->Text("warnAllFiles"));
    EXPECT_TRUE(ButtonsIdle());
    EXPECT_FALSE(fs::exists(dir / "out" / "text.pdf"));
    main->FrameAdditional->FrameSecurity->chSecurityEnabled->SetChecked(false);
}

TEST_F(Run, ConvertCurrentConvertsTheSelectedDocumentOnly) {
    Start({});
    OpenPrepared({MakePdf(dir / "first.pdf"), MakePdf(dir / "second.pdf")});
    module->actToTXT->Execute();
    main->tabFiles->SetTabIndex(0);
    AnswerWith(mrCancel);
    module->actCurrConvert->Execute();
    EXPECT_EQ(main->btnConvert->Caption(), main->Text("btnStopConvert"));
    // A second run cannot start while this one is on.
    module->actCurrConvert->Execute();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, main->Text("errStartConvert2"));
    ASSERT_TRUE(EndMessageShown(2));
    EXPECT_EQ(shown[1].text, module->Text("sConvertFinish"));
    EXPECT_TRUE(fs::exists(dir / "out" / "first.txt"));
    EXPECT_FALSE(fs::exists(dir / "out" / "second.txt"));
    EXPECT_TRUE(ButtonsIdle());
}

TEST_F(Run, StopDisablesTheButtonsUntilTheServiceEndsTheRun) {
    Start({});
    OpenPrepared({MakePdf(dir / "a.pdf"), MakePdf(dir / "b.pdf"), MakePdf(dir / "c.pdf")});
    module->actToTXT->Execute();
    AnswerWith(mrCancel);
    main->btnConvert->Click();
    ASSERT_TRUE(module->HasAppState(kStateRunInProgress));
    main->btnConvert->Click(); // now the Stop button
    EXPECT_TRUE(module->HasAppState(kStateStopped));
    EXPECT_FALSE(module->HasAppState(kStateRunInProgress));
    EXPECT_FALSE(main->btnConvert->Enabled());
    ASSERT_TRUE(EndMessageShown(1));
    EXPECT_EQ(shown[0].text.rfind(module->Text("sConvertSkip") + "\n", 0), 0u) << shown[0].text;
    EXPECT_NE(shown[0].text.find(" of 3"), std::string::npos) << "with the number converted";
    EXPECT_FALSE(module->HasAppState(kStateStopped));
    EXPECT_TRUE(ButtonsIdle());
}

TEST_F(Run, FailedDocumentsReachTheEndOfRunMessage) {
    Start({});
    const auto records = OpenPrepared({MakePdf(dir / "kept.pdf"), MakePdf(dir / "gone.pdf")});
    module->actToTXT->Execute();
    // The second document's file goes away before the run.
    fs::remove(dir / "gone.pdf");
    AnswerWith(mrCancel);
    main->btnConvert->Click();
    ASSERT_TRUE(EndMessageShown(1));
    EXPECT_EQ(main->RunTotal(), 2);
    EXPECT_EQ(main->RunFailed(), 1);
    EXPECT_EQ(shown[0].text.rfind(module->Text("sConvertFailed2"), 0), 0u) << shown[0].text;
    EXPECT_NE(shown[0].text.find("gone.pdf"), std::string::npos) << "the failed document is named";
    EXPECT_TRUE(records[1]->HasState(dsConvertError));
    EXPECT_TRUE(fs::exists(dir / "out" / "kept.txt"));
}

TEST_F(Run, ARelativePathConvertsAndAFailedRunLeavesTheDocumentConvertible) {
    Start({});
    MakePdf(dir / "manual.pdf");
    const auto cwd = fs::current_path();
    fs::current_path(dir);
    // One document named three ways opens once, under its absolute name.
    const auto records =
        OpenPrepared({"manual.pdf", "./manual.pdf", (dir / "manual.pdf").string()});
    fs::current_path(cwd);
    ASSERT_EQ(main->GetTabCount(), 1);
    EXPECT_EQ(records[0]->FileName, fs::canonical(dir / "manual.pdf").string());

    // Its source is away for one run: that run fails, the next one converts it.
    module->actToTXT->Execute();
    AnswerWith(mrCancel);
    fs::rename(dir / "manual.pdf", dir / "away.pdf");
    main->btnConvert->Click();
    ASSERT_TRUE(EndMessageShown(1));
    EXPECT_EQ(main->RunFailed(), 1);
    EXPECT_TRUE(records[0]->HasState(dsConvertError));
    EXPECT_TRUE(records[0]->IsConvertible());
    fs::rename(dir / "away.pdf", dir / "manual.pdf");
    module->actToDOCX->Execute();
    main->btnConvert->Click();
    ASSERT_TRUE(EndMessageShown(2));
    EXPECT_EQ(shown[1].text, module->Text("sConvertFinish"));
    EXPECT_TRUE(fs::exists(dir / "out" / "manual.docx"));
    EXPECT_FALSE(records[0]->HasState(dsConvertError));
}
