// Text output and measurement: DrawText, ExtTextOut, extents and metrics.
#include "platform/vcl/graphics/Gdi.h"
#include "platform/vcl/graphics/GdiInternal.h"

#include <QFontMetrics>

#include <algorithm>
#include <cstring>

using gdi::detail::ToQRect;

namespace {
// A negative length means the text ends at its terminating zero; otherwise the length counts bytes
// of UTF-8, not characters. Null text gives an empty string.
QString ToQString(const char* text, int length) {
    if (!text)
        return {};
    if (length < 0)
        return QString::fromUtf8(text);
    return QString::fromUtf8(text, length);
}

QString ToQString(const char16_t* text, int length) {
    return QStringFromUtf16(text, length);
}
int TextWidthPx(const QFontMetrics& fm, const QString& s) {
    return fm.horizontalAdvance(s);
}

// The line shortened with "..." to fit the width (or the first character with fewer dots).
QString ElideEnd(const QFontMetrics& fm, const QString& line, int width) {
    if (TextWidthPx(fm, line) <= width)
        return line;
    // Cutting by code point rather than UTF-16 unit keeps a surrogate pair from being split.
    const QList<uint> cps = line.toUcs4();
    int lo = 0;
    int hi = static_cast<int>(cps.size());
    auto prefix = [&](int n) {
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), n);
    };
    // Longest prefix that fits with the dots.
    while (lo < hi) {
        // Rounding up is what ends the loop: with lo 0 and hi 1, rounding down would give 0, and
        // lo = mid would then change nothing.
        const int mid = (lo + hi + 1) / 2;
        if (TextWidthPx(fm, prefix(mid) + QStringLiteral("...")) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo > 0)
        return prefix(lo) + QStringLiteral("...");
    // No prefix fits with the dots, so the first character stays with all three of them, even if
    // that is wider than the space.
    return prefix(std::min<int>(1, static_cast<int>(cps.size()))) + QStringLiteral("...");
}

QString ElidePath(const QFontMetrics& fm, const QString& line, int width) {
    if (TextWidthPx(fm, line) <= width)
        return line;
    // Qt shortens with the single ellipsis character, which is replaced by three dots to look the
    // same as ElideEnd.
    return fm.elidedText(line, Qt::ElideMiddle, width).replace(QChar(0x2026), "...");
}

QString ExpandTabs(const QString& s, int tabChars) {
    QString out;
    for (QChar c : s) {
        if (c == u'\t') {
            // Fills up to the next multiple of tabChars: with 8, a tab after "ab" becomes 6
            // blanks. tabChars must be above 0; DrawTextImpl falls back to 8.
            const int n = tabChars - static_cast<int>(out.size() % tabChars);
            out += QString(n, u' ');
        } else {
            out += c;
        }
    }
    return out;
}

// Greedy word wrap of one paragraph; a word wider than the width stays whole unless breakWords.
QStringList WrapParagraph(const QFontMetrics& fm, const QString& para, int width, bool breakWords) {
    QStringList lines;
    // An empty paragraph still yields one empty line, so blank lines in the text keep their
    // height.
    if (para.isEmpty()) {
        lines << QString();
        return lines;
    }
    QString current;
    qsizetype i = 0;
    while (i < para.size()) {
        // Next token: a run of blanks or a word.
        qsizetype j = i;
        const bool blank = para[i] == u' ';
        while (j < para.size() && (para[j] == u' ') == blank)
            ++j;
        const QString token = para.mid(i, j - i);
        i = j;
        // Blanks are added without measuring, so a break is decided when the next word comes. If
        // ten characters fit, "one two three" becomes "one two" and "three".
        if (blank) {
            current += token;
            continue;
        }
        const QString candidate = current + token;
        // On a line that has no word yet there is no earlier place to break, so the word is taken
        // even when it is too wide.
        if (TextWidthPx(fm, candidate) <= width || current.trimmed().isEmpty()) {
            if (current.trimmed().isEmpty() && TextWidthPx(fm, candidate) > width && breakWords) {
                // Break the word between characters.
                QString piece = current;
                for (QChar c : token) {
                    // The test for an empty piece puts at least one character on each line, even
                    // when the width is too small for it.
                    if (!piece.isEmpty() && TextWidthPx(fm, piece + c) > width) {
                        lines << piece;
                        piece.clear();
                    }
                    piece += c;
                }
                // The rest of the broken word stays open, so following words can join its line.
                current = piece;
            } else {
                current = candidate;
            }
        } else {
            // Trailing blanks of the line are dropped.
            while (current.endsWith(u' '))
                current.chop(1);
            lines << current;
            current = token;
        }
    }
    // A line made of blanks alone keeps one of them.
    while (current.endsWith(u' ') && current.size() > 1)
        current.chop(1);
    lines << current;
    return lines;
}

