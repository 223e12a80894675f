// Without a portal to talk to (no session bus here), each portal piece says so
// plainly: never a picture, never a silent nothing.
#include "platform/wayland/GlobalShortcutsPortal.h"
#include "platform/wayland/ScreenCastPortal.h"
#include "platform/wayland/ScreenshotPortal.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestPortalMissing : public QObject {
    Q_OBJECT
    // A connection to a bus that does not exist.
    QDBusConnection noBus_ = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/fotomaru-bus"),
                                                           QStringLiteral("no-bus"));

private slots:
    void nothingIsAvailable() {
        QVERIFY(!noBus_.isConnected());
        QVERIFY(!ScreenCastPortal::available(noBus_));
        QVERIFY(!ScreenshotPortal::available(noBus_));
        QVERIFY(!GlobalShortcutsPortal::available(noBus_));
    }

    void screenCastFailsWithAReason() {
        QTemporaryDir state;
        ScreenCastPortal portal(state.filePath(QStringLiteral("token")), noBus_);
        QSignalSpy failed(&portal, &ScreenCastPortal::failed);
        portal.open();
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(failed.constFirst().constFirst().toString().contains(QStringLiteral("D-Bus")));
        QString error;
        QVERIFY(portal.grabDesktop(&error).isNull());
        QCOMPARE(error, failed.constFirst().constFirst().toString());
    }

    void screenshotFailsWithAReason() {
        ScreenshotPortal portal(noBus_);
        QSignalSpy taken(&portal, &ScreenshotPortal::taken);
        QSignalSpy failed(&portal, &ScreenshotPortal::failed);
        portal.take();
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(!failed.constFirst().constFirst().toString().isEmpty());
        QCOMPARE(taken.size(), 0);
    }

    void shortcutsFailWithAReason() {
        GlobalShortcutsPortal portal([](int) {}, noBus_);
        QSignalSpy failed(&portal, &GlobalShortcutsPortal::failed);
        QVERIFY(portal.registerHotKey(1, 0, 0x2C));
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(!failed.constFirst().constFirst().toString().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPortalMissing)
#include "test_portal_missing.moc"
