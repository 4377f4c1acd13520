// The preview over a real PDF opened and parsed by the office-file service, registered in a
// private registry store: the pages drawn, page turns, zoom and the thumbnails.
#include "app/preview/tests/PreviewTestSupport.h"
#include "app/tests/ServiceTestSupport.h"
#include "platform/com/Activation.h"
#include "platform/skin/SkinBars.h"
#include "platform/skin/SkinPanels.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using prevtest::Host;

namespace {

using apptest::ServicesEnvironment;

::testing::Environment* const kServicesEnv = ::testing::AddGlobalTestEnvironment(
    new ServicesEnvironment("appprev-services", {MEDIACORE_MODULE, OFFICEFILE_MODULE}));

// A4 pages, each filled with its own colour.
std::string MakePdf(const fs::path& path, int pages) {
    QPdfWriter writer(QString::fromStdString(path.string()));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    // The new writer already has its first page, so a new page is begun only from the second
    // colour on; otherwise three colours would give four pages, the first one blank.
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), prevtest::PageColour(i));
    }
    // Ending the painter completes the file, so the path handed back names a PDF that can be
    // opened at once.
    painter.end();
    return path.string();
}

// Compares channel by channel, because a rendered colour may be slightly off. The tolerance stays
// far below the gap between the pages compared here: pages 0 and 1, (220,0,0) and (0,200,0),
// differ by 220 in red alone.
bool Near(QRgb a, QRgb b, int tolerance = 30) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

TEST(PreviewService, ShowsTurnsAndZoomsTheRenderedPagesOfAPdf) {
    // The flag is shared by the whole program, so the test sets it itself and does not depend on
    // what ran before.
    ApplicationClosing = false;
    const fs::path dir = ServicesEnvironment::root / "pdf";
    fs::create_directories(dir / "temp");
    const std::string pdf = MakePdf(dir / "three.pdf", 3);

    AppServices::KivOfficeFile file;
    ASSERT_EQ(file.Create((dir / "temp").string()), S_OK);
    ASSERT_EQ(file.OpenFile(pdf), S_OK);
    ASSERT_EQ(file.StartParse(), S_OK);
    // Parsing may still be running when StartParse returns, so the page count is checked only
    // after completion is reported.
    ASSERT_TRUE(preptest::PumpUntil([&] { return file.IsParseFileComplete(); }, 60000));
    ASSERT_EQ(file.GetPageCount(), 3);

    CDocumentList list;
    TDocumentInfo* r = list.Add(pdf);
    ASSERT_NE(r, nullptr);
    r->SetSourceFormat(fcPDF);
    // The record is put into the parsed state by hand, since the test drives the service directly.
    r->SetStateBits(dsParsed);
    r->Preview.Zoom = TFrameDocumentPreview::kZoomFitPage;
    {
        // The host lives in an inner block so that the preview is shut down and its form deleted
        // before the file is closed below.
        Host host;
        auto* p = host.preview;
        p->Perform(WM_DOCSTATECHANGED, r->Id, MakeDocStateParam(dskOpening, kPhaseOpening));
        p->SetDocument(file.Get(), r);
        p->ShowDocument();
        EXPECT_EQ(p->ViewState(), 5);
        EXPECT_EQ(p->GetPageIndex(), 0);
        EXPECT_FALSE(p->sbarPreviewV->Visible());
        // The service renders the page at the size asked for.
        const QImage& picture = p->ImageView->Picture();
        // The cast drops the fraction, so the expected width and height are the scaled sizes
        // rounded down.
        EXPECT_EQ(picture.width(), static_cast<int>(p->PageWidth() * p->ZoomScale()));
        EXPECT_EQ(picture.height(), static_cast<int>(p->PageHeight() * p->ZoomScale()));
        EXPECT_TRUE(Near(host.CentrePixel(), prevtest::PageColour(0)));

        p->Perform(WM_NEXTPAGE, r->Id, 0);
        // Page indexes count from 0, so this is the second page.
        EXPECT_EQ(p->GetPageIndex(), 1);
        EXPECT_TRUE(Near(host.CentrePixel(), prevtest::PageColour(1)));

        // At 150 % the page scrolls; previous with 100 shows page 1 from its bottom.
        p->SetZoom(150);
        EXPECT_TRUE(p->sbarPreviewV->Visible());
        p->Perform(WM_PREVPAGE, r->Id, 100);
        EXPECT_EQ(p->GetPageIndex(), 0);
        // The lowest scroll position is the maximum less the visible part, not the maximum itself.
        EXPECT_EQ(p->sbarPreviewV->Position(),
                  p->sbarPreviewV->Max() - p->sbarPreviewV->PageSize());
        EXPECT_TRUE(Near(host.CentrePixel(), prevtest::PageColour(0)));

        // The thumbnail worker asks for each page once.
        ASSERT_TRUE(preptest::PumpUntil([&] { return p->Thumbnails()->Count() == 3; }, 30000));
        p->SetViewMode(TFrameDocumentPreview::kModeThumbnails);
        EXPECT_FALSE(p->PanelImageView->Visible());
        // Selecting the thumbnail alone is not the page turn under test; the double click brings
        // back page mode at index 2, the third page.
        p->Thumbnails()->Select(2);
        p->LineView_DblClick();
        EXPECT_TRUE(p->PageMode());
        EXPECT_EQ(p->GetPageIndex(), 2);
        EXPECT_TRUE(Near(host.CentrePixel(), prevtest::PageColour(2)));
        // The host's destructor releases the document again, so a second release has to be
        // harmless.
        p->ReleaseDocument();
    }
    preptest::PumpFor(50);
    file.CloseFile();
}

} // namespace
