/*
 * Builds picture headers byte by byte and checks that the probe finds kind, width and height in
 * them, both from memory and from a file. The builders write no pixel data, so a size has to come
 * from the header alone. Damaged or empty headers must give no result. The remaining tests cover
 * the way of a picture into the package: decoding its base64 text, turning pixels into a document
 * extent, and accepting and escaping its file name.
 */
#include "fb2porter/ImageSize.h"
#include "fb2porter/MediaHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/text/Text.h"

using namespace FB2Converter;

namespace {

std::vector<uint8_t> Png(uint32_t w, uint32_t h) {
    std::vector<uint8_t> d = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                              0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // PNG stores numbers with the high byte first: 640 becomes 00 00 02 80. With the five bytes
    // added below, the two sizes fill the 13 bytes announced as the chunk length.
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8)
            d.push_back(static_cast<uint8_t>(v >> s));
    d.insert(d.end(), {8, 2, 0, 0, 0});
    return d;
}

std::vector<uint8_t> Jpeg(uint16_t w, uint16_t h, size_t exifBytes) {
    std::vector<uint8_t> d = {0xFF, 0xD8};
    // A large APP1 block in front of the frame header, as cameras write.
    while (exifBytes > 0) {
        // The 16-bit block length counts its own two bytes, so a block carries at most 65535 - 2
        // bytes. 100000 bytes are split into 65533 and 34467.
        size_t len = std::min<size_t>(exifBytes, 65533);
        d.insert(d.end(), {0xFF, 0xE1, uint8_t((len + 2) >> 8), uint8_t(len + 2)});
        d.insert(d.end(), len, 0);
        exifBytes -= len;
    }
    // The additional 0xFF bytes are fill bytes, which are allowed before a marker. The frame
    // header then gives the height before the width.
    d.insert(d.end(), {0xFF, 0xFF, 0xFF, 0xC2, 0, 11, 8, uint8_t(h >> 8), uint8_t(h),
                       uint8_t(w >> 8), uint8_t(w), 1, 1, 0x11, 0});
    return d;
}

std::vector<uint8_t> Bmp(int32_t w, int32_t h, uint32_t header) {
    std::vector<uint8_t> d(26 + header, 0);
    d[0] = 'B', d[1] = 'M';
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            d[at + i] = uint8_t(v >> (8 * i));
    };
    put(14, header, 4);
    // The 12-byte header stores both sizes in 16 bits at 18 and 20; the longer ones use 32 bits at
    // 18 and 22. A negative height marks rows stored from the top, so -20 must be reported as 20.
    if (header == 12) {
        put(18, uint32_t(w), 2);
        put(20, uint32_t(h), 2);
    } else {
        put(18, uint32_t(w), 4);
        put(22, uint32_t(h), 4);
    }
    return d;
}

} // namespace

TEST(ImageSizeTest, ReadsEachKindFromItsHeader) {
    // The GIF bytes are written out with the low byte first: 0x20, 0x03 is 0x0320 = 800 and 0x58,
    // 0x02 is 600.
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        ImageKind kind;
        int w, h;
    } cases[] = {
        {"png", Png(640, 480), ImageKind::Png, 640, 480},
        {"jpeg", Jpeg(1600, 1200, 0), ImageKind::Jpeg, 1600, 1200},
        {"jpeg after 100 kB of metadata", Jpeg(51, 7, 100000), ImageKind::Jpeg, 51, 7},
        {"gif", {'G', 'I', 'F', '8', '9', 'a', 0x20, 0x03, 0x58, 0x02}, ImageKind::Gif, 800, 600},
        {"bmp", Bmp(100, 100, 40), ImageKind::Bmp, 100, 100},
        {"bmp top-down", Bmp(30, -20, 124), ImageKind::Bmp, 30, 20},
        {"bmp core header", Bmp(16, 9, 12), ImageKind::Bmp, 16, 9},
    };
    for (const Case& c : cases) {
        auto r = ProbeImage(c.data.data(), c.data.size());
        ASSERT_TRUE(r.has_value()) << c.what;
        EXPECT_EQ(r->kind, c.kind) << c.what;
        EXPECT_EQ(r->width, c.w) << c.what;
        EXPECT_EQ(r->height, c.h) << c.what;
    }
}

