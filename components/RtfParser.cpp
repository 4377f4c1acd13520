/*
 * Reads RTF and lays its text out word by word on a target, returning the height used or a negated
 * error code. Run takes characters from a Source and sends control words through ParseKeyword to
 * Translate, which prints a character, sets a property, skips a group or switches the input mode.
 * Text passes through ParseChar to PrintChar, which gathers a word for FlushWord to decode and
 * draw. Braces save and restore properties, destination and input mode. All this state lives in
 * members, so both entry points call Reset first.
 */
#include "components/RtfParser.h"

#include "platform/text/Text.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <memory>

namespace {

// Decides how Translate reads a table entry's index: as a character code, a property or a special
// action. For a destination the index is not used.
enum Kind { kwChar, kwDest, kwProp, kwSpec };
enum Prop {
    ipropBold,
    ipropItalic,
    ipropUnderline,
    ipropLeftInd,
    ipropRightInd,
    ipropFirstInd,
    ipropCols,
    ipropPgnX,
    ipropPgnY,
    ipropXaPage,
    ipropYaPage,
    ipropXaLeft,
    ipropXaRight,
    ipropYaTop,
    ipropYaBottom,
    ipropPgnStart,
    ipropSbk,
    ipropPgnFormat,
    ipropFacingp,
    ipropLandscape,
    ipropJust,
    ipropMax
};
enum Spec { ipfnBin, ipfnHex, ipfnSkipDest };

// One control word and its effect.
struct Keyword {
    const char* name;
    // Used when the word carries no number, or whenever alwaysDefault is set: \b sets 1 and \b0
    // sets 0, but \qc5 still sets 2.
    int defaultValue;
    bool alwaysDefault;
    Kind kind;
    int index; // property, special action or character code
};

// Searched first to last for an exact, case-sensitive match.
const Keyword kKeywords[] = {
    {"b", 1, false, kwProp, ipropBold},
    {"u", 1, false, kwProp, ipropUnderline},
    {"i", 1, false, kwProp, ipropItalic},
    {"li", 0, false, kwProp, ipropLeftInd},
    {"ri", 0, false, kwProp, ipropRightInd},
    {"fi", 0, false, kwProp, ipropFirstInd},
    {"cols", 1, false, kwProp, ipropCols},
    {"sbknone", 0, true, kwProp, ipropSbk},
    {"sbkcol", 1, true, kwProp, ipropSbk},
    {"sbkeven", 2, true, kwProp, ipropSbk},
    {"sbkodd", 3, true, kwProp, ipropSbk},
    {"sbkpage", 4, true, kwProp, ipropSbk},
    {"pgnx", 0, false, kwProp, ipropPgnX},
    {"pgny", 0, false, kwProp, ipropPgnY},
    {"pgndec", 0, true, kwProp, ipropPgnFormat},
    {"pgnucrm", 1, true, kwProp, ipropPgnFormat},
    {"pgnlcrm", 2, true, kwProp, ipropPgnFormat},
    {"pgnucltr", 3, true, kwProp, ipropPgnFormat},
    {"pgnlcltr", 4, true, kwProp, ipropPgnFormat},
    {"qc", 2, true, kwProp, ipropJust},
    {"ql", 0, true, kwProp, ipropJust},
    {"qr", 1, true, kwProp, ipropJust},
    {"qj", 3, true, kwProp, ipropJust},
    {"paperw", 12240, false, kwProp, ipropXaPage},
    {"paperh", 15480, false, kwProp, ipropYaPage},
    {"margl", 1800, false, kwProp, ipropXaLeft},
    {"margr", 1800, false, kwProp, ipropXaRight},
    {"margt", 1440, false, kwProp, ipropYaTop},
    {"margb", 1440, false, kwProp, ipropYaBottom},
    {"pgnstart", 1, true, kwProp, ipropPgnStart},
    {"facingp", 1, true, kwProp, ipropFacingp},
    {"landscape", 1, true, kwProp, ipropLandscape},
    {"par", 0, false, kwChar, 10},
    {"\n", 0, false, kwChar, 10},
    {"\r", 0, false, kwChar, 10},
    {"tab", 0, false, kwChar, 9},
    {"ldblquote", 0, false, kwChar, '"'},
    {"rdblquote", 0, false, kwChar, '"'},
    {"bin", 0, false, kwSpec, ipfnBin},
    {"*", 0, false, kwSpec, ipfnSkipDest},
    {"'", 0, false, kwSpec, ipfnHex},
    {"author", 0, false, kwDest, 0},
    {"buptim", 0, false, kwDest, 0},
    {"colortbl", 0, false, kwDest, 0},
    {"comment", 0, false, kwDest, 0},
    {"creatim", 0, false, kwDest, 0},
    {"doccomm", 0, false, kwDest, 0},
    {"fonttbl", 0, false, kwDest, 0},
    {"footer", 0, false, kwDest, 0},
    {"footerf", 0, false, kwDest, 0},
    {"footerl", 0, false, kwDest, 0},
    {"footerr", 0, false, kwDest, 0},
    {"footnote", 0, false, kwDest, 0},
    {"ftncn", 0, false, kwDest, 0},
    {"ftnsep", 0, false, kwDest, 0},
    {"ftnsepc", 0, false, kwDest, 0},
    {"header", 0, false, kwDest, 0},
    {"headerf", 0, false, kwDest, 0},
    {"headerl", 0, false, kwDest, 0},
    {"headerr", 0, false, kwDest, 0},
    {"info", 0, false, kwDest, 0},
    {"keywords", 0, false, kwDest, 0},
    {"operator", 0, false, kwDest, 0},
    {"pict", 0, false, kwDest, 0},
    {"printim", 0, false, kwDest, 0},
    {"private1", 0, false, kwDest, 0},
    {"revtim", 0, false, kwDest, 0},
    {"rxe", 0, false, kwDest, 0},
    {"stylesheet", 0, false, kwDest, 0},
    {"subject", 0, false, kwDest, 0},
    {"tc", 0, false, kwDest, 0},
    {"title", 0, false, kwDest, 0},
    {"txe", 0, false, kwDest, 0},
    {"xe", 0, false, kwDest, 0},
    {"{", 0, false, kwChar, '{'},
    {"}", 0, false, kwChar, '}'},
    {"\\", 0, false, kwChar, '\\'},
};
// Catches an entry lost or added by accident; a deliberate change to the table has to update the
// count.
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 77);

} // namespace