void FillTextBackground(QPainter* p, const QRect& r, COLORREF bk) {
    // The painter's mode is put back afterwards, so the text that follows is drawn in the mode the
    // painter had before.
    const auto mode = p->compositionMode();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->fillRect(r, QColorFromColorRef(bk));
    p->setCompositionMode(mode);
}

// Works in a fixed order: clean the text, split it into lines, wrap, shorten, measure, then draw.
// Every step that changes the text precedes the measuring, so the sizes match what is drawn. Both
// character widths of DrawText and DrawTextEx end up here.
int DrawTextImpl(HDC dc, QString text, RECT* rect, UINT format, int tabLength) {
    if (!dc || !rect)
        return 0;
    const QFont font = dc->Font();
    const QFontMetrics fm(font);
    if (!(format & DT_NOPREFIX))
        text = StripHotkeyPrefix(text);
    if (format & DT_EXPANDTABS)
        text = ExpandTabs(text, tabLength > 0 ? tabLength : 8);
    const int width = rect->right - rect->left;
    QStringList lines;
    if (format & DT_SINGLELINE) {
        // The pair goes first; replacing the single characters first would turn one line break
        // into two blanks. The multi-line branch keeps the same order to avoid an extra empty
        // line.
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        text.replace(u'\n', u' ');
        text.replace(u'\r', u' ');
        lines << text;
    } else {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        const QStringList paras = text.split(u'\n');
        for (const QString& para : paras) {
            if (format & DT_WORDBREAK)
                lines << WrapParagraph(fm, para, std::max(1, width),
                                       (format & DT_EDITCONTROL) != 0);
            else
                lines << para;
        }
    }
    if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) {
        for (QString& line : lines)
            line = (format & DT_PATH_ELLIPSIS) ? ElidePath(fm, line, width)
                                               : ElideEnd(fm, line, width);
    }
    const int lineHeight = fm.height() + ((format & DT_EXTERNALLEADING) ? fm.leading() : 0);
    const int total = lineHeight * static_cast<int>(lines.size());
    int maxWidth = 0;
    for (const QString& line : lines)
        maxWidth = std::max(maxWidth, TextWidthPx(fm, line));

    // Measuring ends before Prepare, so it needs no painter. Left and top stay as given.
    if (format & DT_CALCRECT) {
        // The widest line, also when it is narrower than the rectangle given.
        rect->right = rect->left + maxWidth;
        rect->bottom = rect->top + total;
        return total;
    }

    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
    }
    QPainter* p = dc->Prepare();
    if (!p)
        return 0;
    // Narrows the painter's clip rather than replacing it.
    if (!(format & DT_NOCLIP))
        p->setClipRect(ToQRect(*rect), Qt::IntersectClip);
    p->setFont(font);
    p->setPen(QColorFromColorRef(dc->st.textColor));
    for (const QString& line : lines) {
        const int w = TextWidthPx(fm, line);
        int x = rect->left;
        // A line wider than the rectangle gives a negative margin here and hangs over equally on
        // both sides.
        if (format & DT_CENTER)
            x = rect->left + (width - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        if (dc->st.bkMode == OPAQUE && !line.isEmpty())
            FillTextBackground(p, QRect(x, y, w, lineHeight), dc->st.bkColor);
        // Qt places text by its baseline, so the ascent is added to the top of the line.
        p->drawText(QPoint(x, y + fm.ascent()), line);
        y += lineHeight;
    }
    // For aligned text the result is the distance from the top of the rectangle to the bottom of
    // the text: 28 in the case of 12 + 16, not just the line height.
    if (format & (DT_VCENTER | DT_BOTTOM))
        return y - rect->top;
    return total;
}

