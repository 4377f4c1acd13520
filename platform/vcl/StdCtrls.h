// Standard controls: label, button, edit, memo, combo box, check box, radio button, list box,
// group box, scroll bar. Each windowed one stands on a Qt widget.
#pragma once

#include <memory>

#include "platform/vcl/Controls.h"

class QPushButton;
class QLineEdit;
class QPlainTextEdit;
class QAbstractScrollArea;
class QComboBox;
class QCheckBox;
class QRadioButton;
class QListWidget;
class QGroupBox;
class QScrollBar;

enum TTextLayout { tlTop, tlCenter, tlBottom };

class TCustomLabel : public TGraphicControl {
public:
    explicit TCustomLabel(TComponent* AOwner);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout l);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    TWinControl* FocusControl = nullptr;

protected:
    void Paint() override;
    void TextChanged() override;
    void FontChanged() override;
    void AdjustBounds();

private:
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    bool wordWrap_ = false;
    bool transparent_ = false;
    bool autoSize_ = true;
};
class TLabel : public TCustomLabel {
public:
    using TCustomLabel::TCustomLabel;
};

class TButtonControl : public TWinControl {
public:
    using TWinControl::TWinControl;
};

class TButton : public TButtonControl, public vcl::DialogButton {
public:
    explicit TButton(TComponent* AOwner);
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int r) { modalResult_ = r; }
    bool Default() const override { return default_; }
    void SetDefault(bool v);
    bool Cancel() const override { return cancel_; }
    void SetCancel(bool v) { cancel_ = v; }
    void Click() override;

protected:
    void TextChanged() override;

private:
    QPushButton* button_;
    int modalResult_ = 0;
    bool default_ = false;
    bool cancel_ = false;
};

class TCustomEdit : public TWinControl {
public:
    using TWinControl::TWinControl;
    TNotifyEvent OnChange;

protected:
    virtual void Change() {
        if (OnChange)
            OnChange(this);
    }
};

class TEdit : public TCustomEdit {
public:
    explicit TEdit(TComponent* AOwner);
    int MaxLength() const;
    void SetMaxLength(int n);
    bool ReadOnly() const;
    void SetReadOnly(bool v);
    char PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char c);
    // Positions count code points.
    int SelStart() const;
    void SetSelStart(int p);
    int SelLength() const;
    void SetSelLength(int n);
    std::string SelText() const;
    void SetSelText(const std::string& s);
    void SelectAll();
    void Clear() { SetText(""); }
    QLineEdit* LineEdit() const { return edit_; }

protected:
    std::string GetText() const override;
    void TextChanged() override;

private:
    QLineEdit* edit_;
    char passwordChar_ = 0;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// What the memo and the rich-text view share: Lines kept in step with the peer's plain text.
class TCustomMemo : public TCustomEdit {
public:
    explicit TCustomMemo(TComponent* AOwner);
    ~TCustomMemo() override;
    TStrings* Lines() const { return lines_.get(); }
    bool ReadOnly() const;
    void SetReadOnly(bool v);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle s);
    // Return starts a new line rather than pressing the form's Default button.
    bool WantReturns() const { return wantReturns_; }
    void SetWantReturns(bool v) { wantReturns_ = v; }
    bool WantsDialogKey(WORD key) const override { return key == VK_RETURN && wantReturns_; }
    void Clear() { lines_->Clear(); }

protected:
    // The peer: a QPlainTextEdit or a QTextEdit.
    void InitEditor(QAbstractScrollArea* editor);
    std::string GetText() const override;
    void TextChanged() override;
    QAbstractScrollArea* editor_ = nullptr;
    // Scroll bars that are asked for show only while the text needs them.
    bool scrollAsNeeded_ = false;

private:
    void PushLines();
    std::unique_ptr<TStringList> lines_;
    bool syncing_ = false;
    bool wordWrap_ = true;
    bool wantReturns_ = true;
    TScrollStyle scrollBars_ = ssNone;
};

class TMemo : public TCustomMemo {
public:
    explicit TMemo(TComponent* AOwner);
};

