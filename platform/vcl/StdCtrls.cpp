#include "platform/vcl/StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "platform/text/Text.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/PeerWidget.h"

static QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Qt draws the standard controls: the mouse path must not click them a second time.
static void StandardStyle(TControl* c) {
    TControlStyle s = c->ControlStyle();
    s >> csClickEvents;
    c->SetControlStyle(s);
}

// Label

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 65, 17);
    SetParentColor(true);
}
void TCustomLabel::SetAlignment(TAlignment a) {
    if (a == alignment_)
        return;
    alignment_ = a;
    Invalidate();
}
void TCustomLabel::SetLayout(TTextLayout l) {
    if (l == layout_)
        return;
    layout_ = l;
    Invalidate();
}
void TCustomLabel::SetWordWrap(bool v) {
    if (v == wordWrap_)
        return;
    wordWrap_ = v;
    AdjustBounds();
    Invalidate();
}
void TCustomLabel::SetTransparent(bool v) {
    if (v == transparent_)
        return;
    transparent_ = v;
    Invalidate();
}
void TCustomLabel::SetAutoSize(bool v) {
    if (v == autoSize_)
        return;
    autoSize_ = v;
    AdjustBounds();
}
void TCustomLabel::TextChanged() {
    AdjustBounds();
    Invalidate();
}
void TCustomLabel::FontChanged() {
    AdjustBounds();
    TGraphicControl::FontChanged();
}
void TCustomLabel::AdjustBounds() {
    if (!autoSize_ || wordWrap_)
        return;
    QFontMetrics fm(Font()->ToQFont());
    QString t = Q(Caption()).remove('&');
    int w = std::max(fm.horizontalAdvance(t), 1);
    int h = fm.height();
    if (alignment_ == taRightJustify)
        SetBounds(Left() + Width() - w, Top(), w, h);
    else
        SetBounds(Left(), Top(), w, h);
}
void TCustomLabel::Paint() {
    QPainter* p = PaintPainter();
    if (!p)
        return;
    QRect r(0, 0, Width(), Height());
    if (!transparent_ && Color() != clNone)
        p->fillRect(r, vcl::QColorOf(Color()));
    p->setFont(Font()->ToQFont());
    p->setPen(vcl::QColorOf(Enabled() ? Font()->Color() : clGrayText));
    int flags = alignment_ == taCenter         ? Qt::AlignHCenter
                : alignment_ == taRightJustify ? Qt::AlignRight
                                               : Qt::AlignLeft;
    flags |= layout_ == tlCenter   ? Qt::AlignVCenter
             : layout_ == tlBottom ? Qt::AlignBottom
                                   : Qt::AlignTop;
    if (wordWrap_)
        flags |= Qt::TextWordWrap;
    flags |= Qt::TextShowMnemonic;
    p->drawText(r, flags, Q(Caption()));
}

// Button

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
    auto* b = new PeerWidget<QPushButton>(this, false);
    button_ = b;
    InitPeer(b);
    StandardStyle(this);
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
    vcl::Connect(button_, &QPushButton::clicked, [this] { Click(); });
}
void TButton::SetDefault(bool v) {
    default_ = v;
    button_->setDefault(v);
}
void TButton::TextChanged() {
    button_->setText(Q(text_));
}
void TButton::Click() {
    if (modalResult_ != 0)
        if (TForm* f = GetParentForm(this))
            f->SetModalResult(modalResult_);
    TButtonControl::Click();
}

// Edit

TEdit::TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
    auto* e = new PeerWidget<QLineEdit>(this, false);
    edit_ = e;
    InitPeer(e);
    StandardStyle(this);
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 121, 21);
    vcl::Connect(edit_, &QLineEdit::textChanged, [this](const QString& t) {
        text_ = t.toStdString();
        Change();
    });
}
std::string TEdit::GetText() const {
    return edit_->text().toStdString();
}
void TEdit::TextChanged() {
    if (edit_->text() != Q(text_))
        edit_->setText(Q(text_));
}
int TEdit::MaxLength() const {
    return edit_->maxLength() == 32767 ? 0 : edit_->maxLength();
}
void TEdit::SetMaxLength(int n) {
    edit_->setMaxLength(n <= 0 ? 32767 : n);
}
bool TEdit::ReadOnly() const {
    return edit_->isReadOnly();
}
void TEdit::SetReadOnly(bool v) {
    edit_->setReadOnly(v);
}
void TEdit::SetPasswordChar(char c) {
    passwordChar_ = c;
    edit_->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}
