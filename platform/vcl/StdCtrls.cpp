/*
 * Puts the class library's standard controls on Qt widgets. A windowed control builds a peer
 * widget, hands it to InitPeer and connects the peer's signals to Click, Change or an event field;
 * the label has no peer and paints itself. Text set from code reaches the peer through
 * TextChanged. The memo, combo box and list box also keep a string list whose OnChange refills the
 * peer, and syncing_ marks updates made by code so that the peer's signals are not taken for user
 * input. Owner-drawn items run from Qt's delegate, or the combo box's paintEvent, through
 * PaintItem to DrawItem.
 */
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
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTextEdit>

#include "platform/text/Text.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/PeerWidget.h"

// The library's strings are read as UTF-8; Qt holds UTF-16, which is why positions in an edit need
// converting as well.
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
    // Turning wrapping on keeps the present size, because AdjustBounds leaves wrapped labels
    // alone; turning it off fits an auto-sized label to its single line again.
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
// Fits the label to its caption measured as one line, so a wrapped label or one without AutoSize
// keeps the bounds it was given.
void TCustomLabel::AdjustBounds() {
    if (!autoSize_ || wordWrap_)
        return;
    QFontMetrics fm(Font()->ToQFont());
    // The '&' marks the accelerator and is not drawn as a character, so it must not add to the
    // width.
    QString t = Q(Caption()).remove('&');
    // An empty caption still gets a width of 1, so the label does not collapse to nothing.
    int w = std::max(fm.horizontalAdvance(t), 1);
    int h = fm.height();
    // Right-aligned text keeps its right edge while the left one moves: Left 100, Width 65 and a
    // new width of 40 give Left 125, and the edge stays at 165.
    if (alignment_ == taRightJustify)
        SetBounds(Left() + Width() - w, Top(), w, h);
    else
        SetBounds(Left(), Top(), w, h);
}
void TCustomLabel::Paint() {
    // There is a painter only while painting is under way; without one there is nothing to draw
    // on.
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
    // Draws the character after '&' underlined, which matches the mark being left out when
    // AdjustBounds measures.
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
    // StandardStyle has taken csClickEvents away, so this signal is the way a press of the button
    // reaches Click.
    vcl::Connect(button_, &QPushButton::clicked, [this] { Click(); });
}
void TButton::SetDefault(bool v) {
    default_ = v;
    button_->setDefault(v);
}
void TButton::TextChanged() {
    button_->setText(Q(text_));
}
// The form's modal result is set before the inherited Click runs, so code called from there finds
// it in place and can still change it. A ModalResult of 0 leaves the form alone.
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
    // QLineEdit sends textChanged for typing and for setText alike, so text assigned from code
    // raises Change too. text_ is refreshed first, so a handler sees the new text.
    vcl::Connect(edit_, &QLineEdit::textChanged, [this](const QString& t) {
        text_ = t.toStdString();
        Change();
    });
}
std::string TEdit::GetText() const {
    return edit_->text().toStdString();
}
void TEdit::TextChanged() {
    // setText would move the cursor to the end and clear the undo history, so text that is already
    // shown is left untouched.
    if (edit_->text() != Q(text_))
        edit_->setText(Q(text_));
}
// 32767 is QLineEdit's own default limit and stands for "no limit" here: SetMaxLength(0) stores
// 32767, which reads back as 0.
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
// Any character but 0 switches masking on; which character is displayed is up to Qt, since only
// the echo mode is passed on.
void TEdit::SetPasswordChar(char c) {
    passwordChar_ = c;
    edit_->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}
