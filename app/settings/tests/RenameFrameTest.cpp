/*
 * Runs the rename frame against a real temporary folder and checks the base name it stores in each
 * document before a conversion. PrepareOutputNames composes names from the chosen preset, then
 * settles clashes between documents and with files already in the output folder, asking the user
 * where needed. The fixture takes over the message hook, records the questions in asked and plays
 * back the replies queued in answers, so a test queues its replies before it calls
 * PrepareOutputNames.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/settings/FrameRename.h"
#include "app/settings/SettingsHooks.h"

namespace fs = std::filesystem;

namespace {

struct Question {
    std::string text;
    std::vector<std::string> extra;
    std::string check;
};

class RenameFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs apart, and the folder is emptied
        // first in case an earlier run left files that would count as existing output.
        dir = fs::temp_directory_path() /
              ("appset-rename-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "in");
        fs::create_directories(dir / "out");
        frame = new TFrameRename(nullptr);
        // The hook is global and captures this fixture, so TearDown has to clear it before the
        // fixture is gone.
        settings::MessageDlgExHook() = [this](const std::string& t, TMsgDlgType, TMsgDlgButtons,
                                              const std::vector<std::string>& extra,
                                              const std::string& check, bool& checked) {
            asked.push_back({t, extra, check});
            checked = checkAnswer;
            // With no reply queued the answer is Cancel, so an unexpected question makes
            // PrepareOutputNames return false instead of blocking the test.
            if (answers.empty())
                return static_cast<int>(mrCancel);
            int r = answers.front();
            answers.erase(answers.begin());
            return r;
        };
        request.OutputFolder = (dir / "out").string();
        request.OutputExt = ".docx";
        // These are the source formats the run accepts; a document of another format gets no name.
        request.Formats = MakeFormatSet({66, 513, 65});
        request.DocumentIndex = kAllDocuments;
    }
    void TearDown() override {
        settings::MessageDlgExHook() = nullptr;
        delete frame;
        fs::remove_all(dir);
    }
    TDocumentInfo* AddDoc(const std::string& name, SHORT format) {
        const fs::path p = dir / "in" / name;
        std::ofstream(p) << "x";
        TDocumentInfo* d = list.Add(p.string());
        d->SetSourceFormat(format);
        return d;
    }
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // next step looks for it.
    void Existing(const std::string& name) { std::ofstream(dir / "out" / name) << "old"; }
    // Base names in list order, without extension. A document that was skipped shows up as an
    // empty string if it had no name before.
    std::vector<std::string> Names() const {
        std::vector<std::string> v;
        for (int i = 0; i < list.Count(); ++i)
            v.push_back(list.Get(i)->Output.BaseName);
        return v;
    }

    fs::path dir;
    TFrameRename* frame = nullptr;
    CDocumentList list;
    _tagConvertionParams request;
    std::vector<Question> asked;
    std::vector<int> answers;
    bool checkAnswer = false;
};

TEST_F(RenameFrame, PresetsDriveTheEditAndTheExample) {
    ASSERT_EQ(frame->cmbPresetName->Items()->Count(), 2);
    EXPECT_EQ((*frame->cmbPresetName->Items())[0], "Original Name");
    EXPECT_EQ((*frame->cmbPresetName->Items())[1], "Text + Counter");
    // Original Name: no text to type; the example shows the localised value caption.
    EXPECT_EQ(frame->cmbPresetName->ItemIndex(), 0);
    EXPECT_FALSE(frame->txtRenameCaption->Enabled());
    EXPECT_FALSE(frame->lblText->Enabled());
    EXPECT_EQ(frame->txtRenameCaption->Tag(), 0);
    EXPECT_EQ(frame->LabelExample->Caption(), "The name of the source file");

    frame->cmbPresetName->SetItemIndex(1);
    EXPECT_TRUE(frame->txtRenameCaption->Enabled());
    EXPECT_EQ(frame->txtRenameCaption->Text(), "Converted_Document");
    EXPECT_EQ(frame->txtRenameCaption->Tag(), 1);
    // The example is composed as for the first document, hence 001.
    EXPECT_EQ(frame->LabelExample->Caption(), "Converted_Document_001");
    frame->txtRenameCaption->SetText("Scan");
    EXPECT_EQ(frame->LabelExample->Caption(), "Scan_001");
    // The stored text is not the typed one.
    frame->cmbPresetName->SetItemIndex(0);
    frame->cmbPresetName->SetItemIndex(1);
    EXPECT_EQ(frame->txtRenameCaption->Text(), "Converted_Document");
}

TEST_F(RenameFrame, DuplicatesAreNumberedAfterTheQuestion) {
    // Both sources have the base name a and would end up as a.docx. The first one is numbered too,
    // rather than keeping the plain name.
    AddDoc("a.doc", 66);
    AddDoc("a.pdf", 513);
    answers = {mrOk};
    ASSERT_TRUE(frame->PrepareOutputNames(&list, request));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a_001", "a_002"}));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Some output files would get the same name. They will be renamed.");
    EXPECT_EQ(asked[0].check, "Apply to all");

    // Closing the question cancels the run.
    asked.clear();
    answers = {mrCancel};
    // Names are composed afresh on each run, so the clash comes up again although the first run
    // left a_001 and a_002 behind.
    EXPECT_FALSE(frame->PrepareOutputNames(&list, request));
}

TEST_F(RenameFrame, ApplyToAllDuplicatesAsksOnce) {
    for (const char* n : {"a.doc", "a.pdf", "b.doc", "B.pdf"})
        AddDoc(n, std::string(n).ends_with(".pdf") ? 513 : 66);
    answers = {mrOk};
    // The ticked box makes the first reply cover the b pair as well. Only one reply is queued, so
    // a second question would be answered with Cancel and fail the run.
    checkAnswer = true;
    ASSERT_TRUE(frame->PrepareOutputNames(&list, request));
    EXPECT_EQ(asked.size(), 1u);
    // Numbered names come from the name being checked, whatever the letter case of the others.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a_001", "a_002", "b_001", "b_002"}));
}

TEST_F(RenameFrame, ExistingOutputRenameOrReplace) {
    AddDoc("report.doc", 66);
    Existing("report.docx");
    Existing("report_001.docx");
    // The result code counts up from kMrExtraButton in the order of the extra captions: plus 0 is
    // Rename, plus 1 Replace and plus 2 Cancel.
    answers = {settings::kMrExtraButton};
    ASSERT_TRUE(frame->PrepareOutputNames(&list, request));
    // report_001.docx is taken as well, so the search moves on to the first free number, 2.
    EXPECT_EQ(Names(), (std::vector<std::string>{"report_002"}));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "The file report.docx already exists.");
    EXPECT_EQ(asked[0].extra, (std::vector<std::string>{"Rename", "Replace", "Cancel"}));

    answers = {settings::kMrExtraButton + 1};
    ASSERT_TRUE(frame->PrepareOutputNames(&list, request));
    EXPECT_EQ(Names(), (std::vector<std::string>{"report"}));

    answers = {settings::kMrExtraButton + 2};
    EXPECT_FALSE(frame->PrepareOutputNames(&list, request));
}

TEST_F(RenameFrame, NoFreeNumberCancelsTheRun) {
    AddDoc("full.doc", 66);
    Existing("full.docx");
    // Takes the numbers 1 to 1000, the last one as full_1000 since three digits are a minimum. The
    // search then gives up instead of going on for ever.
    for (int i = 1; i <= 1000; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "full_%03d.docx", i);
        Existing(n);
    }
    answers = {settings::kMrExtraButton};
    EXPECT_FALSE(frame->PrepareOutputNames(&list, request));
    // The name composed before the check stays.
    EXPECT_EQ(Names(), (std::vector<std::string>{"full"}));
}

TEST_F(RenameFrame, TextAndCounterOnOneDocumentAndSkippedDocuments) {
    AddDoc("one.doc", 66);
    // The error state alone is enough to have this document passed over.
    AddDoc("two.doc", 66)->SetStateBits(dsError);
    AddDoc("three.doc", 66);
    AddDoc("four.xyz", 1030); // not an accepted source
    frame->cmbPresetName->SetItemIndex(1);
    frame->txtRenameCaption->SetText("Doc");
    // The index is zero-based, so only the third document is named. Its counter is still 003, as
    // the number comes from the place in the list and not from how many were named.
    request.DocumentIndex = 2;
    ASSERT_TRUE(frame->PrepareOutputNames(&list, request));
    EXPECT_EQ(Names(), (std::vector<std::string>{"", "", "Doc_003", ""}));
    request.DocumentIndex = kAllDocuments;
    ASSERT_TRUE(frame->PrepareOutputNames(&list, request));
    // Skipped documents use up their numbers, which leaves a gap at 002 and keeps a document's
    // name the same whether it is run alone or with the others.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Doc_001", "", "Doc_003", ""}));
    EXPECT_TRUE(asked.empty());
}

} // namespace
