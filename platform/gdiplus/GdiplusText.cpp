// String drawing and measuring: lines broken by QTextLayout, placed, trimmed and clipped as the
// string format says.
#include "platform/gdiplus/GdiplusGraphics.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace Gdiplus {

namespace {

// One line ready to draw. Its indices count in the text after hotkey prefixes are stripped. The
// length of text can differ from shown, since blanks are dropped and an ellipsis may replace
// characters.
struct Line {
    QString text;  // as drawn (trailing blanks dropped, ellipsis added)
    int start = 0; // index of its first character in the text
    int shown = 0; // characters of the text it shows
    double x = 0;
    double y = 0;
    double width = 0;
};

// The common result for drawing, measuring and character ranges. All three use it, so what is
// measured matches what is drawn.
struct Block {
    QFont font;
    double lineHeight = 0;
    double ascent = 0;
    std::vector<Line> lines;
    QRectF bounds;
    int fitted = 0;
};

// Breaks the text, decides how many lines show, trims them and then places them. QTextLayout
// supplies only the break positions; the vertical steps come from the font metrics. A width or
// height of 0 means no limit in that direction.
Block Layout(QString text, const Font* font, double dpi, const RectF& layout,
             const StringFormat* format) {
    const StringFormat defaults;
    const StringFormat& f = format ? *format : defaults;
    const INT flags = f.GetFormatFlags();
    Block b;
    b.font = font->ToQFont(dpi);
    const QFontMetricsF fm(b.font);
    b.lineHeight = fm.lineSpacing();
    b.ascent = fm.ascent();
    if (f.GetHotkeyPrefix() != HotkeyPrefixNone)
        text = StripHotkeyPrefix(text);
    // Line breaks become the separators QTextLayout breaks at.
    QString laid = text;
    // Must come before the single-character replacements, or a CR LF pair would break twice. The
    // added space keeps the length: in "a\r\nb" the b stays at index 3, so line starts remain
    // valid indices into the original text.
    laid.replace(QStringLiteral("\r\n"), QStringLiteral(" \u2028"));
    laid.replace(u'\n', QChar(0x2028));
    laid.replace(u'\r', QChar(0x2028));

    const double W = layout.Width;
    const double H = layout.Height;
    const bool wrap = W > 0 && !(flags & StringFormatFlagsNoWrap);
    QTextLayout tl(laid, b.font);
    QTextOption opt;
    opt.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    tl.setTextOption(opt);
    tl.beginLayout();
    std::vector<std::pair<int, int>> spans;
    for (;;) {
        QTextLine l = tl.createLine();
        if (!l.isValid())
            break;
        // Without wrapping, a width far beyond real text keeps each line whole up to its
        // separator.
        l.setLineWidth(wrap ? W : 1e7);
        spans.emplace_back(l.textStart(), l.textLength());
    }
    tl.endLayout();

    // Lines that show: all of them without a height; else those starting inside it, or only
    // whole ones with LineLimit.
    size_t visible = spans.size();
    if (H > 0) {
        visible = 0;
        for (size_t i = 0; i < spans.size(); ++i) {
            const double top = i * b.lineHeight;
            const double bottom = top + b.lineHeight;
            if ((flags & StringFormatFlagsLineLimit) ? bottom <= H + 0.01 : top < H)
                visible = i + 1;
            else
                break;
        }
    }
    const StringTrimming trimming = f.GetTrimming();
    const bool cut = visible < spans.size();
    for (size_t i = 0; i < visible; ++i) {
        Line line;
        line.start = spans[i].first;
        line.shown = spans[i].second;
        QString s = laid.mid(line.start, line.shown);
        s.replace(QChar(0x2028), u' ');
        const bool last = i + 1 == visible;
        const bool ellipsis = trimming == StringTrimmingEllipsisCharacter ||
                              trimming == StringTrimmingEllipsisWord ||
                              trimming == StringTrimmingEllipsisPath;
        // Only the last visible line can get an ellipsis, either because lines after it are hidden
        // or because it is too wide itself. Surrounding blanks do not count towards that width.
        if (last && ellipsis && W > 0 && (cut || fm.horizontalAdvance(s.trimmed()) > W)) {
            // Takes all the remaining text, not just this line. A short line would otherwise fit
            // as it is and show no sign of the hidden lines after it.
            QString rest = laid.mid(line.start);
            rest.replace(QChar(0x2028), u' ');
            const Qt::TextElideMode mode =
                trimming == StringTrimmingEllipsisPath ? Qt::ElideMiddle : Qt::ElideRight;
            s = fm.elidedText(rest, mode, W);
            line.shown = static_cast<int>(laid.size()) - line.start;
        }
        // Done before the width is taken, so right-aligned or centred lines are placed by their
        // visible characters. It also removes the blank left by a line separator.
        if (!(flags & StringFormatFlagsMeasureTrailingSpaces)) {
            while (s.endsWith(u' '))
                s.chop(1);
        }
        line.text = s;
        line.width = fm.horizontalAdvance(s);
        b.lines.push_back(line);
    }

    // Placement.
    StringAlignment h = f.GetAlignment();
    // Near and far are relative to the reading direction, so they swap here; centre stays the
    // same.
    if (flags & StringFormatFlagsDirectionRightToLeft) {
        if (h == StringAlignmentNear)
            h = StringAlignmentFar;
        else if (h == StringAlignmentFar)
            h = StringAlignmentNear;
    }
    const double total = b.lines.size() * b.lineHeight;
    double y0 = 0;
    // Three lines of 16 centred in a height of 100 start at (100 - 48) / 2 = 26. In a height of 40
    // they start at -4 and overflow equally at both ends. Without a height, the origin itself is
    // the middle or the bottom edge.
    switch (f.GetLineAlignment()) {
    case StringAlignmentCenter:
        y0 = H > 0 ? (H - total) / 2 : -total / 2;
        break;
    case StringAlignmentFar:
        y0 = H > 0 ? H - total : -total;
        break;
    default:
        break;
    }
    for (size_t i = 0; i < b.lines.size(); ++i) {
        Line& line = b.lines[i];
        double x = 0;
        if (h == StringAlignmentCenter)
            x = W > 0 ? (W - line.width) / 2 : -line.width / 2;
        else if (h == StringAlignmentFar)
            x = W > 0 ? W - line.width : -line.width;
        line.x = layout.X + x;
        line.y = layout.Y + y0 + i * b.lineHeight;
        const QRectF r(line.x, line.y, line.width, b.lineHeight);
        b.bounds = i == 0 ? r : b.bounds.united(r);
        b.fitted += line.shown;
    }
    // Happens, for example, when LineLimit is set and the height is less than one line. The bounds
    // are then an empty rectangle at the layout origin.
    if (b.lines.empty())
        b.bounds = QRectF(layout.X, layout.Y, 0, 0);
    return b;
}

} // namespace

