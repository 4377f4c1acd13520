/*
 * Wraps Qt's tab, progress, slider and text widgets as controls with properties and events, and
 * paints a status bar itself. The constructors create the Qt widget and make it the peer before
 * they set bounds, and most values are read back from that widget instead of being stored twice.
 * In the two tab controls Qt's currentChanged signal leads to TabSwitched, which asks OnChanging
 * and then either puts the old tab back or reports OnChange. Code that changes tabs must hold
 * syncing_ meanwhile, or its own change would look like the user's.
 */
#include "platform/vcl/ComCtrls.h"

#include <QPainter>
#include <QProgressBar>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

#include "platform/vcl/PeerWidget.h"

static QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Tab controls

void TCustomTabControl::SelectTab(int i) {
    // With syncing_ set, the currentChanged signal that ShowTab causes returns at once from
    // TabSwitched, so no event runs. shown_ is read back, not set to i, because Qt may not take
    // the index.
    syncing_ = true;
    ShowTab(i);
    shown_ = ShownTab();
    syncing_ = false;
}
// Qt has switched already when this runs, so a veto means switching back. Going from tab 0 to tab
// 2 with AllowChange set to false runs ShowTab(0) under syncing_, and shown_ stays 0. Without a
// veto shown_ moves on before OnChange is called.
void TCustomTabControl::TabSwitched(int i) {
    if (syncing_ || i == shown_)
        return;
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    if (!allow) {
        syncing_ = true;
        ShowTab(shown_);
        syncing_ = false;
        return;
    }
    shown_ = i;
    if (OnChange)
        OnChange(this);
}

// Tab control: a tab bar on top of a plain client area that holds the children.

TTabControl::TTabControl(TComponent* AOwner)
    : TCustomTabControl(AOwner), tabs_(std::make_unique<TStringList>()) {
    InitPeer(new VclWidget(this, true));
    bar_ = new QTabBar(Peer());
    bar_->setDrawBase(true);
    SetBounds(0, 0, 289, 193);
    tabs_->OnChange = [this](TObject*) { PushTabs(); };
    vcl::Connect(bar_, &QTabBar::currentChanged, [this](int i) { TabSwitched(i); });
}
// The bar lives on until the peer is deleted, and tabs_ is freed after this body. Both hold
// callbacks into this object, so these are cut first.
TTabControl::~TTabControl() {
    bar_->blockSignals(true);
    tabs_->OnChange = nullptr;
}
// Rebuilds the whole bar from the strings and keeps the selection by index. A first fill turns
// shown_ from -1 into 0. If shown_ is 2 and only two strings are left, Qt ignores the index and
// keeps its current tab, and shown_ is read back from the bar.
void TTabControl::PushTabs() {
    syncing_ = true;
    while (bar_->count() > 0)
        bar_->removeTab(0);
    for (int i = 0; i < tabs_->Count(); ++i)
        bar_->addTab(Q((*tabs_)[i]));
    bar_->setCurrentIndex(tabs_->Count() > 0 ? std::max(shown_, 0) : -1);
    shown_ = bar_->currentIndex();
    syncing_ = false;
}
int TTabControl::TabIndex() const {
    return bar_->currentIndex();
}
void TTabControl::ShowTab(int i) {
    bar_->setCurrentIndex(i);
}
void TTabControl::BoundsChanged() {
    TWinControl::BoundsChanged();
    bar_->setGeometry(0, 0, Width(), bar_->sizeHint().height());
}
// The area below the bar, 4 pixels in from each side. With a bar 24 high in a control of 289 by
// 193 it is (4, 28, 285, 189).
TRect TTabControl::DisplayRect() const {
    return TRect(4, bar_->sizeHint().height() + 4, Width() - 4, Height() - 4);
}

// Page control

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
    InitPeer(new VclWidget(this, true));
}
TTabSheet::~TTabSheet() {
    // A sheet that dies first takes its tab with it. If the page control dies first, it has
    // cleared pageControl_ and there is nothing to undo.
    if (pageControl_)
        pageControl_->RemovePage(this);
}
void TTabSheet::SetPageControl(TPageControl* pc) {
    if (pc == pageControl_)
        return;
    // Parenting does the work: the new parent calls PlaceChildPeer, which adds the tab and sets
    // pageControl_.
    SetParent(pc);
}
// The position in pages_, which is also the index of the Qt tab; a hidden tab still counts.
int TTabSheet::PageIndex() const {
    if (!pageControl_)
        return -1;
    auto& v = pageControl_->pages_;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}
void TTabSheet::SetTabVisible(bool v) {
    tabVisible_ = v;
    if (pageControl_)
        pageControl_->tabs_->setTabVisible(PageIndex(), v);
}
void TTabSheet::TextChanged() {
    if (pageControl_)
        pageControl_->tabs_->setTabText(PageIndex(), Q(text_));
}