int TEdit::SelStart() const {
    // The cursor may stand at either end of a selection, so the selection's start is asked for
    // when there is one.
    int s = edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
    // Qt counts UTF-16 units. With "a", an emoji of two units and "b", a cursor after the emoji is
    // at 3 in Qt and at 2 here.
    return static_cast<int>(text::CodePointCount(edit_->text().left(s).toStdString()));
}
// Turns a count of code points into a UTF-16 index, the reverse of what SelStart does. For "a", a
// two-unit emoji and "b", 2 code points give 1 + 2 = 3. A count past the end stops at the end.
static int Utf16Index(const QString& s, int codePoints) {
    int i = 0;
    while (codePoints > 0 && i < s.size()) {
        i += s.at(i).isHighSurrogate() ? 2 : 1;
        --codePoints;
    }
    // A lone high surrogate at the very end would carry the index one past the size.
    return std::min(i, static_cast<int>(s.size()));
}
void TEdit::SetSelStart(int p) {
    edit_->setCursorPosition(Utf16Index(edit_->text(), std::max(p, 0)));
}
int TEdit::SelLength() const {
    return static_cast<int>(text::CodePointCount(edit_->selectedText().toStdString()));
}
// Keeps the start of the selection, or the cursor if nothing is selected, and moves the end.
void TEdit::SetSelLength(int n) {
    int start = edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
    // The length is converted on the text after the start, because the number of units depends on
    // which characters are being selected.
    QString rest = edit_->text().mid(start);
    edit_->setSelection(start, Utf16Index(rest, std::max(n, 0)));
}
std::string TEdit::SelText() const {
    return edit_->selectedText().toStdString();
}
void TEdit::SetSelText(const std::string& s) {
    // insert replaces the selected text, or adds at the cursor when nothing is selected.
    edit_->insert(Q(s));
}
void TEdit::SelectAll() {
    edit_->selectAll();
}

// Memo

namespace {
// Runs `f` on the editor as the Qt class it is (the two share no base for these calls).
template <typename F> decltype(auto) WithEditor(QAbstractScrollArea* editor, F f) {
    // Whatever is not a QPlainTextEdit is taken for a QTextEdit without a check, so InitEditor
    // must be given one of the two. The return type is deduced from both calls, so `f` has to
    // return the same type for either class.
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor))
        return f(plain);
    return f(static_cast<QTextEdit*>(editor));
}
} // namespace

TCustomMemo::TCustomMemo(TComponent* AOwner)
    : TCustomEdit(AOwner), lines_(std::make_unique<TStringList>()) {}
TCustomMemo::~TCustomMemo() {
    // The handler captures this control; with it gone, a change raised while the list is torn down
    // cannot reach PushLines.
    lines_->OnChange = nullptr;
}
// Called by the derived constructor, which picks the widget. It has to come before any use of
// Lines, ReadOnly, WordWrap or ScrollBars that reaches the editor, since editor_ is null until
// then.
void TCustomMemo::InitEditor(QAbstractScrollArea* editor) {
    editor_ = editor;
    InitPeer(editor);
    lines_->OnChange = [this](TObject*) { PushLines(); };
    WithEditor(editor_, [this](auto* e) {
        using E = std::remove_pointer_t<decltype(e)>;
        vcl::Connect(e, &E::textChanged, [this, e] {
            if (syncing_)
                return;
            // Filling Lines fires its OnChange, and the flag makes PushLines return at once;
            // otherwise each keystroke would reload the editor and lose the cursor position.
            syncing_ = true;
            lines_->SetText(e->toPlainText().toStdString());
            syncing_ = false;
            // Comes after the flag is cleared, so a handler that edits Lines has its change pushed
            // to the editor.
            Change();
        });
    });
}
// Carries a change of Lines into the editor. The editor's textChanged arrives with syncing_ set
// and is dropped, so such a change does not call Change.
void TCustomMemo::PushLines() {
    if (syncing_)
        return;
    syncing_ = true;
    std::string t = lines_->Text();
    // A final line feed ends the last line, but the editor would show an empty line after it:
    // "a\nb\n" is passed on as "a\nb" and shows two lines.
    if (!t.empty() && t.back() == '\n')
        t.pop_back();
    WithEditor(editor_, [&](auto* e) { e->setPlainText(Q(t)); });
    syncing_ = false;
}
std::string TCustomMemo::GetText() const {
    // Lines is read rather than text_, because typing updates Lines and leaves text_ as it was.
    return lines_->Text();
}
void TCustomMemo::TextChanged() {
    // The text goes to the editor by way of the list: its OnChange calls PushLines.
    lines_->SetText(text_);
}
bool TCustomMemo::ReadOnly() const {
    return WithEditor(editor_, [](auto* e) { return e->isReadOnly(); });
}
void TCustomMemo::SetReadOnly(bool v) {
    WithEditor(editor_, [v](auto* e) { e->setReadOnly(v); });
}
void TCustomMemo::SetWordWrap(bool v) {
    wordWrap_ = v;
    // Both editor classes define their own WidgetWidth and NoWrap, so the names are looked up in
    // the class at hand.
    WithEditor(editor_, [v](auto* e) {
        using E = std::remove_pointer_t<decltype(e)>;
        e->setLineWrapMode(v ? E::WidgetWidth : E::NoWrap);
    });
}
void TCustomMemo::SetScrollBars(TScrollStyle s) {
    scrollBars_ = s;
    // scrollAsNeeded_ is read at this moment, so a derived class that wants it must set it before
    // calling SetScrollBars.
    Qt::ScrollBarPolicy on = scrollAsNeeded_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    editor_->setHorizontalScrollBarPolicy(
        s == ssHorizontal || s == ssBoth ? on : Qt::ScrollBarAlwaysOff);
    editor_->setVerticalScrollBarPolicy(s == ssVertical || s == ssBoth ? on
                                                                       : Qt::ScrollBarAlwaysOff);
}

