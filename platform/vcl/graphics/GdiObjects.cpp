/*
 * Builds Qt fonts from logical font records and makes zero-filled bitmap records. FontFromLogFont
 * resolves the face name through MapFontName, which reads a process-wide substitute table, and
 * then sets size, weight, style and smoothing. SetFontSubstitute writes to the same table, so a
 * new pair affects fonts built after the call, not those already made.
 */
#include "platform/vcl/graphics/GdiObjects.h"

#include "platform/text/Text.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace {

std::mutex gFontMutex;

// Keys must be lower case, because lookups and inserts pass the name through AsciiLower first. The
// caller holds gFontMutex while it uses the returned reference.
std::map<std::string, std::string>& Substitutes() {
    static std::map<std::string, std::string> table = {
        {"tahoma", "DejaVu Sans"},
        {"arial", "DejaVu Sans"},
        {"verdana", "DejaVu Sans"},
        {"ms sans serif", "DejaVu Sans"},
        {"microsoft sans serif", "DejaVu Sans"},
        {"ms shell dlg", "DejaVu Sans"},
        {"ms shell dlg 2", "DejaVu Sans"},
        {"segoe ui", "DejaVu Sans"},
        {"calibri", "DejaVu Sans"},
        {"helvetica", "DejaVu Sans"},
        {"lucida sans unicode", "DejaVu Sans"},
        {"trebuchet ms", "DejaVu Sans"},
        {"system", "DejaVu Sans"},
        {"times new roman", "DejaVu Serif"},
        {"times", "DejaVu Serif"},
        {"georgia", "DejaVu Serif"},
        {"cambria", "DejaVu Serif"},
        {"courier new", "DejaVu Sans Mono"},
        {"courier", "DejaVu Sans Mono"},
        {"consolas", "DejaVu Sans Mono"},
        {"lucida console", "DejaVu Sans Mono"},
    };
    return table;
}

// Ratio of ascent + descent to the em size, for positive (cell) heights.
double CellToEmRatio(const QFont& base) {
    QFont f(base);
    // Measured at 100 pixels so that rounding matters little. If ascent + descent come to 125, the
    // ratio is 0.8, and a cell height of 20 becomes a 16 pixel em.
    f.setPixelSize(100);
    QFontMetricsF fm(f);
    const double cell = fm.ascent() + fm.descent();
    return cell > 1 ? 100.0 / cell : 1.0;
}

} // namespace

QString MapFontName(const std::string& name) {
    if (name.empty())
        return QStringLiteral("DejaVu Sans");
    std::lock_guard lock(gFontMutex);
    auto& table = Substitutes();
    auto it = table.find(text::AsciiLower(name));
    // One step only: the substitute is not looked up again, and an unlisted name goes to Qt
    // unchanged.
    if (it != table.end())
        return QString::fromStdString(it->second);
    return QString::fromStdString(name);
}

void SetFontSubstitute(const std::string& name, const std::string& installedFamily) {
    std::lock_guard lock(gFontMutex);
    Substitutes()[text::AsciiLower(name)] = installedFamily;
}

QFont FontFromLogFont(const LOGFONTA& lf) {
    QFont f(MapFontName(std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE))));
    if (lf.lfHeight < 0) {
        f.setPixelSize(static_cast<int>(-lf.lfHeight));
    } else if (lf.lfHeight > 0) {
        const double em = lf.lfHeight * CellToEmRatio(f);
        f.setPixelSize(std::max(1, static_cast<int>(em + 0.5)));
    } else {
        f.setPixelSize(13);
    }
    if (lf.lfWeight > 0)
        f.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight, 100, 900)));
    else
        f.setWeight(QFont::Normal);
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfQuality == NONANTIALIASED_QUALITY)
        f.setStyleStrategy(QFont::NoAntialias);
    else if (lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == CLEARTYPE_QUALITY)
        f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

HBITMAP NewBitmapHandle(int width, int height) {
    auto* b = new GdiBitmap;
    // A zero or negative size still yields a handle, with a null image.
    if (width > 0 && height > 0) {
        b->image = QImage(width, height, QImage::Format_RGB32);
        // QImage leaves new pixels uninitialised, hence the explicit clearing.
        if (!b->image.isNull())
            std::memset(b->image.bits(), 0, static_cast<size_t>(b->image.sizeInBytes()));
    }
    return b;
}
