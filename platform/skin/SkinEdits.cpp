/*
 * Puts a skin's look on text edits and a combo box. The edits keep Qt's own line edit: a change of
 * skin, focus or enabled state ends in ApplyLook, which picks font and colours anew. The numeric
 * edit holds a number beside the text, with syncing_ telling its own text writes from typing. The
 * combo box paints its face itself and keeps an index into items_; a choice from the list, the
 * keys or code goes through SetItemIndex. DropDown opens the list and returns, and CloseUp
 * finishes later from the event loop.
 */
#include "platform/skin/SkinEdits.h"
#include "platform/vcl/Forms.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <cmath>

namespace {
QString Css(TColor c) {
    return spskin::ToQColor(c).name();
}
} // namespace

// ---- edit

TspSkinCustomEdit::TspSkinCustomEdit(TComponent* AOwner) : TEdit(AOwner) {
    FSkinDataName = "edit";
    // ApplyLook restores this copy when no record supplies the font, so a lasting font change has
    // to go through DefaultFont(), not Font().
    defaultFont_.Assign(Font());
}

void TspSkinCustomEdit::ChangeSkinData() {
    GetSkinData();
    ApplyLook();
}

void TspSkinCustomEdit::SetEnabled(bool v) {
    TEdit::SetEnabled(v);
    ApplyLook();
}

void TspSkinCustomEdit::DoEnter() {
    TEdit::DoEnter();
    ApplyLook();
}

void TspSkinCustomEdit::DoExit() {
    TEdit::DoExit();
    ApplyLook();
}

std::string TspSkinCustomEdit::DefaultText() const {
    return LineEdit()->placeholderText().toStdString();
}

void TspSkinCustomEdit::SetDefaultText(const std::string& s) {
    LineEdit()->setPlaceholderText(QString::fromStdString(s));
}

// With a record, font and text colour come from it; with a skin but no record, the skin's window
// colours go with the default font; with neither, the style sheet is emptied and Qt's native look
// returns.
void TspSkinCustomEdit::ApplyLook() {
    auto* rec = Rec();
    const bool skinned = FSkinData && !FSkinData->Empty();
    if (rec && UseSkinFont) {
        Font()->SetName(rec->FontName);
        Font()->SetHeight(rec->FontHeight);
        Font()->SetStyle(rec->FontStyle);
    } else {
        Font()->Assign(&defaultFont_);
    }
    if (!skinned && !rec) {
        LineEdit()->setStyleSheet(QString());
        return;
    }
    const TspSkinColors c = spskin::ColorsOf(FSkinData);
    TColor text = c.cWindowText;
    if (rec)
        text = !Enabled()  ? rec->DisabledFontColor
               : Focused() ? rec->ActiveFontColor
                           : rec->FontColor;
    const TColor frame = Focused() ? c.cHighLight : c.cBtnShadow;
    LineEdit()->setStyleSheet(
        QString("QLineEdit { background: %1; color: %2; border: 1px solid %3; padding: 0 3px; }")
            .arg(Css(Enabled() ? c.cWindow : c.cBtnFace), Css(text), Css(frame)));
}

// ---- numeric edit

TspSkinNumericEdit::TspSkinNumericEdit(TComponent* AOwner) : TspSkinCustomEdit(AOwner) {
    // While the flag is set Change() returns at once, so this first text is not handled as typing.
    syncing_ = true;
    SetText("0");
    syncing_ = false;
}

// The range counts only when MinValue is below MaxValue, so the default 0 and 0 means no limits.
// With 0 to 10, 12.4 becomes 10; as vtInteger, 3.5 becomes 4.
double TspSkinNumericEdit::Clamp(double v) const {
    if (MinValue < MaxValue)
        v = std::min(std::max(v, MinValue), MaxValue);
    if (ValueType == vtInteger)
        v = std::round(v);
    return v;
}

