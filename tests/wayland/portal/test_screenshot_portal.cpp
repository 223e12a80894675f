// The Screenshot portal as the last resort, through the real front end with a
// stood-in desktop: the picture is read; a file in a temporary place is
// removed afterwards, one in the user's own folders is left alone.
#include "platform/wayland/ScreenshotPortal.h"
#include "wayland/WaylandTestSupport.h"
#include "wayland/portal/StandInPortal.h"

#include <QDir>
#include <QSignalSpy>

class TestScreenshotPortal : public QObject {
    Q_OBJECT

    QImage take(QString* error) {
        ScreenshotPortal portal;
        QSignalSpy taken(&portal, &ScreenshotPortal::taken);
        QSignalSpy failed(&portal, &ScreenshotPortal::failed);
        portal.take();
        TestSupport::waitFor([&] { return !taken.isEmpty() || !failed.isEmpty(); }, 15000);
        if (!failed.isEmpty())
            *error = failed.constFirst().constFirst().toString();
        return taken.isEmpty() ? QImage() : taken.constFirst().constFirst().value<QImage>();
    }
    static void checkKnownPicture(const QImage& picture) {
        // 64x48 in four quadrants: red, green / blue, white.
        QCOMPARE(picture.size(), QSize(64, 48));
        QCOMPARE(picture.format(), QImage::Format_RGB32);
        QCOMPARE(picture.pixel(5, 5), qRgb(255, 0, 0));
        QCOMPARE(picture.pixel(60, 5), qRgb(0, 255, 0));
        QCOMPARE(picture.pixel(5, 40), qRgb(0, 0, 255));
        QCOMPARE(picture.pixel(60, 40), qRgb(255, 255, 255));
    }
    static QStringList screenshotsIn(const QString& folder) {
        return QDir(folder).entryList({QStringLiteral("standin-screenshot-*")}, QDir::Files);
    }

private slots:
    void initTestCase() {
        REQUIRE_WAYLAND_SESSION();
        QVERIFY(ScreenshotPortal::available());
    }

    void temporaryFileReadAndRemoved() {
        StandIn::call(QStringLiteral("SetScreenshotFolder"), {QDir::tempPath()});
        QString error;
        const QImage picture = take(&error);
        QVERIFY2(!picture.isNull(), qPrintable(error));
        checkKnownPicture(picture);
        QCOMPARE(screenshotsIn(QDir::tempPath()), QStringList());
    }

    void fileInTheUsersFolderLeftAlone() {
        const QString pictures = QDir::home().filePath(QStringLiteral("Pictures"));
        QVERIFY(QDir().mkpath(pictures));
        StandIn::call(QStringLiteral("SetScreenshotFolder"), {pictures});
        QString error;
        const QImage picture = take(&error);
        QVERIFY2(!picture.isNull(), qPrintable(error));
        checkKnownPicture(picture);
        QCOMPARE(screenshotsIn(pictures).size(), 1);
        StandIn::call(QStringLiteral("SetScreenshotFolder"), {QDir::tempPath()});
    }

    void temporaryPlaces_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("temporary");
        QTest::newRow("temporary folder") << QDir::temp().filePath(QStringLiteral("shot.png")) << true;
        QTest::newRow("runtime folder") << qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/shot.png") << true;
        QTest::newRow("pictures folder") << QDir::home().filePath(QStringLiteral("Pictures/shot.png")) << false;
        QTest::newRow("home") << QDir::home().filePath(QStringLiteral("shot.png")) << false;
    }
    void temporaryPlaces() {
        QFETCH(QString, path);
        QFETCH(bool, temporary);
        QFile file(path);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(ScreenshotPortal::isTemporaryPlace(path), temporary);
        // A name that only looks as if it were inside, through "..", is not.
        QVERIFY(!ScreenshotPortal::isTemporaryPlace(QDir::tempPath() + QStringLiteral("/../etc/passwd")));
        file.remove();
    }
};

WAYLAND_SESSION_TEST_MAIN(TestScreenshotPortal)
#include "test_screenshot_portal.moc"