// Owner drawing of list items, as the class library's state flags.
enum TOwnerDrawStateE {
    odSelected,
    odGrayed,
    odDisabled,
    odChecked,
    odFocused,
    odDefault,
    odHotLight,
    odInactive,
    odNoAccel,
    odNoFocusRect,
    odReserved1,
    odReserved2,
    odComboBoxEdit
};
using TOwnerDrawState = Set<TOwnerDrawStateE, 16>;
// Rect is in the control's client coordinates; the handler paints on the control's Canvas.
using TDrawItemEvent =
    std::function<void(TWinControl* Control, int Index, const TRect& Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

class OwnerDrawDelegate;
class ComboPeer;

// What the list box and the combo box share: the item strings and owner-drawn items.
class TCustomListControl : public TWinControl {
public:
    explicit TCustomListControl(TComponent* AOwner);
    ~TCustomListControl() override;
    TStrings* Items() const { return items_.get(); }
    // Bound to the painter while an owner-drawn item is painted; between paints it only measures.
    TCanvas* Canvas();
    // The height of owner-drawn items (the variable styles' default for OnMeasureItem).
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int h);
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

protected:
    // Default: OnDrawItem, else the item's text on the prepared canvas.
    virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
    virtual void MeasureItem(int Index, int& Height);
    virtual void PushItems() = 0;
    virtual bool OwnerDrawn() const = 0;
    virtual bool VariableHeight() const = 0;
    // The peer lays its items out again (a style or a height changed).
    virtual void RelayoutItems() = 0;
    bool syncing_ = false;
    // Made by the derived control on its item view; the peer owns it.
    OwnerDrawDelegate* delegate_ = nullptr;

private:
    // The canvas gets the control's font and colour (the highlight ones for a selected item),
    // then DrawItem paints; a focused item gets the focus rectangle over it.
    void PaintItem(QPainter* painter, int index, const TRect& rect, TOwnerDrawState state);
    int ItemHeightOf(int index);
    std::unique_ptr<TStringList> items_;
    std::unique_ptr<TCanvas> canvas_;
    int itemHeight_ = 16;
    friend class OwnerDrawDelegate;
    friend class ComboPeer;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TComboBox : public TCustomListControl {
public:
    explicit TComboBox(TComponent* AOwner);
    int ItemIndex() const;
    void SetItemIndex(int i);
    TComboBoxStyle Style() const { return style_; }
    // The owner-drawn styles are drop-down lists whose face and list items OnDrawItem paints.
    void SetStyle(TComboBoxStyle s);
    int DropDownCount = 8;
    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;

protected:
    std::string GetText() const override;
    void TextChanged() override;
    void PushItems() override;
    bool OwnerDrawn() const override;
    bool VariableHeight() const override { return style_ == csOwnerDrawVariable; }
    void RelayoutItems() override;

private:
    QComboBox* combo_;
    TComboBoxStyle style_ = csDropDown;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TButtonControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    bool Checked() const;
    // Fires OnClick, as the class library does.
    void SetChecked(bool v);
    TCheckBoxState State() const;
    void SetState(TCheckBoxState s);
    bool AllowGrayed() const;
    void SetAllowGrayed(bool v);

protected:
    void TextChanged() override;

private:
    QCheckBox* box_;
};

class TRadioButton : public TButtonControl {
public:
    explicit TRadioButton(TComponent* AOwner);
    bool Checked() const;
    void SetChecked(bool v);

protected:
    void TextChanged() override;

private:
    QRadioButton* radio_;
};

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

class TListBox : public TCustomListControl {
public:
    explicit TListBox(TComponent* AOwner);
    int ItemIndex() const;
    void SetItemIndex(int i);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool v);
    bool Selected(int i) const;
    void SetSelected(int i, bool v);
    int SelCount() const;
    int TopIndex() const;
    void SetTopIndex(int i);
    // Client coordinates here are those of the item area inside the frame, where the items
    // are drawn.
    int ItemAtPos(const TPoint& p, bool existing) const;
    // Empty for an index out of range.
    TRect ItemRect(int Index) const;
    TListBoxStyle Style() const { return style_; }
    void SetStyle(TListBoxStyle s);
    void Clear() { Items()->Clear(); }

protected:
    void PushItems() override;
    bool OwnerDrawn() const override { return style_ != lbStandard; }
    bool VariableHeight() const override { return style_ == lbOwnerDrawVariable; }
    void RelayoutItems() override;

private:
    QListWidget* list_;
    bool multiSelect_ = false;
    TListBoxStyle style_ = lbStandard;
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* AOwner);

protected:
    void TextChanged() override;

private:
    QGroupBox* box_;
};

enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition,
    scTrack,
    scTop,
    scBottom,
    scEndScroll
};
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

class TScrollBar : public TWinControl {
public:
    explicit TScrollBar(TComponent* AOwner);
    TScrollBarKind Kind() const { return kind_; }
    void SetKind(TScrollBarKind k);
    int Min() const;
    int Max() const;
    int Position() const;
    void SetMin(int v);
    void SetMax(int v);
    void SetPosition(int v);
    void SetParams(int position, int min, int max);
    int SmallChange() const;
    void SetSmallChange(int v);
    int LargeChange() const;
    void SetLargeChange(int v);
    int PageSize() const { return pageSize_; }
    void SetPageSize(int v);
    TNotifyEvent OnChange;
    TScrollEvent OnScroll;

private:
    QScrollBar* bar_;
    TScrollBarKind kind_ = sbHorizontal;
    int pageSize_ = 0;
    bool syncing_ = false;
};
