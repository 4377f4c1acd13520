/*
 * Renders tagged text into a cached bitmap and makes its links clickable. GenerateBitmap resets
 * the link records, lets CreateStringList wrap the text and passes each line to DrawOneString,
 * which hands every "<" to ApplyTag to change fonts or open and close links. Paint generates the
 * bitmap when there is none, turns its white to transparent and puts it over the skin picture. The
 * mouse handlers look up links in the rectangles recorded while drawing, so hit testing depends on
 * an earlier rendering. A change that affects the drawn text has to drop the bitmap as well as
 * invalidate.
 */
#include "components/graphicpanel/KivRichEdit.h"

#include <algorithm>

#include <QDesktopServices>
#include <QUrl>

#include "components/KivDrawUtils.h"
#include "platform/skin/SkinRecords.h"

namespace {

constexpr TColor kLinkNormalColor = 0xFF0000; // blue, in blue-green-red order
constexpr TColor kLinkActiveColor = 0x0000FF; // red

struct StyleTag {
    const char* text;
    int font; // 0 text, 1 link normal, 2 link active
    TFontStyle style;
    bool on;
};

// Each text includes its closing ">", so "<b>" cannot match the start of "<br>". An off tag
// removes its one style and leaves the others of that font in place.
const StyleTag kStyleTags[] = {
    {"<b>", 0, fsBold, true},        {"<~b>", 0, fsBold, false},
    {"<i>", 0, fsItalic, true},      {"<~i>", 0, fsItalic, false},
    {"<u>", 0, fsUnderline, true},   {"<~u>", 0, fsUnderline, false},
    {"<s>", 0, fsStrikeOut, true},   {"<~s>", 0, fsStrikeOut, false},
    {"<lnb>", 1, fsBold, true},      {"<~lnb>", 1, fsBold, false},
    {"<lni>", 1, fsItalic, true},    {"<~lni>", 1, fsItalic, false},
    {"<lnu>", 1, fsUnderline, true}, {"<~lnu>", 1, fsUnderline, false},
    {"<lns>", 1, fsStrikeOut, true}, {"<~lns>", 1, fsStrikeOut, false},
    {"<lab>", 2, fsBold, true},      {"<~lab>", 2, fsBold, false},
    {"<lai>", 2, fsItalic, true},    {"<~lai>", 2, fsItalic, false},
    {"<lau>", 2, fsUnderline, true}, {"<~lau>", 2, fsUnderline, false},
    {"<las>", 2, fsStrikeOut, true}, {"<~las>", 2, fsStrikeOut, false},
};

// compare shortens the range at the end of the string, so a tag that is cut off there does not
// match. pos must not exceed the string's size, or compare throws.
bool At(const std::string& s, size_t pos, const char* tag) {
    return s.compare(pos, std::char_traits<char>::length(tag), tag) == 0;
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The font fields of the pack's records that carry a font; false for records without one.
bool SkinFontOf(const TspDataSkinControl* r, int& height, TFontStyles& style, TColor& color,
                TColor& active) {
    // Label and panel records have no active colour, so a link font loaded from one of them gets
    // 0, black, when active.
    active = 0;
    if (auto* s = dynamic_cast<const TspDataSkinStdLabelControl*>(r)) {
        height = s->FontHeight, style = s->FontStyle, color = s->FontColor;
        active = s->ActiveFontColor;
        return true;
    }
    if (auto* s = dynamic_cast<const TspDataSkinLabelControl*>(r)) {
        height = s->FontHeight, style = s->FontStyle, color = s->FontColor;
        return true;
    }
    if (auto* s = dynamic_cast<const TspDataSkinButtonControl*>(r)) {
        height = s->FontHeight, style = s->FontStyle, color = s->FontColor;
        active = s->ActiveFontColor;
        return true;
    }
    if (auto* s = dynamic_cast<const TspDataSkinCheckRadioControl*>(r)) {
        height = s->FontHeight, style = s->FontStyle, color = s->FontColor;
        active = s->ActiveFontColor;
        return true;
    }
    if (auto* s = dynamic_cast<const TspDataSkinPanelControl*>(r)) {
        height = s->FontHeight, style = s->FontStyle, color = s->FontColor;
        return true;
    }
    return false;
}

QImage WhiteToTransparent(const QImage& src) {
    // The conversion guarantees 32 bits a pixel, which the cast to QRgb below relies on, and
    // leaves the source image as it was.
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((row[x] & 0x00FFFFFFu) == 0x00FFFFFFu)
                row[x] = 0;
    }
    return img;
}

} // namespace

