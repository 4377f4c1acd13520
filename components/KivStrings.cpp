/*
 * Fills placeholders, escapes and quotes text, pads numbers, and fits text to a measured width.
 * The three clipping jobs (cut to one line, wrap, count lines) are written against a measuring
 * callback. The canvas overloads wrap a TCanvas in such a callback and forward to them. Exceptions
 * from measuring are caught in those callback versions, so a failed measurement shows up as a
 * shortened or empty result, not as an error. Wrapping hands its last line to the one-line
 * version, which adds the ellipsis.
 */
#include "components/KivStrings.h"

#include "platform/text/Text.h"

#include <cmath>
#include <stdexcept>

namespace KIVUTILS {

namespace {

void ReplaceAll(std::string& s, const std::string& what, const std::string& with) {
    // An empty search text matches at any position, so the loop below would never end.
    if (what.empty())
        return;
    size_t pos = 0;
    while ((pos = s.find(what, pos)) != std::string::npos) {
        s.replace(pos, what.size(), with);
        // Continue after the inserted text, so a replacement that contains the search text is not
        // expanded again.
        pos += with.size();
    }
}

// The first n code points of a UTF-8 text.
std::string Prefix(const std::string& s, size_t n) {
    return s.substr(0, text::CodePointOffset(s, n));
}

// Code points from..to (1-based, inclusive) of a UTF-8 text.
std::string Mid(const std::string& s, size_t from, size_t to) {
    // Without this check a reversed range could make b - a wrap round to a huge length. `from`
    // must be at least 1.
    if (to < from)
        return std::string();
    const size_t a = text::CodePointOffset(s, from - 1);
    const size_t b = text::CodePointOffset(s, to);
    return s.substr(a, b - a);
}

} // namespace

std::string FormatString(const std::string& format, const std::string& a1, const std::string& a2,
                         const std::string& a3) {
    std::string out = format;
    ReplaceAll(out, "%1", a1);
    ReplaceAll(out, "%2", a2);
    ReplaceAll(out, "%3", a3);
    return out;
}

std::string ConvertToInternetSafe(const std::string& text) {
    std::string out = text;
    ReplaceAll(out, " ", "%20");
    // A line feed becomes an encoded CR LF pair. Characters other than blanks and line feeds pass
    // through unchanged.
    ReplaceAll(out, "\n", "%0d%0a");
    return out;
}

std::string MakeQuotedString(const std::string& text) {
    std::string inner = text;
    // Text that already starts with a quote is unquoted first, so it is not quoted twice: "a""b"
    // becomes a"b here and ends as "a""b" again. Anything after the closing quote is dropped, and
    // a missing closing quote is tolerated.
    if (inner.size() >= 1 && inner.front() == '"') {
        // Dequote: up to the closing quote, doubled quotes made single.
        std::string d;
        size_t i = 1;
        for (; i < inner.size(); ++i) {
            if (inner[i] == '"') {
                if (i + 1 < inner.size() && inner[i + 1] == '"') {
                    d += '"';
                    ++i;
                } else {
                    break;
                }
            } else {
                d += inner[i];
            }
        }
        inner = d;
    }
    std::string out = "\"";
    for (char c : inner) {
        out += c;
        if (c == '"')
            out += '"';
    }
    out += '"';
    return out;
}

std::string LastString(const std::string& text) {
    if (text.size() < 2)
        return text;
    // The scan starts at the second to last character, so a line feed at the very end does not
    // count as a separator and stays in the result: "a\nb\n" gives "b\n".
    for (size_t i = text.size() - 1; i-- > 0;) {
        if (text[i] == '\n')
            return text.substr(i + 1);
    }
    return text;
}

// Accepts a comma or a dot as separator, whatever the locale: "12,5" gives 12 + 5 * 0.1 = 12.5.
// The caller must pass plain digits with at most one separator, as characters are not validated.
double StringToDouble(const std::string& text) {
    double whole = 0;
    double fraction = 0;
    double scale = 0.1;
    bool inFraction = false;
    for (char c : text) {
        if (!inFraction && (c == ',' || c == '.')) {
            inFraction = true;
            continue;
        }
        const int digit = static_cast<unsigned char>(c) - '0';
        if (inFraction) {
            fraction += digit * scale;
            scale /= 10;
        } else {
            whole = whole * 10 + digit;
        }
    }
    return whole + fraction;
}

std::string LongToString(long number, long digits, const std::string& suffix) {
    // With digits -1 a zero is shown as nothing at all, so the suffix is dropped too.
    if (digits == -1 && number == 0)
        return std::string();
    std::string n = std::to_string(number);
    if (digits == 2 && number < 10)
        n = "0" + n;
    else if (digits == 3 && number < 10)
        n = "00" + n;
    else if (digits == 3 && number < 100)
        n = "0" + n;
    return n + suffix;
}

// Pads with zeros on the left, so 42 at width 5 gives "00042". A longer number is never cut.
std::string LongToStr(long number, long width) {
    std::string n = std::to_string(number);
    while (static_cast<long>(n.size()) < width)
        n = "0" + n;
    return n;
}

std::string ClipString(const std::string& text, const TextWidthFunc& measure, long width) {
    try {
        if (measure(text) <= width)
            return text;
        const size_t len = text::CodePointCount(text);
        // Tries the longest prefix first, so the first candidate that fits keeps the most text.
        // The callback runs once per code point dropped.
        for (size_t n = len; n >= 1; --n) {
            std::string candidate = Prefix(text, n) + "...";
            if (measure(candidate) <= width)
                return candidate;
        }
        const std::string first = Prefix(text, 1);
        if (measure(first + "..") <= width)
            return first + "..";
        if (measure(first + ".") <= width)
            return first + ".";
        // Returned even when wider than `width`, so non-empty text keeps its first character.
        return first;
    } catch (...) {
        return std::string();
    }
}

void ClipString(std::vector<std::string>& lines, const std::string& text,
                const TextWidthFunc& measure, long width, long maxLines) {
    const size_t len = text::CodePointCount(text);
    // lineStart counts the code points already consumed by finished lines; lastBlank is the
    // 1-based position of the latest blank.
    size_t lineStart = 0;
    size_t lastBlank = 0;
    try {
        // Code point i (1-based) is a blank?
        std::vector<bool> blank(len + 1, false);
        {
            size_t k = 0;
            for (char c : text) {
                // Continuation bytes do not advance k, which keeps it a code point index rather
                // than a byte index.
                if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++k <= len)
                    blank[k] = c == ' ';
            }
        }
        for (size_t i = 1; i <= len; ++i) {
            if (measure(Mid(text, lineStart + 1, i)) > width) {
                std::string line;
                // Break at a blank if the current line has one, otherwise just before code point
                // i. With room for 5 equal characters, "ab cdef" overflows at i = 6 with lastBlank
                // 3: the line is "ab", the blank is swallowed and the next line starts at "c".
                if (lastBlank > lineStart) {
                    line = Mid(text, lineStart + 1, lastBlank - 1);
                    lineStart = lastBlank;
                } else if (i - 1 > lineStart) {
                    line = Mid(text, lineStart + 1, i - 1);
                    lineStart = i - 1;
                } else {
                    // One character wider than the line still makes progress.
                    line = Mid(text, lineStart + 1, i);
                    lineStart = i;
                }
                lines.push_back(line);
                // Leaves room for one more line, which takes the whole remainder. The count
                // includes lines that were in the list on entry.
                if (maxLines == static_cast<long>(lines.size()) + 1)
                    break;
            }
            if (blank[i])
                lastBlank = i;
        }
    } catch (...) {
    }
    // Also reached after a failed measurement, so the unwrapped rest still yields a line, empty if
    // measuring fails again.
    if (lineStart < len)
        lines.push_back(ClipString(Mid(text, lineStart + 1, len), measure, width));
}

