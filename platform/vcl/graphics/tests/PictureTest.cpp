/*
 * Checks how pictures are loaded, drawn, converted and saved by writing small images to a
 * temporary directory and reading them back. The format tests share one two-coloured test image,
 * so a few probe pixels are enough to tell whether decoding and drawing kept the colours in place.
 * A helper writes that image under a chosen name, the picture loads the file by path, and the
 * result is compared by size, class and pixel. The remaining tests feed in broken bytes,
 * compression settings, a plain in-memory stream and replacement graphics to pin down what a
 * picture keeps and what it copies.
 */
#include "platform/vcl/graphics/Graphics.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A 16 x 8 picture: left half red, right half blue.
QImage TwoColours() {
    QImage img(16, 8, QImage::Format_RGB32);
    // The whole image starts blue and the loop repaints columns 0 to 7, which leaves columns 8 to
    // 15 blue.
    img.fill(Qt::blue);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            img.setPixel(x, y, qRgb(255, 0, 0));
    return img;
}

// Qt writes no GIF: a small encoder for the test picture (four-entry palette, a clear code
// every two pixels so every code stays three bits wide).
QByteArray MakeGif(const QImage& img) {
    QByteArray out("GIF89a");
    auto le16 = [&](int v) {
        out.append(static_cast<char>(v & 0xFF));
        out.append(static_cast<char>((v >> 8) & 0xFF));
    };
    le16(img.width());
    le16(img.height());
    // The low three bits hold 1, which in GIF means a table of 2^(1+1) = 4 colours. It has to
    // agree with the 12 palette bytes below, or a decoder would misread everything after them.
    out.append(static_cast<char>(0x91));
    out.append('\0');
    out.append('\0');
    const unsigned char palette[12] = {255, 0, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255};
    out.append(reinterpret_cast<const char*>(palette), 12);
    out.append(static_cast<char>(0x2C));
    le16(0);
    le16(0);
    le16(img.width());
    le16(img.height());
    out.append('\0');
    // With a minimum size of 2, codes 0 to 3 are palette entries, 4 is clear and 5 is end of data,
    // so codes start at three bits.
    out.append(static_cast<char>(2)); // minimum code size
    QByteArray data;
    uint32_t acc = 0;
    int bits = 0;
    auto putCode = [&](int code) {
        // Codes are packed from the lowest bit up. The first clear and two red pixels give 4, 0,
        // 0: nine bits, of which the byte 0x04 goes out and one bit waits for the next code.
        acc |= static_cast<uint32_t>(code) << bits;
        bits += 3;
        while (bits >= 8) {
            data.append(static_cast<char>(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // A decoder adds a table entry for the second code after a clear and would add another
            // for a third, which fills the eight three-bit codes and widens them to four bits.
            // Clearing after two pixels stops just short of that.
            if (n % 2 == 0)
                putCode(4);
            putCode(qRed(img.pixel(x, y)) > 128 ? 0 : 1);
            ++n;
        }
    }
    putCode(5);
    // The 16 x 8 picture needs 128 pixel codes, 64 clears and one end code: 193 x 3 = 579 bits, so
    // 72 full bytes and 3 bits left over that must still be written.
    if (bits > 0)
        data.append(static_cast<char>(acc & 0xFF));
    // GIF image data is cut into blocks with a one-byte length in front, hence the limit of 255.
    // The 73 bytes of the test picture fit in one block, and the zero byte after the loop ends the
    // chain.
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const qsizetype len = std::min<qsizetype>(255, data.size() - i);
        out.append(static_cast<char>(len));
        out.append(data.mid(i, len));
    }
    out.append('\0');
    out.append(static_cast<char>(0x3B));
    return out;
}

// The content follows `format` while `ext` goes only into the file name, so a test can make the
// two disagree. A second call with the same directory and extension overwrites the earlier file.
std::string Write(const QTemporaryDir& dir, const char* format, const char* ext) {
    const QString path = dir.filePath(QStringLiteral("picture.") + QLatin1String(ext));
    if (std::string(format) == "gif") {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(MakeGif(TwoColours()));
        // The file object goes out of scope here and closes, so the bytes are on disk before the
        // caller opens the path.
        return path.toStdString();
    }
    QImageWriter w(path, format);
    // An ASSERT would return without a value, which a function returning a string can't do. A
    // failed write is recorded and the path is still handed back.
    EXPECT_TRUE(w.write(TwoColours())) << format << ": " << w.errorString().toStdString();
    return path.toStdString();
}

// Compares channel by channel, limits included, and ignores alpha. A tolerance of 0 demands the
// exact colour; 40 accepts a red value from 215 to 255 where 255 is expected.
bool Near(QRgb c, int r, int g, int b, int tolerance) {
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
           std::abs(qBlue(c) - b) <= tolerance;
}

struct FormatCase {
    const char* format;
    const char* ext;
    int tolerance;
};

class PictureFormats : public testing::TestWithParam<FormatCase> {};

// Both probe columns, 2 and 13, lie well away from the colour edge between 7 and 8, where lossy
// compression may mix red and blue.
TEST_P(PictureFormats, LoadsByContentAndDraws) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FormatCase& fc = GetParam();
    const std::string path = Write(dir, fc.format, fc.ext);
    TPicture pic;
    pic.LoadFromFile(path);
    ASSERT_NE(pic.Graphic(), nullptr);
    EXPECT_EQ(pic.Width(), 16);
    EXPECT_EQ(pic.Height(), 8);
    const QImage img = pic.Graphic()->ToImage();
    EXPECT_TRUE(Near(img.pixel(2, 4), 255, 0, 0, fc.tolerance));
    EXPECT_TRUE(Near(img.pixel(13, 4), 0, 0, 255, fc.tolerance));

    TBitmap target(16, 8);
    target.Canvas()->Draw(0, 0, pic.Graphic());
    // The canvas returns a TColor, so the channels are taken out one at a time and packed again as
    // the QRgb that Near expects.
    EXPECT_TRUE(Near(static_cast<QRgb>(qRgb(GetRValue(target.Canvas()->Pixels(13, 4)),
                                            GetGValue(target.Canvas()->Pixels(13, 4)),
                                            GetBValue(target.Canvas()->Pixels(13, 4)))),
                     0, 0, 255, fc.tolerance));
}

