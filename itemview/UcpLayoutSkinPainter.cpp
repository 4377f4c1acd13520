/*
 * Paints a frame by cutting the descriptor's draw rectangle into pieces and drawing each with its
 * own skin painter. BeginLayout makes the whole rectangle current; beginning a row or column makes
 * a piece current and stacks the rest; a split draws part of the current piece; ending draws what
 * is left of it and takes the rest back. EndLayout draws the last rest. Painters are picked by
 * drawing order, so a layout repeated with the same steps meets the same cached painter for each
 * piece.
 */
#include "itemview/UcpLayoutSkinPainter.h"

#include <cmath>
#include <cstdlib>

#include "platform/vcl/SysUtils.h"

UcpLayoutSkinPainter::UcpLayoutSkinPainter() = default;
UcpLayoutSkinPainter::~UcpLayoutSkinPainter() = default;

void UcpLayoutSkinPainter::ChangeSkinData() {
    for (auto& p : painters_)
        p->ChangeSkinData();
}

void UcpLayoutSkinPainter::SetSkinData(TspSkinData* Value) {
    // Kept as well as passed on, because painters created later in DrawLayoutRect start from the
    // stored values.
    skinData_ = Value;
    for (auto& p : painters_)
        p->SetSkinData(Value);
}

void UcpLayoutSkinPainter::SetSkinDataName(const std::string& Value) {
    skinDataName_ = Value;
    for (auto& p : painters_)
        p->SetSkinDataName(Value);
}

void UcpLayoutSkinPainter::ChangePrefix(const std::string& Prefix) {
    prefix_ = Prefix;
}

bool UcpLayoutSkinPainter::BeginLayout(const std::string& Prefix, UcpDrawDescriptor* Desc) {
    // A second BeginLayout is refused and leaves the running layout untouched. Since null is
    // refused too, desc_ is set whenever inLayout_ is true.
    if (inLayout_ || !Desc)
        return false;
    inLayout_ = true;
    desc_ = Desc;
    prefix_ = Prefix;
    lastRect_ = TRect();
    lastClient_ = TRect();
    current_ = Desc->GetDrawRect();
    painterIndex_ = 0;
    stack_.clear();
    return true;
}

bool UcpLayoutSkinPainter::EndLayout() {
    if (!inLayout_)
        return false;
    // Must come before desc_ is cleared, as drawing needs it. Close rows and columns first: a rest
    // still on the stack is not painted here.
    DrawLayoutRect(current_);
    inLayout_ = false;
    // Drops painters this pass did not reach: after a pass of five pieces, one of three leaves
    // three painters.
    if (painterIndex_ >= 0 && static_cast<size_t>(painterIndex_) < painters_.size())
        painters_.resize(static_cast<size_t>(painterIndex_));
    desc_ = nullptr;
    return true;
}

bool UcpLayoutSkinPainter::CanCut() const {
    return inLayout_ && current_.Width() > 0 && current_.Height() > 0;
}

void UcpLayoutSkinPainter::Cut(const TRect& r, int n, bool acrossHeight, TRect& piece,
                               TRect& rest) {
    const int size = acrossHeight ? r.Height() : r.Width();
    // The cut is limited to the rectangle. With a height of 60, a row of 20 takes 0 to 20, a row
    // of -20 takes 40 to 60, and a row of 90 takes everything and leaves an empty rest.
    const int k = std::min(std::abs(n), size);
    piece = r;
    rest = r;
    if (n == 0) {
        // The whole rectangle; the rest is empty.
        if (acrossHeight)
            rest.top = rest.bottom;
        else
            rest.left = rest.right;
    } else if (n > 0) {
        if (acrossHeight) {
            piece.bottom = r.top + k;
            rest.top = piece.bottom;
        } else {
            piece.right = r.left + k;
            rest.left = piece.right;
        }
    } else {
        if (acrossHeight) {
            piece.top = r.bottom - k;
            rest.bottom = piece.top;
        } else {
            piece.left = r.right - k;
            rest.right = piece.left;
        }
    }
}

bool UcpLayoutSkinPainter::Begin(int n, bool column) {
    if (!CanCut())
        return false;
    TRect piece, rest;
    Cut(current_, n, !column, piece, rest);
    stack_.push_back({rest, column});
    current_ = piece;
    return true;
}

bool UcpLayoutSkinPainter::BeginRowAbs(int N) {
    return Begin(N, false);
}

bool UcpLayoutSkinPainter::BeginColumnAbs(int N) {
    return Begin(N, true);
}

