// Standard controls: label, button, edit, memo, combo box, check box, radio button, list box,
// group box, scroll bar. Each windowed one stands on a Qt widget.
#pragma once

#include <memory>

#include "platform/vcl/Controls.h"

class QPushButton;
class QLineEdit;
class QPlainTextEdit;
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

class TButton : public TButtonControl {
public:
    explicit TButton(TComponent* AOwner);
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int r) { modalResult_ = r; }
    bool Default() const { return default_; }
    void SetDefault(bool v);
    bool Cancel() const { return cancel_; }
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

class TMemo : public TCustomEdit {
public:
    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;
    TStrings* Lines() const { return lines_.get(); }
    bool ReadOnly() const;
    void SetReadOnly(bool v);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle s);
    void Clear() { lines_->Clear(); }

protected:
    std::string GetText() const override;
    void TextChanged() override;

private:
    void PushLines();
    QPlainTextEdit* edit_;
    std::unique_ptr<TStringList> lines_;
    bool syncing_ = false;
    bool wordWrap_ = true;
    TScrollStyle scrollBars_ = ssNone;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner);
    ~TComboBox() override;
    TStrings* Items() const { return items_.get(); }
    int ItemIndex() const;
    void SetItemIndex(int i);
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle s);
    int DropDownCount = 8;
    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;

protected:
    std::string GetText() const override;
    void TextChanged() override;

private:
    void PushItems();
    QComboBox* combo_;
    std::unique_ptr<TStringList> items_;
    TComboBoxStyle style_ = csDropDown;
    bool syncing_ = false;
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

class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* AOwner);
    ~TListBox() override;
    TStrings* Items() const { return items_.get(); }
    int ItemIndex() const;
    void SetItemIndex(int i);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool v);
    bool Selected(int i) const;
    void SetSelected(int i, bool v);
    int SelCount() const;
    int TopIndex() const;
    void SetTopIndex(int i);
    int ItemAtPos(const TPoint& p, bool existing) const;
    void Clear() { items_->Clear(); }

private:
    void PushItems();
    QListWidget* list_;
    std::unique_ptr<TStringList> items_;
    bool multiSelect_ = false;
    bool syncing_ = false;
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
