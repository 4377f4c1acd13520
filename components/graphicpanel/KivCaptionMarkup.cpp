#include "components/graphicpanel/KivCaptionMarkup.h"

#include "platform/text/Text.h"

namespace {

char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

std::u16string LowerCopy(const std::u16string& s) {
    std::u16string r(s);
    for (auto& c : r)
        c = Lower(c);
    return r;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Hexadecimal RRGGBB (up to eight digits, as the number reader takes them); false when the
// value holds anything else.
bool ReadHex(const std::u16string& v, uint32_t& out) {
    size_t b = 0, e = v.size();
    while (b < e && IsBlank(v[b]))
        ++b;
    while (e > b && IsBlank(v[e - 1]))
        --e;
    if (b == e || e - b > 8)
        return false;
    uint32_t n = 0;
    for (size_t i = b; i < e; ++i) {
        char16_t c = Lower(v[i]);
        uint32_t d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else
            return false;
        n = n << 4 | d;
    }
    out = n;
    return true;
}

// Removes [at, at + n) from the text and keeps the spans found so far on the same characters
// (nested tags would otherwise leave them pointing past their words).
void EraseKeepingSpans(TKivCaptionMarkup& m, std::u16string& lower, size_t at, size_t n) {
    m.Text.erase(at, n);
    lower.erase(at, n);
    const int a = static_cast<int>(at), e = static_cast<int>(at + n);
    for (auto& s : m.Spans) {
        const int sb = s.Start, se = s.Start + s.Length;
        auto map = [&](int x) { return x <= a ? x : (x >= e ? x - (e - a) : a); };
        s.Start = map(sb);
        s.Length = map(se) - s.Start;
    }
}

} // namespace

TKivCaptionMarkup ParseCaptionMarkup(const std::u16string& caption) {
    static const std::u16string kOpen = u"<font ";
    static const std::u16string kClose = u"</font>";
    static const std::u16string kUnderline = u"style=\"text-decoration:underline\"";
    static const std::u16string kColor = u"color=\"#";

    TKivCaptionMarkup out;
    out.Text = caption.substr(0, KivCaptionMaxLength);
    std::u16string lower = LowerCopy(out.Text);
    size_t from = 0;
    for (size_t tags = 0; tags < KivCaptionMaxTags; ++tags) {
        const size_t pos = lower.find(kOpen, from);
        if (pos == std::u16string::npos)
            break;
        const size_t gt = lower.find(u'>', pos + kOpen.size());
        if (gt == std::u16string::npos)
            break; // an opening tag that never ends is text
        std::u16string tag;
        for (size_t i = pos; i <= gt; ++i)
            if (lower[i] != u' ')
                tag += lower[i];
        TKivCaptionSpan span;
        span.Underline = tag.find(kUnderline) != std::u16string::npos;
        if (size_t c = tag.find(kColor); c != std::u16string::npos) {
            const size_t vb = c + kColor.size();
            const size_t q = tag.find(u'"', vb);
            if (q == std::u16string::npos)
                break; // unterminated value: the rest stays as it stands
            uint32_t rgb = 0;
            if (ReadHex(tag.substr(vb, q - vb), rgb)) {
                span.HasColor = true;
                span.Color = 0xFF000000u | (rgb & 0xFFFFFFu);
            }
        }
        EraseKeepingSpans(out, lower, pos, gt - pos + 1);
        // Removing a tag can join text into a new one; it starts at most five units back.
        from = pos >= kOpen.size() - 1 ? pos - (kOpen.size() - 1) : 0;
        const size_t close = lower.find(kClose, pos);
        if (close == std::u16string::npos)
            continue;
        EraseKeepingSpans(out, lower, close, kClose.size());
        span.Start = static_cast<int>(pos);
        span.Length = static_cast<int>(close - pos);
        out.Spans.push_back(span);
    }
    return out;
}

TKivCaptionMarkup ParseCaptionMarkup(const std::string& utf8Caption) {
    return ParseCaptionMarkup(text::Utf8ToUtf16(utf8Caption));
}
