/*
 * Drives the extraction frame without a user: a scripted folder dialog feeds its destination list,
 * and the tests read back the entries, the chosen folder, the task XML and the drawn pixels.
 * Browse queues an answer and then selects entry 0, which makes the frame ask the dialog. The
 * scripted dialog also records each caption and start path it is given. Settings go to the
 * registry store of ScratchTest, so a second frame in the same test stands for the next program
 * start.
 */
#include "app/extraction/FrameExtract.h"
#include "app/extraction/tests/ExtractTestEnv.h"

#include <filesystem>
#include <vector>

#include "components/KivShell.h"
#include "platform/lang/LangFile.h"
#include "platform/lang/SiLang.h"
#include "platform/skin/SkinButtons.h"
#include "platform/skin/SkinEdits.h"
#include "platform/skin/SkinPanels.h"
#include "platform/skin/SkinPng.h"
#include "platform/text/Text.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/graphics/Bitmap.h"
#include "platform/vcl/graphics/Canvas.h"

namespace {

namespace fs = std::filesystem;

// Answers the folder dialog from a queue and records what it was asked.
class FrameExtractTest : public extest::ScratchTest {
protected:
    // The dialog is replaced before the frame exists, so no test can open a real one.
    void SetUp() override {
        ScratchTest::SetUp();
        KIVUTILS::SetFolderDialog(
            [this](const std::string& caption, std::string& path, KivSelDirSet, void*) {
                captions_.push_back(caption);
                startPaths_.push_back(path);
                // An empty queue and an empty answer both mean cancel. The empty answer is taken
                // off the queue, or it would cancel the next browse too, and the path stays as the
                // frame passed it.
                if (answers_.empty() || answers_.front().empty()) {
                    if (!answers_.empty())
                        answers_.erase(answers_.begin());
                    return false;
                }
                path = answers_.front();
                answers_.erase(answers_.begin());
                return true;
            });
        frame_ = new TFrameExtract(nullptr);
    }
    void TearDown() override {
        delete frame_;
        // The lambda holds this fixture's pointer, so it must be gone before the fixture is
        // destroyed.
        KIVUTILS::SetFolderDialog(nullptr);
        ScratchTest::TearDown();
    }
    // Chooses the browse entry, as the user does.
    void Browse(const std::string& answer) {
        // Queued first, because selecting entry 0 runs the dialog before SetItemIndex returns.
        answers_.push_back(answer);
        frame_->cmbExtractDestFolder->SetItemIndex(0);
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> out;
        TStrings* items = frame_->cmbExtractDestFolder->Items();
        for (int i = 0; i < items->Count(); ++i) {
            // Null for the browse entry, which has no folder behind it; its visible text stands
            // in, so one list of strings covers the whole box.
            const auto* info = frame_->FolderAt(i);
            out.push_back(info ? info->Path : items->Strings(i));
        }
        return out;
    }