int TEdit::SelStart() const {
    int s = edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
    return static_cast<int>(text::CodePointCount(edit_->text().left(s).toStdString()));
}
static int Utf16Index(const QString& s, int codePoints) {
    int i = 0;
    while (codePoints > 0 && i < s.size()) {
        i += s.at(i).isHighSurrogate() ? 2 : 1;
        --codePoints;
    }
    return std::min(i, static_cast<int>(s.size()));
}
void TEdit::SetSelStart(int p) {
    edit_->setCursorPosition(Utf16Index(edit_->text(), std::max(p, 0)));
}
int TEdit::SelLength() const {
    return static_cast<int>(text::CodePointCount(edit_->selectedText().toStdString()));
}
void TEdit::SetSelLength(int n) {
    int start = edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
    QString rest = edit_->text().mid(start);
    edit_->setSelection(start, Utf16Index(rest, std::max(n, 0)));
}
std::string TEdit::SelText() const {
    return edit_->selectedText().toStdString();
}
void TEdit::SetSelText(const std::string& s) {
    edit_->insert(Q(s));
}
void TEdit::SelectAll() {
    edit_->selectAll();
}

// Memo

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner), lines_(std::make_unique<TStringList>()) {
    auto* e = new PeerWidget<QPlainTextEdit>(this, false);
    edit_ = e;
    InitPeer(e);
    StandardStyle(this);
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 185, 89);
    lines_->OnChange = [this](TObject*) { PushLines(); };
    vcl::Connect(edit_, &QPlainTextEdit::textChanged, [this] {
        if (syncing_)
            return;
        syncing_ = true;
        lines_->SetText(edit_->toPlainText().toStdString());
        syncing_ = false;
        Change();
    });
}
TMemo::~TMemo() {
    lines_->OnChange = nullptr;
}
void TMemo::PushLines() {
    if (syncing_)
        return;
    syncing_ = true;
    std::string t = lines_->Text();
    if (!t.empty() && t.back() == '\n')
        t.pop_back();
    edit_->setPlainText(Q(t));
    syncing_ = false;
}
std::string TMemo::GetText() const {
    return lines_->Text();
}
void TMemo::TextChanged() {
    lines_->SetText(text_);
}
bool TMemo::ReadOnly() const {
    return edit_->isReadOnly();
}
void TMemo::SetReadOnly(bool v) {
    edit_->setReadOnly(v);
}
void TMemo::SetWordWrap(bool v) {
    wordWrap_ = v;
    edit_->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}
void TMemo::SetScrollBars(TScrollStyle s) {
    scrollBars_ = s;
    edit_->setHorizontalScrollBarPolicy(s == ssHorizontal || s == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                         : Qt::ScrollBarAlwaysOff);
    edit_->setVerticalScrollBarPolicy(s == ssVertical || s == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                     : Qt::ScrollBarAlwaysOff);
}

// Combo box

TComboBox::TComboBox(TComponent* AOwner)
    : TWinControl(AOwner), items_(std::make_unique<TStringList>()) {
    auto* c = new PeerWidget<QComboBox>(this, false);
    combo_ = c;
    InitPeer(c);
    StandardStyle(this);
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 145, 21);
    combo_->setEditable(true);
    items_->OnChange = [this](TObject*) { PushItems(); };
    vcl::Connect(combo_, &QComboBox::currentTextChanged, [this](const QString& t) {
        if (syncing_)
            return;
        text_ = t.toStdString();
        if (OnChange)
            OnChange(this);
    });
    vcl::Connect(combo_, &QComboBox::activated, [this](int) {
        if (OnSelect)
            OnSelect(this);
    });
}
TComboBox::~TComboBox() {
    items_->OnChange = nullptr;
}
void TComboBox::PushItems() {
    syncing_ = true;
    QString keep = combo_->currentText();
    combo_->clear();
    for (int i = 0; i < items_->Count(); ++i)
        combo_->addItem(Q((*items_)[i]));
    if (style_ == csDropDownList)
        combo_->setCurrentIndex(-1);
    else
        combo_->setEditText(keep);
    syncing_ = false;
}
int TComboBox::ItemIndex() const {
    return combo_->currentIndex();
}
void TComboBox::SetItemIndex(int i) {
    syncing_ = true;
    combo_->setCurrentIndex(i >= 0 && i < items_->Count() ? i : -1);
    if (i < 0 && style_ != csDropDownList)
        combo_->setEditText("");
    syncing_ = false;
}
void TComboBox::SetStyle(TComboBoxStyle s) {
    style_ = s;
    combo_->setEditable(s == csDropDown || s == csSimple);
}
std::string TComboBox::GetText() const {
    return combo_->currentText().toStdString();
}
void TComboBox::TextChanged() {
    syncing_ = true;
    int i = combo_->findText(Q(text_));
    if (i >= 0)
        combo_->setCurrentIndex(i);
    else if (combo_->isEditable())
        combo_->setEditText(Q(text_));
    syncing_ = false;
}

