/*
 * Converts between PDF, page images and plain text, and rewrites PDFs with a watermark or
 * encryption. Poppler renders pages and reads their text, qpdf edits and writes PDF structure, and
 * Qt, libtiff and giflib encode pictures. RenderPdfPages and ConvertPictures differ in where a
 * page image comes from; both give WritePageImages a callback that it calls with rising page
 * numbers. Except in UnlockPdf, results are built under a .part name and renamed at the end, so a
 * failed run leaves no half-written destination. The stop flag is looked at between pages, not
 * within one.
 */
#include "services/officeconverter/PdfEngine.h"

#include "platform/text/Text.h"
#include "services/conversion/PageImport.h"
#include "services/interfaces/OfficeConverter.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <poppler-qt6.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#if FOLIOPORT_HAVE_TIFF
#include <tiffio.h>
#endif
#if FOLIOPORT_HAVE_GIF
#include <gif_lib.h>
#endif

namespace fs = std::filesystem;

namespace officeconv {

namespace {

// Pages or frames of one source at most.
constexpr int kMaxPages = 20000;

bool Stopped(const std::atomic<bool>* stop) {
    return stop && stop->load();
}

// Deletion errors are ignored, as a file may already be gone or renamed. The list is emptied so
// that a failed job reports no output.
void RemoveAll(std::vector<std::string>& files) {
    std::error_code ec;
    for (auto& f : files)
        fs::remove(f, ec);
    files.clear();
}

// `page` counts from 0 and the name from 1: page 0 of 3 turns out/scan.png into out/scan_1.png. A
// single page keeps the destination as it is.
std::string PageName(const std::string& destination, int page, int count) {
    if (count <= 1)
        return destination;
    fs::path p(destination);
    return (p.parent_path() /
            (p.stem().string() + "_" + std::to_string(page + 1) + p.extension().string()))
        .string();
}

HRESULT LoadPdf(const std::string& path, std::unique_ptr<Poppler::Document>& doc) {
    if (!LooksLikePdf(path))
        return KIVCONV_E_SOURCE;
    doc = Poppler::Document::load(QString::fromStdString(path));
    if (!doc)
        return KIVCONV_E_SOURCE;
    // Poppler returns a document object even for a file it could not unlock, so a
    // password-protected PDF has to be told apart here, before its pages are counted.
    if (doc->isLocked())
        return KIVCONV_E_PASSWORD;
    // Page counts come from the file: past the bound, it fails alone.
    if (doc->numPages() > kMaxPages)
        return KIVCONV_E_TOOLARGE;
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    return S_OK;
}

// Draws the text along the direction line through the middle of `area`.
void PaintWatermark(QPainter& painter, const QRectF& area, const Watermark& wm,
                    double pixelsPerPoint) {
    QFont font(QString::fromStdString(wm.fontName));
    font.setPointSizeF(1.0);
    // The size is set in pixels, so the result depends on `pixelsPerPoint` and not on the paint
    // device's own resolution.
    font.setPixelSize(std::max(1, static_cast<int>(wm.fontSize * pixelsPerPoint)));
    font.setBold(wm.bold);
    font.setItalic(wm.italic);
    font.setUnderline(wm.underline);
    font.setStrikeOut(wm.strikeout);
    QString text = QString::fromStdString(wm.text);
    // The line's end points are in tenths of the area. From (0,10) to (10,0) on 600 x 800 units
    // gives dx = 600, dy = -800, length 1000 and an angle of about -53 degrees, which rises to the
    // right because y grows downwards.
    double dx = (wm.x2 - wm.x1) * area.width() / 10.0;
    double dy = (wm.y2 - wm.y1) * area.height() / 10.0;
    double length = std::hypot(dx, dy);
    // Equal end points leave no direction: atan2(0, 0) is 0, so the text runs level and is
    // measured against the width of the area.
    if (length < 1)
        length = area.width();
    QFontMetricsF fm(font);
    double width = fm.horizontalAdvance(text);
    // Room for the glyphs' height at the ends of a diagonal line.
    if (width > length * 0.75 && width > 0) {
        // Shrinks the text to three quarters of the line: 1500 units of text on a 1000-unit line
        // turn a 40-pixel font into 20. The width is measured again, since glyph widths need not
        // scale exactly.
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * length * 0.75 / width)));
        fm = QFontMetricsF(font);
        width = fm.horizontalAdvance(text);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(area.center());
    painter.rotate(std::atan2(dy, dx) * 180.0 / M_PI);
    painter.setFont(font);
    // The colour holds red in its lowest byte: 0x0000FF is red and 0xFF0000 is blue.
    painter.setPen(
        QColor(wm.color & 0xFF, (wm.color >> 8) & 0xFF, (wm.color >> 16) & 0xFF, wm.alpha));
    // drawText takes the left end of the baseline. Half the width to the left and half of ascent
    // minus descent down puts the middle of the text on the origin, which is now the centre of the
    // area.
    painter.drawText(QPointF(-width / 2, (fm.ascent() - fm.descent()) / 2), text);
    painter.restore();
}