// Shared by all controls of this class. When set, it takes the place of DefaultOpenLink for link
// clicks.
std::function<void(const std::string&)> TKivRichEdit::OpenLinkHook;

void TKivRichEdit::DefaultOpenLink(const std::string& Target) {
    // Link targets come from text that skins and language files supply: hand only web and
    // mail addresses to the desktop, never a program or a file to run.
    const QUrl url = QUrl::fromUserInput(QString::fromStdString(Target));
    const QString scheme = url.scheme().toLower();
    // fromUserInput turns an absolute file path into a file URL, which fails this test. A rejected
    // target is ignored without any message.
    if (url.isValid() && (scheme == "http" || scheme == "https" || scheme == "mailto"))
        QDesktopServices::openUrl(url);
}

TKivRichEdit::TKivRichEdit(TComponent* AOwner) : TspGraphicSkinControl(AOwner) {
    AlphaBlend = true;
    FSkinDataName = "label";
    linkNormalFont_.Color = kLinkNormalColor;
    linkActiveFont_.Color = kLinkActiveColor;
}

TKivRichEdit::~TKivRichEdit() = default;

// Tags change the three font states as they are drawn, and a "<b>" that is not closed leaves its
// font bold. The states are therefore put back to their defaults before the new text, and LoadSkin
// then lays the skin's values over them.
void TKivRichEdit::SetText(const std::string& Value) {
    if (Value == richText_)
        return;
    richText_ = Value;
    textFont_.Style = TFontStyles();
    linkNormalFont_.Style = TFontStyles();
    linkActiveFont_.Style = TFontStyles();
    textFont_.Color = 0;
    linkNormalFont_.Color = kLinkNormalColor;
    linkActiveFont_.Color = kLinkActiveColor;
    LoadSkin();
    if (autoSize_)
        SetBounds(Left(), Top(), 20, 20);
    else
        DropBitmap();
    Invalidate();
}

void TKivRichEdit::SetAlignText(TKivAlignText Value) {
    if (Value == alignText_)
        return;
    // Alignment is part of the drawn bitmap, so the bitmap has to be made again.
    alignText_ = Value;
    DropBitmap();
    Invalidate();
}

void TKivRichEdit::SetAutoSize(bool Value) {
    if (Value == autoSize_)
        return;
    autoSize_ = Value;
    if (autoSize_)
        SetBounds(Left(), Top(), Width(), Height());
}

void TKivRichEdit::SetTransparent(bool Value) {
    if (Value == transparent_)
        return;
    transparent_ = Value;
    // Transparency matters in Paint and not in the text bitmap, so a repaint is enough and the
    // bitmap is kept.
    Invalidate();
}

void TKivRichEdit::SetSkinDataNameLink(const std::string& Value) {
    if (Value == skinDataNameLink_)
        return;
    skinDataNameLink_ = Value;
    DropBitmap();
    Invalidate();
}

void TKivRichEdit::SetSkinData(TspSkinData* Value) {
    TspGraphicSkinControl::SetSkinData(Value);
    // LoadSkin reads FSkinData, so it has to follow the base call.
    LoadSkin();
    DropBitmap();
    Invalidate();
}

void TKivRichEdit::ChangeSkinData() {
    TspGraphicSkinControl::ChangeSkinData();
    LoadSkin();
    DropBitmap();
    Invalidate();
}

void TKivRichEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // With auto size on, the requested width and height are replaced by measured ones of at least
    // 1. GenerateBitmap runs first to provide a canvas with the text font selected. Its bitmap
    // still has the old size, which is one reason for the DropBitmap below.
    if (autoSize_) {
        GenerateBitmap();
        AWidth = std::max(bitmap_->Canvas()->TextWidth(richText_), 1);
        AHeight = std::max(bitmap_->Canvas()->TextHeight(richText_), 1);
    }
    TspGraphicSkinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    DropBitmap();
    Invalidate();
}

void TKivRichEdit::Resize() {
    TspGraphicSkinControl::Resize();
    DropBitmap();
    Invalidate();
}

void TKivRichEdit::LoadSkin() {
    LoadFont(wfText);
    LoadFont(wfLinkNormal);
    LoadFont(wfLinkActive);
}

// Copies the skin's font into one of the three states. Without a skin, or with a record that
// carries no font, the state stays as it was. Both link fonts come from the same record and differ
// in the colour they take.
void TKivRichEdit::LoadFont(WhichFont which) {
    if (!FSkinData)
        return;
    const std::string& name = which == wfText ? FSkinDataName : skinDataNameLink_;
    auto* rec = FSkinData->FindRecord<TspDataSkinControl>(name);
    int height = 14;
    TFontStyles style;
    TColor color = 0, active = 0;
    if (!rec || !SkinFontOf(rec, height, style, color, active))
        return;
    FontState& f = which == wfText         ? textFont_
                   : which == wfLinkNormal ? linkNormalFont_
                                           : linkActiveFont_;
    if (which == wfText)
        f.Height = height;
    f.Color = which == wfLinkActive ? active : color;
    // Bold and italic carry over from the current state, while underline and strike-out are set by
    // the skin. Bold plus underline with a skin that has just strike-out becomes bold plus
    // strike-out; with a skin that has just underline, underline alone remains.
    TFontStyles s = f.Style;
    s >> fsUnderline >> fsStrikeOut;
    if (style.Contains(fsUnderline))
        s = TFontStyles{fsUnderline}; // the skin's underline replaces bold and italic as well
    if (style.Contains(fsStrikeOut))
        s << fsStrikeOut;
    f.Style = s;
}

void TKivRichEdit::SetFontParam(const FontState& f) {
    // The font lives on the bitmap's canvas, so there is nothing to set until a bitmap exists.
    if (!bitmap_)
        return;
    TFont* font = bitmap_->Canvas()->Font();
    font->SetName("Tahoma");
    font->SetHeight(textFont_.Height); // every font shares the text font's height
    font->SetStyle(f.Style);
    font->SetColor(f.Color);
    (void)f.Height;
}

std::string TKivRichEdit::LinkTarget(int link) const {
    // The range test also covers -1, the value for no link, and gives an empty string.
    if (link < 0 || link >= static_cast<int>(links_.size()))
        return {};
    const LinkInfo& l = links_[link];
    return richText_.substr(l.TargetStart, l.TargetEnd - l.TargetStart);
}

std::string TKivRichEdit::LinkText(int link) const {
    if (link < 0 || link >= static_cast<int>(links_.size()))
        return {};
    const LinkInfo& l = links_[link];
    return richText_.substr(l.TextStart, l.TextEnd - l.TextStart);
}

// Right and bottom edges are outside the rectangle, so a point on the border of two lines belongs
// to the lower one. A link that runs over several lines has one rectangle per line, all with the
// same index.
int TKivRichEdit::HitTest(int X, int Y) const {
    for (const LinkRect& r : linkRects_)
        if (X >= r.Rect.left && X < r.Rect.right && Y >= r.Rect.top && Y < r.Rect.bottom)
            return r.Link;
    return -1;
}

