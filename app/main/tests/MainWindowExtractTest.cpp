// The extraction run from the main window: the Extract button hands the documents with
// pictures to the batch conversion service and turns into a Stop button until the end-of-run
// message, which offers the destination folder.
#include "app/dialogs/MessageText.h"
#include "app/extraction/FrameExtract.h"
#include "app/main/tests/MainWindowFixture.h"

#include <QBuffer>
#include <QImage>

#include <zip.h>

using namespace apptest_main;

namespace {

// Encodes a solid green 64 by 48 picture as PNG in memory, with no file involved. The
// word-processing package stores these bytes unchanged as a part, while the PDF maker decodes them
// back into an image first.
QByteArray GreenPng() {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(0, 200, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// A word-processing document with one inline picture.
std::string MakeDocxWithPicture(const fs::path& path) {
    // libzip keeps only the pointers it is given and reads the bytes when the archive is closed,
    // so each of these strings has to stay alive and unchanged until zip_close below.
    static const std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    static const std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
    // The id rIdImg has to match r:embed in the document body, or the picture reference leads
    // nowhere. The target is relative to the word folder, so media/image1.png means the part
    // word/media/image1.png.
    static const std::string docRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdImg\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
        "2006/relationships/image\" Target=\"media/image1.png\"/></Relationships>";
    // The extent of 1828800 by 1371600 has the same 4:3 shape as the 64 by 48 picture, and it is
    // given twice, in wp:extent and in a:ext. Keep the two equal when changing the size.
    static const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>"
        "<w:p><w:r><w:t>A picture follows.</w:t></w:r></w:p><w:p><w:r><w:drawing>"
        "<wp:inline><wp:extent cx=\"1828800\" cy=\"1371600\"/><wp:docPr id=\"1\" name=\"P\"/>"
        "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/"
        "picture\"><pic:pic><pic:nvPicPr><pic:cNvPr id=\"1\" name=\"image1.png\"/>"
        "<pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rIdImg\"/>"
        "<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm>"
        "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"1828800\" cy=\"1371600\"/></a:xfrm>"
        "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
        "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p></w:body></w:document>";
    static QByteArray png;
    // Filled anew on each call, which is fine because the previous call's archive is already
    // closed by then.
    png = GreenPng();
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // An empty string tells the caller that no document was made; the test asserts on it before
    // opening anything.
    if (!za)
        return {};
    // The last 0 passed to zip_source_buffer leaves ownership of the data here: libzip must not
    // free memory that belongs to the strings and the byte array.
    const auto add = [za](const char* name, const void* data, size_t size) {
        zip_file_add(za, name, zip_source_buffer(za, data, size, 0), 0);
    };
    add("[Content_Types].xml", types.data(), types.size());
    add("_rels/.rels", rels.data(), rels.size());
    add("word/_rels/document.xml.rels", docRels.data(), docRels.size());
    add("word/document.xml", document.data(), document.size());
    add("word/media/image1.png", png.constData(), static_cast<size_t>(png.size()));
    // Closing is what actually writes the package, so success is known only here and a failed
    // write also yields the empty string.
    return zip_close(za) == 0 ? path.string() : std::string();
}

// A PDF page with one green picture on it.
std::string MakePdfWithPicture(const fs::path& path) {
    QPdfWriter writer(QString::fromStdString(path.string()));
    QPainter painter(&writer);
    painter.drawText(200, 400, QStringLiteral("A page with a picture"));
    QImage picture;
    picture.loadFromData(GreenPng(), "PNG");
    // 3000 by 2250 keeps the 4:3 shape of the source, so the picture is scaled without distortion.
    painter.drawImage(QRect(200, 600, 3000, 2250), picture);
    // Ending the painter finishes the PDF, so callers can open the file or take its size as soon
    // as the path is returned.
    painter.end();
    return path.string();
}

// Counts the files at any depth that Qt can decode as an image; other files are passed over. A
// folder that does not exist counts as 0, because the error code overload gives an empty range
// instead of throwing.
int PicturesIn(const fs::path& folder) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file() && !QImage(QString::fromStdString(e.path().string())).isNull())
            ++n;
    return n;
}

class ExtractRun : public MainWindow {
protected:
    // The extraction frame's destination: a folder of this case, selected.
    fs::path ChooseDestination() {
        const fs::path dest = dir / "pictures";
        fs::create_directories(dest);
        const int index = main->FrameExtractImages->AddFolderPath(dest.string(), true);
        // Index 0 is not accepted for the added folder: it has to come after at least one other
        // entry of the list.
        EXPECT_GE(index, 1);
        main->FrameExtractImages->cmbExtractDestFolder->SetItemIndex(index);
        // With this on, each document gets its own subfolder: the pictures of report.docx are
        // looked for in pictures/report.
        main->FrameExtractImages->chExtractMakeFolder->SetChecked(true);
        return dest;
    }
};

} // namespace