// Input with one character of push-back, from a file or from memory.
class RFTParser::Source {
public:
    explicit Source(FILE* f) : file_(f) {}
    explicit Source(std::string_view data) : data_(data) {}
    int Get() {
        if (pushed_ != kNone) {
            const int c = pushed_;
            pushed_ = kNone;
            return c;
        }
        if (file_)
            return std::getc(file_);
        if (pos_ >= data_.size())
            return EOF;
        // Without the cast, a byte of 0xFF could come out as -1 and be taken for EOF.
        return static_cast<unsigned char>(data_[pos_++]);
    }
    // There is one slot only: a second call before the next Get replaces the first character.
    // ParseKeyword pushes back at most one per control word.
    void Unget(int c) { pushed_ = c; }

private:
    // Lies outside what Get can return, so no byte value, nor EOF, can be mistaken for an empty
    // slot.
    static constexpr int kNone = INT_MIN;
    // Borrowed; ParseFile opens and closes it.
    FILE* file_ = nullptr;
    std::string_view data_;
    size_t pos_ = 0;
    int pushed_ = kNone;
};

RFTParser::RFTParser() = default;
RFTParser::~RFTParser() = default;

// Clears what an earlier document left behind, including one that stopped on an error halfway
// through a group.
void RFTParser::Reset() {
    // 4 is the left margin, used again at the start of each new line.
    x_ = 4;
    y_ = 0;
    lineHasText_ = false;
    word_.clear();
    group_ = 0;
    binCount_ = 0;
    param_ = 0;
    charset_ = 0;
    ansiCodePage_ = 0;
    rds_ = rdsNorm;
    ris_ = risNorm;
    skipDestIfUnknown_ = false;
    hexValue_ = 0;
    hexDigits_ = 2;
    chp_ = {};
    pap_ = {};
    sep_ = {};
    dop_ = {};
    stack_.clear();
    // Gives back the memory a deeply nested document may have taken.
    stack_.shrink_to_fit();
}

int RFTParser::ParseFile(const char* fileName, RtfTextTarget* target, char* charset) {
    Reset();
    if (!fileName)
        return -ecCantOpen;
    // Binary mode keeps the byte counts given by \bin true, and the pointer closes the file on
    // every return.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(fileName, "rb"), std::fclose);
    if (!file)
        return -ecCantOpen;
    Source in(file.get());
    return Parse(in, target, charset);
}

int RFTParser::ParseText(std::string_view rtf, RtfTextTarget* target, char* charset) {
    Reset();
    Source in(rtf);
    return Parse(in, target, charset);
}