    TFrameExtract* frame_ = nullptr;
    std::vector<std::string> answers_, captions_, startPaths_;
};

TEST_F(FrameExtractTest, FirstShowListsBrowseDocumentsAndPictures) {
    const std::string docs = extest::DocumentsFolder().string();
    const std::string pics = extest::PicturesFolder().string();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Browse...", docs, pics}));
    // The documents folder is the first choice, since index 0 is the browse entry and not a
    // destination.
    EXPECT_EQ(frame_->cmbExtractDestFolder->ItemIndex(), 1);
    EXPECT_EQ(frame_->GetDestinationFolder(), docs);
    EXPECT_EQ(frame_->FolderAt(1)->DisplayName, "Documents");
    EXPECT_EQ(frame_->FolderAt(0), nullptr);

    EXPECT_EQ(frame_->LabelDestFolder->Caption(), "Destination folder");
    EXPECT_EQ(frame_->chExtractMakeFolder->Caption(), "Make picture folders for each document");
    EXPECT_FALSE(frame_->chExtractMakeFolder->Checked());
    EXPECT_EQ(frame_->btnExtract->Caption(), "Extract Images!");
    EXPECT_EQ(frame_->SelectDirectoryCaption(), "Select Directory");

    // Both folders share the system's folder icon and so one copy in the PNG list.
    EXPECT_GE(frame_->FolderAt(1)->SystemIndex, 0);
    EXPECT_EQ(frame_->FolderAt(1)->SystemIndex, frame_->FolderAt(2)->SystemIndex);
    EXPECT_EQ(frame_->FolderAt(1)->PngIndex, 0);
    EXPECT_EQ(frame_->FolderAt(2)->PngIndex, 0);
    EXPECT_EQ(frame_->ilFoldersIcons->Count(), 1);
}

TEST_F(FrameExtractTest, WithoutUserFoldersTheHomeFoldersAreMadeAndOffered) {
    const std::string home = MakeDir("bare-home"); // no user-dirs.dirs
    // Copied into a string, because the pointer from getenv may be invalid after the setenv that
    // follows. The value is put back at the end, as the later tests share this process and its
    // home.
    const std::string saved = std::getenv("HOME");
    setenv("HOME", home.c_str(), 1);
    const std::string docs = home + "/Documents";
    {
        // Nothing is made before pictures are to be extracted.
        TFrameExtract frame(nullptr);
        // Building the frame has no effect on disk; EnsureDestination is what makes the folders.
        EXPECT_EQ(frame.GetDestinationFolder(), "");
        EXPECT_FALSE(fs::exists(docs));
        EXPECT_TRUE(frame.EnsureDestination(Path("out")));
        EXPECT_TRUE(fs::is_directory(docs));
        EXPECT_TRUE(fs::is_directory(home + "/Pictures"));
        EXPECT_EQ(frame.GetDestinationFolder(), docs);
        // The argument is a last resort: with a usable home it is neither chosen nor created.
        EXPECT_FALSE(fs::exists(Path("out")));
    }
    {
        // Once there, they are offered at once.
        TFrameExtract frame(nullptr);
        EXPECT_EQ(frame.GetDestinationFolder(), docs);
    }
    // Not even a home: the output folder is the destination.
    setenv("HOME", "", 1);
    {
        TFrameExtract frame(nullptr);
        EXPECT_EQ(frame.GetDestinationFolder(), "");
        EXPECT_TRUE(frame.EnsureDestination(Path("out") + "/"));
        // The trailing slash given above is dropped, so the stored path compares equal to the
        // plain one.
        EXPECT_EQ(frame.GetDestinationFolder(), Path("out"));
        EXPECT_TRUE(fs::is_directory(Path("out")));
    }
    setenv("HOME", saved.c_str(), 1);
}

TEST_F(FrameExtractTest, TheChosenFolderIsKeptForTheNextStart) {
    const std::string chosen = MakeDir("kept");
    Browse(chosen);
    ASSERT_EQ(frame_->GetDestinationFolder(), chosen);
    // The old frame is gone before the new one is built, as at a real restart, so the choice can't
    // come from anything kept in the frame itself.
    delete frame_;
    frame_ = new TFrameExtract(nullptr);
    EXPECT_EQ(frame_->GetDestinationFolder(), chosen);
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"Browse...", chosen, extest::DocumentsFolder().string(),
                                        extest::PicturesFolder().string()}));
    // A kept folder that has gone is passed over.
    delete frame_;
    // This call removes a single empty directory, which is enough because nothing was extracted
    // into it.
    fs::remove(chosen);
    frame_ = new TFrameExtract(nullptr);
    EXPECT_EQ(frame_->GetDestinationFolder(), extest::DocumentsFolder().string());
}

