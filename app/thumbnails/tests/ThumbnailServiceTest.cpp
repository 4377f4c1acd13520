// Thumbnails of a real PDF through the real office-file service and media core, registered in
// a private registry store: the thread asks for every page while the document parses, each
// request renders the page small into the grid, and the grid shows them.
#include "app/thumbnails/CustomItemView.h"
#include "app/thumbnails/ThreadWaitThumbnail.h"
#include "app/thumbnails/ThumbnailDraw.h"
#include "app/thumbnails/tests/ThumbTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "app/documents/DocumentMessages.h"
#include "app/tests/ServiceTestSupport.h"
#include "platform/com/Activation.h"

namespace fs = std::filesystem;

namespace {

using thumbtest::PumpUntil;

using apptest::ServicesEnvironment;

::testing::Environment* const kServicesEnv = ::testing::AddGlobalTestEnvironment(
    new ServicesEnvironment("appthumb-services", {MEDIACORE_MODULE, OFFICEFILE_MODULE}));

// Portrait A4 with a blue block, landscape A4 with a green one, portrait A4 with a black one.
std::string MakePdf(const fs::path& path) {
    QPdfWriter writer(QString::fromStdString(path.string()));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Portrait);
    QPainter painter(&writer);
    const QColor colours[] = {Qt::blue, Qt::green, Qt::black};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            writer.setPageOrientation(i == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
            writer.newPage();
        }
        const int w = writer.width(), h = writer.height();
        painter.fillRect(QRect(w / 4, h / 4, w / 2, h / 2), colours[i]);
    }
    painter.end();
    return path.string();
}

bool Near(QRgb p, int r, int g, int b) {
    return std::abs(qRed(p) - r) < 40 && std::abs(qGreen(p) - g) < 40 &&
           std::abs(qBlue(p) - b) < 40;
}

TEST(ThumbnailService, EveryPageOfARealPdfBecomesAThumbnail) {
    const fs::path dir = ServicesEnvironment::root / "pdf";
    fs::create_directories(dir / "temp");
    const std::string pdf = MakePdf(dir / "three.pdf");

    AppServices::KivOfficeFile file;
    ASSERT_EQ(file.Create((dir / "temp").string()), S_OK);
    ASSERT_EQ(file.OpenFile(pdf), S_OK);
    ASSERT_EQ(file.StartParse(), S_OK);

    auto form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 540, 500);
    auto* container = new UcpContainer(form.get());
    container->SetParent(form.get());
    container->SetBounds(0, 0, 520, 480);
    auto* view = new UcpWrappedLineView(form.get());
    auto* collection = new UcpStandardListCollection(form.get());
    CCustomItemView painter;
    AppThumbnails::SetupGrid(container, view, collection, &painter);
    AppThumbnails::CentreGrid(container, view);

    // The preview's handling of the thumbnail message.
    std::vector<LONG> requested;
    HWND preview = AllocateHWnd([&](TMessage& m) {
        if (m.Msg == WM_DRAWTHUMBNAIL) {
            requested.push_back(static_cast<LONG>(m.LParam));
            AppThumbnails::DrawThumbnail(file, static_cast<LONG>(m.LParam), collection);
        }
        m.Result = 0;
    });
    auto* thread = new TThreadWaitThumbnail();
    thread->SetFile(file.Get());
    thread->SetWindow(preview);
    bool ended = false;
    thread->OnTerminate = [&](TObject*) { ended = true; };
    thread->Start();
    ASSERT_TRUE(PumpUntil([&] { return ended; }, 60000));
    DeallocateHWnd(preview);

    EXPECT_EQ(requested, (std::vector<LONG>{0, 1, 2}));
    ASSERT_EQ(collection->GetCount(), 3);
    const struct {
        int w, h, r, g, b;
    } expected[] = {{128, 182, 0, 0, 255}, {142, 100, 0, 255, 0}, {128, 182, 0, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* item = static_cast<UcpStandardListItem*>(collection->GetItem(i));
        EXPECT_EQ(item->GetCaption(), std::to_string(i + 1));
        ASSERT_NE(item->GetGraphicContainer(), nullptr);
        TGraphic* g = item->GetGraphicContainer()->GetGraphic();
        EXPECT_EQ(g->Width(), expected[i].w);
        EXPECT_EQ(g->Height(), expected[i].h);
        const QImage img = g->ToImage();
        EXPECT_TRUE(Near(img.pixel(img.width() / 2, img.height() / 2), expected[i].r, expected[i].g,
                         expected[i].b));
        EXPECT_TRUE(Near(img.pixel(3, 3), 255, 255, 255)); // the page's white margin
    }
    // A repeated request adds nothing.
    EXPECT_EQ(AppThumbnails::DrawThumbnail(file, 1, collection), nullptr);
    EXPECT_EQ(collection->GetCount(), 3);

    // The grid shows them, the current page marked.
    view->GetSelectedItems()->Select(2);
    form->Show();
    const QImage shot = thumbtest::Grab(container);
    const TRect r1 = view->GetItemRect(1);
    const TRect r2 = view->GetItemRect(2);
    EXPECT_TRUE(Near(shot.pixel(r1.left + 80, r1.top + 98), 0, 255, 0));
    EXPECT_TRUE(Near(shot.pixel(r2.left + 80, r2.top + 98), 0, 0, 0));
    // Without the skin's entry: the built-in selection mark.
    const QRgb mark = shot.pixel(r2.left + 2, r2.top + 2);
    EXPECT_TRUE(Near(mark, 0x8F, 0x8F, 0x8F));
    EXPECT_TRUE(Near(shot.pixel(r1.left + 2, r1.top + 2), 127, 127, 127));

    container->SetItemView(nullptr);
    form.reset();
    file.CloseFile();
}

} // namespace