bool WriteQtImage(const QImage& image, const std::string& path, const char* format, int quality) {
    QImageWriter writer(QString::fromStdString(path), format);
    if (quality >= 0)
        writer.setQuality(quality);
    return writer.write(image);
}

#if FOLIOPORT_HAVE_GIF
// A fixed 6 x 7 x 6 colour cube: plain, and the same for every page.
bool WriteGif(const QImage& source, const std::string& path) {
    QImage image = source.convertToFormat(QImage::Format_RGB888);
    int err = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &err);
    if (!gif)
        return false;
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i) {
        // The index is r * 42 + g * 6 + b, which the pixel loop below uses as well, so both must
        // change together. The cube fills 252 entries, index 251 being white; for the last four r
        // would reach 6 and overflow the byte, so they are black.
        int r = i / 42, g = (i / 6) % 7, b = i % 6;
        if (i >= 252)
            r = g = b = 0;
        map->Colors[i] = {static_cast<GifByteType>(r * 255 / 5),
                          static_cast<GifByteType>(g * 255 / 6),
                          static_cast<GifByteType>(b * 255 / 5)};
    }
    bool ok = EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(image.width());
    for (int y = 0; ok && y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // Rounds to the nearest level by adding half of 255 first: a red of 200 gives 1127 /
            // 255 = 4, shown as 4 * 255 / 5 = 204.
            int r = (row[3 * x] * 5 + 127) / 255, g = (row[3 * x + 1] * 6 + 127) / 255,
                b = (row[3 * x + 2] * 5 + 127) / 255;
            line[x] = static_cast<GifPixelType>(r * 42 + g * 6 + b);
        }
        ok = EGifPutLine(gif, line.data(), image.width()) == GIF_OK;
    }
    // Closing comes first in the expression, so the handle is freed after an earlier failure too.
    ok = EGifCloseFile(gif, &err) == GIF_OK && ok;
    GifFreeMapObject(map);
    return ok;
}
#endif

