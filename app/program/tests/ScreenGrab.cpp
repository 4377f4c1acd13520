// Grabs the whole X screen into a PNG and answers whether a window is on it: the share of
// pixels that differ from the empty screen's black must reach the given percentage.
// Usage: app_program_screen_grab OUT.png MIN_PERCENT
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.png MIN_PERCENT\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "no screen\n");
        return 2;
    }
    const QImage image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot grab or save the screen\n");
        return 2;
    }
    qint64 lit = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0xFFFFFF) != 0)
                ++lit;
    }
    const double percent = 100.0 * static_cast<double>(lit) / (image.width() * image.height());
    std::printf("screen %dx%d, %.1f%% covered\n", image.width(), image.height(), percent);
    return percent >= std::atof(argv[2]) ? 0 : 1;
}