TEST_F(FrameExtractTest, LanguageChangeRenamesTheBrowseEntry) {
    // The frame already exists here, so this checks that a live frame follows the switch, not just
    // that a new one starts in the right language. ScratchTest goes back to language 1 afterwards.
    extest::Dispatcher()->SetActiveLanguage(3);
    EXPECT_EQ(frame_->cmbExtractDestFolder->Items()->Strings(0), "Durchsuchen...");
    EXPECT_EQ(frame_->SelectDirectoryCaption(), "Ordner auswählen");
    EXPECT_EQ(frame_->LabelDestFolder->Caption(), "Zielordner");
    EXPECT_EQ(frame_->GetDestinationFolder(), extest::DocumentsFolder().string());
    // Cancelled on purpose: the call is made for the caption the dialog receives, and the
    // destination is left alone.
    Browse("");
    EXPECT_EQ(captions_, std::vector<std::string>{"Ordner auswählen"});
}

TEST_F(FrameExtractTest, BrowsingAddsSelectsAndCancels) {
    const std::string a = MakeDir("out/a");
    Browse(a);
    // Browse, documents and pictures make three, and the new folder is the fourth.
    ASSERT_EQ(Entries().size(), 4u);
    EXPECT_EQ(Entries()[1], a);
    EXPECT_EQ(frame_->GetDestinationFolder(), a);
    // The dialog opens at the folder that was chosen before the browse entry was picked.
    EXPECT_EQ(startPaths_.back(), extest::DocumentsFolder().string());

    // A folder already listed is selected, not added again (a trailing slash is the same).
    Browse(extest::PicturesFolder().string() + "/");
    EXPECT_EQ(Entries().size(), 4u);
    EXPECT_EQ(frame_->GetDestinationFolder(), extest::PicturesFolder().string());
    EXPECT_EQ(startPaths_.back(), a);

    // Cancelled, and a folder that does not exist: the choice stays.
    Browse("");
    EXPECT_EQ(frame_->GetDestinationFolder(), extest::PicturesFolder().string());
    Browse(Path("missing"));
    EXPECT_EQ(frame_->GetDestinationFolder(), extest::PicturesFolder().string());
    EXPECT_EQ(Entries().size(), 4u);
    // An ordinary file is refused like a missing folder, and -1 tells the caller that nothing was
    // added or selected.
    EXPECT_EQ(frame_->AddFolderPath(MakeFile("plain.txt"), true), -1);
    EXPECT_EQ(frame_->AddFolderPath("", true), -1);
}

// The limit counts the browse entry, which is never dropped, so seven folders remain. Starting
// from three entries, five browses fill the box and the following three push out one folder each.
TEST_F(FrameExtractTest, AtMostEightEntriesOldestAppendedDropsFirst) {
    std::vector<std::string> added;
    for (int i = 0; i < 8; ++i) {
        added.push_back(MakeDir("f" + std::to_string(i)));
        Browse(added.back());
        ASSERT_EQ(frame_->GetDestinationFolder(), added.back());
        EXPECT_LE(Entries().size(), static_cast<size_t>(TFrameExtract::kDropDownCount));
    }
    const std::vector<std::string> entries = Entries();
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0], "Browse...");
    // Newest first; the pictures folder went at the sixth browse, the documents folder at
    // the seventh, the first browsed folder at the eighth.
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(entries[static_cast<size_t>(i)], added[static_cast<size_t>(8 - i)]);
    EXPECT_EQ(frame_->cmbExtractDestFolder->ItemIndex(), 1);
}