#if FOLIOPORT_HAVE_TIFF
// Writes one multi-page TIFF through libtiff, one directory per AddPage call. It owns the open
// handle and closes it in the destructor, so it must not be copied; Ok() has to be checked before
// the first page.
class TiffWriter {
public:
    TiffWriter(const std::string& path, TiffCompression compression)
        : tiff_(TIFFOpen(path.c_str(), "w")), compression_(compression) {}
    ~TiffWriter() {
        if (tiff_)
            TIFFClose(tiff_);
    }
    bool Ok() const { return tiff_ != nullptr; }
    bool AddPage(const QImage& page, int index, int count, double dpi) {
        bool bilevel =
            compression_ == TiffCompression::Ccitt3 || compression_ == TiffCompression::Ccitt4;
        TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(page.width()));
        TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.height()));
        TIFFSetField(tiff_, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, static_cast<float>(dpi));
        TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, static_cast<float>(dpi));
        TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tiff_, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tiff_, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(index),
                     static_cast<uint16_t>(count));
        std::vector<uchar> line;
        QImage image;
        if (bilevel) {
            image = page.convertToFormat(QImage::Format_RGB888);
            TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, 1);
            TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, 1);
            // With MINISWHITE a 0 bit is white, so a cleared row is blank and only dark pixels
            // have to be set.
            TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
            TIFFSetField(tiff_, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
            TIFFSetField(tiff_, TIFFTAG_COMPRESSION,
                         compression_ == TiffCompression::Ccitt3 ? COMPRESSION_CCITTFAX3
                                                                 : COMPRESSION_CCITTFAX4);
            // Group 4 codes each row against the one before it and starts afresh in a new strip,
            // so the page is kept in a single strip.
            TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(page.height()));
            line.resize((page.width() + 7) / 8);
        } else {
            image = page.convertToFormat(QImage::Format_RGB888);
            TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(tiff_, TIFFTAG_COMPRESSION,
                         compression_ == TiffCompression::Lzw   ? COMPRESSION_LZW
                         : compression_ == TiffCompression::Rle ? COMPRESSION_PACKBITS
                                                                : COMPRESSION_NONE);
            // The suggested strip height follows from the row size, so width, sample count and
            // depth have to be set before this.
            TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff_, 0));
            line.resize(static_cast<size_t>(page.width()) * 3);
        }
        for (int y = 0; y < image.height(); ++y) {
            const uchar* row = image.constScanLine(y);
            if (bilevel) {
                std::fill(line.begin(), line.end(), 0);
                // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1, and a 10-pixel
                // row therefore needs 2 bytes. Grey below 128 counts as black.
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(row[3 * x], row[3 * x + 1], row[3 * x + 2]) < 128)
                        line[x / 8] |= static_cast<uchar>(0x80 >> (x % 8));
            } else {
                // Copies the pixels alone; QImage may pad its rows to a multiple of four bytes.
                std::copy(row, row + line.size(), line.begin());
            }
            if (TIFFWriteScanline(tiff_, line.data(), static_cast<uint32_t>(y), 0) < 0)
                return false;
        }
        // Ends this page's directory; the tags set by the next call belong to a new one.
        return TIFFWriteDirectory(tiff_) != 0;
    }

private:
    TIFF* tiff_;
    TiffCompression compression_;
};
#endif

} // namespace

// Accepts the marker anywhere in the first 1024 bytes, since some files have other bytes ahead of
// it. A shorter file ends the read early, so gcount() gives the valid length; a file that cannot
// be opened gives 0 and the answer is false.
bool LooksLikePdf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[1024] = {};
    in.read(head, sizeof head);
    return std::string_view(head, static_cast<size_t>(in.gcount())).find("%PDF-") !=
           std::string_view::npos;
}

bool DrawWatermark(QImage& image, const Watermark& watermark) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QPainter painter(&image);
    // Dots per metre to dots per inch to pixels per point: 5669 dots per metre is 144 dpi, so
    // about 2 pixels per point. An image without a resolution counts one pixel as a point.
    double ppp = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 / 72.0 : 1.0;
    PaintWatermark(painter, QRectF(0, 0, image.width(), image.height()), watermark, ppp);
    return true;
}

std::string EncodeText(const std::string& utf8, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Unicode: {
        std::u16string wide = text::Utf8ToUtf16(utf8);
        std::string out = "\xFF\xFE";
        // Low byte first, to match the FF FE mark: 'A' becomes 41 00. Characters beyond 16 bits
        // are already two units here.
        for (char16_t c : wide) {
            out.push_back(static_cast<char>(c & 0xFF));
            out.push_back(static_cast<char>(c >> 8));
        }
        return out;
    }
    case TextEncoding::Utf8:
        return "\xEF\xBB\xBF" + utf8;
    case TextEncoding::Ansi:
    default:
        return utf8;
    }
}