TPageControl::TPageControl(TComponent* AOwner) : TCustomTabControl(AOwner) {
    auto* t = new PeerWidget<QTabWidget>(this, false);
    tabs_ = t;
    InitPeer(t);
    SetBounds(0, 0, 289, 193);
    // Connected last, so nothing done during construction reaches TabSwitched.
    vcl::Connect(tabs_, &QTabWidget::currentChanged, [this](int i) { TabSwitched(i); });
}
TPageControl::~TPageControl() {
    // The sheets are still children here and are deleted later by ~TWinControl. With pageControl_
    // cleared, their destructors do not call RemovePage on a page control whose own part is gone.
    for (auto* p : pages_)
        p->pageControl_ = nullptr;
    pages_.clear();
}
// Sheets become pages of the tab widget; other children are placed like those of an ordinary
// control.
void TPageControl::PlaceChildPeer(TWinControl* child) {
    if (auto* sheet = dynamic_cast<TTabSheet*>(child)) {
        AddPage(sheet);
        return;
    }
    TWinControl::PlaceChildPeer(child);
}
// pages_ and the tab widget are both appended to, which keeps their indexes equal. Adding the
// first page makes Qt select it; syncing_ keeps that silent and shown_ takes the result over.
void TPageControl::AddPage(TTabSheet* s) {
    pages_.push_back(s);
    s->pageControl_ = this;
    syncing_ = true;
    tabs_->addTab(s->Peer(), Q(s->Caption()));
    s->Peer()->show();
    shown_ = tabs_->currentIndex();
    syncing_ = false;
}
void TPageControl::RemovePage(TTabSheet* s) {
    auto it = std::find(pages_.begin(), pages_.end(), s);
    if (it == pages_.end())
        return;
    // The tab goes while pages_ still holds the sheet, since its position there is the tab's
    // index. Qt may select another page then, so shown_ is read again. Neither the sheet nor its
    // peer is deleted.
    syncing_ = true;
    tabs_->removeTab(static_cast<int>(it - pages_.begin()));
    pages_.erase(it);
    shown_ = tabs_->currentIndex();
    syncing_ = false;
    s->pageControl_ = nullptr;
}
TTabSheet* TPageControl::ActivePage() const {
    int i = tabs_->currentIndex();
    return i >= 0 && i < PageCount() ? pages_[i] : nullptr;
}
void TPageControl::SetActivePage(TTabSheet* p) {
    auto it = std::find(pages_.begin(), pages_.end(), p);
    if (it != pages_.end())
        SetActivePageIndex(static_cast<int>(it - pages_.begin()));
}
int TPageControl::ActivePageIndex() const {
    return tabs_->currentIndex();
}
void TPageControl::ShowTab(int i) {
    tabs_->setCurrentIndex(i);
}
TRect TPageControl::DisplayRect() const {
    QWidget* page = tabs_->currentWidget();
    if (!page)
        return ClientRect();
    QRect g = page->geometry();
    // QRect's right and bottom name the last pixel inside, TRect's the first one outside. A page
    // at left 2 and 280 wide has right() 281, which becomes 282.
    return TRect(g.left(), g.top(), g.right() + 1, g.bottom() + 1);
}

// Progress and track bars

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
    auto* b = new PeerWidget<QProgressBar>(this, false);
    bar_ = b;
    InitPeer(b);
    bar_->setTextVisible(false);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    SetBounds(0, 0, 150, 17);
}
int TProgressBar::Min() const {
    return bar_->minimum();
}
int TProgressBar::Max() const {
    return bar_->maximum();
}
int TProgressBar::Position() const {
    return bar_->value();
}
void TProgressBar::SetMin(int v) {
    bar_->setMinimum(v);
}
void TProgressBar::SetMax(int v) {
    bar_->setMaximum(v);
}
void TProgressBar::SetPosition(int v) {
    // QProgressBar ignores a value outside its range, so the value is clamped for the bar to stop
    // at its end.
    bar_->setValue(std::clamp(v, Min(), Max()));
}

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
    auto* s = new PeerWidget<QSlider>(this, false, Qt::Horizontal);
    slider_ = s;
    InitPeer(s);
    slider_->setRange(0, 10);
    slider_->setTickPosition(QSlider::TicksBelow);
    SetBounds(0, 0, 150, 45);
    SetTabStop(true);
    // valueChanged also comes for SetPosition, and for a new range that pushes the value along, so
    // OnChange is not limited to the user's moves.
    vcl::Connect(slider_, &QSlider::valueChanged, [this](int) {
        if (OnChange)
            OnChange(this);
    });
}
int TTrackBar::Min() const {
    return slider_->minimum();
}
int TTrackBar::Max() const {
    return slider_->maximum();
}
int TTrackBar::Position() const {
    return slider_->value();
}
void TTrackBar::SetMin(int v) {
    slider_->setMinimum(v);
}
void TTrackBar::SetMax(int v) {
    slider_->setMaximum(v);
}
void TTrackBar::SetPosition(int v) {
    slider_->setValue(v);
}
void TTrackBar::SetOrientation(TTrackBarOrientation o) {
    orientation_ = o;
    slider_->setOrientation(o == trHorizontal ? Qt::Horizontal : Qt::Vertical);
}
int TTrackBar::Frequency() const {
    return slider_->tickInterval();
}
void TTrackBar::SetFrequency(int f) {
    slider_->setTickInterval(f);
}