TMemo::TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {
    InitEditor(new PeerWidget<QPlainTextEdit>(this, false));
    StandardStyle(this);
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 185, 89);
}

// List controls: the strings and owner drawing shared by the combo box and the list box.

// Paints the owner-drawn items of a list control's item view; the control goes first, so the
// delegate forgets it before the control's parts are gone.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    // The view is the parent and so owns the delegate. Creating it does not install it; the view's
    // present delegate is remembered so that Install can go back to it.
    OwnerDrawDelegate(TCustomListControl* control, QAbstractItemView* view)
        : QStyledItemDelegate(view), control_(control), original_(view->itemDelegate()) {}
    // The view can still ask for painting or sizes after this; paint then draws nothing and
    // sizeHint gives Qt's own answer.
    void Detach() { control_ = nullptr; }
    TCustomListControl* Control() const { return control_; }
    // Qt's own delegate draws the standard styles.
    void Install(QAbstractItemView* view, bool ownerDrawn) {
        // Qt may have put in a new delegate of its own meanwhile (a combo box does).
        if (view->itemDelegate() != this)
            original_ = view->itemDelegate();
        // original_ is a guarded pointer and turns null if Qt deletes the delegate it remembered,
        // so a plain one takes its place.
        if (!original_)
            original_ = new QStyledItemDelegate(view);
        QAbstractItemDelegate* d = ownerDrawn ? this : original_.data();
        if (view->itemDelegate() != d)
            view->setItemDelegate(d);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!control_)
            return;
        TOwnerDrawState state;
        if (option.state & QStyle::State_Selected)
            state << odSelected;
        if (option.state & QStyle::State_HasFocus)
            state << odFocused;
        if (!(option.state & QStyle::State_Enabled))
            state << odDisabled;
        // QRect's right and bottom lie inside the rectangle, TRect's lie just outside, hence the +
        // 1: left 0 and width 10 give right() 9 and a TRect right of 10.
        const QRect& r = option.rect;
        // Qt calls this from its own painting code, which an exception must not pass through, so
        // errors from drawing handlers are reported here.
        try {
            control_->PaintItem(painter, index.row(),
                                TRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1), state);
        } catch (...) {
            PeerBridge::HandleException();
        }
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The width stays Qt's; the height is replaced by the control's.
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        if (!control_)
            return s;
        try {
            s.setHeight(control_->ItemHeightOf(index.row()));
        } catch (...) {
            PeerBridge::HandleException();
        }
        return s;
    }

private:
    // Null after Detach, so it is tested before use.
    TCustomListControl* control_;
    QPointer<QAbstractItemDelegate> original_;
};