namespace {

// Writes `count` pages that `page` renders (null image: engine failure) as the job asks.
HRESULT WritePageImages(int count, const std::function<QImage(int)>& page, const PageImageJob& job,
                        std::vector<std::string>& written) {
    static const ConvertOptions kDefaults;
    const ConvertOptions& options = job.options ? *job.options : kDefaults;
#if FOLIOPORT_HAVE_TIFF
    std::unique_ptr<TiffWriter> tiff;
    if (job.target == kTiff) {
        // Under a neighbour name until every page is in.
        tiff = std::make_unique<TiffWriter>(job.destination + ".part", options.tiffCompression);
        if (!tiff->Ok())
            return KIVCONV_E_WRITE;
        written.push_back(job.destination + ".part");
    }
#else
    if (job.target == kTiff && options.tiffCompression > TiffCompression::Lzw)
        return KIVCONV_E_UNSUPPORTED;
#endif
#if !FOLIOPORT_HAVE_GIF
    if (job.target == kGif)
        return KIVCONV_E_UNSUPPORTED;
#endif
    for (int i = 0; i < count; ++i) {
        if (Stopped(job.stop)) {
            RemoveAll(written);
            return KIVCONV_E_STOPPED;
        }
        // Images are asked for strictly in order, which the one-way FrameReader relies on.
        QImage image = page(i);
        if (image.isNull()) {
            RemoveAll(written);
            return KIVCONV_E_ENGINE;
        }
        if (options.watermark) {
            // QPainter cannot draw on palette images, so the picture is first brought to a
            // true-colour format.
            image = image.convertToFormat(QImage::Format_RGB32);
            if (!DrawWatermark(image, *options.watermark)) {
                RemoveAll(written);
                return KIVCONV_E_UNSUPPORTED;
            }
        }
        bool ok = false;
        if (job.target == kTiff) {
#if FOLIOPORT_HAVE_TIFF
            // The image's own resolution wins over the job's, as pages may each have been rendered
            // at a different one.
            double dpi = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : job.dpi;
            ok = tiff->AddPage(image, i, count, dpi);
#else
            std::string name = PageName(job.destination, i, count) + ".part";
            written.push_back(name);
            QImageWriter w(QString::fromStdString(name), "tiff");
            w.setCompression(options.tiffCompression == TiffCompression::Lzw ? 1 : 0);
            ok = w.write(image);
#endif
        } else {
            std::string name = PageName(job.destination, i, count) + ".part";
            // Listed before it is written, so that the file of a failed page is deleted too.
            written.push_back(name);
            if (job.target == kJpeg || job.target == kImage)
                ok = WriteQtImage(image.convertToFormat(QImage::Format_RGB888), name, "jpeg",
                                  options.jpegQuality);
            else if (job.target == kPng)
                ok = WriteQtImage(image, name, "png", -1);
#if FOLIOPORT_HAVE_GIF
            else if (job.target == kGif)
                ok = WriteGif(image, name);
#endif
        }
        if (!ok) {
            RemoveAll(written);
            return KIVCONV_E_WRITE;
        }
        if (job.progress)
            job.progress(double(i + 1) / count);
    }
#if FOLIOPORT_HAVE_TIFF
    tiff.reset(); // closed before it takes its name
#endif
    // Every page is complete: each takes its own name.
    std::vector<std::string> placed;
    for (const std::string& partial : written) {
        // Each entry ends in ".part", five characters: a_1.png.part becomes a_1.png.
        const std::string name = partial.substr(0, partial.size() - 5);
        std::error_code ec;
        fs::rename(partial, name, ec);
        if (ec) {
            // A failed rename undoes the whole set: pages already renamed go through `placed`, the
            // others through `written`, whose stale names are simply not found.
            RemoveAll(placed);
            RemoveAll(written);
            return KIVCONV_E_WRITE;
        }
        placed.push_back(name);
    }
    written = std::move(placed);
    return S_OK;
}

} // namespace

HRESULT RenderPdfPages(const PageImageJob& job, std::vector<std::string>& written) {
    written.clear();
    std::unique_ptr<Poppler::Document> doc;
    if (HRESULT hr = LoadPdf(job.pdf, doc); FAILED(hr))
        return hr;
    int count = doc->numPages();
    if (count <= 0)
        return KIVCONV_E_SOURCE;
    return WritePageImages(
        count,
        [&](int i) {
            std::unique_ptr<Poppler::Page> page(doc->page(i));
            // Without a set resolution a page becomes about 1,600 pixels high.
            double dpi = job.dpi;
            if (dpi <= 0) {
                const double points = page ? page->pageSizeF().height() : 0;
                // An A4 page of 842 points gets 1600 * 72 / 842, about 137 dpi. The clamp takes
                // over for extreme pages: 100 points would need 1152 dpi and gets 600. A page of
                // unknown height gets 150.
                dpi = points > 0 ? std::clamp(1600.0 * 72.0 / points, 20.0, 600.0) : 150.0;
            }
            QImage image = page ? page->renderToImage(dpi, dpi) : QImage();
            // The resolution travels with the image and is read again for the watermark's font
            // size and the TIFF tags: 150 dpi is stored as 5906 dots per metre.
            image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
            image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
            return image;
        },
        job, written);
}