int RFTParser::Parse(Source& in, RtfTextTarget* target, char* charset) {
    target_ = target;
    const int ec = Run(in);
    if (ec != ecOK)
        return -ec;
    // Written on success only; 0 means that no \fcharset differing from the target's font was met.
    if (charset)
        *charset = static_cast<char>(charset_);
    // y_ is the top of the current line, so a line holding text adds its own height: with a height
    // of 16 and text on the second line, 16 + 16 = 32. Without a target the result is 0.
    return lineHasText_ ? y_ + (target_ ? target_->TextHeight("L") : 0) : y_;
}

int RFTParser::Run(Source& in) {
    // Taken before parsing, because ParseKeyword compares each \fcharset with it.
    fontCharset_ = target_ ? target_->FontCharset() : 0;
    int ch;
    while ((ch = in.Get()) != EOF) {
        if (group_ < 0)
            return ecStackUnderflow;
        // Has to come before the switch, as braces and backslashes inside binary data are not
        // syntax.
        if (ris_ == risBin) {
            if (int ec = ParseChar(ch))
                return ec;
            continue;
        }
        switch (ch) {
        case '{':
            // Bounds the memory that endless opening braces could claim.
            if (stack_.size() >= kMaxDepth)
                return ecStackOverflow;
            // rds_ is saved but not reset, so groups nested in a skipped destination are skipped
            // too. The unfinished word is not part of the saved state, so a word may run across a
            // brace: a{\b b} prints as "ab".
            stack_.push_back({chp_, pap_, sep_, dop_, rds_, ris_});
            ris_ = risNorm;
            ++group_;
            break;
        case '}': {
            if (stack_.empty())
                return ecStackUnderflow;
            // The reference is into the stack itself, so every field must be copied before
            // pop_back.
            const SavedState& s = stack_.back();
            chp_ = s.chp;
            pap_ = s.pap;
            sep_ = s.sep;
            dop_ = s.dop;
            rds_ = s.rds;
            ris_ = s.ris;
            stack_.pop_back();
            --group_;
            break;
        }
        case '\\':
            if (int ec = ParseKeyword(in))
                return ec;
            break;
        // Raw line breaks in the source are only layout of the file; a new line in the text comes
        // from \par or from a backslash before the break.
        case '\r':
        case '\n':
            break;
        default:
            if (ris_ == risNorm) {
                if (int ec = ParseChar(ch))
                    return ec;
            } else if (ris_ != risHex) {
                return ecAssertion;
            } else {
                const int digit = text::HexDigit(static_cast<char>(ch));
                if (digit < 0)
                    return ecInvalidHex;
                // For \'e9 the first digit gives 14 and the second 14 * 16 + 9 = 233, which then
                // goes on as one character.
                hexValue_ = hexValue_ * 16 + digit;
                if (--hexDigits_ == 0) {
                    const int value = hexValue_;
                    hexValue_ = 0;
                    hexDigits_ = 2;
                    ris_ = risNorm;
                    if (int ec = ParseChar(value))
                        return ec;
                }
            }
            break;
        }
    }
    if (group_ < 0)
        return ecStackUnderflow;
    // The input ended with a group still open.
    if (group_ > 0)
        return ecUnmatchedBrace;
    // The last word counts even without a blank or line break after it.
    if (!word_.empty())
        FlushWord(false);
    return ecOK;
}

// Called just after a backslash; reads the word, an optional sign and number, and the delimiter,
// then passes them to Translate. Input that ends inside any of these is an error.
int RFTParser::ParseKeyword(Source& in) {
    int ch = in.Get();
    if (ch == EOF)
        return ecEndOfFile;
    // A non-letter is a complete control word by itself, such as \{ or \*, and takes neither a
    // number nor a trailing blank.
    if (!std::isalpha(ch)) {
        return Translate(std::string(1, static_cast<char>(ch)), 0, false);
    }
    std::string keyword;
    bool tooLong = false;
    while (std::isalpha(ch)) {
        // Surplus letters are still consumed, so reading resumes after the word and not in its
        // middle.
        if (keyword.size() < kMaxKeyword)
            keyword += static_cast<char>(ch);
        else
            tooLong = true;
        ch = in.Get();
        if (ch == EOF)
            return ecEndOfFile;
    }
    bool negative = false;
    if (ch == '-') {
        negative = true;
        ch = in.Get();
        if (ch == EOF)
            return ecEndOfFile;
    }
    bool hasParam = false;
    long value = 0;
    size_t digits = 0;
    while (std::isdigit(ch)) {
        hasParam = true;
        // Digits beyond the bound are read but saturate the value.
        if (digits++ < kMaxParamDigits)
            value = value * 10 + (ch - '0');
        // The clamp makes the casts to int below fit, for the negated value as well.
        if (value > INT_MAX || digits > kMaxParamDigits)
            value = INT_MAX;
        ch = in.Get();
        if (ch == EOF)
            return ecEndOfFile;
    }
    // One blank belongs to the control word and is swallowed; any other character is the start of
    // what follows and goes back.
    if (ch != ' ')
        in.Unget(ch);
    // Holds the number without its sign; Translate reads it as the byte count of \bin.
    param_ = value;
    const int param = negative ? -static_cast<int>(value) : static_cast<int>(value);
    if (tooLong) {
        // Can match no table entry: an unknown word.
        if (skipDestIfUnknown_)
            rds_ = rdsSkip;
        skipDestIfUnknown_ = false;
        return ecOK;
    }
    // Handled before Translate because these words sit in the font table, whose text is skipped.
    // The last charset that is neither 0 nor the target font's own wins.
    if (keyword == "fcharset" && hasParam && param != 0 && param != fontCharset_)
        charset_ = static_cast<uint8_t>(param);
    if (keyword == "ansicpg" && hasParam && param > 0)
        ansiCodePage_ = param;
    return Translate(keyword, param, hasParam);
}