TCustomListControl::TCustomListControl(TComponent* AOwner)
    : TWinControl(AOwner), items_(std::make_unique<TStringList>()) {
    // PushItems is pure virtual here and works on the derived control's widget, so the items must
    // not change until the derived constructor has made that widget.
    items_->OnChange = [this](TObject*) { PushItems(); };
}
// The delegate lives on in the view and must forget the control first. The list's handler is
// cleared because PushItems can no longer be called once the derived part is gone.
TCustomListControl::~TCustomListControl() {
    if (delegate_)
        delegate_->Detach();
    items_->OnChange = nullptr;
}
TCanvas* TCustomListControl::Canvas() {
    // Made on first use and then kept for later items and for measuring.
    if (!canvas_)
        canvas_ = std::make_unique<TCanvas>();
    return canvas_.get();
}
void TCustomListControl::SetItemHeight(int h) {
    if (h <= 0 || h == itemHeight_)
        return;
    itemHeight_ = h;
    RelayoutItems();
}
// A handler replaces the default drawing entirely, background included. Without one, the brush and
// font prepared by PaintItem are used, and an index past the end of the items gets just the
// background.
void TCustomListControl::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
    if (OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    Canvas()->FillRect(rect);
    if (index < items_->Count())
        Canvas()->TextOut(rect.left + 2, rect.top, (*items_)[index]);
}
void TCustomListControl::MeasureItem(int index, int& height) {
    if (OnMeasureItem)
        OnMeasureItem(this, index, height);
}
// A variable style starts from ItemHeight and lets MeasureItem change it: with 16 set, a handler
// may leave it or make it 40. A negative answer becomes 0.
int TCustomListControl::ItemHeightOf(int index) {
    int h = itemHeight_;
    if (VariableHeight())
        MeasureItem(index, h);
    return std::max(h, 0);
}
// Draws one item, or the bare background for index -1, which a combo box passes when nothing is
// chosen.
void TCustomListControl::PaintItem(QPainter* painter, int index, const TRect& rect,
                                   TOwnerDrawState state) {
    TCanvas* canvas = Canvas();
    // The canvas is shared by all items, so font and brush are set afresh; otherwise a selected
    // item's colours or a handler's changes would carry over to the next.
    canvas->Font()->Assign(Font());
    canvas->Brush()->SetColor(Color());
    if (index >= 0 && state.Contains(odSelected)) {
        canvas->Brush()->SetColor(clHighlight);
        canvas->Font()->SetColor(clHighlightText);
    }
    // Releases the canvas and restores the painter on leaving the function, also when a drawing
    // handler throws.
    struct Bound {
        QPainter* painter;
        TCanvas* canvas;
        ~Bound() {
            canvas->Unbind();
            painter->restore();
        }
    } bound{painter, canvas};
    painter->save();
    // Keeps a handler from painting over neighbouring items, while the clip already in force still
    // applies.
    painter->setClipRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()),
                         Qt::IntersectClip);
    canvas->BindPainter(painter);
    if (index >= 0)
        DrawItem(index, rect, state);
    else
        canvas->FillRect(rect);
    // Drawn last, so the handler's own background cannot cover it.
    if (state.Contains(odFocused))
        canvas->DrawFocusRect(rect);
}

// Combo box

// An owner-drawn combo box's face: Qt's frame and button, the item drawn by the control.
class ComboPeer : public PeerWidget<QComboBox> {
public:
    explicit ComboPeer(TCustomListControl* control) : PeerWidget<QComboBox>(control, false) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        // Without a control, or with a style that is not owner-drawn, Qt paints the whole face.
        auto* control = static_cast<TCustomListControl*>(Control());
        if (!control || !control->OwnerDrawn()) {
            PeerWidget<QComboBox>::paintEvent(e);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        // Text and icon are blanked so that Qt contributes the frame and button and PaintItem
        // alone supplies the item.
        opt.currentText.clear();
        opt.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, opt);
        QRect r =
            style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        // odComboBoxEdit lets a handler tell the face from an item in the drop-down list. Focus is
        // shown as a selected item.
        TOwnerDrawState state{odComboBoxEdit};
        if (hasFocus())
            state << odSelected << odFocused;
        if (!isEnabled())
            state << odDisabled;
        try {
            control->PaintItem(&painter, currentIndex(),
                               TRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1), state);
        } catch (...) {
            PeerBridge::HandleException();
        }
    }
};