// Checks the arguments and lays the text out before asking for a painter, so invalid input never
// reaches Begin.
Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                            const StringFormat* format, const Brush* brush) {
    if (!text || !font || !brush)
        return lastStatus_ = InvalidParameter;
    const Block b = Layout(QStringFromUtf16(text, length), font, GetDpiY(), layout, format);
    QPainter* p = Begin();
    if (!p)
        return lastStatus_ = WrongState;
    const INT flags = format ? format->GetFormatFlags() : 0;
    // Clips only when both sides of the layout are given; a box made from a bare origin would hide
    // everything. IntersectClip narrows the clip already in force instead of replacing it.
    if (!(flags & StringFormatFlagsNoClip) && layout.Width > 0 && layout.Height > 0)
        p->setClipRect(QRectF(layout.X, layout.Y, layout.Width, layout.Height), Qt::IntersectClip);
    p->setFont(b.font);
    // QPainter colours text with the pen, so the brush is wrapped in one; gradients and textures
    // then fill the letters too.
    p->setPen(QPen(brush->ToQBrush(), 0));
    // drawText takes the baseline, while line.y is the top of the line, hence the added ascent.
    for (const Line& line : b.lines)
        p->drawText(QPointF(line.x, line.y + b.ascent), line.text);
    return lastStatus_ = Ok;
}