// Splits the text into lines for the bitmap's width, measuring with the font that is on the canvas
// at the call. Each line keeps its tags in Text and its offset in Start; tags are applied later,
// while drawing.
std::vector<TKivRichEdit::OneString> TKivRichEdit::CreateStringList() {
    std::vector<OneString> lines;
    const std::string& t = richText_;
    TCanvas* c = bitmap_->Canvas();
    if (t.find(' ') == std::string::npos || autoSize_) {
        lines.push_back({t, c->TextWidth(t), 0, 0});
        return lines;
    }
    const int avail = bitmap_->Width() - 2;
    const int blank = c->TextWidth(" ");
    const size_t n = t.size();
    // Breaks when at least two characters follow the tag: "a<br>bc" breaks, since 7 - 5 is 2, but
    // "a<br>b" does not, since 6 - 5 is 1. At has matched first, so i + 4 cannot pass n and the
    // unsigned subtraction cannot wrap.
    auto breakingBr = [&](size_t i) { return At(t, i, "<br>") && n - (i + 4) >= 2; };
    // A tag: "<" then a letter or "~", not itself after "<", up to the next ">".
    auto tagEnd = [&](size_t i) -> size_t {
        if (t[i] != '<' || i + 1 >= n || !(IsLetter(t[i + 1]) || t[i + 1] == '~') ||
            (i > 0 && t[i - 1] == '<'))
            return 0;
        // The search does not stop at blanks, so a tag whose value contains blanks stays within
        // one word. A result of 0 means no tag; a real end is greater than that.
        const size_t gt = t.find('>', i);
        return gt == std::string::npos ? 0 : gt + 1;
    };
    auto push = [&](size_t from, size_t to, int width, int words) {
        lines.push_back({t.substr(from, to - from), width, words, from});
    };

    size_t i = 0, lineStart = 0;
    int lineW = 0, words = 0;
    while (i < n) {
        if (t[i] == ' ') {
            ++i;
            continue;
        }
        if (breakingBr(i)) {
            // The tag stays at the end of the finished line, where ApplyTag later skips it without
            // drawing.
            push(lineStart, i + 4, lineW, words);
            i += 4;
            lineStart = i;
            lineW = words = 0;
            continue;
        }
        const size_t wordStart = i;
        std::string visible;
        while (i < n && t[i] != ' ' && !breakingBr(i)) {
            if (size_t e = tagEnd(i)) {
                i = e;
                continue;
            }
            visible += t[i++];
        }
        // Only the characters outside tags are measured, so markup takes no room in the line.
        const int ww = c->TextWidth(visible);
        // Every word is charged one blank after it. With avail 98, a blank of 4 and words of 40,
        // the line grows to 44 and then 88; a third word would make 132 and starts a new line.
        if (lineW + ww + blank < avail) {
            lineW += ww + blank;
            ++words;
            continue;
        }
        if (words > 0) {
            // The line ends at the last blank before the word; the word opens the next one.
            size_t end = wordStart;
            while (end > lineStart && t[end - 1] != ' ')
                --end;
            // Leaves out the blank before the word: in "aa bb" with the word at 3, the line is
            // characters 0 to 1 and the next line starts at 3.
            push(lineStart, end > lineStart ? end - 1 : wordStart, lineW, words);
            lineStart = end > lineStart ? end : wordStart;
            lineW = words = 0;
            // The word that did not fit is tried again on the empty line, and if it fits it
            // becomes that line's first word.
            if (ww + blank < avail) {
                lineW = ww + blank;
                words = 1;
                continue;
            }
        }
        // Too wide even for an empty line: a line of its own.
        push(lineStart, i, ww + blank, 1);
        // Skips the blank after the wide word, so that the next line does not begin with it.
        if (i < n && t[i] == ' ')
            ++i;
        lineStart = i;
        lineW = words = 0;
    }
    // The words still collected when the text runs out form the last line. After a wide last word
    // lineStart equals n, and no empty line is added.
    if (lineStart < n || lines.empty())
        push(lineStart, n, lineW, words);
    return lines;
}

