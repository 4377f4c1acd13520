// Skinned scroll bar, progress gauge and tab strip.
#pragma once

#include <functional>
#include <memory>

#include "platform/skin/SkinControl.h"
#include "platform/vcl/StdCtrls.h"

class TCustomImageList;

// A scroll bar drawn from a "hscrollbar" / "vscrollbar" record: the track stretched in nine
// parts, the arrow buttons and the thumb from their pieces. OnChange fires on every change of
// Position, also when code makes it.
class TspSkinScrollBar : public TspSkinControl {
    SP_SKIN_RECORD_CLASS(TspDataSkinScrollBarControl)
public:
    explicit TspSkinScrollBar(TComponent* AOwner);
    TScrollBarKind Kind() const { return kind_; }
    // Switches the default entry name between "hscrollbar" and "vscrollbar" too.
    void SetKind(TScrollBarKind k);
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    int PageSize() const { return pageSize_; }
    void SetMin(int v) { SetParams(position_, v, std::max(v, max_)); }
    void SetMax(int v) { SetParams(position_, std::min(min_, v), v); }
    void SetPosition(int v) { SetParams(v, min_, max_); }
    void SetPageSize(int v);
    // Position is clamped to Min..Max - max(PageSize - 1, 0).
    void SetParams(int APosition, int AMin, int AMax);
    int SmallChange = 1;
    int LargeChange = 1;
    // Fires after every change of Position, by the user or by the program, also when a new
    // Min, Max or PageSize clamps it; never when Position stays the same. Setters called from
    // inside OnChange fire it again for a further change.
    TNotifyEvent OnChange;
    TScrollEvent OnScroll;
    // When set, a click on the arrow that lowers the position (top or left) calls
    // OnDownButtonClick and one on the arrow that raises it calls OnUpButtonClick, instead of
    // the SmallChange step; the handler moves the bar itself.
    TNotifyEvent OnDownButtonClick;
    TNotifyEvent OnUpButtonClick;

    // Geometry of the parts, for drawing and hit tests.
    TRect UpButtonBounds() const;
    TRect DownButtonBounds() const;
    TRect ThumbBounds() const;

protected:
    void PaintSkin(QPainter& p) override;
    void PaintDefault(QPainter& p) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    int MaxPosition() const;
    int Thickness() const;
    void Scroll(TScrollCode code, int newPos);
    TScrollBarKind kind_ = sbHorizontal;
    int min_ = 0, max_ = 100, position_ = 0, pageSize_ = 0;
    enum Part { None, Up, Down, Thumb, PageUp, PageDown } pressed_ = None;
    int dragOffset_ = 0;
};

// A progress bar drawn from a "gauge" record: the track in nine parts and the filled part from
// the progress piece within the progress area.
class TspSkinGauge : public TspSkinControl {
    SP_SKIN_RECORD_CLASS(TspDataSkinGaugeControl)
public:
    explicit TspSkinGauge(TComponent* AOwner);
    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    int Value() const { return value_; }
    void SetMinValue(int v);
    void SetMaxValue(int v);
    // Clamped to MinValue..MaxValue.
    void SetValue(int v);
    bool ShowProgressText = false;
    std::string ProgressText;
    // The filled part's rectangle in the control.
    TRect ProgressBounds() const;

protected:
    void PaintSkin(QPainter& p) override;
    void PaintDefault(QPainter& p) override;

private:
    TRect Area() const;
    void PaintText(QPainter& p, TColor color);
    int min_ = 0, max_ = 100, value_ = 0;
};

using TspTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;
using TspTabCloseEvent = std::function<void(TObject* Sender, int Index, bool& CanClose)>;
using TspDrawSkinTabEvent = std::function<void(TObject* Sender, int TabIndex, const TRect& Rect,
                                               TCanvas* Canvas, int State)>;

// A tab strip drawn from a "tab" record: each tab from the piece of its state (normal, hot,
// active) stretched by the tab client rectangle, the area below from the base picture.
class TspSkinTabControl : public TspSkinControl {
    SP_SKIN_RECORD_CLASS(TspDataSkinTabControl)
public:
    explicit TspSkinTabControl(TComponent* AOwner);
    ~TspSkinTabControl() override;
    TStrings* Tabs() const { return tabs_.get(); }
    int TabIndex() const { return tabIndex_; }
    // Asks OnChanging, then fires OnChange.
    void SetTabIndex(int i);
    int TabHeight() const { return tabHeight_; }
    void SetTabHeight(int h);
    // Every tab this wide; 0 sizes each tab to its caption.
    int TabWidth() const { return tabWidth_; }
    void SetTabWidth(int w);
    bool ShowCloseButtons = false;
    TCustomImageList* Images = nullptr;
    // The tab under a client point, or -1.
    int IndexOfTabAt(int X, int Y) const;
    TRect TabRect(int i) const;
    TRect ClientRect() const override;
    // Closes a tab as the close button does: OnTabClose may veto, then OnAfterClose.
    void CloseTab(int i);
    TNotifyEvent OnChange;
    TspTabChangingEvent OnChanging;
    TspTabCloseEvent OnTabClose;
    TNotifyEvent OnAfterClose;
    // State flags passed: 1 active, 2 hot.
    TspDrawSkinTabEvent OnDrawSkinTab;

protected:
    void PaintSkin(QPainter& p) override;
    void PaintDefault(QPainter& p) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseLeave() override;

private:
    void Layout() const;
    TRect CloseBounds(int i) const;
    void PaintTabs(QPainter& p, bool skin);
    std::unique_ptr<TStringList> tabs_;
    int tabIndex_ = -1;
    int tabHeight_ = 26;
    int tabWidth_ = 0;
    mutable int scroll_ = 0; // pixels the tabs are moved left by
    int hot_ = -1;
    mutable std::vector<TRect> rects_;
};
