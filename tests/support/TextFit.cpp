#include "support/TextFit.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace TextFit {
namespace {

// A text as its control lays it out, before it is checked against the window.
struct Laid {
    QWidget* widget = nullptr;
    Placement placement;
    QRect room;               // in the widget's coordinates
    Qt::Alignment alignment;  // of the text inside the room
    bool inWindow = true;     // false for the entries of an opened list (a window of its own)
};

// Something a text must not lie under: a control's body, or another text.
struct Solid {
    QWidget* widget;
    QRect rect;  // in the window's coordinates
    QString what;
};

int advance(const QFont& font, const QString& text) {
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// The control's object name; a part without one is named after its holder,
// its kind and its place among its kind there ("rdo_Editor QRadioButton 1").
QString nameOf(const QWidget* w) {
    if (!w->objectName().isEmpty() || !w->parentWidget())
        return w->objectName();
    const char* kind = w->metaObject()->className();
    int index = 0;
    for (const QObject* sibling : w->parentWidget()->children()) {
        if (sibling == w)
            break;
        if (qstrcmp(sibling->metaObject()->className(), kind) == 0)
            ++index;
    }
    return nameOf(w->parentWidget()) + QLatin1Char(' ') + QLatin1String(kind) + QLatin1Char(' ') + QString::number(index);
}

// Where the text's ink lands in the room: its advance across, its glyphs'
// height up and down, as a single line centred on the room's height.
QRectF inkRectF(const Laid& l) {
    const QFontMetricsF fm(l.placement.font);
    const qreal width = l.placement.needed;
    qreal x = l.room.left();
    if (l.alignment & Qt::AlignRight)
        x = l.room.left() + l.room.width() - width;
    else if (l.alignment & Qt::AlignHCenter)
        x = l.room.left() + (l.room.width() - width) / 2;
    const qreal baseline = l.room.top() + (l.room.height() - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    const QRectF ink = fm.tightBoundingRect(l.placement.text);
    return QRectF(x, baseline + ink.top(), width, ink.height());
}

// The same in whole pixels. Glyphs are placed on whole pixels: less than a
// pixel up or down is the rounding of the baseline and the glyphs' soft edge,
// not a cut, so that much is left off the ink's height.
QRect inkRect(const Laid& l) {
    constexpr qreal kSoftEdge = 0.99;
    const QRectF ink = inkRectF(l);
    return QRect(QPoint(int(std::floor(ink.left())), int(std::floor(ink.top() + kSoftEdge))),
                 QPoint(int(std::ceil(ink.right())) - 1, int(std::ceil(ink.bottom() - kSoftEdge)) - 1));
}

QStyleOptionButton buttonOption(QAbstractButton* b) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    opt.state |= b->isChecked() ? QStyle::State_On : QStyle::State_Off;
    if (auto* push = qobject_cast<QPushButton*>(b)) {
        if (push->autoDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault())
            opt.features |= QStyleOptionButton::DefaultButton;
        if (push->isFlat())
            opt.features |= QStyleOptionButton::Flat;
    }
    return opt;
}

QStyleOptionComboBox comboOption(QComboBox* box, const QString& text) {
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    opt.frame = box->hasFrame();
    opt.currentText = text;
    opt.subControls = QStyle::SC_All;
    return opt;
}

QStyleOptionGroupBox groupOption(QGroupBox* g) {
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.textAlignment = g->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (g->isFlat())
        opt.features |= QStyleOptionFrame::Flat;
    return opt;
}

Laid laid(QWidget* w, const QString& control, const QString& text, const QFont& font, const QRect& room,
          Qt::Alignment alignment) {
    Laid l;
    l.widget = w;
    l.placement.control = control;
    l.placement.text = text;
    l.placement.font = font;
    l.placement.needed = advance(font, text);
    l.placement.room = room.width();
    l.room = room;
    l.alignment = alignment;
    return l;
}

// Where the style begins an entry's text in an opened list: the entry is
// painted as the list paints it, and the first column that differs from the
// entry's background is the text's start.
int entryTextStart(QAbstractItemView* view, const QModelIndex& index, const QRect& entry) {
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = QRect(QPoint(0, 0), entry.size());
    option.font = view->font();
    QImage image(entry.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view->itemDelegate()->paint(&painter, option, index);
    painter.end();
    const QRgb background = image.pixel(image.width() - 1, 0);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background)
                return x;
    return 0;
}

// The entries of a drop-down list in its opened list (opened for real): the
// text needs its width and, on its right, the margin the style leaves on its left.
void measureOpenList(QComboBox* box, QList<Laid>& out) {
    box->showPopup();
    QAbstractItemView* view = box->view();
    if (!QTest::qWaitForWindowExposed(view->window()))
        return;
    const int inside = view->viewport()->width();
    for (int i = 0; i < box->count(); ++i) {
        const QModelIndex index = box->model()->index(i, box->modelColumn(), box->rootModelIndex());
        const QRect entry(0, 0, inside, view->visualRect(index).height());
        Laid l = laid(box, nameOf(box) + QStringLiteral(" [open list]"), box->itemText(i), box->font(), entry,
                      Qt::AlignLeft | Qt::AlignVCenter);
        l.placement.needed += 2 * entryTextStart(view, index, entry);
        l.inWindow = false;
        out.append(l);
    }
    box->hidePopup();
}

// The texts of one control, and the parts of it that are not text.
void lay(QWidget* w, QList<Laid>& texts, QList<Solid>& solids, QWidget* window) {
    QStyle* style = w->style();
    const QString name = nameOf(w);
    auto solid = [&](const QRect& r) { solids.append({w, QRect(w->mapTo(window, r.topLeft()), r.size()), name}); };

    if (auto* check = qobject_cast<QCheckBox*>(w); check || qobject_cast<QRadioButton*>(w)) {
        auto* b = static_cast<QAbstractButton*>(w);
        const bool radio = !check;
        const QStyleOptionButton opt = buttonOption(b);
        const QRect contents = style->subElementRect(radio ? QStyle::SE_RadioButtonContents
                                                           : QStyle::SE_CheckBoxContents, &opt, w);
        solid(style->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &opt, w));
        if (!b->text().isEmpty())
            texts.append(laid(w, name, b->text(), b->font(), contents, Qt::AlignLeft | Qt::AlignVCenter));
    } else if (auto* push = qobject_cast<QPushButton*>(w)) {
        const QStyleOptionButton opt = buttonOption(push);
        QRect contents = style->subElementRect(QStyle::SE_PushButtonContents, &opt, w);
        if (!push->icon().isNull() && !push->text().isEmpty())
            contents.setLeft(contents.left() + push->iconSize().width() + 4);
        solid(push->rect());
        if (!push->text().isEmpty())
            texts.append(laid(w, name, push->text(), push->font(), contents, Qt::AlignCenter));
    } else if (auto* box = qobject_cast<QComboBox*>(w)) {
        solid(box->rect());
        for (int i = 0; i < box->count(); ++i) {
            const QStyleOptionComboBox opt = comboOption(box, box->itemText(i));
            const QRect field =
                style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, w).adjusted(1, 0, -1, 0);
            texts.append(laid(w, name + QStringLiteral(" [closed box]"), box->itemText(i), box->font(), field,
                              Qt::AlignLeft | Qt::AlignVCenter));
        }
        if (box->count() > 0)
            measureOpenList(box, texts);
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        if (group->title().isEmpty())
            return;
        const QStyleOptionGroupBox opt = groupOption(group);
        const QRect label = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, w);
        const QRect frame = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, w);
        // The caption starts where the style puts it and may run to the frame's far side.
        const QRect room(label.left(), label.top(), frame.right() + 1 - label.left(), label.height());
        texts.append(laid(w, name + QStringLiteral(" caption"), group->title(), group->font(), room,
                          Qt::AlignLeft | Qt::AlignVCenter));
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        if (!label->text().isEmpty())
            texts.append(laid(w, name, label->text(), label->font(), label->contentsRect(), label->alignment()));
    } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractScrollArea*>(w)) {
        solid(w->rect());  // their contents are the user's own and scroll
    }
}

