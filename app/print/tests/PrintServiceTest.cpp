// Real PDFs prepared and printed through the real office-file service (registered in a
// private registry store), by the Print action, into PDF files read back with poppler.
#include "app/preparation/DocumentPrepare.h"
#include "app/print/PrintAction.h"
#include "app/print/tests/PrintTestSupport.h"
#include "app/tests/ServiceTestSupport.h"
#include "platform/com/Activation.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <poppler/qt6/poppler-qt6.h>

#include <memory>

namespace fs = std::filesystem;
using printtest::kPrintEnd;
using printtest::kPrintStart;

namespace {

using apptest::ServicesEnvironment;

::testing::Environment* const kServicesEnv = ::testing::AddGlobalTestEnvironment(
    new ServicesEnvironment("appprint-services", {MEDIACORE_MODULE, OFFICEFILE_MODULE}));

// Page n (from 1) carries "PAGE n" in large black letters in its own band: band n of six
// across the sheet's height. `large` makes the last page A3 (beyond the printer's A4).
void MakePdf(const fs::path& path, int pages, bool large = false) {
    QPdfWriter writer(QString::fromStdString(path.string()));
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    QFont font("DejaVu Sans");
    font.setPixelSize(48);
    font.setBold(true);
    for (int i = 0; i < pages; ++i) {
        if (i > 0) {
            if (large && i == pages - 1)
                writer.setPageSize(QPageSize(QPageSize::A3));
            writer.newPage();
        }
        painter.setFont(font);
        const int band = writer.height() / 6;
        painter.fillRect(0, 0, writer.width(), writer.height(), Qt::white);
        painter.setPen(Qt::black);
        painter.drawText(QRect(40, band * i + band / 4, writer.width() - 80, band / 2),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("PAGE %1").arg(i + 1));
    }
    painter.end();
}

// Share of dark pixels in band `band` (0-based, of six) of a rendered page.
double Ink(const QImage& page, int band) {
    const int h = page.height() / 6;
    int dark = 0, all = 0;
    for (int y = band * h; y < (band + 1) * h; y += 2)
        for (int x = 0; x < page.width(); x += 2, ++all)
            dark += qGray(page.pixel(x, y)) < 100 ? 1 : 0;
    return all ? double(dark) / all : 0;
}

class DocumentPrintService : public printtest::PrintFixture {
protected:
    // Opens the file in a new office-file object and prepares it on the real thread.
    void Open(const fs::path& pdf) {
        ASSERT_EQ(file.Create(dir), S_OK);
        ASSERT_EQ(file.OpenFile(pdf.string()), S_OK);
        record = list.Add(pdf.string());
        ASSERT_NE(record, nullptr);
        auto* t = new TDocumentPrepare(&log.notifier);
        t->SetDocument(file.Get(), record);
        ASSERT_TRUE(t->Start());
        ASSERT_TRUE(preptest::PumpUntil(
            [&] { return record->HasState(dsParsed) && !record->HasState(dsPreparing); }, 60000));
        preptest::WaitForThreadCount(threads);
    }
    void Bind(TPrintAction& action) {
        auto& b = action.Bindings;
        b.TabIndex = [] { return 0; };
        b.TabCount = [] { return 1; };
        b.GetDocument = [this](TDocumentInfo*& r, com::ComPtr<IUnknown>& f) {
            r = record;
            f = static_cast<IUnknown*>(file.Get());
        };
        b.PrinterCount = [] { return 1; };
        b.ShowMessage = [this](const std::string& text, uint8_t, uint16_t) {
            asked.push_back(text);
            return answer;
        };
        b.JobCreated = [this](TDocumentPrint* job) {
            Watch(job);
            job->OutputFileName = out.string();
        };
    }
    void TearDown() override {
        TPrintRangeDialog::ExecuteHook = nullptr;
        if (file)
            file.CloseFile();
        PrintFixture::TearDown();
    }
    std::unique_ptr<Poppler::Document> Output() const {
        return Poppler::Document::load(QString::fromStdString(out.string()));
    }

