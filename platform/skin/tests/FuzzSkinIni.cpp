// Reads fuzzed skin text (with one small picture beside it) as a skin.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include "platform/skin/SkinData.h"

namespace {

class MemorySkin : public TspSkinSource {
public:
    MemorySkin(std::string ini, std::string png) : ini_(std::move(ini)), png_(std::move(png)) {}
    std::optional<std::string> ReadFile(const std::string& name) const override {
        if (name == "skin.ini")
            return ini_;
        if (name == "p.png")
            return png_;
        return std::nullopt;
    }
    std::string Describe() const override { return "fuzz"; }

private:
    std::string ini_, png_;
};

std::string SmallPng() {
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes.toStdString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string png = SmallPng();
    TspSkinData sd(nullptr);
    try {
        sd.LoadFromSource(MemorySkin(std::string(reinterpret_cast<const char*>(data), size), png));
        TMemIniFile out("");
        sd.SaveToCustomIniFile(&out);
    } catch (const Exception&) {
    }
    return 0;
}