// Looks the word up and carries out its entry. An unknown word has no effect, unless \* came just
// before it.
int RFTParser::Translate(const std::string& keyword, int param, bool hasParam) {
    const Keyword* found = nullptr;
    for (const Keyword& k : kKeywords) {
        if (keyword == k.name) {
            found = &k;
            break;
        }
    }
    if (!found) {
        // The word after \* names a destination this parser does not know, so the rest of the
        // group is dropped.
        if (skipDestIfUnknown_)
            rds_ = rdsSkip;
        skipDestIfUnknown_ = false;
        return ecOK;
    }
    skipDestIfUnknown_ = false;
    switch (found->kind) {
    case kwChar:
        // Goes through ParseChar so that skipped destinations swallow these characters too.
        return ParseChar(found->index);
    case kwDest:
        // Lasts until the closing brace of the group restores the saved value.
        rds_ = rdsSkip;
        return ecOK;
    case kwProp:
        if (rds_ == rdsSkip)
            return ecOK;
        return ApplyProperty(found->index,
                             hasParam && !found->alwaysDefault ? param : found->defaultValue);
    case kwSpec:
        if (found->index == ipfnBin) {
            // Binary data is passed over even inside a skipped destination.
            if (param_ > 0) {
                // Run now passes the next binCount_ bytes straight to ParseChar. A count of zero
                // must not enter this mode, since ParseChar would take one byte before noticing.
                ris_ = risBin;
                binCount_ = param_;
            }
            return ecOK;
        }
        if (rds_ == rdsSkip)
            return ecOK;
        if (found->index == ipfnHex)
            ris_ = risHex;
        else if (found->index == ipfnSkipDest)
            skipDestIfUnknown_ = true;
        else
            return ecBadTable;
        return ecOK;
    }
    return ecBadTable;
}

// Stores a value in one of the four property structs that Run saves at an opening brace and
// restores at the closing one, so a change ends with its group.
int RFTParser::ApplyProperty(int which, int value) {
    switch (which) {
    case ipropBold:
        chp_.bold = static_cast<uint8_t>(value);
        break;
    case ipropUnderline:
        chp_.underline = static_cast<uint8_t>(value);
        break;
    case ipropItalic:
        chp_.italic = static_cast<uint8_t>(value);
        break;
    case ipropLeftInd:
        pap_.leftIndent = value;
        break;
    case ipropRightInd:
        pap_.rightIndent = value;
        break;
    case ipropFirstInd:
        pap_.firstIndent = value;
        break;
    case ipropJust:
        pap_.justification = value;
        break;
    case ipropCols:
        sep_.columns = value;
        break;
    case ipropSbk:
        sep_.breakKind = value;
        break;
    case ipropPgnX:
        sep_.pgnX = value;
        break;
    case ipropPgnY:
        sep_.pgnY = value;
        break;
    case ipropPgnFormat:
        sep_.pgnFormat = value;
        break;
    case ipropXaPage:
        dop_.pageWidth = value;
        break;
    case ipropYaPage:
        dop_.pageHeight = value;
        break;
    case ipropXaLeft:
        dop_.marginLeft = value;
        break;
    case ipropXaRight:
        dop_.marginRight = value;
        break;
    case ipropYaTop:
        dop_.marginTop = value;
        break;
    case ipropYaBottom:
        dop_.marginBottom = value;
        break;
    case ipropPgnStart:
        dop_.pageStart = value;
        break;
    case ipropFacingp:
        dop_.facingPages = static_cast<uint8_t>(value);
        break;
    case ipropLandscape:
        dop_.landscape = static_cast<uint8_t>(value);
        break;
    // A new property in the table needs a case above, or documents using it fail with ecBadTable.
    default:
        return ecBadTable;
    }
    return ecOK;
}

