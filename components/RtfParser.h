// Reads an RTF file and flows its plain text, word by word with word wrap, onto a drawing
// target, ignoring all formatting. Also reports the character set that the font table asks
// for. Characters above 127 are decoded with that character set's code page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/graphics/Graphics.h"

// Where the text goes; text handed out is UTF-8.
class RtfTextTarget {
public:
    virtual ~RtfTextTarget() = default;
    virtual int LineWidth() = 0; // width of the drawing area
    virtual int TextWidth(const std::string& text) = 0;
    virtual int TextHeight(const std::string& text) = 0;
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    virtual int FontCharset() = 0;
};

class RFTParser {
public:
    // Error codes, answered negated by ParseFile and ParseText.
    enum Error {
        ecOK = 0,
        ecStackUnderflow = 1, // closing brace without an open group
        ecStackOverflow = 2,  // no room for a saved state
        ecUnmatchedBrace = 3, // the file ends inside a group
        ecInvalidHex = 4,     // invalid hexadecimal digit after \'
        ecBadTable = 5,       // invalid table entry
        ecAssertion = 6,      // invalid input state
        ecEndOfFile = 7,      // the file ends inside a control word
        ecCantOpen = 8,       // the file cannot be opened
    };

    RFTParser();
    ~RFTParser();
    RFTParser(const RFTParser&) = delete;
    RFTParser& operator=(const RFTParser&) = delete;

    // Flows the file's text onto the target. Answers the height of the text drawn (>= 0),
    // or a negative error code (-ecStackUnderflow .. -ecCantOpen); an error is never a size.
    // *charset receives the reported character set on success only.
    int ParseFile(const char* fileName, RtfTextTarget* target, char* charset);
    int ParseText(std::string_view rtf, RtfTextTarget* target, char* charset);
    // Draws with the canvas's current font and colour; the line width is its clip width.
    int ParseFile(const char* fileName, TCanvas* canvas, char* charset);

    // Longest control word and parameter kept; longer ones are read but never match.
    static constexpr size_t kMaxKeyword = 32;
    static constexpr size_t kMaxParamDigits = 10;
    static constexpr size_t kMaxDepth = 65536;

private:
    struct CharProps {
        uint8_t bold = 0, underline = 0, italic = 0;
    };
    struct ParaProps {
        int32_t leftIndent = 0, rightIndent = 0, firstIndent = 0, justification = 0;
    };
    struct SectProps {
        int32_t columns = 0, breakKind = 0, pgnX = 0, pgnY = 0, pgnFormat = 0;
    };
    struct DocProps {
        int32_t pageWidth = 0, pageHeight = 0, marginLeft = 0, marginTop = 0, marginRight = 0,
                marginBottom = 0, pageStart = 0;
        uint8_t facingPages = 0, landscape = 0;
    };
    enum Rds : uint8_t { rdsNorm, rdsSkip };
    enum Ris : uint8_t { risNorm, risBin, risHex };
    struct SavedState {
        CharProps chp;
        ParaProps pap;
        SectProps sep;
        DocProps dop;
        Rds rds;
        Ris ris;
    };
    class Source;

    void Reset();
    int Run(Source& in);
    // Runs over `in` for `target`: the laid-out height, or the error negated.
    int Parse(Source& in, RtfTextTarget* target, char* charset);
    int ParseKeyword(Source& in);
    int Translate(const std::string& keyword, int param, bool hasParam);
    int ApplyProperty(int which, int value);
    int ParseChar(int ch);
    void PrintChar(int ch);
    void FlushWord(bool blank);
    std::string Decode(const std::string& bytes);

    RtfTextTarget* target_ = nullptr;
    int x_ = 4;
    int y_ = 0;
    bool lineHasText_ = false;
    std::string word_;
    int group_ = 0;
    long binCount_ = 0;
    long param_ = 0;
    uint8_t charset_ = 0;
    int fontCharset_ = 0;
    int ansiCodePage_ = 0;
    Rds rds_ = rdsNorm;
    Ris ris_ = risNorm;
    bool skipDestIfUnknown_ = false;
    int hexValue_ = 0;
    int hexDigits_ = 2;
    CharProps chp_;
    ParaProps pap_;
    SectProps sep_;
    DocProps dop_;
    std::vector<SavedState> stack_;
};
