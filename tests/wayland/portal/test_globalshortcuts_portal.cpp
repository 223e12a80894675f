// The GlobalShortcuts portal through the real xdg-desktop-portal front end,
// with a stood-in desktop: the three hotkeys are bound with their preferred
// triggers, an activation reaches the handler on the main thread, and the
// desktop's refusal or change of a binding is reported.
#include "hotkeys/HotkeyTables.h"
#include "platform/wayland/GlobalShortcutsPortal.h"
#include "platform/wayland/PortalRequest.h"
#include "platform/wayland/PortalShortcut.h"
#include "wayland/WaylandTestSupport.h"
#include "wayland/portal/StandInPortal.h"

#include <QSignalSpy>
#include <QThread>

using Binding = GlobalShortcutsPortal::Binding;

namespace {

// Each id ties a registration to its description, to its Binding in an answer and to the number
// the handler receives.
constexpr int kRectangleId = 0xC001, kRegionId = 0xC002, kDesktopId = 0xC003;
// The key codes run on from F9, so kF9 + 1 serves as F10 further down.
constexpr unsigned kF9 = 0x78, kPrint = 0x2C, kHome = 0x24;

// The result points into the caller's list, so that list must outlive it; null means the answer
// has no entry for the id.
const Binding* bindingOf(const QList<Binding>& bindings, int id) {
    for (const Binding& b : bindings)
        if (b.id == id)
            return &b;
    return nullptr;
}

}  // namespace

// Qt Test runs the slots in declaration order, and they share one portal whose bindings carry
// over: a trigger changed, refused or unregistered in one test is the starting state of the next.
// Moving or removing a test can therefore break those after it.
class TestGlobalShortcutsPortal : public QObject {
    Q_OBJECT
    QList<int> pressed_;
    // A latch: once a press arrives on another thread it stays false for the rest of the run.
    bool onMainThread_ = true;
    // Declared last so that it is destroyed first, while the members its handler writes to still
    // exist.
    std::unique_ptr<GlobalShortcutsPortal> portal_;

    // Waits for the next answer of the desktop.
    QList<Binding> nextAnswer(QSignalSpy& spy) {
        // The spy is checked before waiting because wait() only notices new signals and would miss
        // an answer that has already come. A timeout gives an empty list, on which bindingOf finds
        // nothing.
        if (spy.isEmpty() && !spy.wait(15000))
            return {};
        // Taking the answer out of the spy leaves only further answers to be counted by later size
        // checks.
        return spy.takeFirst().constFirst().value<QList<Binding>>();
    }

private slots:
    void initTestCase() {
        REQUIRE_WAYLAND_SESSION();
        QVERIFY(GlobalShortcutsPortal::available());
        StandIn::call(QStringLiteral("Reset"));
        portal_ = std::make_unique<GlobalShortcutsPortal>([this](int id) {
            onMainThread_ = onMainThread_ && QThread::currentThread() == qApp->thread();
            pressed_.append(id);
        });
        const QList<ShortcutName> names = fotomaruShortcutNames();
        portal_->describeHotKey(kRectangleId, names[0]);
        portal_->describeHotKey(kRegionId, names[1]);
        portal_->describeHotKey(kDesktopId, names[2]);
    }