TEST_F(ExtractRun, TheExtractButtonWritesThePicturesOfADocxAndAPdf) {
    Start({});
    const std::string docx = MakeDocxWithPicture(dir / "report.docx");
    ASSERT_FALSE(docx.empty());
    OpenPrepared({docx, MakePdfWithPicture(dir / "scan.pdf")});
    const fs::path dest = ChooseDestination();
    std::vector<std::pair<uint8_t, std::string>> messages;
    TFormMessageDlg::ShowHook = [&](TFormMessageDlg* d) {
        messages.emplace_back(d->Kind(), d->edMsg->Text());
        d->SetModalResult(mrCancel);
    };
    TspSkinButton* extract = main->FrameExtractImages->btnExtract;
    extract->Click();
    // The text after the assertion is evaluated only when it fails, and then messages[0] exists.
    ASSERT_TRUE(messages.empty()) << messages[0].second;
    // Checked straight after the click, without pumping events: the state and both captions have
    // to change within the click itself.
    EXPECT_TRUE(module->HasAppState(kStateExtraction));
    EXPECT_EQ(extract->Caption(), main->Text("btnStopExtract"));
    EXPECT_EQ(main->btnConvert->Caption(), main->Text("btnStopExtract"));

    // A conversion cannot start meanwhile.
    module->actCurrConvert->Execute();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].second, main->Text("errStartConvert1"));

    // The second message is the end of the run; the first was the refused conversion above.
    ASSERT_TRUE(PumpUntil([&] { return messages.size() == 2; }, 120000));
    EXPECT_EQ(messages[1].second, module->Text("sExtractFinish"));
    EXPECT_FALSE(module->HasAppState(kStateExtraction));
    EXPECT_TRUE(extract->Enabled());
    EXPECT_EQ(extract->Caption(), main->Text("btnExtractImage"));
    EXPECT_EQ(main->btnConvert->Caption(), main->Text("btnStartConvert"));
    EXPECT_GE(PicturesIn(dest / "report"), 1);
    EXPECT_GE(PicturesIn(dest / "scan"), 1);
}

// Goes through three refusals in turn: no document, a document without pictures, and a conversion
// in progress. The counter shows that each click adds at most one message.
TEST_F(ExtractRun, ExtractWithoutPicturesOrDuringAConversionIsRefusedWithOneMessage) {
    Start({});
    // Nothing open: Add Files follows instead of a message.
    int shown = 0;
    std::string text;
    TFormMessageDlg::ShowHook = [&](TFormMessageDlg* d) {
        ++shown;
        text = d->edMsg->Text();
        d->SetModalResult(mrOk);
    };
    TspSkinButton* extract = main->FrameExtractImages->btnExtract;
    extract->Click();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(module->Events->EventTimer->Tag(), static_cast<intptr_t>(WM_RUNADDFILES));
    // The request to add files is only queued on the timer. Stopping it here keeps it from firing
    // once events are processed again later in the test.
    module->Events->EventTimer->SetEnabled(false);

    OpenPrepared({MakePdf(dir / "plain.pdf")});
    ChooseDestination();
    extract->Click();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(text, main->Text("warnExtractNoFiles"));
    EXPECT_FALSE(module->HasAppState(kStateExtraction));

    // No conversion really runs; the flag alone is set. The same pictureless document is still
    // open, so getting errStartExtract1 instead of warnExtractNoFiles shows that the running
    // conversion is reported first.
    module->SetAppState(kStateRunInProgress);
    extract->Click();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(text, main->Text("errStartExtract1"));
    // No run exists that would clear the flag at its end, so the test has to take it back itself.
    module->ClearAppState(kStateRunInProgress);
}

