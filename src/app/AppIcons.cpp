/*
 * Paints the program's pictures onto transparent pixmaps, building a new icon at each call.
 */
#include "app/AppIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace AppIcons {

QIcon folderIcon() {
    QPixmap pm(18, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0xB8, 0x96, 0x3C));
    p.setBrush(QColor(0xF0, 0xD8, 0x8A));
    QPainterPath tab;
    tab.addRoundedRect(QRectF(1.5, 3.5, 7, 4), 1, 1);
    p.drawPath(tab);
    p.setBrush(QColor(0xFB, 0xE6, 0x9E));
    // Drawn after the tab to cover its lower part: the tab reaches from y 3.5 to 7.5, the body
    // begins at 5.5.
    p.drawRoundedRect(QRectF(1.5, 5.5, 15, 10), 1.5, 1.5);
    return QIcon(pm);
}

QIcon windowIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2E, 0x4A, 0x7A));
    p.drawRoundedRect(QRectF(2, 8, 28, 20), 4, 4);
    p.drawRect(QRectF(10, 5, 12, 5));
    p.setBrush(QColor(0xE8, 0xF0, 0xFF));
    p.drawEllipse(QPointF(16, 18), 7, 7);
    p.setBrush(QColor(0x2E, 0x4A, 0x7A));
    // Radius 4 inside radius 7 leaves a light ring 3 pixels wide.
    p.drawEllipse(QPointF(16, 18), 4, 4);
    return QIcon(pm);
}

}  // namespace AppIcons
