// The ScreenCast portal through the real xdg-desktop-portal front end and the
// real PipeWire, with a stood-in desktop that streams known pictures on two
// monitors: the grab is the streams' pictures at their places; the restore
// token spares the user the second question; a refusal gives an error, never
// a picture.
#include "platform/wayland/RestoreToken.h"
#include "platform/wayland/ScreenCastPortal.h"
#include "wayland/WaylandTestSupport.h"
#include "wayland/portal/StandInPortal.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <sys/stat.h>

namespace {

// Opens the portal and waits for its answer; true when it is ready.
bool openAndWait(ScreenCastPortal& portal, QString* error) {
    QSignalSpy ready(&portal, &ScreenCastPortal::ready);
    QSignalSpy failed(&portal, &ScreenCastPortal::failed);
    portal.open();
    TestSupport::waitFor([&] { return !ready.isEmpty() || !failed.isEmpty(); }, 30000);
    if (!failed.isEmpty())
        *error = failed.constFirst().constFirst().toString();
    return !ready.isEmpty();
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

}  // namespace

class TestScreenCastPortal : public QObject {
    Q_OBJECT
    QTemporaryDir state_;
    QString tokenPath() const { return state_.filePath(QStringLiteral("Fotomaru/screencast-restore-token")); }
    QList<StandIn::Monitor> monitors_;
    std::unique_ptr<ScreenCastPortal> portal_;

private slots:
    void initTestCase() {
        REQUIRE_WAYLAND_SESSION();
        QVERIFY(ScreenCastPortal::available());
        StandIn::call(QStringLiteral("Reset"));
        monitors_ = StandIn::monitors();
        QCOMPARE(monitors_.size(), 2);
    }

    void noPictureBeforeTheScreenIsShared() {
        ScreenCastPortal portal(tokenPath());
        QString error;
        QVERIFY(portal.grabDesktop(&error).isNull());
        QVERIFY(!error.isEmpty());
    }

    void everyMonitorAtItsPlace() {
        portal_ = std::make_unique<ScreenCastPortal>(tokenPath());
        QString error;
        QVERIFY2(openAndWait(*portal_, &error), qPrintable(error));
        QCOMPARE(portal_->desktopRect(), monitors_[0].place.united(monitors_[1].place));

        const QImage desktop = portal_->grabDesktop(&error);
        QVERIFY2(!desktop.isNull(), qPrintable(error));
        QCOMPARE(desktop.format(), QImage::Format_RGB32);
        for (const StandIn::Monitor& m : monitors_) {
            const QImage expected = StandIn::referencePicture(m);
            QVERIFY(!expected.isNull());
            QVERIFY2(WaylandTest::differingShare(desktop.copy(m.place), expected) <= 0.02, qPrintable(m.pattern));
        }
        // Where neither monitor lies (below the smaller one) the picture is black.
        const QPoint uncovered = monitors_[1].place.bottomLeft() + QPoint(10, 10);
        if (desktop.rect().contains(uncovered))
            QCOMPARE(desktop.pixel(uncovered), qRgb(0, 0, 0));
    }

    void aPartAcrossBothMonitors() {
        QVERIFY(portal_ && portal_->isReady());
        const QRect area(monitors_[1].place.left() - 100, 50, 200, 100);
        QString error;
        const QImage part = portal_->grab(area, &error);
        QVERIFY2(!part.isNull(), qPrintable(error));
        QImage expected(area.size(), QImage::Format_RGB32);
        for (const StandIn::Monitor& m : monitors_) {
            const QImage full = StandIn::referencePicture(m);
            const QRect shown = m.place.intersected(area);
            for (int y = shown.top(); y <= shown.bottom(); ++y)
                for (int x = shown.left(); x <= shown.right(); ++x)
                    expected.setPixel(x - area.left(), y - area.top(), full.pixel(x - m.place.left(), y - m.place.top()));
        }
        QVERIFY(WaylandTest::differingShare(part, expected) <= 0.02);
    }

    void restoreTokenSparesTheSecondQuestion() {
        QVERIFY(portal_ && portal_->isReady());
        const QString first = RestoreToken::read(tokenPath());
        QVERIFY2(!first.isEmpty(), "no restore token was kept");
        QCOMPARE(modeOf(tokenPath()), mode_t(0600));
        QCOMPARE(modeOf(QFileInfo(tokenPath()).path()), mode_t(0700));
        const uint asked = StandIn::call(QStringLiteral("Prompts")).toUInt();

        // The next start, with the kept token, is not asked again.
        portal_.reset();
        ScreenCastPortal again(tokenPath());
        QString error;
        QVERIFY2(openAndWait(again, &error), qPrintable(error));
        QCOMPARE(StandIn::call(QStringLiteral("Prompts")).toUInt(), asked);
        QVERIFY(!again.grabDesktop(&error).isNull());
        // The token the desktop answered with (the same one, with the 1.16
        // front end) is kept for the next start.
        QVERIFY(!RestoreToken::read(tokenPath()).isEmpty());
    }

    void refusedPermissionIsAnError() {
        StandIn::call(QStringLiteral("RefuseScreenCast"), {true});
        ScreenCastPortal portal(state_.filePath(QStringLiteral("other-token")));
        QString error;
        QVERIFY(!openAndWait(portal, &error));
        QVERIFY2(error.contains(QStringLiteral("permission refused")), qPrintable(error));
        QString grabError;
        QVERIFY(portal.grabDesktop(&grabError).isNull());
        QCOMPARE(grabError, error);
        StandIn::call(QStringLiteral("RefuseScreenCast"), {false});
    }
};

WAYLAND_SESSION_TEST_MAIN(TestScreenCastPortal)
#include "test_screencast_portal.moc"