// Only the text is shortened: with Decimal 2, 1.239 shows as 1.24 while value_ stays 1.239.
std::string TspSkinNumericEdit::Format(double v) const {
    if (ValueType == vtInteger)
        return std::to_string(static_cast<long long>(v));
    return QString::number(v, 'f', std::clamp(Decimal, 0, 15)).toStdString();
}

// The text is rewritten even when the value is the same, which DoExit relies on. OnChange runs
// last, so its handler sees value and text in agreement.
void TspSkinNumericEdit::SetValue(double v) {
    v = Clamp(v);
    const bool changed = v != value_;
    value_ = v;
    syncing_ = true;
    SetText(Format(v));
    syncing_ = false;
    if (changed && OnChange)
        OnChange(this);
}

void TspSkinNumericEdit::Change() {
    if (syncing_)
        return;
    // Typing keeps the value in step while the text is a number; the rest waits for exit.
    bool ok = false;
    // The text stays as typed: with a range of 0 to 100, typing 150 makes Value() 100 while the
    // edit reads 150 until DoExit rewrites it. Empty text does not parse, so value_ keeps the last
    // number.
    const double v = QString::fromStdString(Text()).trimmed().toDouble(&ok);
    if (ok)
        value_ = Clamp(v);
    TspSkinCustomEdit::Change();
}

void TspSkinNumericEdit::DoExit() {
    SetValue(value_);
    TspSkinCustomEdit::DoExit();
}

void TspSkinNumericEdit::KeyDown(WORD& Key, TShiftState Shift) {
    if (Key == VK_UP || Key == VK_DOWN) {
        // Steps from value_, and SetValue clamps: 98 with Increment 5 and a maximum of 100 goes to
        // 100. Zeroing Key marks it handled.
        SetValue(value_ + (Key == VK_UP ? Increment : -Increment));
        Key = 0;
        return;
    }
    TspSkinCustomEdit::KeyDown(Key, Shift);
}

// ---- combo box

std::function<int(TspSkinComboBox*)> TspSkinComboBox::ListHook;

TspSkinComboBox::TspSkinComboBox(TComponent* AOwner)
    : TspSkinControl(AOwner), items_(std::make_unique<TStringList>()) {
    FSkinDataName = "combobox";
    SetTabStop(true);
    SetBounds(0, 0, 145, 21);
    // When the list shrinks past the chosen index, the choice drops to -1 without raising the
    // combo's OnChange.
    items_->OnChange = [this](TObject*) {
        if (itemIndex_ >= items_->Count())
            itemIndex_ = -1;
        Invalidate();
    };
}

TspSkinComboBox::~TspSkinComboBox() {
    // Detached first, as the callback uses this object. Deleting an open list also cancels its
    // pending close step below.
    items_->OnChange = nullptr;
    delete list_;
}

void TspSkinComboBox::SetItemIndex(int i) {
    if (i < -1 || i >= items_->Count())
        i = -1;
    if (i == itemIndex_)
        return;
    itemIndex_ = i;
    Invalidate();
    if (OnChange)
        OnChange(this);
}

std::string TspSkinComboBox::Text() const {
    return itemIndex_ >= 0 ? items_->Strings(itemIndex_) : std::string();
}

