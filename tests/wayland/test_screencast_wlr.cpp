// The portals on a wlroots desktop. ScreenCast (xdg-desktop-portal-wlr): either
// it shares the screen and the grab is what grim sees, or it fails and says
// why; never a picture that is not the screen. On the software-rendered
// headless sway of the tests the backend fails at Start (it gets no usable
// buffer format from the compositor), which exercises the second branch.
#include "platform/wayland/ScreenCastPortal.h"
#include "platform/wayland/ScreenshotPortal.h"
#include "wayland/WaylandTestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>

class TestScreenCastWlr : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        REQUIRE_WAYLAND_SESSION();
    }

    void sharesTheScreenOrSaysWhyNot() {
        QVERIFY(ScreenCastPortal::available());
        QTemporaryDir state;
        ScreenCastPortal portal(state.filePath(QStringLiteral("token")));
        QSignalSpy ready(&portal, &ScreenCastPortal::ready);
        QSignalSpy failed(&portal, &ScreenCastPortal::failed);
        portal.open();
        QVERIFY(TestSupport::waitFor([&] { return !ready.isEmpty() || !failed.isEmpty(); }, 30000));

        QString error;
        const QImage picture = portal.grabDesktop(&error);
        if (!failed.isEmpty()) {
            qInfo("the portal did not share the screen: %s", qPrintable(failed.constFirst().constFirst().toString()));
            QVERIFY(!failed.constFirst().constFirst().toString().isEmpty());
            QVERIFY(picture.isNull());
            QVERIFY(!error.isEmpty());
            return;
        }
        QVERIFY2(!picture.isNull(), qPrintable(error));
        QVERIFY(WaylandTest::differingShare(picture, WaylandTest::grim()) <= 0.02);
    }

    // The 1.16 front end offers Screenshot only with an Access backend, which
    // the wlroots backend lacks: the last resort then says it is missing.
    void screenshotPortalOfferedOrSaidMissing() {
        ScreenshotPortal portal;
        QSignalSpy taken(&portal, &ScreenshotPortal::taken);
        QSignalSpy failed(&portal, &ScreenshotPortal::failed);
        portal.take();
        QVERIFY(TestSupport::waitFor([&] { return !taken.isEmpty() || !failed.isEmpty(); }, 30000));
        if (ScreenshotPortal::available()) {
            QVERIFY(!taken.isEmpty() && !taken.constFirst().constFirst().value<QImage>().isNull());
            return;
        }
        QVERIFY(taken.isEmpty());
        QVERIFY2(failed.constFirst().constFirst().toString().contains(QStringLiteral("no screenshot portal")),
                 qPrintable(failed.constFirst().constFirst().toString()));
    }
};

WAYLAND_SESSION_TEST_MAIN(TestScreenCastWlr)
#include "test_screencast_wlr.moc"