// JPEG is the one lossy format here and gets a tolerance. The extension becomes the test name, so
// it has to be unique in the list and made of letters or digits.
INSTANTIATE_TEST_SUITE_P(All, PictureFormats,
                         testing::Values(FormatCase{"png", "png", 0}, FormatCase{"jpeg", "jpg", 40},
                                         FormatCase{"bmp", "bmp", 0}, FormatCase{"gif", "gif", 0},
                                         FormatCase{"tiff", "tif", 0}, FormatCase{"ico", "ico", 0}),
                         [](const auto& info) { return std::string(info.param.ext); });

// One picture is reused, so each load also has to swap the class of the graphic it holds. The last
// write puts real PNG data over the JPEG that was stored as picture.png.
TEST(Picture, ClassFollowsTheContent) {
    QTemporaryDir dir;
    TPicture pic;
    pic.LoadFromFile(Write(dir, "jpeg", "png")); // misleading extension
    EXPECT_NE(dynamic_cast<TJPEGImage*>(pic.Graphic()), nullptr);
    pic.LoadFromFile(Write(dir, "bmp", "bmp"));
    EXPECT_NE(dynamic_cast<TBitmap*>(pic.Graphic()), nullptr);
    pic.LoadFromFile(Write(dir, "png", "png"));
    EXPECT_NE(dynamic_cast<TPngImage*>(pic.Graphic()), nullptr);
}