namespace {

// Frames of a picture file, one after the other (TIFF may hold many).
class FrameReader {
public:
    explicit FrameReader(const std::string& path)
        : path_(path), reader_(QString::fromStdString(path)) {
        // Applies the orientation stored in the picture, so that rotated photos come out upright.
        reader_.setAutoTransform(true);
    }
    // S_OK with the number of frames; a file with more than kMaxPages is refused.
    HRESULT Count(int& count) {
        count = 0;
        if (!reader_.canRead() || !conversion::TiffIntact(path_))
            return KIVCONV_E_SOURCE;
        const int n = reader_.imageCount();
        if (n > kMaxPages)
            return KIVCONV_E_TOOLARGE;
        // Formats that cannot tell their number of images report 0; one frame is tried for them.
        count = std::max(n, 1);
        return S_OK;
    }
    QImage Frame(int i) {
        // Moves one frame on whatever `i` is, so calls must go 0, 1, 2 and so on without gaps or
        // repeats.
        if (i > 0 && !reader_.jumpToNextImage())
            return {};
        return reader_.read();
    }

private:
    std::string path_;
    QImageReader reader_;
};

} // namespace

HRESULT ConvertPictures(const std::string& source, const PageImageJob& job,
                        std::vector<std::string>& written) {
    written.clear();
    FrameReader reader(source);
    int count = 0;
    if (HRESULT hr = reader.Count(count); FAILED(hr))
        return hr;
    return WritePageImages(
        count, [&](int i) { return reader.Frame(i); }, job, written);
}

namespace {

// A font without glyphs for text that is never drawn: two-byte codes that are the characters'
// own UTF-16 units, so readers find the text through its ToUnicode map.
QPDFObjectHandle InvisibleTextFont(QPDF& pdf) {
    std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // The CMap format allows at most 100 ranges in a block, so the 256 high bytes go out as 100,
    // 100 and 56.
    for (int block = 0; block < 256; block += 100) {
        const int n = std::min(100, 256 - block);
        cmap += std::to_string(n) + " beginbfrange\n";
        for (int hi = block; hi < block + n; ++hi) {
            // One range for each high byte, as only the low byte may run within a range: hi = 4
            // maps 0400 to 04FF onto the same values.
            char range[40];
            std::snprintf(range, sizeof range, "<%02X00> <%02XFF> <%02X00>\n", hi, hi, hi);
            cmap += range;
        }
        cmap += "endbfrange\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    QPDFObjectHandle toUnicode = QPDFObjectHandle::newStream(&pdf, cmap);
    // No font program is embedded, as the text is never shown. /DW 500 makes each code half an em
    // wide, a figure InvisibleText counts on.
    QPDFObjectHandle descendant = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /InvisibleText"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
        " /FontDescriptor << /Type /FontDescriptor /FontName /InvisibleText /Flags 5"
        " /FontBBox [0 0 500 1000] /ItalicAngle 0 /Ascent 1000 /Descent 0 /CapHeight 1000"
        " /StemV 80 >> /DW 500 /CIDToGIDMap /Identity >>"));
    QPDFObjectHandle font = QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type0 /BaseFont /InvisibleText /Encoding /Identity-H >>");
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({descendant}));
    font.replaceKey("/ToUnicode", toUnicode);
    return pdf.makeIndirectObject(font);
}

