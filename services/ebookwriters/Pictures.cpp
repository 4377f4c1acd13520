/*
 * Decodes picture bytes with QImage and encodes the result as PNG in memory, answering nullopt
 * when either step fails or when the input is longer than the int length passed to loadFromData.
 */
#include "services/ebookwriters/Pictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace ebookwriters {

std::optional<std::string> ConvertToPng(std::string_view bytes) {
    QImage image;
    if (bytes.size() > static_cast<size_t>(INT32_MAX) ||
        !image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                            static_cast<int>(bytes.size())))
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return std::string(png.constData(), static_cast<size_t>(png.size()));
}

} // namespace ebookwriters