TComboBox::TComboBox(TComponent* AOwner) : TCustomListControl(AOwner) {
    auto* c = new ComboPeer(this);
    combo_ = c;
    InitPeer(c);
    // Made after combo_ is set, because it hangs on that box's view; it goes into use when
    // RelayoutItems installs it for an owner-drawn style.
    delegate_ = new OwnerDrawDelegate(this, combo_->view());
    StandardStyle(this);
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 145, 21);
    // Matches the initial style, csDropDown, and is done before the signals are connected.
    combo_->setEditable(true);
    vcl::Connect(combo_, &QComboBox::currentTextChanged, [this](const QString& t) {
        if (syncing_)
            return;
        text_ = t.toStdString();
        if (OnChange)
            OnChange(this);
    });
    // Qt sends activated when the user picks an item, even the current one again, and not when
    // code changes the index.
    vcl::Connect(combo_, &QComboBox::activated, [this](int) {
        if (OnSelect)
            OnSelect(this);
    });
}
// Rebuilds the whole list from Items without raising OnChange. Clearing would lose what stands in
// the edit field, so it is saved first and put back.
void TComboBox::PushItems() {
    syncing_ = true;
    QString keep = combo_->currentText();
    combo_->clear();
    for (int i = 0; i < Items()->Count(); ++i)
        combo_->addItem(Q((*Items())[i]));
    // Qt selects the first item added to an empty box; a box without an edit field is therefore
    // set back to no selection.
    if (!combo_->isEditable())
        combo_->setCurrentIndex(-1);
    else
        combo_->setEditText(keep);
    syncing_ = false;
}
int TComboBox::ItemIndex() const {
    return combo_->currentIndex();
}
// An index out of range selects nothing, and a negative one also empties the edit field. OnChange
// stays silent, as syncing_ is set.
void TComboBox::SetItemIndex(int i) {
    syncing_ = true;
    combo_->setCurrentIndex(i >= 0 && i < Items()->Count() ? i : -1);
    if (i < 0 && combo_->isEditable())
        combo_->setEditText("");
    syncing_ = false;
}
void TComboBox::SetStyle(TComboBoxStyle s) {
    style_ = s;
    combo_->setEditable(s == csDropDown || s == csSimple);
    // Must follow setEditable, after which Qt may have its own delegate in the view; this puts the
    // right one back.
    RelayoutItems();
}
bool TComboBox::OwnerDrawn() const {
    return style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable;
}
void TComboBox::RelayoutItems() {
    // The delegate has to be in place before the layout, which asks it for the item heights. The
    // last call repaints the closed face.
    delegate_->Install(combo_->view(), OwnerDrawn());
    combo_->view()->doItemsLayout();
    combo_->update();
}
std::string TComboBox::GetText() const {
    // Read from the widget, since text_ is not refreshed while syncing_ is set.
    return combo_->currentText().toStdString();
}
void TComboBox::TextChanged() {
    syncing_ = true;
    // An item with exactly this text is selected. Otherwise an editable box shows the text as
    // typed, and a plain list keeps its current selection.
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
    // clicked comes from the user's clicks and not from setCheckState, so SetState has to call
    // Click itself and the two do not double up.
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
    // Setting the state it already has does nothing, so Click runs only on a real change.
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
    // Checking from code counts as a click, unchecking does not. Qt sends no clicked signal for
    // setChecked, so the call is made here.
    if (v)
        Click();
}
void TRadioButton::TextChanged() {
    radio_->setText(Q(text_));
}

// List box

TListBox::TListBox(TComponent* AOwner) : TCustomListControl(AOwner) {
    auto* l = new PeerWidget<QListWidget>(this, false);
    list_ = l;
    InitPeer(l);
    delegate_ = new OwnerDrawDelegate(this, list_);
    StandardStyle(this);
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 121, 97);
    // Moving the current row by mouse or keyboard counts as a click; a refill or SetItemIndex is
    // kept out by syncing_.
    vcl::Connect(list_, &QListWidget::currentRowChanged, [this](int) {
        if (!syncing_)
            Click();
    });
}
// Refills the widget from Items; the current row is lost and ends as none, without a Click.
void TListBox::PushItems() {
    syncing_ = true;
    list_->clear();
    for (int i = 0; i < Items()->Count(); ++i)
        list_->addItem(Q((*Items())[i]));
    list_->setCurrentRow(-1);
    syncing_ = false;
}
int TListBox::ItemIndex() const {
    return list_->currentRow();
}
void TListBox::SetItemIndex(int i) {
    syncing_ = true;
    list_->setCurrentRow(i >= 0 && i < Items()->Count() ? i : -1);
    syncing_ = false;
}
void TListBox::SetStyle(TListBoxStyle s) {
    if (s == style_)
        return;
    style_ = s;
    RelayoutItems();
}
void TListBox::RelayoutItems() {
    delegate_->Install(list_, OwnerDrawn());
    // With uniform sizes Qt measures one item and uses its height for the rest, which fits the
    // fixed style; the variable style needs its items measured one by one. It is set before the
    // layout that depends on it.
    list_->setUniformItemSizes(style_ == lbOwnerDrawFixed);
    list_->doItemsLayout();
    list_->viewport()->update();
}
TRect TListBox::ItemRect(int i) const {
    // item gives null for an index out of range, which the methods below rely on too.
    QListWidgetItem* it = list_->item(i);
    if (!it)
        return TRect();
    QRect r = list_->visualItemRect(it);
    return TRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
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
    // A single-selection list answers -1, not 0 or 1, even when an item is selected.
    return multiSelect_ ? static_cast<int>(list_->selectedItems().size()) : -1;
}
int TListBox::TopIndex() const {
    // The item at the top left corner of the view is the first visible one; an empty list has none
    // and gives 0.
    QListWidgetItem* it = list_->itemAt(0, 0);
    return it ? list_->row(it) : 0;
}
void TListBox::SetTopIndex(int i) {
    if (QListWidgetItem* it = list_->item(i))
        list_->scrollToItem(it, QAbstractItemView::PositionAtTop);
}
int TListBox::ItemAtPos(const TPoint& p, bool existing) const {
    QListWidgetItem* it = list_->itemAt(QPoint(p.x, p.y));
    if (it)
        return list_->row(it);
    // Below the last of 3 items the answer is -1 when an existing item is required, otherwise 3,
    // the position where a new one would be appended.
    return existing ? -1 : Items()->Count();
}

