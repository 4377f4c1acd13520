/*
 * Paints 16 x 16 pictures with Qt and loads them into the two image lists of the main window. Each
 * picture starts from Draw, which supplies a transparent canvas; Page, Glyph and Letter add a
 * common look, and Arrow, Lens and Cross are built on Glyph. The two fill functions empty the list
 * they are given and add their pictures in array order. A picture's place in its array is
 * therefore the index by which other code asks for it.
 */
#include "app/main/MainImages.h"

#include "platform/vcl/ImgList.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace mainimages {

namespace {

constexpr int kSize = 16;

QImage Draw(const std::function<void(QPainter&)>& paint) {
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is painted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    // Painting must be finished before the image is handed out, while the painter is still in
    // scope.
    p.end();
    return image;
}

// A sheet with a folded corner and a coloured band carrying a letter.
QImage Page(QColor band, const char* letter) {
    // The band starts at x = 0, to the left of the sheet's edge at 2.5, and covers rows 8 to 14.
    // An empty letter leaves the band plain.
    return Draw([&](QPainter& p) {
        QPainterPath sheet;
        // Half coordinates put a one-pixel line on pixel centres, which keeps it sharp under
        // antialiasing.
        sheet.moveTo(2.5, 0.5);
        sheet.lineTo(10.5, 0.5);
        sheet.lineTo(14.5, 4.5);
        sheet.lineTo(14.5, 15.5);
        sheet.lineTo(2.5, 15.5);
        sheet.closeSubpath();
        p.setPen(QColor(110, 110, 110));
        p.setBrush(Qt::white);
        p.drawPath(sheet);
        p.fillRect(QRect(0, 8, 13, 7), band);
        QFont f;
        f.setPixelSize(7);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 8, 13, 7), Qt::AlignCenter, QString::fromLatin1(letter));
    });
}

QImage Glyph(QColor color, const std::function<void(QPainter&)>& paint) {
    return Draw([&](QPainter& p) {
        p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Closed shapes such as the circle in Lens stay outlines with no fill.
        p.setBrush(Qt::NoBrush);
        paint(p);
    });
}

QImage Arrow(bool left) {
    return Glyph(QColor(40, 90, 170), [left](QPainter& p) {
        // The two heads mirror each other about x = 8: the left one runs from tip 3 back to 9, the
        // right one from 13 back to 7.
        const qreal tip = left ? 3 : 13, back = left ? 9 : 7;
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        p.drawLine(QPointF(tip, 8), QPointF(back, 3));
        p.drawLine(QPointF(tip, 8), QPointF(back, 13));
    });
}

QImage Lens(bool plus) {
    return Glyph(QColor(60, 60, 60), [plus](QPainter& p) {
        p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
        // This bar alone is the minus sign, centred in the circle at (6, 6); the plus adds an
        // upright through the same point.
        p.drawLine(QPointF(4, 6), QPointF(8, 6));
        if (plus)
            p.drawLine(QPointF(6, 4), QPointF(6, 8));
    });
}

QImage Letter(QColor disc, const char* letter) {
    return Draw([&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        QFont f;
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, QString::fromLatin1(letter));
    });
}

QImage Cross(QColor color) {
    return Glyph(color, [](QPainter& p) {
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    });
}

void Prepare(TCustomImageList* list) {
    // Clearing first makes a repeated fill replace the pictures instead of adding to them, so
    // indexes start at 0 again.
    list->Clear();
    list->SetWidth(kSize);
    list->SetHeight(kSize);
}

} // namespace

void FillTabImages(TCustomImageList* list) {
    if (!list)
        return;
    Prepare(list);
    const QColor word(43, 87, 154), pdf(200, 30, 30), office(24, 130, 180), web(230, 120, 20),
        slides(200, 80, 40), picture(60, 150, 70), text(110, 110, 110);
    // The order is fixed by the indexes in the header: the struck-out page must stay at 12
    // (kIconCannotConvert) and the exclamation mark at 14 (kIconError). An entry put in earlier
    // would shift both.
    const QImage icons[] = {
        Page(pdf, "P"),
        Page(word, "W"),
        Page(word, "W"),
        Page(office, "O"),
        Page(text, "R"),
        Page(web, "H"),
        Page(text, "T"),
        Page(slides, "P"),
        Page(slides, "P"),
        Page(picture, "I"),
        Page(office, "S"),
        Page(text, ""),
        Draw([](QPainter& p) { // cannot be converted to the target
            p.drawImage(0, 0, Page(QColor(170, 170, 170), ""));
            p.setPen(QPen(QColor(200, 30, 30), 2));
            p.drawLine(QPointF(2, 14), QPointF(14, 2));
        }),
        Page(text, ""),
        Letter(QColor(200, 30, 30), "!"), // failed
    };
    for (const QImage& icon : icons)
        list->AddImage(icon);
}

void FillMenuImages(TCustomImageList* list) {
    if (!list)
        return;
    Prepare(list);
    // Ten pictures, whose order must match the numbers 0 to 9 listed in the header.
    const QImage icons[] = {
        Glyph(QColor(30, 140, 60),
              [](QPainter& p) {
                  p.drawLine(QPointF(8, 2), QPointF(8, 14));
                  p.drawLine(QPointF(2, 8), QPointF(14, 8));
              }),
        Arrow(true),
        Arrow(false),
        Cross(QColor(90, 90, 90)),
        Lens(true),
        Lens(false),
        Letter(QColor(40, 90, 170), "i"),
        Letter(QColor(40, 130, 60), "?"),
        Cross(QColor(180, 40, 40)),
        Draw([](QPainter& p) { // a printer with its sheet
            p.setPen(QColor(70, 70, 70));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 1.5, 7, 5));
            p.setBrush(QColor(120, 120, 120));
            // Painted over the foot of the upper sheet; the lower sheet is then painted over this
            // body, so it seems to come out of the printer.
            p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 10.5, 7, 4));
        }),
    };
    for (const QImage& icon : icons)
        list->AddImage(icon);
}

} // namespace mainimages
