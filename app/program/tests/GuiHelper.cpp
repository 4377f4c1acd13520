// The acceptance test's eyes under X:
//   shot OUT.png             grabs the whole screen
//   diff A.png B.png [RECT]  prints how many pixels differ (RECT = x,y,w,h limits the count)
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstring>

namespace {

// Returns the exit status: 0 once the PNG is saved, 2 when there is no screen, the grab is empty
// or saving fails. A missing screen becomes a null QImage, so one test covers all three.
int Shot(const char* out) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage image = screen ? screen->grabWindow(0).toImage() : QImage();
    return !image.isNull() && image.save(QString::fromLocal8Bit(out)) ? 0 : 2;
}

// Prints the count and returns 0 even when pixels differ; status 2 means an unreadable image or
// unequal sizes. Converting both to RGB32 leaves alpha out of the comparison.
int Diff(const char* a, const char* b, const char* rect) {
    const QImage A = QImage(QString::fromLocal8Bit(a)).convertToFormat(QImage::Format_RGB32);
    const QImage B = QImage(QString::fromLocal8Bit(b)).convertToFormat(QImage::Format_RGB32);
    if (A.isNull() || B.isNull() || A.size() != B.size())
        return 2;
    QRect r = A.rect();
    int x, y, w, h;
    // A rectangle that does not parse into four numbers leaves the whole image selected. Clipping
    // keeps pixel() inside both images.
    if (rect && std::sscanf(rect, "%d,%d,%d,%d", &x, &y, &w, &h) == 4)
        r = QRect(x, y, w, h).intersected(A.rect());
    long n = 0;
    for (int j = r.top(); j <= r.bottom(); ++j)
        for (int i = r.left(); i <= r.right(); ++i)
            if (A.pixel(i, j) != B.pixel(i, j))
                ++n;
    std::printf("%ld\n", n);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s shot OUT | diff A B [x,y,w,h]\n", argv[0]);
        return 2;
    }
    // Must exist before Shot asks for the primary screen.
    QGuiApplication app(argc, argv);
    if (!std::strcmp(argv[1], "shot"))
        return Shot(argv[2]);
    if (!std::strcmp(argv[1], "diff") && argc >= 4)
        return Diff(argv[2], argv[3], argc > 4 ? argv[4] : nullptr);
    return 2;
}