// Group box

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner) {
    auto* b = new PeerWidget<QGroupBox>(this, false);
    box_ = b;
    InitPeer(b);
    SetBounds(0, 0, 185, 105);
    TControlStyle s = ControlStyle();
    // Lets other controls be placed inside the box. StandardStyle is not applied, so csClickEvents
    // stays as the base class set it.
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
    // Turns Qt's slider actions into scroll codes; an action without a case is reported as
    // scPosition.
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
        // Qt sends this signal after moving sliderPosition but before value follows. A handler can
        // therefore change the position: if a step leads to 11 and it writes 10, the bar settles
        // on 10.
        int pos = bar_->sliderPosition();
        OnScroll(this, code, pos);
        bar_->setSliderPosition(pos);
    });
    vcl::Connect(bar_, &QScrollBar::valueChanged, [this](int) {
        // SetParams raises OnChange itself, so the signals its changes cause are ignored here.
        if (!syncing_ && OnChange)
            OnChange(this);
    });
}
void TScrollBar::SetKind(TScrollBarKind k) {
    if (k == kind_)
        return;
    kind_ = k;
    bar_->setOrientation(k == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
    // Width and height change places, so a bar of 121 by 17 becomes 17 by 121 at the same corner.
    SetBounds(Left(), Top(), Height(), Width());
}
// The class library's Max is the last position with PageSize covering the end.
int TScrollBar::Min() const {
    return bar_->minimum();
}
int TScrollBar::Max() const {
    // The reverse of what SetParams stores: with Max 100 and PageSize 10, Qt's maximum is 91, and
    // 91 + 9 gives 100. A PageSize of 0 or 1 makes the two equal.
    return bar_->maximum() + std::max(pageSize_ - 1, 0);
}
int TScrollBar::Position() const {
    return bar_->value();
}
void TScrollBar::SetMin(int v) {
    // Raises an exception if the new minimum lies above the current Max; to move both ends,
    // SetParams takes them together.
    SetParams(Position(), v, Max());
}
void TScrollBar::SetMax(int v) {
    SetParams(Position(), Min(), v);
}
void TScrollBar::SetPosition(int v) {
    SetParams(v, Min(), Max());
}
// The common path for Min, Max, Position and PageSize. Limits in the wrong order raise an
// exception before the bar is touched.
void TScrollBar::SetParams(int position, int min, int max) {
    if (max < min)
        throw EInvalidOperation("Scroll bar property out of range");
    int old = bar_->value();
    syncing_ = true;
    // The range goes first, because Qt limits a value to the range in force. A page larger than
    // the span leaves one position: min 0, max 5 and PageSize 10 give max(0, -4) = 0.
    bar_->setRange(min, std::max(min, max - std::max(pageSize_ - 1, 0)));
    bar_->setValue(position);
    syncing_ = false;
    // Changing the range can already move the value, so the comparison is with the value from
    // before both steps, and OnChange fires at most once.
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
    // Max depends on pageSize_, so it must be read before the change: going from 0 to 10 with Max
    // 100, a later reading would give 109.
    int max = Max();
    pageSize_ = std::max(v, 0);
    SetParams(Position(), Min(), max);
}
