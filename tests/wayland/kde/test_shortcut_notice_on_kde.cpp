// The hotkeys through KDE's GlobalShortcuts portal and kglobalaccel, as KDE
// Plasma 5.27 answers a program without an application id: it binds
// nothing and reports no keys at all. The notice then says where to bind
// them (System Settings → Shortcuts), not that each key is "not bound";
// kglobalaccel, asked over D-Bus, confirms that KDE holds none of them; and
// the running program shows that notice in a box and goes on running.
#include "hotkeys/HotkeyTables.h"
#include "platform/wayland/GlobalShortcutsPortal.h"
#include "platform/wayland/PortalShortcutNotice.h"
#include "wayland/RunningFotomaru.h"
#include "wayland/kde/KdeSession.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSignalSpy>

using Binding = GlobalShortcutsPortal::Binding;
using namespace WaylandTest;

namespace {

constexpr int kRectangleId = 0xC001, kRegionId = 0xC002, kDesktopId = 0xC003;
constexpr unsigned kF9 = 0x78, kPrint = 0x2C;

// kglobalaccel's components and the shortcut names each holds.
QMap<QString, QStringList> kglobalaccelShortcuts() {
    QMap<QString, QStringList> held;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage components = bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"),
        QStringLiteral("allComponents")));
    if (components.type() != QDBusMessage::ReplyMessage)
        return held;
    for (const QDBusObjectPath& component : qdbus_cast<QList<QDBusObjectPath>>(components.arguments().constFirst())) {
        const QDBusMessage names = bus.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.kglobalaccel"), component.path(), QStringLiteral("org.kde.kglobalaccel.Component"),
            QStringLiteral("shortcutNames")));
        if (names.type() == QDBusMessage::ReplyMessage)
            held.insert(component.path(), names.arguments().constFirst().toStringList());
    }
    return held;
}

}  // namespace

class TestShortcutNoticeOnKde : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(KdeTest::insideSession(), "this test runs inside the KDE test session (scripts/kde-tests.sh)");
        QVERIFY2(GlobalShortcutsPortal::available(), "KDE's portal offers no GlobalShortcuts");
        QVERIFY2(!kglobalaccelShortcuts().isEmpty(), "kglobalaccel does not answer");
    }

    void kdeReportsNoKeys() {
        GlobalShortcutsPortal portal([](int) {});
        const QList<ShortcutName> names = fotomaruShortcutNames();
        portal.describeHotKey(kRectangleId, names[0]);
        portal.describeHotKey(kRegionId, names[1]);
        portal.describeHotKey(kDesktopId, names[2]);
        QSignalSpy answers(&portal, &GlobalShortcutsPortal::bindingsChanged);
        QSignalSpy failures(&portal, &GlobalShortcutsPortal::failed);
        QVERIFY(portal.registerHotKey(kRectangleId, Hotkeys::ModControl, kF9));
        QVERIFY(portal.registerHotKey(kRegionId, Hotkeys::ModShift, kPrint));
        QVERIFY(portal.registerHotKey(kDesktopId, 0, kPrint));
        QVERIFY2(answers.wait(20000), failures.isEmpty() ? "no answer" : qPrintable(failures.constFirst().constFirst().toString()));
        const QList<Binding> bindings = answers.takeFirst().constFirst().value<QList<Binding>>();
        QCOMPARE(bindings.size(), 3);
        for (const Binding& b : bindings)
            QVERIFY2(!b.bound, qPrintable(b.askedTrigger + QStringLiteral(" was reported bound to ") + b.trigger));

        // KDE holds none of them indeed.
        const QMap<QString, QStringList> held = kglobalaccelShortcuts();
        for (auto c = held.cbegin(); c != held.cend(); ++c)
            for (const ShortcutName& name : names)
                QVERIFY2(!c.value().contains(name.id), qPrintable(c.key() + QStringLiteral(" holds ") + name.id));

        // The notice says where to bind them, and calls no key "not bound".
        const QString notice = portalShortcutNotice(bindings);
        QVERIFY2(notice.contains(QStringLiteral("System Settings")) && notice.contains(QStringLiteral("システム設定")),
                 qPrintable(notice));
        QVERIFY2(!notice.contains(QStringLiteral("not bound")) && !notice.contains(QStringLiteral("割り当てられていません")),
                 qPrintable(notice));
    }

    // The real program: the notice comes as a box, and the program runs on.
    void programShowsTheNotice() {
        RunningFotomaru fotomaru({QStringLiteral("Key3Number=10")});  // the whole desktop on F9
        QVERIFY(fotomaru.waitUntilListening());
        QVERIFY2(TestSupport::waitFor([&] { return !fotomaru.messageBoxes().isEmpty(); }, 30000),
                 "no notice was shown");
        QTest::qWait(1000);
        QVERIFY2(QFileInfo::exists(QStringLiteral("/proc/%1").arg(fotomaru.pid())), "the program ended");
    }
};

KDE_SESSION_TEST_MAIN(TestShortcutNoticeOnKde)
#include "test_shortcut_notice_on_kde.moc"
