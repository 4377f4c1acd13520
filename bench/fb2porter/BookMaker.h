// A generated FictionBook: chapters of prose with emphasis and links, and noisy PNG
// pictures, for the converter benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <zlib.h>

namespace bench_book {

// Turns each three bytes into four characters; one or two bytes left over are padded with "=".
// Empty input gives an empty string.
inline std::string Base64(const std::string& data) {
    static const char tbl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        // The uint8_t casts matter where char is signed: a byte above 127 would otherwise
        // sign-extend and spoil the table indexes.
        uint32_t v = (uint8_t(data[i]) << 16) | (uint8_t(data[i + 1]) << 8) | uint8_t(data[i + 2]);
        out += {tbl[v >> 18], tbl[(v >> 12) & 63], tbl[(v >> 6) & 63], tbl[v & 63]};
        // A line is 76 characters plus its newline, 77 in all, so the remainder is 76 exactly when
        // a line fills: at sizes 76, 153 and so on.
        if (out.size() % 77 == 76)
            out += '\n';
    }
    if (i < data.size()) {
        uint32_t v = uint8_t(data[i]) << 16;
        if (i + 1 < data.size())
            v |= uint8_t(data[i + 1]) << 8;
        // "Ma" gives v = 0x4D6100, indexes 19, 22 and 4, hence "TWE="; "M" alone gives "TQ==".
        out += {tbl[v >> 18], tbl[(v >> 12) & 63], i + 1 < data.size() ? tbl[(v >> 6) & 63] : '=',
                '='};
    }
    return out;
}

// Appends the most significant byte first, the order PNG uses for lengths, dimensions and
// checksums.
inline void Be32(std::string& s, uint32_t v) {
    for (int sh = 24; sh >= 0; sh -= 8)
        s += char(v >> sh);
}

// A real PNG of w x h pixels with noisy rows, about `w * h * 3` bytes.
inline std::string Png(uint32_t w, uint32_t h, uint32_t seed) {
    std::string raw;
    for (uint32_t y = 0; y < h; ++y) {
        // Each row starts with its filter type; 0 means the pixels are stored unfiltered.
        raw += '\0';
        for (uint32_t x = 0; x < w * 3; ++x) {
            // Unsigned wraparound makes this a repeatable generator: the same seed gives the same
            // picture. The output comes from bits 16 to 23, as the lowest bits repeat in short
            // cycles.
            seed = seed * 1103515245 + 12345;
            raw += char(seed >> 16);
        }
    }
    uLongf len = compressBound(raw.size());
    std::string z(len, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(raw.data()),
              raw.size(), 1);
    // compress2 has replaced the capacity in len with the real length; the unused tail must go
    // before the chunk length is taken.
    z.resize(len);
    auto chunk = [](const char* type, const std::string& data) {
        std::string c;
        Be32(c, data.size());
        std::string body = std::string(type, 4) + data;
        c += body;
        // The checksum covers the type and the data but not the length field.
        Be32(c, crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()));
        return c;
    };
    std::string ihdr;
    Be32(ihdr, w);
    Be32(ihdr, h);
    // Eight bits per channel, RGB colour, then default compression, default filtering and no
    // interlacing. The explicit length keeps the zero bytes.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) +
           chunk("IEND", "");
}

inline std::string MakeBook(size_t images, size_t chapters = 200) {
    std::string book =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
        "xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info>"
        "<author><first-name>Bench</first-name><last-name>Mark</last-name></author>"
        "<book-title>Large book</book-title><annotation><p>Generated.</p></annotation>"
        "<coverpage><image l:href=\"#img0.png\"/></coverpage></title-info></description><body>";
    for (size_t ch = 0; ch < chapters; ++ch) {
        book += "<section id=\"s" + std::to_string(ch) + "\"><title><p>Chapter " +
                std::to_string(ch) + "</p></title>";
        for (size_t p = 0; p < 60; ++p)
            book += "<p>Paragraph " + std::to_string(p) +
                    " with <emphasis>some emphasis</emphasis>, <strong>strong words</strong> and a "
                    "<a l:href=\"#s0\">link</a> in a sentence long enough to look like prose.</p>";
        // Needs at least one image, because of the modulo. Chapter 10 shows img5; with 100 images
        // each appears once in the text.
        if (chapters == 200 && ch % 2 == 0)
            book += "<image l:href=\"#img" + std::to_string((ch / 2) % images) + ".png\"/>";
        // With 1200 images and 400 chapters each chapter shows three, so chapter 2 gets img6 to
        // img8.
        for (size_t k = 0; chapters != 200 && k < images / chapters; ++k)
            book +=
                "<image l:href=\"#img" + std::to_string(ch * (images / chapters) + k) + ".png\"/>";
        book += "</section>";
    }
    book += "</body>";
    // The larger book has smaller pictures, about 5 KB each.
    uint32_t w = chapters == 200 ? 112 : 32, h = chapters == 200 ? 84 : 28;
    // Varying sizes and seeds keep the pictures from being identical copies.
    for (size_t i = 0; i < images; ++i)
        book += "<binary id=\"img" + std::to_string(i) + ".png\" content-type=\"image/png\">" +
                Base64(Png(w + i % 17, h + i % 13, uint32_t(i + 1))) + "</binary>";
    book += "</FictionBook>";
    return book;
}

} // namespace bench_book