// Returns how many characters the tag at pos takes, or 0 if it is not accepted, in which case the
// caller draws the "<" as text. Fonts, link records and the link state change as a side effect, so
// each tag must be applied once and in text order.
size_t TKivRichEdit::ApplyTag(const OneString& line, size_t pos, int& x, int top, int bottom) {
    const std::string& s = line.Text;
    for (const StyleTag& tag : kStyleTags) {
        if (!At(s, pos, tag.text))
            continue;
        FontState& f = tag.font == 0   ? textFont_
                       : tag.font == 1 ? linkNormalFont_
                                       : linkActiveFont_;
        if (tag.on)
            f.Style << tag.style;
        else
            f.Style >> tag.style;
        // The state is stored in every case, but the canvas changes only if that font is drawing
        // now: the text font outside links, the active font in the hovered link, the normal link
        // font in others. So "<lnb>" before a link leaves the current text alone and makes the
        // link bold.
        const bool select = tag.font == 0   ? !inLink_
                            : tag.font == 1 ? inLink_ && currentLink_ != hover_
                                            : inLink_ && currentLink_ == hover_;
        if (select)
            SetFontParam(f);
        return std::char_traits<char>::length(tag.text);
    }
    struct ValueTag {
        const char* text;
        int font; // 0, 1, 2 colours; 3 link
    };
    static const ValueTag kValueTags[] = {{"<c=", 0}, {"<lnc=", 1}, {"<lac=", 2}, {"<l=", 3}};
    for (const ValueTag& tag : kValueTags) {
        if (!At(s, pos, tag.text))
            continue;
        const size_t vb = pos + std::char_traits<char>::length(tag.text);
        // The value must end on the same line; otherwise the tag is refused.
        const size_t gt = s.find('>', vb);
        if (gt == std::string::npos)
            return 0;
        const std::string value = s.substr(vb, gt - vb);
        if (tag.font == 3) {
            // Links do not nest: an opening tag inside a link is refused and drawn as text.
            if (inLink_)
                return 0;
            LinkInfo li;
            // Line positions become positions in the whole text. In "<l=a>go<~l>" the target is
            // the range 3 to 4 and the link text 5 to 7, end excluded.
            li.TargetStart = line.Start + vb;
            li.TargetEnd = line.Start + gt;
            li.TextStart = line.Start + gt + 1;
            // Searches the whole text and not the line, because a link may close on a later line.
            // Without a closing tag the link text runs to the end.
            const size_t close = richText_.find("<~l>", li.TextStart);
            li.TextEnd = close == std::string::npos ? richText_.size() : close;
            links_.push_back(li);
            // Starts from -1 and rises with each push, so it is the index of the record just added
            // to links_.
            ++currentLink_;
            inLink_ = true;
            SetFontParam(currentLink_ == hover_ ? linkActiveFont_ : linkNormalFont_);
            // Opened with no width; the right edge is set by the closing tag or at the end of the
            // line.
            linkRects_.push_back({TRect(x, top, x, bottom), currentLink_});
            return gt + 1 - pos;
        }
        FontState& f = tag.font == 0   ? textFont_
                       : tag.font == 1 ? linkNormalFont_
                                       : linkActiveFont_;
        // A decimal value is read in blue-green-red order, so "<c=255>" gives red. Text that is
        // not a number gives 0, black.
        f.Color = StrToIntDef(value, 0);
        const bool select = tag.font == 0   ? !inLink_
                            : tag.font == 1 ? inLink_ && currentLink_ != hover_
                                            : inLink_ && currentLink_ == hover_;
        if (select)
            SetFontParam(f);
        return gt + 1 - pos;
    }
    if (At(s, pos, "<~l>")) {
        // A closing tag with no open link is refused and drawn as text.
        if (!inLink_)
            return 0;
        if (!linkRects_.empty())
            linkRects_.back().Rect.right = x;
        inLink_ = false;
        SetFontParam(textFont_);
        return 4;
    }
    struct SkinTag {
        const char* text;
        WhichFont font;
    };
    static const SkinTag kSkinTags[] = {
        {"<sk>", wfText}, {"<lnsk>", wfLinkNormal}, {"<lask>", wfLinkActive}};
    for (const SkinTag& tag : kSkinTags) {
        if (!At(s, pos, tag.text))
            continue;
        // Brings back the skin's colour after a colour tag. The canvas follows only when the
        // reloaded font is the one in use; without a skin nothing is reloaded.
        LoadFont(tag.font);
        if (tag.font == wfText && !inLink_)
            SetFontParam(textFont_);
        else if (tag.font == wfLinkNormal && inLink_ && currentLink_ != hover_)
            SetFontParam(linkNormalFont_);
        else if (tag.font == wfLinkActive && inLink_ && currentLink_ == hover_)
            SetFontParam(linkActiveFont_);
        return std::char_traits<char>::length(tag.text);
    }
    // The break itself was made by CreateStringList, so here the tag is merely skipped.
    if (At(s, pos, "<br>"))
        return 4;
    return 0;
}

