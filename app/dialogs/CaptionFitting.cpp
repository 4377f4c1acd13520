/*
 * Fits captions to a limit given in characters or in drawn pixels. Text comes in and goes out as
 * UTF-8 but is cut and padded as code points, so a cut never splits a multi-byte character.
 * FitCaption and MergeCaptionSuffix work by trial: they change the text, measure it and go on
 * until it fits. The remaining helpers size and place controls from their captions.
 */
#include "app/dialogs/CaptionFitting.h"

#include <QString>
#include <algorithm>

#include "platform/skin/SkinButtons.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/graphics/Canvas.h"

namespace TAppCaptionFitting {
namespace {

std::u32string Chars(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toStdU32String();
}

std::string Utf8(const std::u32string& s) {
    return QString::fromStdU32String(s).toStdString();
}

int Width(TCanvas* canvas, const std::u32string& s) {
    return CaptionWidth(canvas, Utf8(s));
}

// Guards the one-blank-at-a-time loops against a font whose blank has no width.
constexpr int kMaxPadding = 4096;

} // namespace

int CaptionWidth(TCanvas* canvas, const std::string& text) {
    if (!canvas || text.empty())
        return 0;
    TRect r(0, 0, 0, 0);
    // tfNoPrefix makes an ampersand count as a drawn character instead of marking the next letter.
    canvas->TextRect(r, text, tfCalcRect | tfSingleLine | tfNoPrefix);
    return r.Width();
}

std::string ShortenCaption(const std::string& text, int maxLength) {
    // The floor of 3 keeps the resize below from going negative. With maxLength 10, a text of 15
    // characters keeps 7 and gets the points.
    maxLength = std::max(maxLength, 3);
    std::u32string s = Chars(text);
    if (static_cast<int>(s.size()) <= maxLength)
        return text;
    s.resize(maxLength - 3);
    s += U"...";
    return Utf8(s);
}

std::string FitCaption(const std::string& text, const TRect& rect, TCanvas* canvas) {
    if (!canvas)
        return text;
    std::u32string s = Chars(text);
    const int target = rect.Width();
    int excess = Width(canvas, s) - target;
    if (excess == 0)
        return text;
    if (excess > 0) {
        bool mark = false;
        size_t kept = s.size();
        // The points replace the last three characters, so kept counts what stands before them: 20
        // characters give 17. Shorter texts get no points and are cut from their end.
        if (s.size() > 3) {
            s.replace(s.size() - 3, 3, U"...");
            mark = true;
            kept = s.size() - 3;
        }
        // A first cut by the width of an average letter, leaving at least one character.
        const int letter = std::max(1, CaptionWidth(canvas, "a"));
        // An excess of 40 and a letter of 6 cut 6 characters at once; the loop then removes single
        // ones.
        size_t cut = static_cast<size_t>(excess / letter);
        cut = std::min(cut, kept > 0 ? kept - 1 : 0);
        s.erase(kept - cut, cut);
        kept -= cut;
        // Ends at the latest with the bare points, or with one character when there are none, even
        // if that is still too wide.
        while (s.size() >= 2 && (!mark || kept >= 1)) {
            excess = Width(canvas, s) - target;
            if (excess <= 0) {
                // Fills part of the gap a cut leaves: 5 pixels short gets one blank, 7 or more get
                // two.
                if (excess < -6)
                    s += U' ';
                if (excess < -3)
                    s += U' ';
                break;
            }
            s.erase(kept - 1, 1);
            --kept;
        }
        return Utf8(s);
    }
    // The division rounds down and the loop adds the rest: 50 pixels short with a blank of 4 gives
    // 12 blanks here and one more there.
    const int blank = CaptionWidth(canvas, " ");
    if (blank > 0)
        s.append(static_cast<size_t>(-excess / blank), U' ');
    for (int i = 0; i < kMaxPadding && Width(canvas, s) < target; ++i)
        s += U' ';
    return Utf8(s);
}

std::string MergeCaptionSuffix(const std::string& caption, int suffixChars, TCanvas* canvas,
                               const std::string& suffix) {
    std::u32string padded = Chars(suffix);
    if (static_cast<int>(padded.size()) < suffixChars)
        padded.insert(0, suffixChars - padded.size(), U' ');
    if (!canvas)
        return Utf8(padded);
    const std::u32string cap = Chars(caption);
    const int w = Width(canvas, cap);
    if (w > Width(canvas, padded)) {
        std::u32string s = cap;
        s.resize(s.size() > static_cast<size_t>(suffixChars) ? s.size() - suffixChars : 0);
        // l is the border between the rest of the caption and the suffix. Removing and inserting
        // happen just before it, so the suffix stays whole.
        size_t l = s.size();
        s += padded;
        while (Width(canvas, s) > w && l > 0) {
            s.erase(l - 1, 1);
            --l;
        }
        auto pad = [&] {
            // A blank needs 3 free pixels: at w 100 a width of 97 gets another, 98 does not.
            for (int i = 0; i < kMaxPadding && Width(canvas, s) + 3 <= w; ++i) {
                s.insert(l, 1, U' ');
                ++l;
            }
        };
        pad();
        // Points mark the cut; blanks just before the suffix stay blanks.
        bool seen = false;
        // Looks at three places at most: "Report" becomes "Rep...", while "Report" with two blanks
        // behind it becomes "Repor." and keeps both blanks.
        for (size_t p = l, n = 0; p > 0 && n < 3; --p, ++n) {
            if (!seen && s[p - 1] == U' ')
                continue;
            seen = true;
            s[p - 1] = U'.';
        }
        // Points can be narrower than the letters they replaced, so the room is filled again.
        pad();
        return Utf8(s);
    }
    // The suffix needs the whole width, so the caption is dropped and the suffix is cut from the
    // left, which keeps its end.
    while (!padded.empty() && Width(canvas, padded) > w)
        padded.erase(0, 1);
    return Utf8(padded);
}

int ButtonWidth(const TspSkinButton* button, int minWidth) {
    return std::max(minWidth, button->CaptionWidth() + 2 * kButtonCaptionMargin);
}

void FitAfterLabel(const TControl* label, TControl* next, int designedLeft, int gap) {
    // Taken before the move. With designedLeft 100, a label from 8 to 118 and gap 4, next starts
    // at 122.
    const int right = next->Left() + next->Width();
    const int left = std::max(designedLeft, label->Left() + label->Width() + gap);
    next->SetBounds(left, next->Top(), std::max(right - left, 0), next->Height());
}

int CheckBoxWidth(const TspSkinCheckRadioBox* box) {
    return box->CaptionWidth() + kCheckGlyphRoom;
}

} // namespace TAppCaptionFitting