// Check box and radio button

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
    auto* b = new PeerWidget<QCheckBox>(this, false);
    box_ = b;
    InitPeer(b);
    StandardStyle(this);
    SetTabStop(true);
    SetBounds(0, 0, 97, 17);
    vcl::Connect(box_, &QCheckBox::clicked, [this] { Click(); });
}
bool TCheckBox::Checked() const {
    return box_->checkState() == Qt::Checked;
}
void TCheckBox::SetChecked(bool v) {
    SetState(v ? cbChecked : cbUnchecked);
}
TCheckBoxState TCheckBox::State() const {
    switch (box_->checkState()) {
    case Qt::Checked:
        return cbChecked;
    case Qt::PartiallyChecked:
        return cbGrayed;
    default:
        return cbUnchecked;
    }
}
void TCheckBox::SetState(TCheckBoxState s) {
    if (s == State())
        return;
    box_->setCheckState(s == cbChecked  ? Qt::Checked
                        : s == cbGrayed ? Qt::PartiallyChecked
                                        : Qt::Unchecked);
    Click();
}
bool TCheckBox::AllowGrayed() const {
    return box_->isTristate();
}
void TCheckBox::SetAllowGrayed(bool v) {
    box_->setTristate(v);
}
void TCheckBox::TextChanged() {
    box_->setText(Q(text_));
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
    auto* b = new PeerWidget<QRadioButton>(this, false);
    radio_ = b;
    InitPeer(b);
    StandardStyle(this);
    SetTabStop(true);
    SetBounds(0, 0, 113, 17);
    vcl::Connect(radio_, &QRadioButton::clicked, [this] { Click(); });
}
bool TRadioButton::Checked() const {
    return radio_->isChecked();
}
void TRadioButton::SetChecked(bool v) {
    if (v == Checked())
        return;
    radio_->setChecked(v);
    if (v)
        Click();
}
void TRadioButton::TextChanged() {
    radio_->setText(Q(text_));
}

// List box

TListBox::TListBox(TComponent* AOwner)
    : TWinControl(AOwner), items_(std::make_unique<TStringList>()) {
    auto* l = new PeerWidget<QListWidget>(this, false);
    list_ = l;
    InitPeer(l);
    StandardStyle(this);
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 121, 97);
    items_->OnChange = [this](TObject*) { PushItems(); };
    vcl::Connect(list_, &QListWidget::currentRowChanged, [this](int) {
        if (!syncing_)
            Click();
    });
}
TListBox::~TListBox() {
    items_->OnChange = nullptr;
}
void TListBox::PushItems() {
    syncing_ = true;
    list_->clear();
    for (int i = 0; i < items_->Count(); ++i)
        list_->addItem(Q((*items_)[i]));
    list_->setCurrentRow(-1);
    syncing_ = false;
}
int TListBox::ItemIndex() const {
    return list_->currentRow();
}
void TListBox::SetItemIndex(int i) {
    syncing_ = true;
    list_->setCurrentRow(i >= 0 && i < items_->Count() ? i : -1);
    syncing_ = false;
}
void TListBox::SetMultiSelect(bool v) {
    multiSelect_ = v;
    list_->setSelectionMode(v ? QAbstractItemView::ExtendedSelection
                              : QAbstractItemView::SingleSelection);
}
bool TListBox::Selected(int i) const {
    QListWidgetItem* it = list_->item(i);
    if (!it)
        throw EListError("List index out of bounds (" + IntToStr(i) + ")");
    return it->isSelected();
}
void TListBox::SetSelected(int i, bool v) {
    QListWidgetItem* it = list_->item(i);
    if (!it)
        throw EListError("List index out of bounds (" + IntToStr(i) + ")");
    it->setSelected(v);
}
int TListBox::SelCount() const {
    return multiSelect_ ? static_cast<int>(list_->selectedItems().size()) : -1;
}
int TListBox::TopIndex() const {
    QListWidgetItem* it = list_->itemAt(0, 0);
    return it ? list_->row(it) : 0;
}
void TListBox::SetTopIndex(int i) {
    if (QListWidgetItem* it = list_->item(i))
        list_->scrollToItem(it, QAbstractItemView::PositionAtTop);
}
int TListBox::ItemAtPos(const TPoint& p, bool existing) const {
    QListWidgetItem* it = list_->itemAt(list_->viewport()->mapFrom(list_, QPoint(p.x, p.y)));
    if (it)
        return list_->row(it);
    return existing ? -1 : items_->Count();
}