// Inside a drop-down list or a scrolling list the parts belong to that control.
bool isPartOfAControl(QWidget* w, QWidget* window) {
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractScrollArea*>(p))
            return true;
    return false;
}

// The area of `ancestor` that a text of one of its children may use.
QRect usableArea(QWidget* ancestor) {
    QRect area = ancestor->rect();
    if (auto* group = qobject_cast<QGroupBox*>(ancestor)) {
        // Inside the frame's line; the caption above the frame belongs to the group itself.
        const QStyleOptionGroupBox opt = groupOption(group);
        const QRect frame = group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, group);
        area = QRect(frame.left() + 1, 0, frame.width() - 2, frame.bottom());
    }
    return area;
}

// How much of a room, from its left edge on, shows inside the areas of the control's holders.
int visibleWidth(const Laid& l, QWidget* window) {
    QRect visible(l.widget->mapTo(window, l.room.topLeft()), l.room.size());
    for (QWidget* p = l.widget->parentWidget(); p && p != window->parentWidget(); p = p->parentWidget()) {
        const QRect area = usableArea(p);
        visible &= QRect(p->mapTo(window, area.topLeft()), area.size());
    }
    return std::max(0, visible.width());
}

QString check(const Laid& l, const QRect& inWindow, QWidget* window, const QList<Solid>& solids,
              const QList<Laid>& texts) {
    if (l.placement.needed > l.placement.room)
        return QStringLiteral("wider than its room");
    if (!l.inWindow)
        return {};
    const QRect ink = inkRect(l);
    if (ink.top() < l.room.top() || ink.bottom() > l.room.bottom())
        return QStringLiteral("cut at the top or bottom");
    if (!l.widget->rect().contains(ink))
        return QStringLiteral("runs out of its control");
    for (QWidget* p = l.widget->parentWidget(); p && p != window->parentWidget(); p = p->parentWidget()) {
        const QRect area = usableArea(p);
        const QRect areaInWindow(p->mapTo(window, area.topLeft()), area.size());
        if (!areaInWindow.contains(inWindow))
            return QStringLiteral("runs out of ") + nameOf(p);
    }
    for (const Solid& s : solids)
        if (s.widget != l.widget && s.rect.intersects(inWindow))
            return QStringLiteral("lies under or over ") + s.what;
    for (const Laid& other : texts) {
        if (other.widget == l.widget || !other.inWindow)
            continue;
        const QRect otherInk = inkRect(other);
        if (QRect(other.widget->mapTo(window, otherInk.topLeft()), otherInk.size()).intersects(inWindow))
            return QStringLiteral("lies under or over the text of ") + other.placement.control;
    }
    return {};
}

}  // namespace