// Content drawing a page's text invisibly (render mode 3), each piece scaled into its box.
std::string InvisibleText(const conversion::PageText& page, double w, double h) {
    if (page.width <= 0 || page.height <= 0)
        return {};
    const double sx = w / page.width, sy = h / page.height;
    std::string out = "BT 3 Tr\n";
    for (const conversion::TextBox& box : page.boxes) {
        const std::u16string units = text::Utf8ToUtf16(box.text);
        if (units.empty())
            continue;
        std::string hex;
        // Written as hex digits, so no character needs escaping. A character outside the basic
        // plane is two units and becomes two codes.
        for (char16_t u : units) {
            char unit[8];
            std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(u));
            hex += unit;
        }
        const double size = std::max(1.0, (box.y1 - box.y0) * sy);
        // Example: 5 units in a box 100 wide and 20 high are naturally 5 * 0.5 * 20 = 50 wide, so
        // the scale is 200 percent. The lower bounds keep size and scale from reaching zero for an
        // empty box.
        const double width = std::max(0.0, (box.x1 - box.x0) * sx);
        // Each unit is half an em wide in the font.
        const double scale = std::clamp(100.0 * width / (0.5 * size * units.size()), 1.0, 10000.0);
        char head[160];
        std::snprintf(head, sizeof head, "/Ft %.2f Tf %.2f Tz 1 0 0 1 %.2f %.2f Tm <", size, scale,
                      box.x0 * sx, box.y0 * sy);
        out += head + hex + "> Tj\n";
    }
    return out + "ET\n";
}

} // namespace

HRESULT PicturesToPdf(const std::string& source, const std::string& destination,
                      const std::atomic<bool>* stop, const ProgressFn& progress,
                      const std::vector<conversion::PageText>* text) {
    FrameReader reader(source);
    int count = 0;
    if (HRESULT hr = reader.Count(count); FAILED(hr))
        return hr;
    std::string partial = destination + ".part";
    // A stop and a bad frame leave the block by exceptions, so that one handler removes the
    // partial file. It tells them apart by the texts "stopped" and "frame", which must match the
    // throws.
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFPageDocumentHelper pages(pdf);
        QPDFObjectHandle font;
        for (int i = 0; i < count; ++i) {
            if (Stopped(stop))
                throw std::runtime_error("stopped");
            QImage frame = reader.Frame(i);
            if (frame.isNull())
                throw std::invalid_argument("frame");
            QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
            std::string data;
            size_t stride = static_cast<size_t>(rgb.width()) * 3;
            data.reserve(stride * rgb.height());
            // Row by row, because QImage pads its rows and PDF expects them packed.
            for (int y = 0; y < rgb.height(); ++y)
                data.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), stride);
            // Page size from the picture's resolution; 150 dots per inch when it has none.
            double dpiX = frame.dotsPerMeterX() > 400 ? frame.dotsPerMeterX() * 0.0254 : 150;
            double dpiY = frame.dotsPerMeterY() > 400 ? frame.dotsPerMeterY() * 0.0254 : 150;
            // 2480 pixels at 300 dpi make 595.2 points. Values up to 400 dots per metre, about 10
            // dpi, are treated as no resolution.
            double w = rgb.width() * 72.0 / dpiX, h = rgb.height() * 72.0 / dpiY;

            QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf);
            image.replaceDict(QPDFObjectHandle::parse(
                "<< /Type /XObject /Subtype /Image /ColorSpace /DeviceRGB /BitsPerComponent 8"
                " /Width " +
                std::to_string(rgb.width()) + " /Height " + std::to_string(rgb.height()) + " >>"));
            // The data goes in raw, with null for filter and parameters; the writer compresses it
            // later. The dictionary has to be set first, because this call adds /Length to it.
            image.replaceStreamData(data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
            char drawing[160];
            std::snprintf(drawing, sizeof drawing, "q %.4f 0 0 %.4f 0 0 cm /Im1 Do Q\n", w, h);
            std::string content = drawing;
            QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
            // `text` may have fewer entries than there are frames; pages past its end get no text
            // layer.
            if (text && static_cast<size_t>(i) < text->size())
                if (std::string words = InvisibleText((*text)[static_cast<size_t>(i)], w, h);
                    !words.empty()) {
                    if (!font.isInitialized())
                        font = InvisibleTextFont(pdf);
                    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
                    fonts.replaceKey("/Ft", font);
                    resources.replaceKey("/Font", fonts);
                    content += words;
                }
            QPDFObjectHandle contents = QPDFObjectHandle::newStream(&pdf, content);
            QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
            xobjects.replaceKey("/Im1", image);
            resources.replaceKey("/XObject", xobjects);
            QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
            page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
            page.replaceKey("/MediaBox",
                            QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, w, h)));
            page.replaceKey("/Contents", contents);
            page.replaceKey("/Resources", resources);
            pages.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
            if (progress)
                progress(double(i + 1) / count);
        }
        QPDFWriter writer(pdf, partial.c_str());
        writer.setCompressStreams(true);
        writer.write();
    } catch (const std::exception& e) {
        std::error_code ec;
        fs::remove(partial, ec);
        if (std::string_view(e.what()) == "stopped")
            return KIVCONV_E_STOPPED;
        return std::string_view(e.what()) == "frame" ? KIVCONV_E_SOURCE : KIVCONV_E_ENGINE;
    }
    std::error_code ec;
    fs::rename(partial, destination, ec);
    if (ec) {
        fs::remove(partial, ec);
        return KIVCONV_E_WRITE;
    }
    return S_OK;
}