// Status bar

void TStatusPanel::SetText(const std::string& t) {
    if (t == text_)
        return;
    text_ = t;
    Changed(false);
}
void TStatusPanel::SetWidth(int w) {
    if (w == width_)
        return;
    width_ = w;
    // True, because a new width also moves the panels to its right.
    Changed(true);
}
void TStatusPanel::SetAlignment(TAlignment a) {
    alignment_ = a;
    Changed(false);
}
void TStatusPanel::Assign(TPersistent* Source) {
    // The fields are copied directly and reported once, where the setters would report up to three
    // times.
    if (auto* p = dynamic_cast<TStatusPanel*>(Source)) {
        text_ = p->text_;
        width_ = p->width_;
        alignment_ = p->alignment_;
        Changed(true);
        return;
    }
    TCollectionItem::Assign(Source);
}

TStatusPanels::TStatusPanels(TStatusBar* bar)
    : TCollection(CollectionItemClass<TStatusPanel>()), bar_(bar) {}
// The item is ignored: a change in one panel can shift the others, so the whole bar is painted
// again.
void TStatusPanels::Update(TCollectionItem*) {
    bar_->Invalidate();
}

// The panels get a bar that is still under construction; their constructor only stores the
// pointer.
TStatusBar::TStatusBar(TComponent* AOwner)
    : TCustomControl(AOwner), panels_(std::make_unique<TStatusPanels>(this)) {
    SetBounds(0, 0, 200, 19);
    SetAlign(alBottom);
}
TStatusBar::~TStatusBar() = default;
void TStatusBar::SetSimplePanel(bool v) {
    simplePanel_ = v;
    Invalidate();
}
void TStatusBar::SetSimpleText(const std::string& t) {
    simpleText_ = t;
    Invalidate();
}
void TStatusBar::Paint() {
    // There is a painter only during a paint message; a call at another time draws nothing.
    QPainter* p = PaintPainter();
    if (!p)
        return;
    p->fillRect(QRect(0, 0, Width(), Height()), vcl::QColorOf(Color()));
    p->setFont(Font()->ToQFont());
    QColor shadow = vcl::QColorOf(clBtnShadow), text = vcl::QColorOf(Font()->Color());
    // Draws one framed text. The frame is drawn one pixel smaller because drawRect with a pen
    // reaches one pixel past the rectangle's size, and the text stays 3 pixels off both sides.
    auto cell = [&](QRect r, const std::string& s, TAlignment a) {
        p->setPen(shadow);
        p->drawRect(r.adjusted(0, 0, -1, -1));
        p->setPen(text);
        int al = a == taCenter         ? Qt::AlignHCenter
                 : a == taRightJustify ? Qt::AlignRight
                                       : Qt::AlignLeft;
        p->drawText(r.adjusted(3, 0, -3, 0), al | Qt::AlignVCenter | Qt::TextSingleLine, Q(s));
    };
    if (simplePanel_ || panels_->Count() == 0) {
        cell(QRect(0, 2, Width(), Height() - 2), simpleText_, taLeftJustify);
        return;
    }
    // Panels stand 2 pixels apart. In a bar 200 wide, three panels of width 50 start at 0, 52 and
    // 104, and the last is 96 wide instead of 50. When the earlier panels use up the bar, the last
    // one gets width 0.
    int x = 0;
    for (int i = 0; i < panels_->Count(); ++i) {
        TStatusPanel* sp = panels_->Items(i);
        // The last panel takes the rest of the bar.
        int w = i == panels_->Count() - 1 ? std::max(Width() - x, 0) : sp->Width();
        cell(QRect(x, 2, w, Height() - 2), sp->Text(), sp->Alignment());
        x += w + 2;
    }
}

// Rich-text view

TRichEdit::TRichEdit(TComponent* AOwner) : TCustomMemo(AOwner) {
    // SelectAll and SelText cast editor_ to QTextEdit without a check, so the editor handed to
    // InitEditor must stay of that class.
    auto* e = new PeerWidget<QTextEdit>(this, false);
    e->setAcceptRichText(false);
    InitEditor(e);
    scrollAsNeeded_ = true;
    SetScrollBars(ssBoth);
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 185, 89);
}
void TRichEdit::SelectAll() {
    static_cast<QTextEdit*>(editor_)->selectAll();
}
std::string TRichEdit::SelText() const {
    return static_cast<QTextEdit*>(editor_)->textCursor().selectedText().toStdString();
}