TEST_F(ExtractRun, ClosingWhileExtractingLosesNoFileAndLeavesOnlyWholePictures) {
    Start({});
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i)
        paths.push_back(MakePdfWithPicture(dir / ("album" + std::to_string(i) + ".pdf")));
    OpenPrepared(paths);
    // Sizes are taken before the run, to be compared with the documents after the close.
    std::vector<uintmax_t> sizes;
    for (const std::string& p : paths)
        sizes.push_back(fs::file_size(p));
    const fs::path dest = ChooseDestination();
    // Something of the user's already in the destination.
    fs::create_directories(dest / "album0");
    // Placed in album0, the subfolder that the pictures of album0.pdf would go to, so the run and
    // the user's file share a folder.
    std::ofstream(dest / "album0" / "notes.txt") << "keep me";
    std::ofstream(dest / "earlier.png") << "not ours";
    std::vector<std::string> messages;
    TFormMessageDlg::ShowHook = [&](TFormMessageDlg* d) {
        messages.push_back(d->edMsg->Text());
        d->SetModalResult(mrYes);
    };
    main->FrameExtractImages->btnExtract->Click();
    // Without a run in progress at this point, the close below would prove nothing.
    ASSERT_TRUE(module->HasAppState(kStateExtraction));

    const DWORD start = GetTickCount();
    main->Close();
    EXPECT_TRUE(ApplicationClosing);
    // The unsigned difference stays right when the tick counter wraps: from 4294967290 to 10 gives
    // 16.
    EXPECT_LT(GetTickCount() - start, 30000u) << "closing does not hang";
    // Messages during the close itself are allowed; only those arriving afterwards count as a
    // failure.
    const size_t shown = messages.size();
    // The condition is never true, so events are pumped for the whole wait and a late message has
    // its chance to appear.
    PumpUntil([] { return false; }, 800);
    EXPECT_EQ(messages.size(), shown) << "no end-of-run message after the close";

    // The documents and the user's files are as they were; what was written is whole.
    for (size_t i = 0; i < paths.size(); ++i) {
        // Must come first, since file_size throws for a missing file.
        ASSERT_TRUE(fs::exists(paths[i]));
        EXPECT_EQ(fs::file_size(paths[i]), sizes[i]) << paths[i];
    }
    std::ifstream notes(dest / "album0" / "notes.txt");
    std::string kept;
    std::getline(notes, kept);
    EXPECT_EQ(kept, "keep me");
    // The 8 bytes are the text "not ours" written above.
    EXPECT_EQ(fs::file_size(dest / "earlier.png"), 8u);
    for (const auto& e : fs::recursive_directory_iterator(dest)) {
        const std::string name = e.path().filename().string();
        // The two files put there by the test are plain text, earlier.png included, and would fail
        // the decoding check.
        if (!e.is_regular_file() || name == "notes.txt" || name == "earlier.png")
            continue;
        // A half-written picture does not load and fails here. Finding no picture at all passes,
        // as the close may come before the first one is written.
        EXPECT_FALSE(QImage(QString::fromStdString(e.path().string())).isNull())
            << "a broken picture: " << e.path();
    }
}