QList<Placement> measure(QWidget* window, const QStringList& cutAtTheRight) {
    QList<Laid> texts;
    QList<Solid> solids;
    QList<QWidget*> widgets{window};
    widgets += window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (w->window() != window || !w->isVisibleTo(window) || isPartOfAControl(w, window))
            continue;
        lay(w, texts, solids, window);
    }
    for (Laid& l : texts)
        if (cutAtTheRight.contains(l.placement.control))
            l.placement.needed = std::min(l.placement.needed, visibleWidth(l, window));
    QList<Placement> result;
    for (const Laid& l : texts) {
        Placement p = l.placement;
        if (l.inWindow) {
            const QRect ink = inkRect(l);
            p.textRect = QRect(l.widget->mapTo(window, ink.topLeft()), ink.size());
        }
        p.problem = check(l, p.textRect, window, solids, texts);
        result.append(p);
    }
    return result;
}

QStringList problems(const QList<Placement>& placements) {
    QStringList lines;
    for (const Placement& p : placements)
        if (!p.problem.isEmpty())
            lines.append(QStringLiteral("%1 \"%2\": needs %3 px, has %4 px (%5): %6")
                             .arg(p.control, p.text)
                             .arg(p.needed)
                             .arg(p.room)
                             .arg(QFontInfo(p.font).family())
                             .arg(p.problem));
    return lines;
}

}  // namespace TextFit