void TKivRichEdit::DrawOneString(const OneString& line, int top, int bottom) {
    const int W = bitmap_->Width();
    int x = 0;
    // With a bitmap 100 wide and a line of 88, right alignment starts at 12 and centring at 6.
    if (alignText_ == altRight)
        x = W - line.Width;
    else if (alignText_ == altCenter)
        x = (W - line.Width) / 2;
    // A link left open by the line above goes on here, with a second rectangle under the same
    // index.
    if (inLink_)
        linkRects_.push_back({TRect(x, top, x, bottom), currentLink_});
    TCanvas* c = bitmap_->Canvas();
    const std::string& s = line.Text;
    size_t j = 0;
    while (j < s.size()) {
        if (s[j] == '<') {
            if (size_t len = ApplyTag(line, j, x, top, bottom)) {
                j += len;
                continue;
            }
        }
        // A "<" that begins no accepted tag is drawn as it stands.
        size_t next = s.find('<', j + 1);
        if (next == std::string::npos)
            next = s.size();
        const std::string run = s.substr(j, next - j);
        const int w = c->TextWidth(run);
        c->TextRect(TRect(x, top, x + w, bottom), x, top, run);
        x += w;
        j = next;
    }
    // Ends the open link's rectangle for this line but leaves inLink_ set, so that the next line
    // continues the link.
    if (inLink_ && !linkRects_.empty())
        linkRects_.back().Rect.right = x;
}

void TKivRichEdit::GenerateBitmap() {
    // Each side is at least 1, so a control without a size still gets a canvas to measure on.
    bitmap_ = std::make_unique<TBitmap>(std::max(Width(), 1), std::max(Height(), 1));
    TCanvas* c = bitmap_->Canvas();
    // White is the colour that Paint later makes transparent, and the clear brush set below keeps
    // text from filling its own background.
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, bitmap_->Width(), bitmap_->Height()));
    c->Brush()->SetStyle(bsClear);
    bitmap_->SetTransparentColor(clWhite);
    bitmap_->SetTransparent(true);
    LoadSkin();
    // Must come before CreateStringList, because a new bitmap has a new canvas and the wrapping
    // depends on its font.
    SetFontParam(textFont_);
    // Drawing appends to these lists and numbers links from 0. Without the reset old rectangles
    // would stay, and an unclosed link would run on into the next rendering. hover_ is kept, since
    // the same text gives its links the same numbers.
    links_.clear();
    linkRects_.clear();
    inLink_ = false;
    currentLink_ = -1;
    const std::vector<OneString> lines = CreateStringList();
    const int lh = c->TextHeight("qW1T_yd");
    for (size_t n = 0; n < lines.size(); ++n)
        DrawOneString(lines[n], static_cast<int>(n) * lh, static_cast<int>(n + 1) * lh);
}