TEST(Picture, BadDataRaisesAndKeepsThePicture) {
    QTemporaryDir dir;
    TPicture pic;
    pic.LoadFromFile(Write(dir, "png", "png"));
    // These bytes begin like a PNG and then break off, while `noise` below lacks such a beginning,
    // so both a recognised and an unrecognised start are covered. The width stays 16, so a failed
    // load must not touch the picture already held.
    const uint8_t junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_THROW(pic.LoadFromBytes(junk, sizeof junk), EInvalidGraphic);
    EXPECT_EQ(pic.Width(), 16);
    const uint8_t noise[] = {0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_THROW(pic.LoadFromBytes(noise, sizeof noise), EInvalidGraphic);
    EXPECT_THROW(pic.LoadFromFile(dir.filePath("missing.png").toStdString()), EInvalidGraphic);
    EXPECT_EQ(pic.Width(), 16);
}

TEST(Picture, JpegQualityAndBitmapRoundTrip) {
    TBitmap bmp(64, 64);
    // Factors of 4 keep the channels within a byte, at most 63 x 4 = 252. The XOR in blue adds
    // sharp detail, so quality makes a clear difference in size.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            bmp.Canvas()->SetPixels(
                x, y,
                static_cast<TColor>(RGB(static_cast<BYTE>(x * 4), static_cast<BYTE>(y * 4),
                                        static_cast<BYTE>((x ^ y) * 4))));
    TJPEGImage low, high;
    low.Assign(&bmp);
    high.Assign(&bmp);
    EXPECT_EQ(high.CompressionQuality(), 90);
    // Set after Assign, so the quality must still affect an image that already holds its pixels.
    // `high` stays at the default of 90.
    low.SetCompressionQuality(10);
    const auto lowBytes = low.SaveToBytes();
    const auto highBytes = high.SaveToBytes();
    EXPECT_LT(lowBytes.size(), highBytes.size());

    TJPEGImage back;
    back.LoadFromBytes(highBytes.data(), highBytes.size());
    TBitmap again;
    again.Assign(&back);
    EXPECT_EQ(again.Width(), 64);
    EXPECT_EQ(again.Height(), 64);
}

// A stream of the class library's shape.
struct ByteStream {
    std::vector<uint8_t> data;
    size_t pos = 0;
    // Copies what is left when less than `count` remains, and returns 0 at the end. `pos` must not
    // pass the size of `data`, or the subtraction would wrap.
    int Read(void* buf, int count) {
        const int n = static_cast<int>(std::min<size_t>(count, data.size() - pos));
        std::memcpy(buf, data.data() + pos, static_cast<size_t>(n));
        pos += static_cast<size_t>(n);
        return n;
    }
    // Appends at the end and leaves `pos` alone, so data just written can be read from the start
    // without a seek.
    int Write(const void* buf, int count) {
        const auto* p = static_cast<const uint8_t*>(buf);
        data.insert(data.end(), p, p + count);
        return count;
    }
};

// The stream class has no base type, just Read and Write with matching signatures. Pixel (2, 1) is
// the last one of the 3 x 2 bitmap, so it shows that the data arrived to its end.
TEST(Picture, StreamsThroughTheTemplate) {
    TBitmap a(3, 2);
    a.Canvas()->Brush()->SetColor(clOlive);
    a.Canvas()->FillRect(TRect(0, 0, 3, 2));
    ByteStream s;
    a.SaveToStream(&s);
    TBitmap b;
    b.LoadFromStream(&s);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Canvas()->Pixels(2, 1), clOlive);
}

TEST(Picture, BitmapAccessReplacesOtherKinds) {
    QTemporaryDir dir;
    TPicture pic;
    int changes = 0;
    pic.OnChange = [&](TGraphic*) { ++changes; };
    pic.LoadFromFile(Write(dir, "png", "png"));
    EXPECT_GT(changes, 0);
    // Copied before Bitmap() is called, because that call replaces the PNG with an empty bitmap
    // and its pixels would be gone.
    TBitmap keep;
    keep.Assign(pic.Graphic());
    EXPECT_EQ(keep.Width(), 16);
    TBitmap* b = pic.Bitmap();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->Empty());
    pic.SetGraphic(&keep);
    EXPECT_EQ(pic.Width(), 16);
    EXPECT_NE(pic.Graphic(), &keep); // a copy
}

} // namespace