TEST(ImageSizeTest, RefusesUnknownTruncatedAndEmptyPictures) {
    std::vector<uint8_t> cutPng = Png(10, 10);
    // 20 bytes end right after the width, so the height is missing.
    cutPng.resize(20);
    // The first entry is an empty vector, whose data() may be null, so the probe must cope with a
    // null pointer of length zero.
    std::vector<std::vector<uint8_t>> bad = {
        {},
        {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
        cutPng,
        Png(0, 10),
        {0xFF, 0xD8, 0xFF, 0xE0, 0x00},             // cut inside a block
        {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF}, // length below two
        {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x04, 0, 0}, // scan before any frame header
        {'G', 'I', 'F', '8', '7', 'a', 1},
        Bmp(5, 5, 8),
    };
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_FALSE(ProbeImage(bad[i].data(), bad[i].size()).has_value()) << i;
}

TEST(ImageSizeTest, ProbesFilesAndMissingFiles) {
    auto path = std::filesystem::temp_directory_path() / "fb2porter_probe.jpg";
    // The metadata takes four blocks, which puts the frame header more than 200000 bytes into the
    // file.
    auto data = Jpeg(321, 123, 200000);
    // The temporary stream is closed at the end of this statement, so the data is on disk before
    // the probe opens the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), data.size());
    auto r = ProbeImageFile(path.string());
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->width, 321);
    EXPECT_EQ(r->height, 123);
    std::filesystem::remove(path);
    EXPECT_FALSE(ProbeImageFile(path.string()).has_value());
}

TEST(MediaHelpersTest, DecodesBase64SkippingForeignCharacters) {
    auto bytes = DecodeBase64(u"SGVs\r\n bG8=\n");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Hello");
    EXPECT_TRUE(DecodeBase64(u"").empty());
    EXPECT_TRUE(DecodeBase64(u"!!!***").empty());
    // A trailing partial group gives only its whole bytes.
    auto partial = DecodeBase64(u"QUJD"
                                u"RA");
    EXPECT_EQ(std::string(partial.begin(), partial.end()), "ABCD");
    auto single = DecodeBase64(u"Q");
    EXPECT_TRUE(single.empty());
}

TEST(MediaHelpersTest, ExtentFollowsThePageFit) {
    // A picture that fits keeps 9525 EMU per pixel: 100 gives 952500. 1600 pixels would be
    // 15240000, so the width is cut to 7560000 and the height becomes 7560000 * 1200 / 1600 =
    // 5670000. Fractions are dropped, and the expected values are exact to the unit.
    struct Case {
        int w, h;
        int32_t cx, cy;
    } cases[] = {
        {100, 100, 952500, 952500}, {1600, 1200, 7560000, 5670000}, {794, 100, 7559999, 952141},
        {51, 51, 485774, 485774},   {791, 1123, 7531052, 10692000},
    };
    for (const Case& c : cases) {
        Extent e = ImageExtent(c.w, c.h);
        EXPECT_EQ(e.cx, c.cx) << c.w << "x" << c.h;
        EXPECT_EQ(e.cy, c.cy) << c.w << "x" << c.h;
    }
}

TEST(MediaHelpersTest, MediaNamesStayInsideTheFolder) {
    for (auto bad : {u"", u".", u"..", u"../x.png", u"a/b.png", u"a\\b.png", u"c:x.png"})
        EXPECT_FALSE(IsSafeMediaName(bad)) << text::Utf16ToUtf8(bad);
    // The length is given explicitly; otherwise the string would end at the zero character and
    // only "a" would be tested.
    EXPECT_FALSE(IsSafeMediaName(std::u16string(u"a\0b", 3)));
    // Dots are refused only when they are the whole name, so "..hidden" is an ordinary file name.
    for (auto good : {u"cover.jpg", u"img1", u"..hidden", u"рис 1.png"})
        EXPECT_TRUE(IsSafeMediaName(good));
    // Escaping works on the UTF-8 bytes, so one Cyrillic letter gives two escapes. "%" is escaped
    // too, or "%b" in a name would look like the start of an escape, and "#" would begin a
    // fragment.
    EXPECT_EQ(MediaUriName(u"pic 1.png"), "pic%201.png");
    EXPECT_EQ(MediaUriName(u"ж.gif"), "%D0%B6.gif");
    EXPECT_EQ(MediaUriName(u"a%b#c"), "a%25b%23c");
}
