/*
 * Turns TMenuItem trees into Qt menus and gives them a skinned look. FillSkinMenu makes an action
 * for each visible item and stores the item's address on it; MenuItemOf reads that address back
 * when MenuItemStyle paints a row and needs the item's own draw event. ApplyMenuLook visits the
 * actions already in a menu to reach its submenus, so fill the menu first. It installs either a
 * MenuItemStyle painting from a skin record or a plain style sheet of skin colours. The actions
 * keep raw item pointers, so the items must stay alive while their actions can be clicked or
 * painted.
 */
#include "platform/skin/SkinMenus.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <algorithm>
#include <vector>

#include "platform/skin/SkinControl.h"
#include "platform/skin/SkinImage.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/PeerWidget.h"
#include "platform/vcl/graphics/Canvas.h"

namespace spskin {

// Aligns the menu to X, then fits it to the screen; an empty Screen skips the fitting. With a 1920
// x 1080 screen, a left-aligned 200 x 300 menu asked for at (1900, 1000) moves left to 1720 and
// flips above the point to top 700.
TRect MenuRectAt(int X, int Y, int W, int H, TspPopupAlignment A, const TRect& Screen) {
    int left = A == spaRight ? X - W : A == spaCenter ? X - W / 2 : X;
    int top = Y;
    if (!Screen.IsEmpty()) {
        // The outer max wins for a menu wider than the screen, so its left edge stays visible and
        // the right side is cut off.
        left = std::max(std::min(left, Screen.right - W), Screen.left);
        if (top + H > Screen.bottom)
            top = Y - H >= Screen.top ? Y - H : std::max(Screen.top, Screen.bottom - H);
    }
    return TRect(left, top, left + W, top + H);
}

namespace {

const char* const kItemProperty = "folioportMenuItem";

} // namespace

// Returns null for a null action and also for one without the property, such as a separator,
// because an invalid QVariant converts to 0.
TMenuItem* MenuItemOf(const QAction* action) {
    if (!action)
        return nullptr;
    return reinterpret_cast<TMenuItem*>(action->property(kItemProperty).value<quintptr>());
}

// Appends to whatever the menu already holds and recurses for items with children. Skipping an
// invisible item drops its whole subtree. The images list may be null.
void FillSkinMenu(QMenu* menu, TMenuItem* items, TCustomImageList* images) {
    for (int k = 0; k < items->Count(); ++k) {
        TMenuItem* i = items->Items(k);
        if (!i->Visible())
            continue;
        if (i->IsLine()) {
            menu->addSeparator();
            continue;
        }
        QIcon icon;
        if (images && i->ImageIndex >= 0 && i->ImageIndex < images->Count())
            icon = QIcon(QPixmap::fromImage(images->Image(i->ImageIndex)));
        const QString caption = QString::fromStdString(i->Caption());
        QAction* a = nullptr;
        if (i->Count() > 0) {
            QMenu* sub = menu->addMenu(icon, caption);
            // Qt passes the submenu's enabled state on to its menuAction, so the entry in the
            // parent menu greys as well.
            sub->setEnabled(i->Enabled());
            FillSkinMenu(sub, i, images);
            a = sub->menuAction();
        } else {
            a = menu->addAction(icon, caption);
            a->setEnabled(i->Enabled());
            // A checked item has to be checkable even without AutoCheck or RadioItem, or Qt would
            // not show its mark.
            a->setCheckable(i->Checked() || i->AutoCheck || i->RadioItem());
            a->setChecked(i->Checked());
            if (i->ShortCut())
                a->setShortcut(QKeySequence(QString::fromStdString(ShortCutToText(i->ShortCut()))));
            // The shortcut is there to be shown: Qt adds it to the item text after a tab, and
            // MenuItemStyle splits it off there to draw it at the right.
            a->setShortcutVisibleInContextMenu(true);
            // Shortcuts are served by the form, not by Qt.
            a->setShortcutContext(Qt::WidgetShortcut);
            vcl::Connect(a, &QAction::triggered, [i] { i->Click(); });
        }
        // Set on submenu entries as well as leaves, so either kind can be custom drawn; only
        // leaves get a click handler.
        a->setProperty(kItemProperty, QVariant::fromValue(reinterpret_cast<quintptr>(i)));
    }
}

// The six colours fill the numbered places in one call; %3 serves both the border and the
// separator line.
std::string MenuColorStyleSheet(const TspSkinData* sd) {
    const TspSkinColors c = ColorsOf(sd);
    auto css = [](TColor v) { return ToQColor(v).name(); };
    return QString("QMenu { background: %1; color: %2; border: 1px solid %3; padding: 2px; }"
                   "QMenu::item { padding: 4px 24px 4px 24px; }"
                   "QMenu::item:selected { background: %4; color: %5; }"
                   "QMenu::item:disabled { color: %6; }"
                   "QMenu::separator { height: 1px; background: %3; margin: 3px 6px; }")
        .arg(css(c.cWindow), css(c.cWindowText), css(c.cBtnShadow), css(c.cHighLight),
             css(c.cHighLightText), css(c.cGrayText))
        .toStdString();
}

TspDataSkinMenuItem* FindMenuItemRecord(const TspSkinData* sd) {
    if (!sd)
        return nullptr;
    if (TspDataSkinMenuItem* r = sd->FindMenuItem("menuitem"))
        return r;
    return sd->FindMenuItem("MENUITEM");
}

namespace {

QRect ToQRect(const TRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// Draws a menu's items from a copy of a menu-item record, so that the record may change or
// go away while the menu is open.
class MenuItemStyle : public QProxyStyle {
public:
    // Both pointers must be non-null. The record is copied by writing it to an in-memory ini file
    // and loading that into rec_; the picture and font are looked up afterwards because they
    // depend on the loaded fields.
    MenuItemStyle(const TspSkinData* sd, const TspDataSkinMenuItem* rec, TspMenuDrawLookup draw)
        : QProxyStyle(QStyleFactory::create("Fusion")), rec_(rec->IDName), colors_(ColorsOf(sd)),
          drawItem_(std::move(draw)) {
        TMemIniFile copy("");
        // Writing leaves the record as it is.
        const_cast<TspDataSkinMenuItem*>(rec)->SaveToFile(&copy);
        rec_.LoadFromFile(&copy);
        picture_ = sd->Picture(rec_.PictureIndex);
        font_ = SkinFont(rec_.FontName, rec_.FontHeight, rec_.FontStyle);
    }

    int pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const override {
        switch (m) {
        case PM_MenuPanelWidth:
            return 1;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return 1;
        case PM_SmallIconSize:
            // At least 16, more when the record's image area is taller: an area 20 high gives 20.
            return std::max(16, rec_.ImageRect.IsEmpty() ? 0 : rec_.ImageRect.Height());
        default:
            return QProxyStyle::pixelMetric(m, opt, w);
        }
    }

    void drawPrimitive(PrimitiveElement e, const QStyleOption* opt, QPainter* p,
                       const QWidget* w) const override {
        if (e == PE_PanelMenu || e == PE_FrameMenu) {
            // Only the panel fills. The frame request draws just the outline, so it cannot paint
            // over the background.
            if (e == PE_PanelMenu)
                p->fillRect(opt->rect, ToQColor(colors_.cWindow));
            p->setPen(ToQColor(colors_.cBtnShadow));
            p->setBrush(Qt::NoBrush);
            // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's
            // size, hence the shrink by 1.
            p->drawRect(opt->rect.adjusted(0, 0, -1, -1));
            return;
        }
        QProxyStyle::drawPrimitive(e, opt, p, w);
    }

    // Must reserve what drawControl uses, so both share TextIndent and RightMargin. With all-zero
    // record rectangles, a 20-pixel icon column, a 60-pixel caption and a 40-pixel shortcut, the
    // width is 30 + 8 + 60 + 24 + 40 = 162. A non-empty SkinRect fixes the height and its width
    // acts as a minimum.
    QSize sizeFromContents(ContentsType t, const QStyleOption* opt, const QSize& size,
                           const QWidget* w) const override {
        const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
        if (t != CT_MenuItem || !mi)
            return QProxyStyle::sizeFromContents(t, opt, size, w);
        if (mi->menuItemType == QStyleOptionMenuItem::Separator)
            return QSize(size.width(), rec_.DividerRect.IsEmpty() ? 7 : rec_.DividerRect.Height());
        const QFontMetrics fm(font_);
        const QStringList parts = mi->text.split('\t');
        // The ampersand marks the mnemonic and is not drawn, so it is left out of the measured
        // width.
        int width = TextIndent(mi->maxIconWidth) + RightMargin() +
                    fm.horizontalAdvance(QString(parts.value(0)).remove('&'));
        if (parts.size() > 1)
            width += 24 + fm.horizontalAdvance(parts.value(1));
        if (mi->menuItemType == QStyleOptionMenuItem::SubMenu)
            width += 12;
        int height = std::max({fm.height() + 8, mi->maxIconWidth + 4, 20});
        if (!rec_.SkinRect.IsEmpty())
            height = rec_.SkinRect.Height();
        return QSize(std::max(width, rec_.SkinRect.Width()), height);
    }

    // Paints in layers: background, then either the item's own draw event or the icon or check,
    // the text and the submenu arrow. Each path that saves the painter must restore it before
    // returning.
    void drawControl(ControlElement e, const QStyleOption* opt, QPainter* p,
                     const QWidget* w) const override {
        const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
        if (e != CE_MenuItem || !mi) {
            QProxyStyle::drawControl(e, opt, p, w);
            return;
        }
        p->save();
        const QRect r = mi->rect;
        if (mi->menuItemType == QStyleOptionMenuItem::Separator) {
            DrawSeparator(p, r);
            p->restore();
            return;
        }
        const bool enabled = mi->state & State_Enabled;
        // A disabled item is never painted as selected, even under the mouse.
        const bool selected = enabled && (mi->state & State_Selected);
        DrawBackground(p, r, selected);

        TMenuItem* item = nullptr;
        // The style option does not carry the action, so it is found by position in the menu. For
        // another kind of widget the item stays null and the standard drawing is used.
        if (const auto* menu = qobject_cast<const QMenu*>(w))
            item = MenuItemOf(menu->actionAt(r.center()));
        // A missing lookup, a null result and an empty event all lead to the standard drawing. A
        // handler that does run replaces everything except the background; it gets exclusive right
        // and bottom edges, hence the + 1 on QRect's inclusive ones.
        if (const TspMenuDrawItemEvent* draw = item && drawItem_ ? drawItem_(item) : nullptr;
            draw && *draw) {
            TCanvas canvas;
            canvas.BindPainter(p);
            (*draw)(item, &canvas, TRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1),
                    selected);
            canvas.Unbind();
            p->restore();
            return;
        }

        const QRect image = ImageRect(r, mi->maxIconWidth);
        const bool checked = mi->checkType != QStyleOptionMenuItem::NotCheckable && mi->checked;
        if (!mi->icon.isNull()) {
            const QPixmap pm = mi->icon.pixmap(QSize(mi->maxIconWidth, mi->maxIconWidth),
                                               enabled ? QIcon::Normal : QIcon::Disabled);
            // Centring uses logical pixels: a 40-pixel pixmap with a device ratio of 2 counts as
            // 20.
            const QSize s = pm.deviceIndependentSize().toSize();
            p->drawPixmap(image.x() + (image.width() - s.width()) / 2,
                          image.y() + (image.height() - s.height()) / 2, pm);
            // An item with an icon shows its check as a frame around the icon, since the tick
            // would need the same place.
            if (checked) {
                p->setPen(ToQColor(colors_.cHighLight));
                p->setBrush(Qt::NoBrush);
                p->drawRect(image.adjusted(0, 0, -1, -1));
            }
        } else if (checked) {
            DrawCheck(p, image, selected ? rec_.ActiveFontColor : rec_.FontColor);
        }

        const TColor color = !enabled   ? rec_.UnEnabledFontColor
                             : selected ? rec_.ActiveFontColor
                                        : rec_.FontColor;
        p->setFont(font_);
        p->setPen(ToQColor(color));
        const QRect text = TextRect(r, mi->maxIconWidth);
        const QStringList parts = mi->text.split('\t');
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, parts.value(0));
        // Drawn without the mnemonic flag, so an ampersand that is part of the shortcut stays
        // visible.
        if (parts.size() > 1)
            p->drawText(text, Qt::AlignRight | Qt::AlignVCenter, parts.value(1));
        if (mi->menuItemType == QStyleOptionMenuItem::SubMenu) {
            const int cx = r.right() - 8, cy = r.center().y();
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(ToQColor(color));
            const QPointF arrow[3] = {
                {cx - 2.0, cy - 4.0}, {cx + 2.0, cy + 0.0}, {cx - 2.0, cy + 4.0}};
            p->drawPolygon(arrow, 3);
        }
        p->restore();
    }

private:
    // Where the caption starts, from the item's left edge.
    int TextIndent(int maxIconWidth) const {
        // A fixed item rectangle sets the caption's start whatever the icon width.
        if (rec_.FixedItemRect && !rec_.ItemRect.IsEmpty())
            return rec_.ItemRect.left;
        const int imageLeft = rec_.ImageRect.IsEmpty() ? 4 : rec_.ImageRect.left;
        const int imageWidth = std::max(maxIconWidth, rec_.ImageRect.Width());
        // Otherwise the caption moves right to clear the icon: image left 4 and width 20 give 30,
        // which beats an ItemRect.left of 26.
        return std::max(imageLeft + imageWidth + 6,
                        rec_.ItemRect.IsEmpty() ? 0 : rec_.ItemRect.left);
    }
    // The gap between the item rectangle and the skin's right edge: a skin 100 wide with
    // ItemRect.right at 90 gives 10. It is never negative.
    int RightMargin() const {
        if (rec_.ItemRect.IsEmpty() || rec_.SkinRect.IsEmpty())
            return 8;
        return std::max(0, rec_.SkinRect.Width() - rec_.ItemRect.right);
    }
    QRect TextRect(const QRect& r, int maxIconWidth) const {
        QRect t(r.left() + TextIndent(maxIconWidth), r.top(), 0, r.height());
        t.setRight(r.right() - RightMargin());
        // The record's vertical text range is used only when the row is as tall as the skin piece;
        // otherwise the text is centred over the full row. The - 1 converts an exclusive bottom to
        // QRect's inclusive one.
        if (!rec_.ItemRect.IsEmpty() && rec_.SkinRect.Height() == r.height()) {
            t.setTop(r.top() + rec_.ItemRect.top);
            t.setBottom(r.top() + rec_.ItemRect.bottom - 1);
        }
        return t;
    }
    QRect ImageRect(const QRect& r, int maxIconWidth) const {
        // The record's rectangle is relative to the item, so it is shifted to the row's origin.
        if (!rec_.ImageRect.IsEmpty())
            return ToQRect(rec_.ImageRect).translated(r.topLeft());
        return QRect(r.left() + 4, r.top(), std::max(maxIconWidth, 16), r.height());
    }
    // Returns false when nothing was drawn, which lets the caller choose a fallback.
    bool DrawPiece(QPainter* p, const TRect& piece, const QRect& r) const {
        if (piece.IsEmpty())
            return false;
        const QImage img = CreateRecordImage(&rec_, picture_, piece, r.width(), r.height());
        if (img.isNull())
            return false;
        p->drawImage(r.topLeft(), img);
        return true;
    }
    void DrawBackground(QPainter* p, const QRect& r, bool selected) const {
        if (selected) {
            if (!DrawPiece(p, rec_.ActiveSkinRect, r))
                p->fillRect(r, ToQColor(colors_.cHighLight));
        } else {
            // The result is ignored on purpose: without a skin piece, the panel colour from
            // drawPrimitive shows through.
            DrawPiece(p, rec_.SkinRect, r);
        }
    }
    void DrawSeparator(QPainter* p, const QRect& r) const {
        const TRect& d = rec_.DividerRect;
        // The divider is cut straight from the picture, so it must lie wholly inside it; otherwise
        // a plain line is drawn. It is stretched to the row's width but keeps its own height.
        if (!d.IsEmpty() && d.left >= 0 && d.top >= 0 && d.right <= picture_.width() &&
            d.bottom <= picture_.height()) {
            p->drawImage(
                QRect(r.left(), r.top() + (r.height() - d.Height()) / 2, r.width(), d.Height()),
                picture_, ToQRect(d));
            return;
        }
        p->setPen(ToQColor(colors_.cBtnShadow));
        const int y = r.center().y();
        p->drawLine(r.left() + 4, y, r.right() - 4, y);
    }
    void DrawCheck(QPainter* p, const QRect& box, TColor color) const {
        const TRect& c = rec_.CheckImageRect;
        // The same bounds rule as for the divider. The check image is centred at its own size, and
        // a drawn tick in the given colour takes its place when it cannot be used.
        if (!c.IsEmpty() && c.left >= 0 && c.top >= 0 && c.right <= picture_.width() &&
            c.bottom <= picture_.height()) {
            p->drawImage(box.x() + (box.width() - c.Width()) / 2,
                         box.y() + (box.height() - c.Height()) / 2, picture_, c.left, c.top,
                         c.Width(), c.Height());
            return;
        }
        const QPointF m = QRectF(box).center();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(ToQColor(color), 1.8));
        const QPointF tick[3] = {
            {m.x() - 4, m.y()}, {m.x() - 1, m.y() + 3}, {m.x() + 4, m.y() - 3}};
        p->drawPolyline(tick, 3);
    }