void TspSkinComboBox::DropDown() {
    // One list at a time; it is a pop-up of the event loop, never a nested loop inside the
    // press that opened it.
    if (!Enabled() || items_->Count() == 0 || list_)
        return;
    // Raised before the items are read, so a handler can still refill them.
    if (OnDropDown)
        OnDropDown(this);
    if (ListHook) {
        CloseUp(ListHook(this));
        return;
    }
    if (!Peer())
        return;
    auto* menu = new QMenu(Peer());
    // Set until the close step runs; meanwhile another DropDown() returns at once.
    list_ = menu;
    const TspSkinColors c = spskin::ColorsOf(FSkinData);
    menu->setStyleSheet(QString("QMenu { background: %1; color: %2; border: 1px solid %3; }"
                                "QMenu::item:selected { background: %4; color: %5; }")
                            .arg(Css(c.cWindow), Css(c.cWindowText), Css(c.cBtnShadow),
                                 Css(c.cHighLight), Css(c.cHighLightText)));
    menu->setMinimumWidth(Width());
    for (int i = 0; i < items_->Count(); ++i) {
        QAction* a = menu->addAction(QString::fromStdString(items_->Strings(i)));
        a->setData(i);
        if (i == itemIndex_)
            menu->setActiveAction(a);
    }
    // Shared by the two handlers below, which outlive this call; it stays -1 when nothing is
    // chosen.
    auto chosen = std::make_shared<int>(-1);
    QObject::connect(menu, &QMenu::triggered, menu,
                     [chosen](QAction* a) { *chosen = a->data().toInt(); });
    // The choice arrives after the list hides: finish once both have run.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [this, menu, chosen] {
        // With the menu as context, Qt drops this call if the destructor deletes the menu first,
        // so it cannot run on a dead combo box.
        QTimer::singleShot(0, menu, [this, menu, chosen] {
            // Cleared before the events, so a handler may open the list again.
            list_ = nullptr;
            menu->deleteLater();
            try {
                CloseUp(*chosen);
            } catch (...) {
                Application->HandleException(this);
            }
        });
    });
    // Below the box when the list fits there, else above it; a list taller than both is
    // clipped to the screen and scrolls.
    const TPoint below = ClientToScreen(TPoint(0, Height()));
    const TPoint above = ClientToScreen(TPoint(0, 0));
    QPoint at(below.x, below.y);
    if (const QScreen* screen = Peer()->screen()) {
        const QRect area = screen->availableGeometry();
        QSize size = menu->sizeHint();
        if (size.height() > area.height()) {
            menu->setMaximumHeight(area.height());
            menu->setStyleSheet(menu->styleSheet() + " QMenu { menu-scrollable: 1; }");
            size.setHeight(area.height());
        }
        // QRect::bottom() is the last row inside, hence the + 1. With rows 0 to 1039 and a box 21
        // high at y 900, a list 200 high would end at 1121, so it goes above, at 700. Fitting on
        // neither side, it is set against the bottom edge.
        if (at.y() + size.height() > area.bottom() + 1)
            at.setY(above.y - size.height() >= area.top() ? above.y - size.height()
                                                          : area.bottom() + 1 - size.height());
    }
    menu->popup(at);
}

bool TspSkinComboBox::DroppedDown() const {
    return list_ != nullptr;
}

void TspSkinComboBox::CloseUp(int chosen) {
    // The handler still sees the old choice, as the index is set after it; -1 changes nothing.
    if (OnCloseUp)
        OnCloseUp(this);
    if (chosen >= 0)
        SetItemIndex(chosen);
}

void TspSkinComboBox::PaintText(QPainter& p, const QRect& r, TColor color, bool skinFont) {
    if (OnDrawItem) {
        // The owner draws the face on a canvas over the same pixels.
        QImage* target = dynamic_cast<QImage*>(p.device());
        if (target) {
            // Only one painter may be active on an image, so p is closed while the owner draws on
            // a copy. begin() resets pen, font and clip, so callers must keep PaintText as their
            // last drawing step.
            p.end();
            TBitmap B;
            B.SetImage(*target);
            OnDrawItem(this, B.Canvas(), itemIndex_,
                       TRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1), true);
            *target = B.Image().convertToFormat(QImage::Format_ARGB32);
            p.begin(target);
            return;
        }
    }
    auto* rec = Rec();
    p.setFont(skinFont && rec && UseSkinFont
                  ? spskin::SkinFont(rec->FontName, rec->FontHeight, rec->FontStyle)
                  : Font()->ToQFont());
    p.setPen(spskin::ToQColor(color));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QString::fromStdString(Text()));
}

