#pragma once
// The portal's shortcut list entry, a(sa{sv}) on the bus: an id and its
// properties ("description", "preferred_trigger", "trigger_description").
#include <QDBusArgument>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(PortalShortcut)

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);

// Registers the types with QtDBus (once; safe to call again).
void registerPortalShortcutTypes();
// Each shortcut id with its "trigger_description", from a list as the bus
// delivers it (a QDBusArgument inside a variant).
QMap<QString, QString> triggerDescriptions(const QVariant& list);