HRESULT PdfToText(const std::string& pdf, const std::string& destination, TextEncoding encoding,
                  const std::atomic<bool>* stop, const ProgressFn& progress) {
    std::unique_ptr<Poppler::Document> doc;
    if (HRESULT hr = LoadPdf(pdf, doc); FAILED(hr))
        return hr;
    int count = doc->numPages();
    std::string all;
    for (int i = 0; i < count; ++i) {
        if (Stopped(stop))
            return KIVCONV_E_STOPPED;
        std::unique_ptr<Poppler::Page> page(doc->page(i));
        if (!page)
            return KIVCONV_E_ENGINE;
        // Between pages, not after the last: three pages have two form feeds.
        if (i > 0)
            all += "\n\f";
        all += page->text(QRectF()).toStdString();
        if (progress)
            progress(double(i + 1) / std::max(count, 1));
    }
    return WriteTextFile(EncodeText(all, encoding), destination);
}

HRESULT WriteTextFile(const std::string& bytes, const std::string& destination) {
    // Under a neighbour name first, so the destination never holds half a text.
    const std::string partial = destination + ".part";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    std::error_code ec;
    if (out)
        fs::rename(partial, destination, ec);
    // `out` is false after a failed open, write or close, and the rename is then not tried; `ec`
    // tells of a complete file that could not take its name.
    if (!out || ec) {
        fs::remove(partial, ec);
        return KIVCONV_E_WRITE;
    }
    return S_OK;
}

HRESULT UnlockPdf(const std::string& source, const std::string& password,
                  const std::string& destination) {
    try {
        QPDF pdf;
        pdf.processFile(source.c_str(), password.c_str());
        QPDFWriter writer(pdf, destination.c_str());
        // qpdf keeps a file's encryption by default; turning that off is what makes the copy open
        // without a password.
        writer.setPreserveEncryption(false);
        writer.write();
    } catch (const QPDFExc& e) {
        std::error_code ec;
        // The writer works on the destination itself, so an aborted copy has to be deleted.
        fs::remove(destination, ec);
        return e.getErrorCode() == qpdf_e_password ? KIVCONV_E_PASSWORD : KIVCONV_E_SOURCE;
    } catch (const std::exception&) {
        std::error_code ec;
        fs::remove(destination, ec);
        return KIVCONV_E_SOURCE;
    }
    return S_OK;
}

namespace {

// A one-page PDF holding the watermark at the size of `points`.
bool MakeWatermarkPdf(const std::string& path, const QSizeF& points, const Watermark& wm) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QPdfWriter writer(QString::fromStdString(path));
    // At 72 dots per inch a device unit is a point, which is why the watermark is painted with a
    // factor of 1.0.
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(points, QPageSize::Point));
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    PaintWatermark(painter, QRectF(QPointF(0, 0), points), wm, 1.0);
    return painter.end();
}