long ClipString(const std::string& text, const TextWidthFunc& measure, long width, long,
                long maxLines) {
    long count = 0;
    try {
        // A width below that of "W" counts as one line instead of being split character by
        // character.
        if (measure(text) <= width || width < measure("W"))
            return 1;
        std::string rest = text;
        while (!rest.empty()) {
            const size_t len = text::CodePointCount(rest);
            size_t n = len;
            // Stopping at n = 1 takes at least one code point per round, so the loop ends even if
            // that character is too wide.
            while (n > 1 && measure(Prefix(rest, n)) > width)
                --n;
            ++count;
            if (count == maxLines)
                return maxLines;
            rest.erase(0, text::CodePointOffset(rest, n));
        }
    } catch (...) {
    }
    return count;
}

namespace {
TextWidthFunc CanvasMeasure(TCanvas* canvas) {
    // Holds the bare pointer, so the canvas must outlive the callback. A null canvas throws only
    // on measuring, inside the callers' try blocks.
    return [canvas](const std::string& s) -> long {
        if (!canvas)
            throw std::runtime_error("no canvas");
        return canvas->TextWidth(s);
    };
}
} // namespace

std::string ClipString(const std::string& text, TCanvas* canvas, long width) {
    return ClipString(text, CanvasMeasure(canvas), width);
}

void ClipString(TStringList* lines, const std::string& text, TCanvas* canvas, long width,
                long maxLines) {
    if (!lines)
        return;
    std::vector<std::string> wrapped;
    // Empty placeholders stand in for the existing entries so that maxLines covers the whole list:
    // with 2 entries and maxLines 4, at most 2 lines are added.
    for (int i = 0; i < lines->Count(); ++i)
        wrapped.push_back(std::string());
    const size_t before = wrapped.size();
    ClipString(wrapped, text, CanvasMeasure(canvas), width, maxLines);
    for (size_t i = before; i < wrapped.size(); ++i)
        lines->Add(wrapped[i]);
}

long ClipString(const std::string& text, TCanvas* canvas, long width, long ignored, long maxLines) {
    return ClipString(text, CanvasMeasure(canvas), width, ignored, maxLines);
}

} // namespace KIVUTILS