// The zero size turns off wrapping, trimming and clipping, and makes alignment work around the
// origin.
Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                            const Brush* brush) {
    return DrawString(text, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, brush);
}

Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                            const StringFormat* format, const Brush* brush) {
    return DrawString(text, length, font, RectF(origin.X, origin.Y, 0, 0), format, brush);
}

Status Graphics::MeasureString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                               const StringFormat* format, RectF* bounds, INT* codepointsFitted,
                               INT* linesFilled) const {
    if (!text || !font || !bounds)
        return lastStatus_ = InvalidParameter;
    const Block b = Layout(QStringFromUtf16(text, length), font, GetDpiY(), layout, format);
    *bounds = RectF(static_cast<REAL>(b.bounds.x()), static_cast<REAL>(b.bounds.y()),
                    static_cast<REAL>(b.bounds.width()), static_cast<REAL>(b.bounds.height()));
    // Counts UTF-16 units, so a character stored as a surrogate pair counts as two.
    if (codepointsFitted)
        *codepointsFitted = b.fitted;
    if (linesFilled)
        *linesFilled = static_cast<INT>(b.lines.size());
    return lastStatus_ = Ok;
}

Status Graphics::MeasureString(const WCHAR* text, INT length, const Font* font,
                               const PointF& origin, RectF* bounds) const {
    return MeasureString(text, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, bounds);
}

Status Graphics::MeasureString(const WCHAR* text, INT length, const Font* font,
                               const PointF& origin, const StringFormat* format,
                               RectF* bounds) const {
    return MeasureString(text, length, font, RectF(origin.X, origin.Y, 0, 0), format, bounds);
}

Status Graphics::MeasureString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                               RectF* bounds) const {
    return MeasureString(text, length, font, layout, nullptr, bounds);
}

Status Graphics::MeasureString(const WCHAR* text, INT length, const Font* font, const SizeF& area,
                               const StringFormat* format, SizeF* size, INT* codepointsFitted,
                               INT* linesFilled) const {
    if (!size)
        return lastStatus_ = InvalidParameter;
    RectF r;
    const Status s = MeasureString(text, length, font, RectF(0, 0, area.Width, area.Height), format,
                                   &r, codepointsFitted, linesFilled);
    *size = SizeF(r.Width, r.Height);
    return s;
}

// Gives one region for each range stored in the format. The caller supplies an array of count
// regions, and the checks come before any of them is written.
Status Graphics::MeasureCharacterRanges(const WCHAR* text, INT length, const Font* font,
                                        const RectF& layout, const StringFormat* format, INT count,
                                        Region* regions) const {
    if (!text || !font || !format || !regions || count < 0)
        return lastStatus_ = InvalidParameter;
    const std::vector<CharacterRange>& ranges = format->Ranges();
    if (count < static_cast<INT>(ranges.size()))
        return lastStatus_ = InvalidParameter;
    const Block b = Layout(QStringFromUtf16(text, length), font, GetDpiY(), layout, format);
    const QFontMetricsF fm(b.font);
    for (size_t i = 0; i < ranges.size(); ++i) {
        QPainterPath area;
        const int first = ranges[i].First;
        const int last = first + ranges[i].Length;
        for (const Line& line : b.lines) {
            // For a line starting at 10 and showing 8 characters, a range from 12 to 22 is cut to
            // 12 to 18. If one trailing blank was dropped, the text length lowers the end to 17.
            // An empty overlap is skipped.
            const int a = std::max(first, line.start);
            const int e = std::min(
                {last, line.start + line.shown, line.start + static_cast<int>(line.text.size())});
            if (a >= e)
                continue;
            // Measures from the start of the line each time, so kerning before the range is
            // included in its position.
            const double x1 = fm.horizontalAdvance(line.text.left(a - line.start));
            const double x2 = fm.horizontalAdvance(line.text.left(e - line.start));
            area.addRect(QRectF(line.x + x1, line.y, x2 - x1, b.lineHeight));
        }
        regions[i] = Region::FromPath(area.simplified());
    }
    // The unused entries are emptied explicitly, because a default region is infinite.
    for (INT i = static_cast<INT>(ranges.size()); i < count; ++i)
        regions[i].MakeEmpty();
    return lastStatus_ = Ok;
}

} // namespace Gdiplus