void StampPages(QPDF& pdf, const std::string& stampPath, QPDF& stamp) {
    stamp.processFile(stampPath.c_str());
    auto stampPages = QPDFPageDocumentHelper(stamp).getAllPages();
    // The stamp page becomes one form object that all target pages share, so the file grows by it
    // only once.
    QPDFObjectHandle form = pdf.copyForeignObject(stampPages.at(0).getFormXObjectForPage());
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        // Finds inherited resources too and, with `true`, gives the page its own copy when they
        // are shared, so that the change does not spread to other pages through that dictionary.
        QPDFObjectHandle resources = page.getAttribute("/Resources", true);
        if (!resources.hasKey("/XObject"))
            resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
        int suffix = 0;
        // Picks a name the page does not use yet, as replaceKey would silently replace an existing
        // entry.
        std::string name = resources.getUniqueResourceName("/Fxw", suffix);
        resources.getKey("/XObject").replaceKey(name, form);
        // The stamp has the size of the first page. It is centred in each trim box; qpdf shrinks
        // it for smaller pages and does not enlarge it for larger ones.
        std::string content =
            page.placeFormXObject(form, name, page.getTrimBox().getArrayAsRectangle());
        // q before and Q after the old content bring back the initial graphics state, whatever
        // scaling the page left behind; the stamp then draws on top within its own q and Q.
        page.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
        page.addPageContents(QPDFObjectHandle::newStream(&pdf, "\nQ\nq\n" + content + "\nQ\n"),
                             false);
    }
}

} // namespace

HRESULT WritePdf(const std::string& source, const std::string& destination,
                 const ConvertOptions& options) {
    if (!LooksLikePdf(source))
        return KIVCONV_E_SOURCE;
    std::string partial = destination + ".part";
    try {
        QPDF pdf;
        // What cannot be read, or read to no page, is the source's damage, not the engine's.
        try {
            pdf.processFile(source.c_str());
            if (QPDFPageDocumentHelper(pdf).getAllPages().empty())
                return KIVCONV_E_SOURCE;
        } catch (const QPDFExc& e) {
            return e.getErrorCode() == qpdf_e_password ? KIVCONV_E_PASSWORD : KIVCONV_E_SOURCE;
        } catch (const std::exception&) {
            return KIVCONV_E_SOURCE;
        }
        QPDF stamp; // outlives the writer: the stamped pages refer to it
        // Lives to the end of the block, since qpdf reads the streams of the stamp file only when
        // the result is written.
        QTemporaryDir stampDir;
        if (options.watermark) {
            auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
            if (pages.empty())
                return KIVCONV_E_SOURCE;
            auto box = pages.front().getTrimBox().getArrayAsRectangle();
            std::string stampPath = stampDir.filePath(QStringLiteral("wm.pdf")).toStdString();
            if (!stampDir.isValid() ||
                !MakeWatermarkPdf(stampPath, QSizeF(box.urx - box.llx, box.ury - box.lly),
                                  *options.watermark))
                return KIVCONV_E_UNSUPPORTED;
            StampPages(pdf, stampPath, stamp);
        }
        QPDFWriter writer(pdf, partial.c_str());
        if (options.security) {
            const PdfSecurity& s = *options.security;
            // 256-bit encryption with separate rights. The first `true` keeps text access for
            // accessibility tools, allowModify covers assembling, annotating, form filling and
            // other changes, and the last `true` encrypts the metadata too.
            writer.setR6EncryptionParameters(s.userPassword.c_str(), s.ownerPassword.c_str(), true,
                                             s.allowCopy, s.allowModify, s.allowModify,
                                             s.allowModify, s.allowModify,
                                             s.allowPrint ? qpdf_r3p_full : qpdf_r3p_none, true);
        }
        writer.write();
    } catch (const QPDFExc& e) {
        std::error_code ec;
        fs::remove(partial, ec);
        switch (e.getErrorCode()) {
        case qpdf_e_password:
            return KIVCONV_E_PASSWORD;
        case qpdf_e_damaged_pdf:
            return KIVCONV_E_SOURCE; // an object found broken only while writing
        default:
            return KIVCONV_E_ENGINE;
        }
    } catch (const std::exception&) {
        std::error_code ec;
        fs::remove(partial, ec);
        return KIVCONV_E_ENGINE;
    }
    std::error_code ec;
    fs::rename(partial, destination, ec);
    if (ec) {
        fs::remove(partial, ec);
        return KIVCONV_E_WRITE;
    }
    return S_OK;
}

} // namespace officeconv
