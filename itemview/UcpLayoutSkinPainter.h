// Draws a rectangle cut into rows, columns and splits, each piece with the skin rectangle
// named by the layout prefix and the piece's place ("LT", "CT", ..., "Solid").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "itemview/UcpDrawDescriptor.h"
#include "itemview/UcpSkinPainter.h"

// Keeps the state of one layout at a time, together with painters that live on between layouts.
// Calls are bracketed: BeginLayout, then nested rows, columns and splits, each begin closed by its
// matching end, then EndLayout. The bool results tell whether a step was accepted, and a refused
// begin must not be followed by its end, which would close the enclosing one.
class TspSkinData;

// A stack entry: the area left over beside an open row or column, and the kind of end call that
// may restore it.
struct UcpLayoutRectInfo {
    TRect Rect;
    bool Column = false; // false: a row
};

class UcpLayoutSkinPainter {
public:
    UcpLayoutSkinPainter();
    virtual ~UcpLayoutSkinPainter();
    UcpLayoutSkinPainter(const UcpLayoutSkinPainter&) = delete;
    UcpLayoutSkinPainter& operator=(const UcpLayoutSkinPainter&) = delete;

    virtual void ChangeSkinData();
    virtual bool BeginLayout(const std::string& Prefix, UcpDrawDescriptor* Desc);
    virtual bool EndLayout();
    virtual bool BeginRowAbs(int N);
    virtual bool BeginRowRel(double X);
    virtual bool EndRow();
    virtual bool BeginColumnAbs(int N);
    virtual bool BeginColumnRel(double X);
    virtual bool EndColumn();
    virtual bool SplitAbs(int N);
    virtual bool SplitRel(double X);
    // Applies to pieces drawn from now on; BeginLayout replaces the prefix again.
    virtual void ChangePrefix(const std::string& Prefix);
    virtual void SetSkinData(TspSkinData* Value);
    virtual void SetSkinDataName(const std::string& Value);
    virtual void DrawLayoutRect(const TRect& R);

    // The blend settings are handed to a painter as it draws, so a change between pieces affects
    // only the later ones.
    void SetRgbaMode(bool v) { rgbaMode_ = v; }
    void SetBlendAlphaFormat(BYTE v) { alphaFormat_ = v; }
    void SetBlendConstantAlpha(BYTE v) { constantAlpha_ = v; }

    TspSkinData* SkinData() const { return skinData_; }
    const std::string& SkinDataName() const { return skinDataName_; }
    bool InLayout() const { return inLayout_; }
    int PainterIndex() const { return painterIndex_; }
    int PainterCount() const { return static_cast<int>(painters_.size()); }
    // An index outside the list throws std::out_of_range.
    UcpSkinPainter* Painter(int i) const { return painters_.at(i).get(); }
    const TRect& CurrentRect() const { return current_; }
    const TRect& LastRect() const { return lastRect_; }
    const TRect& LastClientRect() const { return lastClient_; }

private:
    bool CanCut() const;
    // Cuts the current rectangle: a row (across the height) or a column (across the width).
    static void Cut(const TRect& r, int n, bool acrossHeight, TRect& piece, TRect& rest);
    bool Begin(int n, bool column);
    bool End(bool column);

    std::string prefix_;
    TspSkinData* skinData_ = nullptr;
    std::string skinDataName_;
    // The next painter to use: -1 before the first layout, and after EndLayout the number of
    // pieces drawn.
    int painterIndex_ = -1;
    bool inLayout_ = false;
    UcpDrawDescriptor* desc_ = nullptr;
    TRect lastRect_, lastClient_, current_;
    bool rgbaMode_ = false;
    BYTE alphaFormat_ = AC_SRC_ALPHA;
    BYTE constantAlpha_ = 255;
    std::vector<UcpLayoutRectInfo> stack_;
    std::vector<std::unique_ptr<UcpSkinPainter>> painters_;
};