    TspDataSkinMenuItem rec_;
    QImage picture_;
    TspSkinColors colors_;
    QFont font_;
    TspMenuDrawLookup drawItem_;
};

} // namespace

// Can be called again on the same menu to change its look. The record is needed only during the
// call, since each style keeps its own copy, and drawItem is copied rather than moved because
// every submenu needs it too.
void ApplyMenuLook(QMenu* menu, const TspSkinData* sd, const TspDataSkinMenuItem* rec,
                   TspMenuDrawLookup drawItem) {
    if (!menu)
        return;
    // Styles made for this menu before go once the new look is in place.
    std::vector<QObject*> old;
    // Collected before the new style is created, so that the new one is not among those deleted.
    for (QObject* child : menu->children())
        if (dynamic_cast<MenuItemStyle*>(child))
            old.push_back(child);
    if (sd && !sd->Empty() && rec) {
        // Cleared first, because style sheet rules would otherwise override the painting of the
        // new style.
        menu->setStyleSheet(QString());
        auto* style = new MenuItemStyle(sd, rec, drawItem);
        // QWidget::setStyle does not take ownership, so the menu is made the parent; that also
        // lets the next call find this style among its children.
        style->setParent(menu);
        menu->setStyle(style);
    } else {
        // Returns the menu to the application's style; a skin that is empty or lacks the record
        // still supplies colours through the sheet.
        menu->setStyle(nullptr);
        menu->setStyleSheet(sd ? QString::fromStdString(MenuColorStyleSheet(sd)) : QString());
    }
    // Deletion waits for the event loop, so a style still in use further up the call stack is not
    // destroyed under it.
    for (QObject* o : old)
        o->deleteLater();
    for (QAction* a : menu->actions())
        if (a->menu())
            ApplyMenuLook(a->menu(), sd, rec, drawItem);
}

} // namespace spskin
