/*
 * Presents an image file as a document of fixed pages. OpenImage checks that Qt can read the file
 * and settles the page count; the engine then keeps only the path and decodes the wanted page anew
 * on each Render. Sizes are worked out on first request and remembered per page.
 */
#include "services/interfaces/OfficeFile.h"
#include "services/officefile/PageEngine.h"

#include <QImageReader>

#include <vector>

namespace officefile {
namespace {

// 96 dots per inch, about 3780 per metre, for images that state no resolution.
constexpr double kDefaultDotsPerMetre = 96.0 / 0.0254;

class ImageEngine final : public PageEngine {
public:
    ImageEngine(QString path, int frames) : path_(std::move(path)), sizes_(frames) {}

    int PageCount() override { return static_cast<int>(sizes_.size()); }

    bool PageSizeMm(int page, double& width, double& height) override {
        if (page < 0 || page >= PageCount())
            return false;
        Size& s = sizes_[page];
        // The first request decodes the whole page to learn its size; a failed read is not
        // remembered, so the next call tries again. An image 960 pixels wide at 96 dots per inch
        // gives 254 mm.
        if (!s.known) {
            QImage img = Read(page);
            if (img.isNull())
                return false;
            double dx = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() : kDefaultDotsPerMetre;
            double dy = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() : kDefaultDotsPerMetre;
            s = {true, img.width() * 1000.0 / dx, img.height() * 1000.0 / dy};
        }
        width = s.width;
        height = s.height;
        return true;
    }

    QImage Render(int page, int width, int height) override {
        if (width <= 0 || height <= 0)
            return {};
        QImage img = Read(page);
        if (img.isNull())
            return {};
        QImage out(width, height, QImage::Format_ARGB32);
        out.fill(Qt::white);
        QImage scaled = img.convertToFormat(QImage::Format_ARGB32)
                            .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Transparent parts show the white page.
        for (int y = 0; y < height; ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(scaled.constScanLine(y));
            QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < width; ++x) {
                // ARGB32 holds colours not yet multiplied by alpha, so each channel is weighted
                // here against white: black at alpha 128 becomes (0 * 128 + 255 * 127) / 255 =
                // 127.
                int a = qAlpha(src[x]);
                dst[x] = a == 255 ? src[x]
                                  : qRgb((qRed(src[x]) * a + 255 * (255 - a)) / 255,
                                         (qGreen(src[x]) * a + 255 * (255 - a)) / 255,
                                         (qBlue(src[x]) * a + 255 * (255 - a)) / 255);
            }
        }
        return out;
    }

    LONG Permissions() override { return KIV_PERM_ALL; }
    LONG ImagesCount() override { return PageCount(); }

private:
    QImage Read(int page) {
        if (page < 0 || page >= PageCount())
            return {};
        QImageReader reader(path_);
        reader.setDecideFormatFromContent(true);
        // A fresh reader already stands at the first image, so page 0 needs no jump and also works
        // for formats that cannot seek between images.
        if (page > 0 && !reader.jumpToImage(page))
            return {};
        return reader.read();
    }

    struct Size {
        bool known = false;
        double width = 0, height = 0;
    };
    QString path_;
    std::vector<Size> sizes_;
};

} // namespace

std::unique_ptr<PageEngine> OpenImage(const std::string& path, HRESULT* hr) {
    const QString file = QString::fromStdString(path);
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        *hr = KIV_E_UNSUPPORTED;
        return nullptr;
    }
    // Only TIFF pages are documents' pages; the frames of an animation are not.
    int frames = 1;
    if (reader.format() == "tiff" || reader.format() == "tif")
        frames = std::max(1, reader.imageCount());
    *hr = S_OK;
    // frames is at least 1 here, even when Qt cannot tell the count and reports 0.
    return std::make_unique<ImageEngine>(file, frames);
}

} // namespace officefile
