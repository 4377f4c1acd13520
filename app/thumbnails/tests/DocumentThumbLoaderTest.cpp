// A file collection whose documents get thumbnails from the real office-file service: the
// first page of a PDF arrives in the background as the item's picture.
#include "app/thumbnails/DocumentThumbLoader.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "app/tests/ServiceTestSupport.h"
#include "app/thumbnails/tests/ThumbTestSupport.h"
#include "itemview/UcpContainer.h"
#include "itemview/UcpFileItemView.h"
#include "itemview/UcpStackView.h"

namespace fs = std::filesystem;

namespace {

using apptest::ServicesEnvironment;
using thumbtest::PumpUntil;

TEST(DocumentThumbnails, APdfsFirstPageBecomesItsThumbnail) {
    const fs::path dir = ServicesEnvironment::root / "files";
    // The temp folder lies beside the listed one, so whatever is put there cannot change the count
    // of three files.
    fs::create_directories(dir / "temp");
    fs::create_directories(dir / "list");
    {
        // The inner scope ends the painter first and then the writer, which completes the PDF
        // before the folder is listed.
        QPdfWriter writer(QString::fromStdString((dir / "list" / "doc.pdf").string()));
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::blue);
    }
    QImage png(40, 20, QImage::Format_RGB32);
    png.fill(Qt::red);
    png.save(QString::fromStdString((dir / "list" / "pic.png").string()));
    // The temporary stream closes at the end of the statement, so the text is on disk at once.
    std::ofstream(dir / "list" / "note.txt") << "text";

    auto form = std::make_unique<TForm>(nullptr);
    auto* container = new UcpContainer(form.get());
    container->SetParent(form.get());
    container->SetBounds(0, 0, 400, 300);
    auto* view = new UcpStackView(form.get());
    auto* painter = new UcpFileItemView(form.get());
    auto* files = new UcpFileCollection(form.get());
    container->SetView(view);
    container->SetItemView(painter);
    container->SetCollection(files);
    view->SetIdleInterval(0);
    AppThumbnails::UseDocumentThumbnails(files, {"pdf"}, (dir / "temp").string());
    files->SetDirectory((dir / "list").string());
    // The listing goes on after SetDirectory returns. Counts and indexes are read only once it has
    // finished.
    ASSERT_TRUE(PumpUntil([&] { return !files->Listing(); }, 10000));
    ASSERT_EQ(files->GetCount(), 3);
    auto* doc = dynamic_cast<UcpImageFileItem*>(files->GetItem(files->IndexOf("doc.pdf")));
    auto* pic = dynamic_cast<UcpImageFileItem*>(files->GetItem(files->IndexOf("pic.png")));
    ASSERT_TRUE(doc && pic);
    // The text file has an item, being one of the three counted, but not one of the image kind.
    EXPECT_EQ(dynamic_cast<UcpImageFileItem*>(files->GetItem(files->IndexOf("note.txt"))), nullptr);

    // Gives the view up to two seconds to settle. The outcome is not checked, as the test asks for
    // its thumbnails itself.
    PumpUntil([&] { return view->Idle(); }, 2000);
    doc->LoadThumbnail(TSize(100, 100), container);
    ASSERT_TRUE(PumpUntil([&] { return doc->GetGraphicContainer() != nullptr; }, 30000));
    TGraphic* g = doc->GetGraphicContainer()->GetGraphic();
    // A4 portrait drawn into 400 x 400 (282 x 400), then covering 100 x 100.
    EXPECT_EQ(g->Width(), 100);
    // The width shrinks from 282 to 100, so the height becomes 400 x 100 / 282 = 141.8, cut to
    // 141.
    EXPECT_EQ(g->Height(), 141);
    const QImage img = g->ToImage();
    // A point near the middle of the 100 x 141 picture. The limits are loose because rendering and
    // scaling may shift the blue slightly.
    EXPECT_LT(qRed(img.pixel(50, 70)), 60);
    EXPECT_GT(qBlue(img.pixel(50, 70)), 180);

    // Pictures still come from the picture loader.
    pic->LoadThumbnail(TSize(100, 100), container);
    ASSERT_TRUE(PumpUntil([&] { return pic->GetGraphicContainer() != nullptr; }, 10000));
    // The width of the file's own picture, not the 100 that was asked for.
    EXPECT_EQ(pic->SourceWidth, 40);
    form.reset();
}

} // namespace