BOOL ExtTextOutImpl(HDC dc, int x, int y, UINT options, const RECT* rect, const QString& text,
                    const INT* dx) {
    if (!dc)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    const QFont font = dc->Font();
    const QFontMetrics fm(font);
    int width = 0;
    // With dx the width is the sum of the given steps, not the font's own measure. The array needs
    // an entry for each UTF-16 unit of the text.
    if (dx) {
        for (qsizetype i = 0; i < text.size(); ++i)
            width += dx[i];
    } else {
        width = TextWidthPx(fm, text);
    }
    // In this mode the x and y arguments are ignored in favour of the current position.
    if (dc->st.textAlign & TA_UPDATECP) {
        x = dc->st.pos.x();
        y = dc->st.pos.y();
    }
    // In GDI the bits of TA_CENTER include those of TA_RIGHT, so the masked value is compared as a
    // whole. Testing the bits one by one would take centred text for right-aligned. TA_BASELINE
    // and TA_BOTTOM overlap in the same way.
    const UINT h = dc->st.textAlign & (TA_CENTER | TA_RIGHT);
    if (h == TA_CENTER)
        x -= width / 2;
    else if (h == TA_RIGHT)
        x -= width;
    const UINT v = dc->st.textAlign & TA_BASELINE;
    // From here on y is the top of the text, whichever edge the caller named; the ascent is added
    // back when drawing.
    if (v == TA_BASELINE)
        y -= fm.ascent();
    else if (v == TA_BOTTOM)
        y -= fm.height();
    // The background is painted before the clip is set and before the text, which would otherwise
    // be covered.
    if (rect && (options & ETO_OPAQUE))
        FillTextBackground(p, ToQRect(*rect), dc->st.bkColor);
    if (rect && (options & ETO_CLIPPED))
        p->setClipRect(ToQRect(*rect), Qt::IntersectClip);
    if (!text.isEmpty()) {
        // With ETO_OPAQUE the box behind the text is not painted as well.
        if (dc->st.bkMode == OPAQUE && !(options & ETO_OPAQUE))
            FillTextBackground(p, QRect(x, y, width, fm.height()), dc->st.bkColor);
        p->setFont(font);
        p->setPen(QColorFromColorRef(dc->st.textColor));
        if (dx) {
            // Units are drawn one at a time and spaced by dx alone. Steps of 10 and 12 put the
            // second unit at x + 10 and make the width 22.
            int cx = x;
            for (qsizetype i = 0; i < text.size(); ++i) {
                p->drawText(QPoint(cx, y + fm.ascent()), QString(text[i]));
                cx += dx[i];
            }
        } else {
            p->drawText(QPoint(x, y + fm.ascent()), text);
        }
    }
    // The position moves right by the full width, so the next call continues there; y does not
    // change.
    if (dc->st.textAlign & TA_UPDATECP)
        dc->st.pos.setX(dc->st.pos.x() + width);
    return TRUE;
}

BOOL TextExtent(HDC dc, const QString& s, SIZE* size) {
    if (!dc || !size)
        return FALSE;
    const QFontMetrics fm(dc->Font());
    size->cx = TextWidthPx(fm, s);
    // The height is that of one line, also for empty text, and line breaks are not interpreted.
    size->cy = fm.height();
    return TRUE;
}

} // namespace