void TKivRichEdit::Paint() {
    if (!Parent() || Width() <= 0 || Height() <= 0)
        return;
    if (!bitmap_)
        GenerateBitmap();
    TBitmap text;
    text.SetImage(WhiteToTransparent(bitmap_->Image()));
    text.SetAlphaFormat(afDefined);
    if (transparent_ || !FSkinData) {
        Canvas()->Draw(0, 0, &text);
        return;
    }
    // Background and text are put together off screen and drawn in one step, so the bare
    // background does not show in between.
    TBitmap composed(Width(), Height());
    composed.Canvas()->Brush()->SetColor(clWhite);
    composed.Canvas()->FillRect(TRect(0, 0, Width(), Height()));
    auto* rec = FSkinData->FindRecord<TspDataSkinCustomControl>(FSkinDataName);
    // With no record or an index outside the pictures, the white fill stays as the background.
    if (rec && rec->PictureIndex >= 0 && rec->PictureIndex < FSkinData->PictureCount()) {
        TBitmap skin;
        skin.SetImage(FSkinData->Picture(rec->PictureIndex));
        DrawSkinRect(&skin, &composed, TRect(0, 0, Width(), Height()), rec->SkinRect, rec->ClRect,
                     rec->LTPoint, rec->RTPoint, rec->LBPoint, rec->RBPoint);
    }
    composed.Canvas()->Draw(0, 0, &text);
    Canvas()->Draw(0, 0, &composed);
}

void TKivRichEdit::Dispatch(void* Message) {
    auto& m = *static_cast<TMessage*>(Message);
    switch (m.Msg) {
    case WM_ERASEBKGND:
        // Reports the background as erased and does not call the base, so nothing is wiped before
        // Paint draws.
        m.Result = 1;
        break;
    case CM_MOUSELEAVE:
        CMMouseLeave(m);
        TspGraphicSkinControl::Dispatch(Message);
        break;
    default:
        TspGraphicSkinControl::Dispatch(Message);
        break;
    }
}

void TKivRichEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TspGraphicSkinControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft) {
        pressed_ = HitTest(X, Y);
        // Set even when no link was hit. Until the button is released MouseMove then leaves the
        // hover as it is.
        mousePressed_ = true;
    }
}

void TKivRichEdit::ChangeHover(int link) {
    if (link == hover_)
        return;
    // Runs before hover_ changes, because the strings are looked up through the old index. The
    // enter event uses the new one.
    if (hover_ != -1 && OnLinkLeave)
        OnLinkLeave(this, LinkTarget(hover_), LinkText(hover_));
    SetCursor(link == -1 ? crDefault : crHandPoint);
    if (link != -1 && OnLinkEnter)
        OnLinkEnter(this, LinkTarget(link), LinkText(link));
    hover_ = link;
    // The hovered link is drawn with the active font, so a new hover needs a new bitmap and not
    // just a repaint.
    DropBitmap();
    Invalidate();
}

void TKivRichEdit::MouseMove(TShiftState Shift, int X, int Y) {
    TspGraphicSkinControl::MouseMove(Shift, X, Y);
    if (!mousePressed_)
        ChangeHover(HitTest(X, Y));
}

void TKivRichEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TspGraphicSkinControl::MouseUp(Button, Shift, X, Y);
    const int link = HitTest(X, Y);
    // A click counts when the button goes down and up on the same link; dragging from one link to
    // another opens neither.
    if (link != -1 && link == pressed_) {
        // Copied before the event, since a handler may set a new text and so change what the index
        // refers to.
        const std::string target = LinkTarget(link), text = LinkText(link);
        bool defaul = true;
        if (OnLinkClick)
            OnLinkClick(this, target, text, defaul);
        if (defaul) {
            if (OpenLinkHook)
                OpenLinkHook(target);
            else
                DefaultOpenLink(target);
        }
    }
    // Cleared after every release, on a link or not, so that MouseMove tracks the hover again.
    mousePressed_ = false;
    pressed_ = -1;
}

void TKivRichEdit::CMMouseLeave(TMessage&) {
    // Leaving over a link behaves like moving off it.
    if (hover_ != -1)
        ChangeHover(-1);
}