void TspSkinComboBox::PaintSkin(QPainter& p) {
    auto* rec = Rec();
    const TRect face = (mouseIn_ || Focused()) && !rec->ActiveSkinRect.IsEmpty() &&
                               rec->ActiveSkinRect.Width() == rec->SkinRect.Width()
                           ? rec->ActiveSkinRect
                           : rec->SkinRect;
    if (!spskin::DrawRecordPiece(p, FSkinData, rec, face, 0, 0, Width(), Height())) {
        PaintDefault(p);
        return;
    }
    TRect button = rec->ButtonRect;
    if (!Enabled() && !rec->UnEnabledButtonRect.IsEmpty())
        button = rec->UnEnabledButtonRect;
    else if (mouseIn_ && !rec->ActiveButtonRect.IsEmpty())
        button = rec->ActiveButtonRect;
    // The button keeps its distance from the face's right edge.
    const int right = rec->SkinRect.right - rec->ButtonRect.right;
    const int top = rec->ButtonRect.top - rec->SkinRect.top;
    const int bx = Width() - right - button.Width();
    if (!button.IsEmpty())
        spskin::DrawPicturePiece(p, FSkinData, rec->PictureIndex, button, bx,
                                 std::min(top, std::max(0, (Height() - button.Height()) / 2)));
    const int left = std::max<int>(rec->ClRect.left, 3);
    PaintText(p, QRect(left, 0, std::max(0, bx - left - 2), Height()),
              Focused() ? rec->FocusFontColor : rec->FontColor, true);
}

void TspSkinComboBox::PaintDefault(QPainter& p) {
    const TspSkinColors c = spskin::ColorsOf(FSkinData);
    p.fillRect(0, 0, Width(), Height(), spskin::ToQColor(Enabled() ? c.cWindow : c.cBtnFace));
    p.setPen(spskin::ToQColor(Focused() ? c.cHighLight : c.cBtnShadow));
    p.drawRect(0, 0, Width() - 1, Height() - 1);
    const int bw = std::min(Height(), 18);
    const QRect b(Width() - bw - 1, 1, bw, Height() - 2);
    p.fillRect(b, spskin::ToQColor(mouseIn_ ? c.cHotHighLight : c.cBtnFace));
    p.setPen(Qt::NoPen);
    p.setBrush(spskin::ToQColor(c.cBtnText));
    const QPoint m = b.center();
    const QPoint tri[] = {QPoint(m.x() - 4, m.y() - 2), QPoint(m.x() + 4, m.y() - 2),
                          QPoint(m.x(), m.y() + 2)};
    p.drawPolygon(tri, 3);
    PaintText(p, QRect(4, 0, std::max(0, b.left() - 6), Height()),
              Enabled() ? c.cWindowText : c.cGrayText, false);
}

void TspSkinComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TspSkinControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft && Enabled()) {
        if (CanFocus())
            SetFocus();
        DropDown();
    }
}

void TspSkinComboBox::KeyDown(WORD& Key, TShiftState Shift) {
    // The base runs first, so if it clears Key no step is taken. From -1 the down key picks item
    // 0.
    TspSkinControl::KeyDown(Key, Shift);
    if (Key == VK_DOWN && itemIndex_ + 1 < items_->Count()) {
        SetItemIndex(itemIndex_ + 1);
        Key = 0;
    } else if (Key == VK_UP && itemIndex_ > 0) {
        SetItemIndex(itemIndex_ - 1);
        Key = 0;
    }
}

// ---- font combo box

TspSkinFontComboBox::TspSkinFontComboBox(TComponent* AOwner) : TspSkinComboBox(AOwner) {
    Items()->BeginUpdate();
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isScalable(family))
            Items()->Add(family.toStdString());
    Items()->EndUpdate();
    SetFontName("Arial");
}

void TspSkinFontComboBox::SetFontName(const std::string& name) {
    for (int i = 0; i < Items()->Count(); ++i)
        if (QString::fromStdString(Items()->Strings(i))
                .compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0) {
            SetItemIndex(i);
            return;
        }
}