// Compares the whole task text, so attribute order, escaping and the order of documents are all
// fixed by it. A change in the writer that still gives valid XML can fail here.
TEST_F(FrameExtractTest, TaskXmlForATableOfSettings) {
    const std::string dest = MakeDir("dest & co");
    const std::string pdf = MakeFile("in/scan.pdf");
    const std::string docx = MakeFile("in/R&D <notes>.docx");
    const std::string txt = MakeFile("in/plain.txt");
    const std::string noExt = MakeFile("in/README");
    CDocumentList list;
    // Hands back the id the list gave the document, since the task carries it and the test can't
    // know it beforehand.
    auto add = [&](const std::string& path, SHORT format, LONG images) {
        TDocumentInfo* d = list.Add(path);
        d->SetSourceFormat(format);
        d->SetImageCount(images);
        return std::to_string(d->Id);
    };
    const std::string idPdf = add(pdf, 513, 3);
    // No pictures, so this one must be missing from the expected text although it sits between two
    // that are present.
    const std::string idTxt = add(txt, 69, 0);
    const std::string idDocx = add(docx, 65, 1);
    const std::string idNoExt = add(noExt, 65, 2);
    (void)idTxt;
    // Written out by hand in escaped form rather than through a helper, so the expectation doesn't
    // depend on the code under test.
    const std::string base = dir_.string() + "/dest &amp; co/";
    const std::string docxPath = dir_.string() + "/in/R&amp;D &lt;notes&gt;.docx";
    const std::string docxStem = "R&amp;D &lt;notes&gt;";

    // Ends inside the open quote of the destination's filename. The caller appends the folder and
    // then tail, which closes the quote and the elements: source(...) + base + "scan/" + tail is
    // one whole Document.
    auto source = [](const std::string& name, const std::string& id, int type) {
        return "<Document><Source filename=\"" + name + "\" id=\"" + id + "\" filetype=\"" +
               std::to_string(type) + "\"/><Destinations><Destination filename=\"";
    };
    const std::string tail = "\" filetype=\"2049\"/></Destinations></Document>";
    // Without a folder per document all destinations are the same chosen folder. With it, the name
    // less its extension is added: "scan.pdf" gives "scan/", and "README", having no extension,
    // gives "README/". Both forms end in a slash.
    const struct {
        bool perDocument;
        std::string expected;
    } cases[] = {
        {false, "<Paperwick>" + source(pdf, idPdf, 513) + base + tail +
                    source(docxPath, idDocx, 65) + base + tail + source(noExt, idNoExt, 65) + base +
                    tail + "</Paperwick>"},
        {true, "<Paperwick>" + source(pdf, idPdf, 513) + base + "scan/" + tail +
                   source(docxPath, idDocx, 65) + base + docxStem + "/" + tail +
                   source(noExt, idNoExt, 65) + base + "README/" + tail + "</Paperwick>"},
    };
    ASSERT_GE(frame_->AddFolderPath(dest, true), 0);
    frame_->cmbExtractDestFolder->SetItemIndex(1);
    ASSERT_EQ(frame_->GetDestinationFolder(), dest);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.perDocument);
        // Frame and list stay the same for both rows, so the box has to be read when the task is
        // built and not when the folder is chosen.
        frame_->chExtractMakeFolder->SetChecked(c.perDocument);
        EXPECT_EQ(text::Utf16ToUtf8(frame_->BuildTaskXml(&list)), c.expected);
    }

    // The destination folder is made again when it went away.
    fs::remove_all(dest);
    // Building the task touches the disk: it creates the destination, so callers get a folder that
    // exists along with the text.
    EXPECT_FALSE(frame_->BuildTaskXml(&list).empty());
    EXPECT_TRUE(fs::is_directory(dest));
}

TEST_F(FrameExtractTest, NothingToExtractGivesAnEmptyTask) {
    CDocumentList list;
    EXPECT_TRUE(frame_->BuildTaskXml(&list).empty());
    // A null list counts as an empty one.
    EXPECT_TRUE(frame_->BuildTaskXml(nullptr).empty());
    TDocumentInfo* d = list.Add(MakeFile("a.pdf"));
    d->SetSourceFormat(513);
    EXPECT_TRUE(frame_->BuildTaskXml(&list).empty()); // no pictures
    d->SetImageCount(1);
    // The picture count was the sole change since the last call, so it alone decides that the
    // document enters the task.
    EXPECT_FALSE(frame_->BuildTaskXml(&list).empty());
    // No folder chosen.
    frame_->cmbExtractDestFolder->SetItemIndex(-1);
    EXPECT_EQ(frame_->GetDestinationFolder(), "");
    EXPECT_TRUE(frame_->BuildTaskXml(&list).empty());
}