    AppServices::KivOfficeFile file;
    TDocumentInfo* record = nullptr;
    fs::path out;
    std::vector<std::string> asked;
    int answer = mrNo;
};

TEST_F(DocumentPrintService, PagesTwoToThreeOfARealPdfLandInThePrintedFile) {
    const fs::path source = fs::path(dir) / "five.pdf";
    MakePdf(source, 5);
    ASSERT_NO_FATAL_FAILURE(Open(source));
    out = fs::path(dir) / "printed.pdf";

    TComponent owner(nullptr);
    TPrintAction action(&owner, &log.notifier, nullptr);
    Bind(action);
    TPrintRangeDialog::ExecuteHook = [](TPrintRangeDialog& d) {
        EXPECT_EQ(d.MaxPage, 5);
        d.PrintRange = prPageNums;
        d.FromPage = 2;
        d.ToPage = 3;
        return true;
    };
    action.actPrint_Execute(nullptr);
    ASSERT_TRUE(WaitEnded());
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].result, S_OK);
    EXPECT_EQ(ends[0].pages, 2);
    EXPECT_TRUE(asked.empty());

    auto doc = Output();
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->numPages(), 2);
    // The printed sheets carry the source's pages 2 and 3: each its own text band only.
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<Poppler::Page> page(doc->page(i));
        ASSERT_TRUE(page);
        const QImage img = page->renderToImage(72, 72);
        ASSERT_FALSE(img.isNull());
        const int own = i + 1;
        EXPECT_GT(Ink(img, own), 0.01) << "sheet " << i;
        for (int band : {0, 1, 2, 3, 4, 5}) {
            if (band != own) {
                EXPECT_LT(Ink(img, band), 0.001) << "sheet " << i << " band " << band;
            }
        }
    }
    EXPECT_EQ(States('M', record), (std::vector<LPARAM>{kPrintStart, kPrintEnd}));
    EXPECT_EQ(States('P', record), (std::vector<LPARAM>{kPrintStart, kPrintEnd}));
    EXPECT_FALSE(record->HasState(dsPrinting));
}

TEST_F(DocumentPrintService, APageBeyondTheSheetIsFittedOnlyWhenTheUserSaysSo) {
    const fs::path source = fs::path(dir) / "large.pdf";
    MakePdf(source, 2, true);
    ASSERT_NO_FATAL_FAILURE(Open(source));
    TComponent owner(nullptr);
    TPrintAction action(&owner, &log.notifier, nullptr);
    Bind(action);
    TPrintRangeDialog::ExecuteHook = [](TPrintRangeDialog&) { return true; };

    // Cancel: nothing printed, nothing announced.
    out = fs::path(dir) / "cancelled.pdf";
    answer = mrCancel;
    action.actPrint_Execute(nullptr);
    ASSERT_TRUE(WaitEnded());
    ASSERT_EQ(asked, (std::vector<std::string>{"Print out of Area. Fit to area?"}));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(States('M', record).empty());

    // No: the A3 page does not fit at its size, so the job ends there with the A4 page (and
    // the sheet already started for the next one, left empty).
    out = fs::path(dir) / "unfitted.pdf";
    answer = mrNo;
    action.actPrint_Execute(nullptr);
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(ends.back().result, KIV_E_NOTPRINTABLE);
    EXPECT_EQ(ends.back().pages, 1);
    auto unfitted = Output();
    ASSERT_TRUE(unfitted);
    ASSERT_EQ(unfitted->numPages(), 2);
    std::unique_ptr<Poppler::Page> first(unfitted->page(0)), blank(unfitted->page(1));
    EXPECT_GT(Ink(first->renderToImage(72, 72), 0), 0.01);
    for (int band : {0, 1, 2, 3, 4, 5}) {
        EXPECT_LT(Ink(blank->renderToImage(72, 72), band), 0.001);
    }

    // Yes: both pages, the large one shrunk onto the sheet.
    out = fs::path(dir) / "fitted.pdf";
    answer = mrYes;
    action.actPrint_Execute(nullptr);
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(ends.back().result, S_OK);
    auto fitted = Output();
    ASSERT_TRUE(fitted);
    ASSERT_EQ(fitted->numPages(), 2);
    std::unique_ptr<Poppler::Page> second(fitted->page(1));
    const QImage img = second->renderToImage(72, 72);
    EXPECT_GT(Ink(img, 1), 0.005);
    EXPECT_EQ(States('M', record),
              (std::vector<LPARAM>{kPrintStart, kPrintEnd, kPrintStart, kPrintEnd}));
}

} // namespace
