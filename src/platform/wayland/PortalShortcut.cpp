/*
 * Carries shortcut entries between QtDBus and plain Qt types: the two stream operators define the
 * wire layout, and registration makes them known to the meta-type system before
 * triggerDescriptions() unpacks a list.
 */
#include "platform/wayland/PortalShortcut.h"

#include <QDBusMetaType>

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

void registerPortalShortcutTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        return true;
    }();
    Q_UNUSED(registered);
}

// Accepts both a list still in wire form and one already unpacked into a QList. An entry without
// the property gives an empty string, and of two entries with the same id the later one wins.
QMap<QString, QString> triggerDescriptions(const QVariant& list) {
    registerPortalShortcutTypes();
    QList<PortalShortcut> shortcuts;
    if (list.canConvert<QDBusArgument>())
        shortcuts = qdbus_cast<QList<PortalShortcut>>(list.value<QDBusArgument>());
    else
        shortcuts = list.value<QList<PortalShortcut>>();
    QMap<QString, QString> triggers;
    for (const PortalShortcut& s : shortcuts)
        triggers.insert(s.id, s.properties.value(QStringLiteral("trigger_description")).toString());
    return triggers;
}
