// Finds the pixels of one colour in a screenshot: prints their number, their centre and their
// bounding box ("count cx cy left top right bottom"), optionally only inside a rectangle.
// Usage: app_program_pixel_probe IMAGE.png R G B [TOLERANCE [LEFT TOP RIGHT BOTTOM]]
#include <QImage>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s IMAGE R G B [TOL [L T R B]]\n", argv[0]);
        return 2;
    }
    const QImage image =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const int r = std::atoi(argv[2]), g = std::atoi(argv[3]), b = std::atoi(argv[4]);
    const int tol = argc > 5 ? std::atoi(argv[5]) : 12;
    int l = 0, t = 0, rr = image.width(), bb = image.height();
    if (argc > 9) {
        l = std::max(0, std::atoi(argv[6]));
        t = std::max(0, std::atoi(argv[7]));
        rr = std::min(image.width(), std::atoi(argv[8]));
        bb = std::min(image.height(), std::atoi(argv[9]));
    }
    long long count = 0, sx = 0, sy = 0;
    int minX = -1, minY = -1, maxX = -1, maxY = -1;
    for (int y = t; y < bb; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = l; x < rr; ++x) {
            const QRgb p = row[x];
            if (std::abs(qRed(p) - r) > tol || std::abs(qGreen(p) - g) > tol ||
                std::abs(qBlue(p) - b) > tol)
                continue;
            ++count;
            sx += x;
            sy += y;
            minX = minX < 0 ? x : std::min(minX, x);
            minY = minY < 0 ? y : std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    }
    std::printf("%lld %lld %lld %d %d %d %d\n", count, count ? sx / count : -1,
                count ? sy / count : -1, minX, minY, maxX + 1, maxY + 1);
    return 0;
}
