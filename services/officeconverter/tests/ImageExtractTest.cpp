/*
 * Builds a small PDF and a zip package in a scratch folder, pulls the pictures out with
 * ExtractImages and reads the written files back through Qt. The PDF test tells its pictures apart
 * by the colour in their middle. The package test goes by how many files appear and where they
 * lie, then reuses the same package to check the codes for sources that are refused.
 */
#include "services/officeconverter/ImageExtract.h"
#include "services/officeconverter/tests/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>
#include <zip.h>

using namespace officeconv;
using testsupport::ScratchDir;

namespace {

QImage Picture(QColor color) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    // The last column gives 63 * 4 = 252, so the red ramp stays within the 0 to 255 that QColor
    // takes.
    for (int x = 0; x < 64; ++x)
        image.setPixelColor(x, 0, QColor(x * 4, 0, 0)); // not flat, so it stays an image
    return image;
}

TEST(ImageExtract, PdfPicturesComeOutOnce) {
    ScratchDir dir;
    auto pdf = dir.path / "pics.pdf";
    {
        // Painter and writer have a scope of their own, so the file is finished before
        // ExtractImages opens it.
        QPdfWriter writer(QString::fromStdString(pdf.string()));
        writer.setPageSize(QPageSize(QPageSize::A5));
        writer.setResolution(72);
        QPainter painter(&writer);
        QImage green = Picture(QColor(0, 200, 0));
        painter.drawImage(QRectF(20, 20, 64, 48), green);
        painter.drawImage(QRectF(20, 120, 64, 48), Picture(QColor(0, 0, 200)));
        writer.newPage();
        painter.drawImage(QRectF(20, 20, 64, 48), green); // the same picture again
        painter.end();
    }
    std::vector<std::string> written;
    auto out = dir.path / "out";
    ASSERT_EQ(ExtractImages(pdf.string(), kPdf, out.string(), nullptr, nullptr, written), S_OK);
    // Two distinct pictures are drawn three times: two files if the repeated green is written
    // once, three if it is written for both pages.
    ASSERT_GE(written.size(), 2u);
    EXPECT_LE(written.size(), 3u);
    int greens = 0, blues = 0;
    for (auto& f : written) {
        QImage image(QString::fromStdString(f));
        ASSERT_FALSE(image.isNull()) << f;
        EXPECT_EQ(image.width(), 64);
        // The ramp sits in row 0, so the middle shows the plain fill. Thresholds instead of exact
        // values leave room for lossy encoding inside the PDF.
        QColor c = image.pixelColor(32, 24);
        greens += c.green() > 150 && c.red() < 60 && c.blue() < 60;
        blues += c.blue() > 150 && c.red() < 60 && c.green() < 60;
        EXPECT_EQ(std::filesystem::path(f).filename().string().rfind("pics_", 0), 0u);
    }
    EXPECT_GE(greens, 1);
    EXPECT_EQ(blues, 1);
}

TEST(ImageExtract, PackageMediaPartsAndRefusals) {
    ScratchDir dir;
    auto docx = dir.path / "doc.docx";
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Picture(Qt::green).save(&buffer, "PNG");
    }
    int err = 0;
    zip_t* za = zip_open(docx.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    auto add = [&](const char* name, const QByteArray& data) {
        // The last argument, 0, leaves the bytes with the caller: libzip reads them at zip_close,
        // so xml and png must live until then.
        zip_source_t* s = zip_source_buffer(za, data.constData(), data.size(), 0);
        ASSERT_GE(zip_file_add(za, name, s, ZIP_FL_ENC_UTF_8), 0);
    };
    QByteArray xml("<w:document/>");
    add("word/document.xml", xml);
    add("word/media/image1.png", png);
    add("word/media/../../escape.png", png); // written under our own name, inside the folder
    add("docProps/thumbnail.png", png);      // not a media part
    ASSERT_EQ(zip_close(za), 0);

    std::vector<std::string> written;
    auto out = dir.path / "out";
    ASSERT_EQ(ExtractImages(docx.string(), kDocx, out.string(), nullptr, nullptr, written), S_OK);
    ASSERT_EQ(written.size(), 2u);
    for (auto& f : written) {
        EXPECT_EQ(std::filesystem::path(f).parent_path(), out);
        EXPECT_FALSE(QImage(QString::fromStdString(f)).isNull());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path / "escape.png"));

    // A type without picture extraction is unsupported, while a missing file and a zip announced
    // as a PDF are both source errors.
    EXPECT_EQ(ExtractImages(docx.string(), kRtf, out.string(), nullptr, nullptr, written),
              KIVCONV_E_UNSUPPORTED);
    EXPECT_EQ(ExtractImages((dir.path / "none.pdf").string(), kPdf, out.string(), nullptr, nullptr,
                            written),
              KIVCONV_E_SOURCE);
    EXPECT_EQ(ExtractImages(docx.string(), kPdf, out.string(), nullptr, nullptr, written),
              KIVCONV_E_SOURCE);
}

} // namespace