// The entry as drawn on a white strip.
QImage DrawEntry(TFrameExtract* frame, int index, bool face) {
    // White beforehand, so that any other colour found later was put there by the frame's drawing
    // handler.
    TBitmap b;
    b.SetSize(200, 22);
    b.Canvas()->Brush()->SetColor(clWhite);
    b.Canvas()->FillRect(TRect(0, 0, 200, 22));
    // The closed box and the open list have separate handlers. They are called directly, which
    // lets the test look at the pixels without showing a window.
    if (face)
        frame->cmbExtractDestFolder_ComboBoxDrawItem(frame->cmbExtractDestFolder, b.Canvas(), index,
                                                     TRect(0, 0, 200, 22), true);
    else
        frame->cmbExtractDestFolder_ListBoxDrawItem(frame->cmbExtractDestFolder, b.Canvas(), index,
                                                    TRect(0, 0, 200, 22), false);
    // One fixed format with opaque alpha, so that pixel values can be compared directly with qRgb
    // and with other converted images.
    return b.Image().convertToFormat(QImage::Format_RGB32);
}

// Looks at columns x0 up to but not including x1, over the full height. The ranges (0, 2) and (2,
// 18) therefore meet without sharing a column.
bool AnyInk(const QImage& image, int x0, int x1) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = x0; x < x1; ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

TEST_F(FrameExtractTest, EntriesDrawIconThenNameAndBrowseTextOnly) {
    for (bool face : {true, false}) {
        SCOPED_TRACE(face);
        const QImage folder = DrawEntry(frame_, 1, face);
        EXPECT_FALSE(AnyInk(folder, 0, 2));   // the icon starts 2 pixels in
        EXPECT_TRUE(AnyInk(folder, 2, 18));   // icon
        EXPECT_TRUE(AnyInk(folder, 21, 200)); // name after icon + 5
        const QImage browse = DrawEntry(frame_, 0, face);
        // The browse text starts at 5 or later, with no room kept for an icon in front of it.
        EXPECT_FALSE(AnyInk(browse, 0, 5));
        EXPECT_TRUE(AnyInk(browse, 5, 200));
    }
    // Disabled: the settled PNG copy, drawn opaque on the window colour.
    frame_->cmbExtractDestFolder->SetEnabled(false);
    const QImage disabled = DrawEntry(frame_, 1, true);
    const QImage png = frame_->ilFoldersIcons->Image(frame_->FolderAt(1)->PngIndex)
                           .convertToFormat(QImage::Format_RGB32);
    // The icon is centred in the 22 pixel strip with integer division: one 16 pixels high would
    // start at row 3.
    const int top = (22 - frame_->ilFoldersIcons->Height()) / 2;
    int same = 0;
    // Adds one for each equal pixel, so the total reaches width times height only when the entire
    // icon matches. One failed comparison at the end replaces hundreds of messages.
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x)
            same += disabled.pixel(2 + x, top + y) == png.pixel(x, y);
    EXPECT_EQ(same, png.width() * png.height());
}

// Reads the language file directly and needs no frame, hence TEST without the fixture. It catches
// a text missing in one language, which the frame tests, using languages 1 and 3, would not
// notice.
TEST(FrameExtractTexts, LanguageFileHoldsEveryKeyInSevenLanguages) {
    const lang::LangFileData data = lang::LoadLangFile(FOLIOPORT_LANG_FILE);
    ASSERT_EQ(data.Languages.size(), 7u);
    const auto& section = data.Sections.at("TFrameExtract");
    for (int language = 1; language <= 7; ++language) {
        SCOPED_TRACE(language);
        // Must stop the test on failure, because the at(language) calls below throw for a missing
        // language.
        ASSERT_EQ(section.count(language), 1u);
        for (const char* key :
             {"LabelDestFolder.Caption", "chExtractMakeFolder.Caption", "btnExtract.Caption"}) {
            const auto it = section.at(language).find(key);
            // Also an assertion that stops, since the next line follows the iterator and the end
            // can't be dereferenced.
            ASSERT_NE(it, section.at(language).end()) << key;
            EXPECT_FALSE(it->second.empty());
        }
    }
}

} // namespace
