// The name of a capture: it carries the moment of the grab (not the end of a
// long encode), and it never takes the place of an earlier capture.
#include "capture/CaptureHelpers.h"
#include "platform/HandlerGuard.h"
#include "capture/ImageDecode.h"
#include "support/CaptureByLabel.h"
#include "support/FormFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

using namespace CaptureHelpers;

namespace {
// settingsFor() compares against these labels, and the collision test builds file names from them,
// so they must match what the capture writes.
const QString kWholeKey = QStringLiteral("全画面(キー)");
const QString kFixedTimer = QStringLiteral("固定範囲(タイマー)");

// A window of noise over the whole desktop: slow to compress, as a game scene is.
std::unique_ptr<QLabel> noiseOverTheDesktop() {
    // Has to cover the same area as the rectangle in settingsFor(), so that both capture ways have
    // the slow picture to encode.
    const QRect desktop(0, 0, 3200, 1080);
    QImage noise(desktop.size(), QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < noise.height(); ++y) {
        // Writes whole rows directly, since setPixel would be slow for 3200 x 1080, about 3.5
        // million pixels. RGB32 holds one 32-bit value per pixel, and the top byte is set to
        // opaque.
        auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = 0xFF000000u | (rng.generate() & 0xFFFFFFu);
    }
    // Without a frame and bypassing the window manager, the window lands exactly on the given
    // geometry; staying on top keeps others from covering the noise.
    auto window = std::make_unique<QLabel>(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                                        Qt::WindowStaysOnTopHint);
    window->setPixmap(QPixmap::fromImage(noise));
    window->setGeometry(desktop);
    window->show();
    // show() returns before the pixels are on screen. One pixel is enough to tell, as a random
    // colour is unlikely to match what was there before.
    TestSupport::waitFor([&] { return TestSupport::grabRootDirect().pixel(10, 10) == noise.pixel(10, 10); });
    return window;
}

// The settings of a capture way: the whole desktop, or a fixed rectangle over all of it.
QStringList settingsFor(const QString& label, int formatIndex) {
    QStringList lines{QStringLiteral("PNGorJPGNumber=%1").arg(formatIndex)};
    // The fixed way gets a rectangle as large as the desktop; the whole-desktop way needs none.
    if (label == kFixedTimer)
        lines << QStringLiteral("X=0") << QStringLiteral("Y=0") << QStringLiteral("W=3200") << QStringLiteral("H=1080");
    return lines;
}
}  // namespace

// Checks capture names while a window of noise covers the desktop, which makes encoding take up
// most of a capture. One test uses that delay to tell the moment of the grab from the end of the
// encode. The other fills the folder with the names the capture could choose and checks which name
// it takes instead. The noise window is shared by the tests, so it is made before the first and
// released after the last.
class TestCaptureNames : public QObject {
    Q_OBJECT
    std::unique_ptr<QLabel> noise_;

private slots:
    void initTestCase() { noise_ = noiseOverTheDesktop(); }
    void cleanupTestCase() { noise_.reset(); }

    void nameCarriesTheGrabMoment_data() {
        QTest::addColumn<QString>("label");
        QTest::newRow("whole desktop") << kWholeKey;
        QTest::newRow("fixed rectangle") << kFixedTimer;
    }
    void nameCarriesTheGrabMoment() {
        QFETCH(QString, label);
        // Index 0 is PNG, whose lossless compression has the most work with noise.
        FormFixture f(settingsFor(label, 0), {}, false);
        const QString folder = f.install().makeFolder(QStringLiteral("images"));
        f.imageLibrary().useFolder(folder);
        const QString captureAs = label;
        const QDateTime before = QDateTime::currentDateTime();
        runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), captureAs); });
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY2(f.dialogs().all.isEmpty(), qPrintable(f.dialogs().all.join(QLatin1Char('\n'))));
        const QStringList files = entries(folder);
        QCOMPARE(files.size(), 1);
        const QDateTime named = nameTime(files.first());
        QVERIFY(named.isValid());
        // The grab comes early and the encode fills the rest, so the named time must fall in the
        // first half. In a capture of 600 ms, a name 80 ms after the start passes the limit of
        // 300, while one taken at the end, near 600, fails.
        const qint64 toName = before.msecsTo(named), whole = before.msecsTo(after);
        QVERIFY2(toName >= 0 && toName <= whole / 2,
                 qPrintable(QStringLiteral("named %1 ms after the start of a %2 ms capture").arg(toName).arg(whole)));
    }

    // The names of the coming seconds are taken already, as after the clock
    // stepped back an hour: the capture keeps every earlier file and gets "_2".
    void earlierCaptureIsNeverReplaced_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("formatIndex");
        QTest::newRow("whole desktop, PNG") << kWholeKey << 0;
        QTest::newRow("fixed rectangle, JPG") << kFixedTimer << 1;
    }
    void earlierCaptureIsNeverReplaced() {
        QFETCH(QString, label);
        QFETCH(int, formatIndex);
        FormFixture f(settingsFor(label, formatIndex), {}, false);
        const QString folder = f.install().makeFolder(QStringLiteral("images"));
        const QString ext = formatIndex == 0 ? QStringLiteral(".png") : QStringLiteral(".jpg");
        const QDateTime start = QDateTime::currentDateTime();
        QStringList earlier;
        // Takes one name per millisecond from 200 ms before the start to just under 20 s after it,
        // 20200 files, so whichever moment the capture names is already in use.
        for (int ms = -200; ms < 20000; ++ms) {
            // The pattern must equal the one the capture uses, down to the milliseconds, or no
            // name would collide.
            const QString name = start.addMSecs(ms).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss_zzz_")) + label + ext;
            QFile file(folder + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("earlier capture");
            earlier.append(name);
        }
        f.imageLibrary().useFolder(folder);
        const QString captureAs = label;
        runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), captureAs); });
        QVERIFY2(f.dialogs().all.isEmpty(), qPrintable(f.dialogs().all.join(QLatin1Char('\n'))));
        // Had the capture run past the reserved 20 seconds, its name could have been free and the
        // check for "_2" would mean nothing.
        QVERIFY(QDateTime::currentDateTime() < start.addMSecs(20000));

        // Starts as the full listing; taking away each earlier name must leave just the new file.
        QStringList added = entries(folder);
        for (const QString& name : earlier) {
            QCOMPARE(TestSupport::readFile(folder + QLatin1Char('/') + name), QByteArray("earlier capture"));
            added.removeOne(name);
        }
        QCOMPARE(added.size(), 1);
        const QString name = added.first();
        QVERIFY2(name.endsWith(label + QStringLiteral("_2") + ext), qPrintable(name));
        // Cuts off the extension and the two characters of "_2", then puts the extension back. For
        // a name ending in "_2.png" that drops 6 characters, and the result must be one of the
        // earlier names.
        QVERIFY(earlier.contains(name.left(name.size() - ext.size() - 2) + ext));
        QVERIFY2(ImageDecode::isWhole(folder + QLatin1Char('/') + name), qPrintable(name));
    }
};

QTEST_MAIN(TestCaptureNames)
#include "test_capturenames.moc"
