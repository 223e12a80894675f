// The Screenshot portal as the last resort, through the real front end with a
// stood-in desktop: the picture is read; the file made for the request is
// removed wherever it lies, an older one is left alone; a refusal says so.
#include "platform/wayland/ScreenshotPortal.h"
#include "wayland/WaylandTestSupport.h"
#include "wayland/portal/StandInPortal.h"

#include <QDir>
#include <QTemporaryDir>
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

    // The file made for the request is read and removed wherever the
    // desktop put it (GNOME: the user's Pictures folder, or home).
    void fileMadeForTheRequestRemoved_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("temporary folder") << QDir::tempPath();
        QTest::newRow("pictures folder") << QDir::home().filePath(QStringLiteral("Pictures"));
        QTest::newRow("home") << QDir::homePath();
    }
    void fileMadeForTheRequestRemoved() {
        QFETCH(QString, folder);
        QVERIFY(QDir().mkpath(folder));
        StandIn::call(QStringLiteral("SetScreenshotFolder"), {folder});
        for (int capture = 0; capture < 3; ++capture) {
            QString error;
            const QImage picture = take(&error);
            QVERIFY2(!picture.isNull(), qPrintable(error));
            checkKnownPicture(picture);
        }
        QCOMPARE(screenshotsIn(folder), QStringList());
        StandIn::call(QStringLiteral("SetScreenshotFolder"), {QDir::tempPath()});
    }

    // A file that was there before the request is read but not ours to remove.
    void olderFileLeftAlone() {
        const QString pictures = QDir::home().filePath(QStringLiteral("Pictures"));
        QVERIFY(QDir().mkpath(pictures));
        StandIn::call(QStringLiteral("SetScreenshotFolder"), {pictures});
        QString error;
        QVERIFY2(!take(&error).isNull(), qPrintable(error));  // (removed: it was new)
        // Keep one, as the user's own, written a while ago.
        const QString own = QDir(pictures).filePath(QStringLiteral("standin-screenshot-own.png"));
        QImage(64, 48, QImage::Format_RGB32).save(own);
        QFile file(own);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        file.close();
        StandIn::call(QStringLiteral("ReturnScreenshotFile"), {own});
        QVERIFY2(!take(&error).isNull(), qPrintable(error));
        StandIn::call(QStringLiteral("ReturnScreenshotFile"), {QString()});
        QVERIFY(QFile::exists(own));
        QFile::remove(own);
        StandIn::call(QStringLiteral("SetScreenshotFolder"), {QDir::tempPath()});
    }

    void madeForTheRequest_data() {
        QTest::addColumn<int>("writtenSecondsAgo");
        QTest::addColumn<bool>("asLink");
        QTest::addColumn<bool>("made");
        QTest::newRow("written now") << 0 << false << true;
        QTest::newRow("written a minute before") << 60 << false << false;
        QTest::newRow("a link to a new file") << 0 << true << false;
    }
    void madeForTheRequest() {
        QFETCH(int, writtenSecondsAgo);
        QFETCH(bool, asLink);
        QFETCH(bool, made);
        QTemporaryDir dir;
        const QDateTime sentAt = QDateTime::currentDateTimeUtc();
        const QString target = dir.filePath(QStringLiteral("shot.png"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-writtenSecondsAgo),
                                 QFileDevice::FileModificationTime));
        file.close();
        QString path = target;
        if (asLink) {
            path = dir.filePath(QStringLiteral("link.png"));
            QVERIFY(QFile::link(target, path));
        }
        QCOMPARE(ScreenshotPortal::madeForRequest(path, sentAt), made);
        QVERIFY(!ScreenshotPortal::madeForRequest(dir.filePath(QStringLiteral("missing.png")), sentAt));
        QVERIFY(!ScreenshotPortal::madeForRequest(dir.path(), sentAt));  // a folder
    }

    // The user's "no" is a refusal, not a failure to take the picture.
    void refusalIsReportedAsSuch() {
        StandIn::call(QStringLiteral("RefuseAccess"), {true});
        ScreenshotPortal portal;
        QSignalSpy failed(&portal, &ScreenshotPortal::failed);
        portal.take();
        const bool answered = failed.wait(15000);
        StandIn::call(QStringLiteral("RefuseAccess"), {false});
        QVERIFY(answered);
        QVERIFY2(failed.constFirst().at(1).toBool(), qPrintable(failed.constFirst().constFirst().toString()));
    }
};

WAYLAND_SESSION_TEST_MAIN(TestScreenshotPortal)
#include "test_screenshot_portal.moc"