// Group box

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner) {
    auto* b = new PeerWidget<QGroupBox>(this, false);
    box_ = b;
    InitPeer(b);
    SetBounds(0, 0, 185, 105);
    TControlStyle s = ControlStyle();
    s << csAcceptsControls;
    SetControlStyle(s);
}
void TGroupBox::TextChanged() {
    box_->setTitle(Q(text_));
}

// Scroll bar

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
    auto* b = new PeerWidget<QScrollBar>(this, false, Qt::Horizontal);
    bar_ = b;
    InitPeer(b);
    StandardStyle(this);
    SetBounds(0, 0, 121, 17);
    bar_->setRange(0, 100);
    vcl::Connect(bar_, &QScrollBar::actionTriggered, [this](int action) {
        if (!OnScroll)
            return;
        TScrollCode code = scPosition;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            code = scLineDown;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            code = scLineUp;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = scPageDown;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = scPageUp;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = scTop;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = scBottom;
            break;
        case QAbstractSlider::SliderMove:
            code = scTrack;
            break;
        default:
            break;
        }
        int pos = bar_->sliderPosition();
        OnScroll(this, code, pos);
        bar_->setSliderPosition(pos);
    });
    vcl::Connect(bar_, &QScrollBar::valueChanged, [this](int) {
        if (!syncing_ && OnChange)
            OnChange(this);
    });
}
void TScrollBar::SetKind(TScrollBarKind k) {
    if (k == kind_)
        return;
    kind_ = k;
    bar_->setOrientation(k == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
    SetBounds(Left(), Top(), Height(), Width());
}
// The class library's Max is the last position with PageSize covering the end.
int TScrollBar::Min() const {
    return bar_->minimum();
}
int TScrollBar::Max() const {
    return bar_->maximum() + std::max(pageSize_ - 1, 0);
}
int TScrollBar::Position() const {
    return bar_->value();
}
void TScrollBar::SetMin(int v) {
    SetParams(Position(), v, Max());
}
void TScrollBar::SetMax(int v) {
    SetParams(Position(), Min(), v);
}
void TScrollBar::SetPosition(int v) {
    SetParams(v, Min(), Max());
}
void TScrollBar::SetParams(int position, int min, int max) {
    if (max < min)
        throw EInvalidOperation("Scroll bar property out of range");
    int old = bar_->value();
    syncing_ = true;
    bar_->setRange(min, std::max(min, max - std::max(pageSize_ - 1, 0)));
    bar_->setValue(position);
    syncing_ = false;
    if (bar_->value() != old && OnChange)
        OnChange(this);
}
int TScrollBar::SmallChange() const {
    return bar_->singleStep();
}
void TScrollBar::SetSmallChange(int v) {
    bar_->setSingleStep(v);
}
int TScrollBar::LargeChange() const {
    return bar_->pageStep();
}
void TScrollBar::SetLargeChange(int v) {
    bar_->setPageStep(v);
}
void TScrollBar::SetPageSize(int v) {
    int max = Max();
    pageSize_ = std::max(v, 0);
    SetParams(Position(), Min(), max);
}