bool UcpLayoutSkinPainter::BeginRowRel(double X) {
    if (!CanCut())
        return false;
    // The fraction refers to the full draw rectangle, not the current piece. It is truncated, so
    // 0.01 of 50 gives 0, which takes the whole current piece.
    return BeginRowAbs(static_cast<int>(std::trunc(X * desc_->GetDrawRect().Height())));
}

bool UcpLayoutSkinPainter::BeginColumnRel(double X) {
    if (!CanCut())
        return false;
    return BeginColumnAbs(static_cast<int>(std::trunc(X * desc_->GetDrawRect().Width())));
}

bool UcpLayoutSkinPainter::End(bool column) {
    // Ends must match begins in reverse order; EndRow while a column is innermost returns false
    // and changes nothing.
    if (!inLayout_ || stack_.empty() || stack_.back().Column != column)
        return false;
    DrawLayoutRect(current_);
    current_ = stack_.back().Rect;
    stack_.pop_back();
    return true;
}

bool UcpLayoutSkinPainter::EndRow() {
    return End(false);
}

bool UcpLayoutSkinPainter::EndColumn() {
    return End(true);
}

bool UcpLayoutSkinPainter::SplitAbs(int N) {
    if (!inLayout_ || current_.IsEmpty() || N == 0 || stack_.empty())
        return false;
    TRect piece, rest;
    // A split runs across its parent: inside a row it cuts the width, inside a column the height.
    Cut(current_, N, stack_.back().Column, piece, rest);
    DrawLayoutRect(piece);
    // Set after the draw, because DrawLayoutRect skips when current_ is empty; a split that uses
    // up the piece would otherwise go unpainted.
    current_ = rest;
    return true;
}

bool UcpLayoutSkinPainter::SplitRel(double X) {
    if (X == 0 || !inLayout_ || current_.IsEmpty() || stack_.empty())
        return false;
    const TRect& d = desc_->GetDrawRect();
    const double size = stack_.back().Column ? d.Height() : d.Width();
    return SplitAbs(static_cast<int>(std::trunc(X * size)));
}

void UcpLayoutSkinPainter::DrawLayoutRect(const TRect& R) {
    const std::string prefix = Trim(prefix_);
    if (current_.Width() == 0 || current_.Height() == 0 || prefix.empty() || !desc_)
        return;
    if (painterIndex_ < 0)
        painterIndex_ = 0;
    while (painters_.size() <= static_cast<size_t>(painterIndex_)) {
        auto p = std::make_unique<UcpSkinPainter>();
        p->SetSkinData(skinData_);
        p->SetSkinDataName(skinDataName_);
        p->SetCachingEnabled(true);
        painters_.push_back(std::move(p));
    }
    const TRect& d = desc_->GetDrawRect();
    const bool top = R.top <= d.top, bottom = R.bottom >= d.bottom;
    const bool left = R.left <= d.left, right = R.right >= d.right;
    // Row by the vertical edges touched, column by the horizontal ones.
    static const char* const kWords[4][4] = {
        // left only, right only, neither, both
        {"LM", "RM", "CM", "M"},  // neither top nor bottom
        {"LT", "RT", "CT", "T"},  // top only
        {"LB", "RB", "CB", "B"},  // bottom only
        {"L", "R", "C", "Solid"}, // both
    };
    // The name depends on which outer edges the piece touches. In a 100 by 60 layout, the piece
    // (0, 0, 30, 20) touches top and left, giving row 1, column 0, "LT"; (0, 20, 100, 60) touches
    // all but the top and gives "B".
    const int row = (top && bottom) ? 3 : top ? 1 : bottom ? 2 : 0;
    const int col = (left && right) ? 3 : left ? 0 : right ? 1 : 2;
    std::string name = prefix;
    if (name.back() != '.')
        name += '.';
    name += kWords[row][col];

    UcpSkinPainter* p = painters_[static_cast<size_t>(painterIndex_)].get();
    p->SetRectName(name);
    p->SetRgbaModeEnabled(rgbaMode_);
    p->SetBlendAlphaFormat(alphaFormat_);
    p->SetBlendConstantAlpha(constantAlpha_);
    lastRect_ = R;
    // The piece replaces the draw rectangle only for this call. Without the restore, later
    // fractions and edge tests would measure against the piece.
    desc_->PushState();
    desc_->GetDrawRect() = R;
    if (!p->DrawSkinRect(desc_, &lastClient_))
        lastClient_ = R;
    desc_->PopState();
    ++painterIndex_;
}