int RFTParser::ParseChar(int ch) {
    // Counts the byte in hand: after \bin3 the counter goes 2, 1, 0, and the third byte ends
    // binary mode while still being treated as data.
    if (ris_ == risBin && --binCount_ <= 0)
        ris_ = risNorm;
    if (rds_ == rdsSkip)
        return ecOK;
    PrintChar(ch & 0xFF);
    return ecOK;
}

// Converts a whole word to UTF-8 at once, so a character made of several bytes is not split. Plain
// ASCII is returned as it is.
std::string RFTParser::Decode(const std::string& bytes) {
    bool ascii = true;
    for (char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return bytes;
    // The charset found in the document takes precedence over that of the target's font.
    const unsigned charset = charset_ ? charset_ : static_cast<unsigned>(fontCharset_);
    unsigned codePage = 0;
    if (charset != 1) // DEFAULT_CHARSET names no code page of its own
        codePage = text::CharsetToCodePage(charset);
    // The code page from \ansicpg counts only when the charset is 0; a specific charset overrides
    // it.
    if (charset == 0 && ansiCodePage_ > 0)
        codePage = static_cast<unsigned>(ansiCodePage_);
    // Windows-1252 stands in at each stage: when no code page is known, when it has no name, and
    // below when decoding fails.
    std::string name = text::CodePageName(codePage ? codePage : 1252);
    if (name.empty())
        name = "windows-1252";
    if (auto decoded = text::DecodeToUtf8(bytes, name))
        return *decoded;
    return text::DecodeToUtf8(bytes, "windows-1252").value_or(std::string());
}

// Draws the collected word and moves x_ past it. The blank is attached to the word, so its width
// counts both for wrapping and for where the next word starts.
void RFTParser::FlushWord(bool blank) {
    if (blank)
        word_ += ' ';
    const std::string shown = Decode(word_);
    // Cleared before the target check, so a run without a target does not pile up text.
    word_.clear();
    if (!target_)
        return;
    const int width = target_->TextWidth(shown);
    // Leaves 4 units free on the right: at x_ = 150 with a line width of 200, a word 46 wide makes
    // exactly 200 and wraps. A word wider than the line is not split but drawn on a new line.
    if (x_ + width + 4 < target_->LineWidth()) {
        target_->TextOut(x_, y_, shown);
    } else {
        x_ = 4;
        y_ += target_->TextHeight(shown);
        target_->TextOut(x_, y_, shown);
    }
    x_ += width;
    lineHasText_ = true;
}

// Collects characters into word_ until a blank or a line break (10) ends the word.
void RFTParser::PrintChar(int ch) {
    if (ch != ' ' && ch != 10) {
        word_ += static_cast<char>(ch);
        return;
    }
    if (word_.empty()) {
        y_ += target_ ? target_->TextHeight("L") : 0;
        x_ = 4;
        lineHasText_ = false;
        return;
    }
    FlushWord(ch == ' ');
    // The move comes after the flush, so the word stays on the line it ends. The new line has no
    // text yet, and Parse adds no height for it.
    if (ch == 10) {
        y_ += target_ ? target_->TextHeight("L") : 0;
        x_ = 4;
        lineHasText_ = false;
    }
}

namespace {
// Lets the parser draw on a TCanvas. It borrows the canvas and lives only for the length of one
// ParseFile call.
class CanvasTarget : public RtfTextTarget {
public:
    explicit CanvasTarget(TCanvas* canvas) : canvas_(canvas) {}
    // Words wrap at the width of the clip rectangle.
    int LineWidth() override { return canvas_->ClipRect().Width(); }
    int TextWidth(const std::string& t) override { return canvas_->TextWidth(t); }
    int TextHeight(const std::string& t) override { return canvas_->TextHeight(t); }
    void TextOut(int x, int y, const std::string& t) override { canvas_->TextOut(x, y, t); }
    int FontCharset() override { return canvas_->Font()->Charset(); }

private:
    TCanvas* canvas_;
};
} // namespace

int RFTParser::ParseFile(const char* fileName, TCanvas* canvas, char* charset) {
    // The cast selects the other overload; a bare nullptr would fit both pointer types and be
    // ambiguous.
    if (!canvas)
        return ParseFile(fileName, static_cast<RtfTextTarget*>(nullptr), charset);
    CanvasTarget target(canvas);
    return ParseFile(fileName, &target, charset);
}