    void threeHotkeysBoundAsAsked() {
        // Both spies exist before the first registration, so no answer can slip by unrecorded.
        QSignalSpy answers(portal_.get(), &GlobalShortcutsPortal::bindingsChanged);
        QSignalSpy failures(portal_.get(), &GlobalShortcutsPortal::failed);
        QVERIFY(portal_->registerHotKey(kRectangleId, Hotkeys::ModControl, kF9));
        QVERIFY(portal_->registerHotKey(kRegionId, Hotkeys::ModShift, kPrint));
        QVERIFY(portal_->registerHotKey(kDesktopId, 0, kPrint));
        // The same combination twice, or an id twice, is refused here at once.
        QVERIFY(!portal_->registerHotKey(kRegionId + 10, Hotkeys::ModShift, kPrint));
        // Home is not used by any other registration, so only the repeated id can be the cause of
        // this refusal.
        QVERIFY(!portal_->registerHotKey(kDesktopId, 0, kHome));

        const QList<Binding> bindings = nextAnswer(answers);
        // The condition keeps constFirst() off an empty list if the message is evaluated even when
        // the check passes.
        QVERIFY2(failures.isEmpty(), failures.isEmpty() ? "" : qPrintable(failures.constFirst().constFirst().toString()));
        QCOMPARE(bindings.size(), 3);
        const QList<std::pair<int, QString>> expected{
            {kRectangleId, "CTRL+F9"}, {kRegionId, "SHIFT+Print"}, {kDesktopId, "Print"}};
        for (const auto& [id, trigger] : expected) {
            const Binding* b = bindingOf(bindings, id);
            // QVERIFY leaves the test on failure, so the lines below never dereference null.
            QVERIFY(b);
            QVERIFY(b->bound);
            QCOMPARE(b->askedTrigger, trigger);
            QCOMPARE(b->trigger, trigger);
        }
        // One request for the three registrations made in one go.
        QTest::qWait(300);
        // nextAnswer took the one expected answer, so anything left here would be a second one.
        QCOMPARE(answers.size(), 0);
    }

    void activationReachesTheHandler_data() {
        QTest::addColumn<QString>("shortcutId");
        QTest::addColumn<int>("id");
        QTest::newRow("fixed rectangle") << "fixed-rectangle" << kRectangleId;
        QTest::newRow("marked region") << "marked-region" << kRegionId;
        QTest::newRow("whole desktop") << "whole-desktop" << kDesktopId;
    }
    void activationReachesTheHandler() {
        QFETCH(QString, shortcutId);
        QFETCH(int, id);
        // The list survives from row to row, so an earlier press would spoil the comparison.
        pressed_.clear();
        // The reply is 1 while the shortcut is held; the last test gets 0 once it is given up.
        QCOMPARE(StandIn::call(QStringLiteral("Activate"), {shortcutId}).toUInt(), 1u);
        QTRY_COMPARE_WITH_TIMEOUT(pressed_, QList<int>{id}, 5000);
        QVERIFY(onMainThread_);
    }

