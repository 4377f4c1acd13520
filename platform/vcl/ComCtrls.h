// Common controls: tab control, page control with tab sheets, progress bar, track bar,
// status bar and the rich-text view.
#pragma once

#include <memory>

#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

class QTabBar;
class QTabWidget;
class QProgressBar;
class QSlider;
class QTextEdit;

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// What the tab control and the page control share: the tab the user switches to may be
// vetoed by OnChanging, which puts the shown tab back.
class TCustomTabControl : public TWinControl {
public:
    using TWinControl::TWinControl;
    // Comes after an accepted switch by the user, with the new tab already shown; SelectTab does
    // not raise it.
    TNotifyEvent OnChange;
    // AllowChange comes in as true; setting it to false undoes the switch.
    TTabChangingEvent OnChanging;

protected:
    // The peer's tab, shown without events.
    virtual void ShowTab(int i) = 0;
    virtual int ShownTab() const = 0;
    // Selects a tab from code (no events).
    void SelectTab(int i);
    // The peer switched to tab i.
    void TabSwitched(int i);
    // True while code changes the peer's tabs; TabSwitched then returns at once.
    bool syncing_ = false;
    // The last accepted tab, to which a veto returns; -1 for none.
    int shown_ = -1;
};

// The children are not tied to a tab: a switch by itself shows or hides none of them, so the
// program changes the content in OnChange.
class TTabControl : public TCustomTabControl {
public:
    explicit TTabControl(TComponent* AOwner);
    ~TTabControl() override;
    // Owned by the control. A change to the strings rebuilds the bar through PushTabs.
    TStrings* Tabs() const { return tabs_.get(); }
    int TabIndex() const;
    void SetTabIndex(int i) { SelectTab(i); }
    TRect DisplayRect() const;

protected:
    void BoundsChanged() override;
    void ShowTab(int i) override;
    int ShownTab() const override { return TabIndex(); }

private:
    void PushTabs();
    // A Qt child of the peer and deleted with it.
    QTabBar* bar_;
    std::unique_ptr<TStringList> tabs_;
};

class TPageControl;

// One page of a TPageControl. Setting the page control makes the sheet its child, and the sheet's
// text is the text of the tab.
class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;
    TPageControl* PageControl() const { return pageControl_; }
    void SetPageControl(TPageControl* pc);
    int PageIndex() const;
    bool TabVisible() const { return tabVisible_; }
    void SetTabVisible(bool v);

protected:
    void TextChanged() override;

private:
    // Set by AddPage, cleared by RemovePage or by the page control's destructor; not owned.
    TPageControl* pageControl_ = nullptr;
    bool tabVisible_ = true;
    friend class TPageControl;
};

// Index i means the same page in pages_ and in the tab widget, hidden tabs included, so the two
// must change together.
class TPageControl : public TCustomTabControl {
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;
    int PageCount() const { return static_cast<int>(pages_.size()); }
    // Throws std::out_of_range for an index outside the pages.
    TTabSheet* Pages(int i) const { return pages_.at(i); }
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* p);
    int ActivePageIndex() const;
    void SetActivePageIndex(int i) { SelectTab(i); }
    TRect DisplayRect() const;

protected:
    void PlaceChildPeer(TWinControl* child) override;
    void ShowTab(int i) override;
    int ShownTab() const override { return ActivePageIndex(); }

private:
    void AddPage(TTabSheet* s);
    void RemovePage(TTabSheet* s);
    QTabWidget* tabs_;
    // In tab order. The pointers do not own the sheets; the list of child controls does.
    std::vector<TTabSheet*> pages_;
    friend class TTabSheet;
};

// The range and the position live in the Qt bar, not in fields here.
class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* AOwner);
    int Min() const;
    int Max() const;
    int Position() const;
    void SetMin(int v);
    void SetMax(int v);
    void SetPosition(int v);
    int Step = 10;
    // SetPosition clamps, so stepping ends at the limit: 95 with a Step of 10 gives 100 in the
    // default range.
    void StepIt() { SetPosition(Position() + Step); }
    void StepBy(int d) { SetPosition(Position() + d); }

private:
    QProgressBar* bar_;
};

enum TTrackBarOrientation { trHorizontal, trVertical };

// Unlike the tab controls, this one raises OnChange for changes made by code as well.
class TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TComponent* AOwner);
    int Min() const;
    int Max() const;
    int Position() const;
    void SetMin(int v);
    void SetMax(int v);
    void SetPosition(int v);
    TTrackBarOrientation Orientation() const { return orientation_; }
    void SetOrientation(TTrackBarOrientation o);
    int Frequency() const;
    void SetFrequency(int f);
    TNotifyEvent OnChange;

private:
    QSlider* slider_;
    TTrackBarOrientation orientation_ = trHorizontal;
};

// One cell of a status bar. Its setters report to the collection, whose Update repaints the bar.
class TStatusPanel : public TCollectionItem {
public:
    explicit TStatusPanel(TCollection* c) : TCollectionItem(c) {}
    const std::string& Text() const { return text_; }
    void SetText(const std::string& t);
    int Width() const { return width_; }
    void SetWidth(int w);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    void Assign(TPersistent* Source) override;

private:
    std::string text_;
    // In pixels; not used for the last panel, which fills the rest of the bar.
    int width_ = 50;
    TAlignment alignment_ = taLeftJustify;
};

class TStatusBar;
// The casts in Add and Items hold because the constructor names TStatusPanel as the item class.
class TStatusPanels : public TCollection {
public:
    explicit TStatusPanels(TStatusBar* bar);
    TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
    TStatusPanel* Items(int i) const { return static_cast<TStatusPanel*>(TCollection::Items(i)); }

protected:
    void Update(TCollectionItem* item) override;

private:
    // The bar that owns this collection, so the plain pointer outlives its use.
    TStatusBar* bar_;
};

// Paints itself: the simple text when simplePanel_ is set or there are no panels, else the panels
// from left to right.
class TStatusBar : public TCustomControl {
public:
    explicit TStatusBar(TComponent* AOwner);
    ~TStatusBar() override;
    TStatusPanels* Panels() { return panels_.get(); }
    bool SimplePanel() const { return simplePanel_; }
    void SetSimplePanel(bool v);
    const std::string& SimpleText() const { return simpleText_; }
    void SetSimpleText(const std::string& t);
    bool SizeGrip = true;

protected:
    void Paint() override;

private:
    std::unique_ptr<TStatusPanels> panels_;
    bool simplePanel_ = false;
    std::string simpleText_;
};

// A read-mostly text view; Lines holds plain text (RTF is shown as its text).
class TRichEdit : public TCustomMemo {
public:
    explicit TRichEdit(TComponent* AOwner);
    bool PlainText = true;
    void SelectAll();
    std::string SelText() const;
};