BOOL TextOut(HDC dc, int x, int y, const char* text, int length) {
    return ExtTextOutImpl(dc, x, y, 0, nullptr, ToQString(text, length), nullptr);
}
BOOL TextOut(HDC dc, int x, int y, const char16_t* text, int length) {
    return ExtTextOutImpl(dc, x, y, 0, nullptr, ToQString(text, length), nullptr);
}
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT length,
                const INT* dx) {
    // dx counts UTF-16 units after conversion; narrow callers pass it for ASCII text.
    return ExtTextOutImpl(
        dc, x, y, options, rect,
        text ? QString::fromUtf8(text, static_cast<qsizetype>(length)) : QString(), dx);
}
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char16_t* text,
                UINT length, const INT* dx) {
    // Null text becomes an empty string, so the call can still fill the rectangle or move nothing
    // but the background.
    return ExtTextOutImpl(
        dc, x, y, options, rect,
        text ? QString::fromUtf16(text, static_cast<qsizetype>(length)) : QString(), dx);
}
int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format) {
    return DrawTextImpl(dc, ToQString(text, length), rect, format, 8);
}
int DrawText(HDC dc, const char16_t* text, int length, RECT* rect, UINT format) {
    return DrawTextImpl(dc, ToQString(text, length), rect, format, 8);
}
int DrawTextEx(HDC dc, const char* text, int length, RECT* rect, UINT format,
               DRAWTEXTPARAMS* params) {
    if (!params)
        return DrawTextImpl(dc, ToQString(text, length), rect, format, 8);
    if (!rect)
        return 0;
    // The margins are taken off a copy, so the caller's rectangle stays unchanged unless
    // DT_CALCRECT is set.
    RECT inner = *rect;
    inner.left += params->iLeftMargin;
    inner.right -= params->iRightMargin;
    const int h = DrawTextImpl(dc, ToQString(text, length), &inner, format,
                               params->iTabLength > 0 ? params->iTabLength : 8);
    if (format & DT_CALCRECT) {
        // The right margin is added back around the measured text. From left 10 with margins 4 and
        // 6 and text 50 wide, inner runs from 14 to 64 and the right edge becomes 70.
        rect->right = inner.right + params->iRightMargin;
        rect->bottom = inner.bottom;
    }
    // Reports the length of the input in bytes, whether or not the text was shortened or clipped.
    params->uiLengthDrawn = static_cast<UINT>(length < 0 && text ? std::strlen(text) : length);
    return h;
}
BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size) {
    return TextExtent(dc, ToQString(text, length), size);
}
BOOL GetTextExtentPoint32(HDC dc, const char16_t* text, int length, SIZE* size) {
    return TextExtent(dc, ToQString(text, length), size);
}

BOOL GetTextMetrics(HDC dc, TEXTMETRICA* tm) {
    if (!dc || !tm)
        return FALSE;
    const QFont f = dc->Font();
    const QFontMetrics fm(f);
    *tm = TEXTMETRICA();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    tm->tmHeight = fm.ascent() + fm.descent();
    // The part of the cell height beyond the em size: ascent 12 and descent 4 with a pixel size of
    // 13 give 3.
    tm->tmInternalLeading = std::max(0, tm->tmHeight - f.pixelSize());
    tm->tmExternalLeading = std::max(0, fm.leading());
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    // Weight, style flags and character set come from the logical font as requested, not from the
    // face Qt found. A weight of 0 is reported as normal, as FontFromLogFont treats it.
    tm->tmWeight = dc->st.font.lfWeight ? dc->st.font.lfWeight : FW_NORMAL;
    tm->tmItalic = dc->st.font.lfItalic;
    tm->tmUnderlined = dc->st.font.lfUnderline;
    tm->tmStruckOut = dc->st.font.lfStrikeOut;
    tm->tmCharSet = dc->st.font.lfCharSet;
    return TRUE;
}