    // Only the portal's own signals count: another program on the session bus
    // sending them on our session's path neither captures nor rebinds.
    void signalsFromAnotherProgramAreIgnored_data() {
        QTest::addColumn<QString>("member");
        QTest::newRow("Activated") << "Activated";
        QTest::newRow("ShortcutsChanged") << "ShortcutsChanged";
    }
    void signalsFromAnotherProgramAreIgnored() {
        QFETCH(QString, member);
        QSignalSpy answers(portal_.get(), &GlobalShortcutsPortal::bindingsChanged);
        pressed_.clear();
        // The signal must name the real session, so that its sender is the only thing that sets it
        // apart.
        const QDBusObjectPath session(Portal::sessionPath(QDBusConnection::sessionBus(), QStringLiteral("fotomaru")));
        // A separate connection has its own unique name on the bus, unlike the portal's.
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
        QVERIFY(other.isConnected());
        QDBusMessage forged = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), member);
        if (member == QStringLiteral("Activated"))
            forged << QVariant::fromValue(session) << QStringLiteral("whole-desktop") << quint64(1) << QVariantMap();
        else
            forged << QVariant::fromValue(session) << QVariant::fromValue(QList<PortalShortcut>{});
        QVERIFY(other.send(forged));
        // Nothing is expected to happen, so there is no condition to poll and a fixed wait has to
        // do.
        QTest::qWait(1000);
        QDBusConnection::disconnectFromBus(QStringLiteral("other"));
        QCOMPARE(pressed_, QList<int>{});
        QCOMPARE(answers.size(), 0);
        // The desktop's own press still captures.
        QCOMPARE(StandIn::call(QStringLiteral("Activate"), {QStringLiteral("whole-desktop")}).toUInt(), 1u);
        QTRY_COMPARE_WITH_TIMEOUT(pressed_, QList<int>{kDesktopId}, 5000);
    }

    void desktopChangesABinding() {
        QSignalSpy answers(portal_.get(), &GlobalShortcutsPortal::bindingsChanged);
        StandIn::call(QStringLiteral("ChangeTrigger"), {QStringLiteral("whole-desktop"), QStringLiteral("ALT+Print")});
        const QList<Binding> bindings = nextAnswer(answers);
        const Binding* b = bindingOf(bindings, kDesktopId);
        QVERIFY(b);
        QVERIFY(b->bound);
        // The asked trigger keeps the program's own choice while trigger follows the desktop, so
        // the two now differ.
        QCOMPARE(b->askedTrigger, QStringLiteral("Print"));
        QCOMPARE(b->trigger, QStringLiteral("ALT+Print"));
    }

    void desktopRefusesABinding() {
        QSignalSpy answers(portal_.get(), &GlobalShortcutsPortal::bindingsChanged);
        StandIn::call(QStringLiteral("RefuseShortcut"), {QStringLiteral("marked-region")});
        // A new choice of combination asks the desktop again.
        portal_->unregisterHotKey(kRegionId);
        // Registering succeeds although the desktop will refuse; the refusal shows only as bound
        // being false in the answer. The id had to be unregistered first, since one still in use
        // is turned down.
        QVERIFY(portal_->registerHotKey(kRegionId, Hotkeys::ModAlt, kHome));
        const QList<Binding> bindings = nextAnswer(answers);
        const Binding* b = bindingOf(bindings, kRegionId);
        QVERIFY(b);
        QVERIFY(!b->bound);
        QCOMPARE(b->askedTrigger, QStringLiteral("ALT+Home"));
        // A refusal concerns one shortcut only: the rectangle in the same set stays bound.
        QVERIFY(bindingOf(bindings, kRectangleId) && bindingOf(bindings, kRectangleId)->bound);
    }

    void changeWhileBindingEndsWithTheNewestSet() {
        QSignalSpy answers(portal_.get(), &GlobalShortcutsPortal::bindingsChanged);
        portal_->unregisterHotKey(kRectangleId);
        // Without this turn of the event loop the removal and the new registration could go out as
        // one request, and the overlap would not be tested.
        QCoreApplication::processEvents();  // the request for the smaller set is under way
        QVERIFY(portal_->registerHotKey(kRectangleId, Hotkeys::ModControl, kF9 + 1));
        const QList<Binding> bindings = nextAnswer(answers);
        const Binding* b = bindingOf(bindings, kRectangleId);
        // An answer for the smaller set would have no rectangle entry, so b would be null.
        QVERIFY2(b, "the first answer is of the newest set");
        QCOMPARE(b->askedTrigger, QStringLiteral("CTRL+F10"));
        QVERIFY(b->bound);
        // Leaves time for a late answer to the superseded request to show up as an extra signal.
        QTest::qWait(300);
        QCOMPARE(answers.size(), 0);
    }

    void unregisteredHotkeyNoLongerFires() {
        QSignalSpy answers(portal_.get(), &GlobalShortcutsPortal::bindingsChanged);
        portal_->unregisterHotKey(kDesktopId);
        const QList<Binding> bindings = nextAnswer(answers);
        QVERIFY(!bindingOf(bindings, kDesktopId));
        pressed_.clear();
        // The old session was closed: nobody holds the shortcut any more.
        QCOMPARE(StandIn::call(QStringLiteral("Activate"), {QStringLiteral("whole-desktop")}).toUInt(), 0u);
        // The rectangle moved to CTRL+F10 earlier, but its shortcut id and handler id are
        // unchanged.
        QCOMPARE(StandIn::call(QStringLiteral("Activate"), {QStringLiteral("fixed-rectangle")}).toUInt(), 1u);
        QTRY_COMPARE_WITH_TIMEOUT(pressed_, QList<int>{kRectangleId}, 5000);
    }

    void cleanupTestCase() {
        if (WaylandTest::insideSession())
            StandIn::call(QStringLiteral("Reset"));
    }
};

WAYLAND_SESSION_TEST_MAIN(TestGlobalShortcutsPortal)
#include "test_globalshortcuts_portal.moc"
