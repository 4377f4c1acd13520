/*
 * Converts text between UTF-8, UTF-16 and named charsets, maps code page numbers to names, and
 * handles slash-separated paths and ASCII case. The UTF-8 readers share one decoder, NextUtf8, so
 * conversion, counting and offsets agree on where a code point ends and what a malformed byte is
 * worth. Charset conversion first brings the name to one spelling, handles UTF-8 itself and gives
 * the rest to iconv in pieces, resuming after each byte or character that fails. The functions
 * keep no state between calls; an iconv descriptor lives only for the conversion that opened it.
 */
#include "platform/text/Text.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <vector>

namespace text {

namespace {

// Writes the shortest form of cp without checking it, so callers pass a valid code point such as
// NextUtf8 returns. The lead byte holds the top bits and each later byte six more: U+20AC gives
// 0xE0 | 0x2 = E2, then 82, then AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one code point at `i`, advancing it; invalid sequences give U+FFFD and skip one byte.
char32_t NextUtf8(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    // The smallest value that needs this length; anything below it is an overlong form.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    // The whole sequence must lie inside the view before its later bytes are read; a lone C3 at
    // the end stops here.
    if (i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is given up, so the byte that broke the sequence is decoded
            // afresh: C3 41 gives U+FFFD and then 'A'.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // C0 AF decodes to 2F, below the 80 that two bytes require, and ED A0 80 to D800, a surrogate;
    // both are refused although their bit patterns fit.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

// Gives the spelling that callers compare with and hand to iconv: lower case, without outer
// blanks. "CP1251" becomes "cp1251", then "windows-1251" through its number, and "cp65001" becomes
// "utf-8".
std::string NormaliseCharset(std::string_view name) {
    std::string n = AsciiLower(name);
    while (!n.empty() && (n.back() == ' ' || n.back() == '\t'))
        n.pop_back();
    while (!n.empty() && (n.front() == ' ' || n.front() == '\t'))
        n.erase(n.begin());
    if (n.rfind("cp", 0) == 0 && n.size() > 2 && isdigit(static_cast<unsigned char>(n[2]))) {
        const std::string mapped = CodePageName(static_cast<unsigned>(std::stoul(n.substr(2))));
        // A number missing from the table keeps its "cp" name, so iconv still gets to try it.
        if (!mapped.empty())
            return mapped;
    }
    if (n == "utf8")
        return "utf-8";
    return n;
}

struct Iconv {
    iconv_t cd;
    explicit Iconv(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok())
            iconv_close(cd);
    }
    // iconv_open reports failure with -1 rather than null; cd may be used or closed only when this
    // holds.
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
    // Appends what returns the output to its initial shift state.
    void Finish(std::vector<char>& buf, std::string& out) {
        char* o = buf.data();
        size_t oLeft = buf.size();
        iconv(cd, nullptr, nullptr, &o, &oLeft);
        out.append(buf.data(), buf.size() - oLeft);
    }
};

} // namespace

namespace {

// Eight bytes at `p` hold only ASCII.
bool AsciiWord(const char* p) {
    uint64_t w;
    // memcpy reads the word from any alignment; the caller guarantees eight bytes.
    std::memcpy(&w, p, sizeof w);
    // The mask picks the top bit of each byte, which is set in every byte of a multi-byte
    // sequence, so byte order does not matter.
    return (w & 0x8080808080808080ull) == 0;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    // Never more units than bytes: a sequence of n bytes gives at most n units.
    std::u16string out(utf8.size(), u'\0');
    char16_t* o = out.data();
    const char* p = utf8.data();
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        // Runs of ASCII, the bulk of markup and Base64, are widened without decoding.
        while (i + 8 <= n && AsciiWord(p + i)) {
            for (int k = 0; k < 8; ++k)
                *o++ = static_cast<unsigned char>(p[i + k]);
            i += 8;
        }
        // The fast loop may have stopped exactly at the end: eight ASCII bytes leave i == n, and
        // p[i] would lie past the view.
        if (i >= n)
            break;
        if (static_cast<unsigned char>(p[i]) < 0x80) {
            *o++ = static_cast<unsigned char>(p[i++]);
            continue;
        }
        // Moves i by one on malformed input and by the whole sequence otherwise, so the loop
        // advances and the size bound holds.
        const char32_t cp = NextUtf8(utf8, i);
        if (cp >= 0x10000) {
            // U+1F600 gives v = F600, so the halves are D800 + 3D = D83D and DC00 + 200 = DE00.
            const char32_t v = cp - 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (v >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            *o++ = static_cast<char16_t>(cp);
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    // The exact length first, so the text is written once into its final buffer.
    const size_t n = utf16.size();
    size_t length = 0;
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = utf16[i];
        if (c < 0x80) {
            length += 1;
        } else if (c < 0x800) {
            length += 2;
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && utf16[i + 1] >= 0xDC00 &&
                   utf16[i + 1] <= 0xDFFF) {
            length += 4;
            ++i;
        } else {
            length += 3; // other units, lone surrogates (U+FFFD) included
        }
    }
    std::string out(length, '\0');
    char* o = out.data();
    // This pass must sort units exactly as the counting pass did, because it writes through a bare
    // pointer into a buffer of that size.
    for (size_t i = 0; i < n; ++i) {
        char32_t cp = utf16[i];
        if (cp < 0x80) {
            *o++ = static_cast<char>(cp);
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x800) {
            *o++ = static_cast<char>(0xC0 | (cp >> 6));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (cp >> 12));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (cp >> 18));
            *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// A malformed byte counts as one, matching the U+FFFD it becomes, so an 'a' followed by a lone C3
// counts two.
size_t CodePointCount(std::string_view utf8) {
    size_t n = 0;
    for (size_t i = 0; i < utf8.size(); ++n)
        NextUtf8(utf8, i);
    return n;
}

// Walks from the start, so the cost grows with index; in "Aé€" index 2 gives 1 + 2 = 3.
size_t CodePointOffset(std::string_view utf8, size_t index) {
    size_t i = 0;
    for (size_t n = 0; n < index && i < utf8.size(); ++n)
        NextUtf8(utf8, i);
    return i;
}

std::optional<std::string> DecodeToUtf8(std::string_view bytes, std::string_view charset) {
    const std::string from = NormaliseCharset(charset);
    if (from == "utf-8") {
        // Validate: invalid bytes become U+FFFD like every other decoder here.
        std::string out;
        out.reserve(bytes.size());
        for (size_t i = 0; i < bytes.size();)
            AppendUtf8(out, NextUtf8(bytes, i));
        return out;
    }
    Iconv cv("UTF-8", from.c_str());
    if (!cv.ok())
        return std::nullopt;
    std::string out;
    std::vector<char> buf(4096);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* o = buf.data();
        size_t oLeft = buf.size();
        const size_t r = iconv(cv.cd, &in, &inLeft, &o, &oLeft);
        // iconv may stop on an error after producing output, so what it wrote is kept before the
        // error is handled.
        out.append(buf.data(), buf.size() - oLeft);
        if (r == static_cast<size_t>(-1)) {
            // A full buffer is no failure: in and inLeft are already past what was converted, and
            // the next round starts with an empty buffer.
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (truncated): one replacement character per bad byte.
            out += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
            iconv(cv.cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    cv.Finish(buf, out);
    return out;
}

std::optional<std::string> EncodeFromUtf8(std::string_view utf8, std::string_view charset,
                                          char fallback) {
    const std::string to = NormaliseCharset(charset);
    // UTF-8 to UTF-8 only turns malformed bytes into U+FFFD, and fallback is not used; the
    // dereference holds because that branch of DecodeToUtf8 returns a value.
    if (to == "utf-8")
        return *DecodeToUtf8(utf8, "utf-8");
    Iconv cv(to.c_str(), "UTF-8");
    if (!cv.ok())
        return std::nullopt;
    std::string out;
    std::vector<char> buf(4096);
    // Convert one code point at a time so an unmappable character costs only itself.
    size_t i = 0;
    while (i < utf8.size()) {
        const size_t start = i;
        // Serves only to find where the sequence ends; iconv gets the original bytes, so a
        // malformed byte fails there and turns into fallback.
        NextUtf8(utf8, i);
        char* in = const_cast<char*>(utf8.data() + start);
        size_t inLeft = i - start;
        char* o = buf.data();
        size_t oLeft = buf.size();
        if (iconv(cv.cd, &in, &inLeft, &o, &oLeft) == static_cast<size_t>(-1)) {
            out += fallback;
            iconv(cv.cd, nullptr, nullptr, nullptr, nullptr);
            continue;
        }
        out.append(buf.data(), buf.size() - oLeft);
    }
    cv.Finish(buf, out);
    return out;
}

// Names are lower case, and "utf-8" is spelled as DecodeToUtf8 and EncodeFromUtf8 compare it. A
// name need not follow its number: 936 is "gbk" and 28605 is "iso-8859-15".
std::string CodePageName(unsigned codePage) {
    switch (codePage) {
    case 437:
        return "cp437";
    case 708:
        return "iso-8859-6";
    case 737:
        return "cp737";
    case 775:
        return "cp775";
    case 850:
        return "cp850";
    case 852:
        return "cp852";
    case 855:
        return "cp855";
    case 857:
        return "cp857";
    case 860:
        return "cp860";
    case 861:
        return "cp861";
    case 862:
        return "cp862";
    case 863:
        return "cp863";
    case 864:
        return "cp864";
    case 865:
        return "cp865";
    case 866:
        return "cp866";
    case 869:
        return "cp869";
    case 874:
        return "cp874";
    case 932:
        return "cp932";
    case 936:
        return "gbk";
    case 949:
        return "cp949";
    case 950:
        return "big5";
    case 1200:
        return "utf-16le";
    case 1201:
        return "utf-16be";
    case 1250:
        return "windows-1250";
    case 1251:
        return "windows-1251";
    case 1252:
        return "windows-1252";
    case 1253:
        return "windows-1253";
    case 1254:
        return "windows-1254";
    case 1255:
        return "windows-1255";
    case 1256:
        return "windows-1256";
    case 1257:
        return "windows-1257";
    case 1258:
        return "windows-1258";
    case 10000:
        return "macintosh";
    case 20866:
        return "koi8-r";
    case 21866:
        return "koi8-u";
    case 28591:
        return "iso-8859-1";
    case 28592:
        return "iso-8859-2";
    case 28595:
        return "iso-8859-5";
    case 28597:
        return "iso-8859-7";
    case 28605:
        return "iso-8859-15";
    case 65001:
        return "utf-8";
    default:
        return {};
    }
}

// The result can be passed to CodePageName: 204 gives 1251, then "windows-1251", while the 0 for
// an unknown charset gives an empty name.
unsigned CharsetToCodePage(unsigned charset) {
    switch (charset) {
    case 0:
        return 1252; // ANSI
    case 77:
        return 10000; // Mac
    case 128:
        return 932; // Shift JIS
    case 129:
        return 949; // Hangul
    case 134:
        return 936; // GB2312
    case 136:
        return 950; // Big5
    case 161:
        return 1253; // Greek
    case 162:
        return 1254; // Turkish
    case 163:
        return 1258; // Vietnamese
    case 177:
        return 1255; // Hebrew
    case 178:
        return 1256; // Arabic
    case 186:
        return 1257; // Baltic
    case 204:
        return 1251; // Cyrillic
    case 222:
        return 874; // Thai
    case 238:
        return 1250; // Eastern European
    case 254:
        return 437; // PC 437
    case 255:
        return 850; // OEM
    default:
        return 0;
    }
}

std::string ToPosixPath(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

std::string PathJoin(std::string_view a, std::string_view b) {
    std::string left = ToPosixPath(a);
    std::string right = ToPosixPath(b);
    // An empty side adds no separator, so joining "a" onto nothing does not make the absolute
    // "/a".
    if (left.empty())
        return right;
    if (right.empty())
        return left;
    // Stops at one character so that the root "/" survives.
    while (left.size() > 1 && left.back() == '/')
        left.pop_back();
    size_t skip = 0;
    while (skip < right.size() && right[skip] == '/')
        ++skip;
    if (left == "/")
        return left + right.substr(skip);
    return left + "/" + right.substr(skip);
}

// Only '/' separates, so a path with backslashes has to go through ToPosixPath first to be split
// at them.
std::vector<std::string> PathSteps(std::string_view path) {
    std::vector<std::string> steps;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            steps.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return steps;
}

// Bytes of multi-byte UTF-8 sequences lie outside A..Z and pass unchanged, whatever the locale.
// The length stays the same, so EqualsNoCase can compare sizes first; letters beyond ASCII, such
// as "É" and "é", stay different there.
std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::u16string AsciiLower(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

} // namespace text
