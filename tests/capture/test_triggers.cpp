// The capture buttons: the folder check before anything happens, the main
// window out of the way while the user marks, and the delay of the delayed
// buttons belonging to the one capture it was asked for.
#include "app/widgets/ClickableLabel.h"
#include "capture/CaptureMessages.h"
#include "support/CaptureByLabel.h"
#include "support/FormFixture.h"
#include "CaptureHelpers.h"
#include "ImageDecode.h"
#include "test_region_support.h"

#include <QDebug>
#include <QDir>
#include <QProcess>
#include <QElapsedTimer>
#include <QPushButton>
#include <QtTest>

#include <map>

using namespace RegionTest;
using TestSupport::waitFor;

namespace {
const QRgb kRoot = qRgb(0x30, 0x60, 0x90);

// The one image a capture left in the folder under the label, decoded.
QImage savedImage(const QString& folder, const QString& label) {
    const QStringList files = CaptureHelpers::entries(folder);
    if (files.size() != 1 ||
        !CaptureHelpers::namePattern(label, QStringLiteral(".png")).match(files.first()).hasMatch()) {
        qWarning() << "files:" << files;
        return {};
    }
    return ImageDecode::png(TestSupport::readFile(folder + QLatin1Char('/') + files.first())).image;
}

int pixelsNot(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xffffff) != (colour & 0xffffff) ? 1 : 0;
    return n;
}
}  // namespace

class TestTriggers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setRootColour(QStringLiteral("#306090")); }

    void noImageFolder_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("folder");  // "none", "missing", "root"
        for (const char* b :
             {"btn_Capture", "btn_Capture3", "btn_Capture10", "btn_3Capture", "btn_3Capture3", "btn_3Capture10"})
            QTest::newRow(b) << b << "none";
        QTest::newRow("btn_Capture, folder gone") << "btn_Capture" << "missing";
        QTest::newRow("btn_3Capture10, folder gone") << "btn_3Capture10" << "missing";
        QTest::newRow("btn_Capture3, one-character folder") << "btn_Capture3" << "root";
    }

    // Without a usable image folder a button shows the message at once: the
    // window is not minimised, no picker opens and nothing waits.
    void noImageFolder() {
        QFETCH(QString, button);
        QFETCH(QString, folder);
        TestSupport::FakeInstall scratch;
        QStringList lines{"X=5", "Y=5", "H=20", "W=30"};
        if (folder == QStringLiteral("missing"))
            lines << QStringLiteral("Folder=") + scratch.dir() + QStringLiteral("/gone");
        else if (folder == QStringLiteral("root"))
            lines << QStringLiteral("Folder=/");
        FormFixture fx(lines);
        MainWindow& form = fx.form();
        auto* b = form.findChild<QPushButton*>(button);
        QVERIFY(b);

        int stateAtMessage = -1;
        bool pickerAtMessage = true;
        qint64 msToMessage = -1;
        QElapsedTimer clock;
        fx.dialogs().onMessage = [&](const QString&) {
            msToMessage = clock.elapsed();
            stateAtMessage = wmState(form.winId());
            pickerAtMessage = shownPicker() != nullptr;
        };
        const QPoint at = screenCentre(b);
        clock.start();
        xdo(QStringLiteral("mousemove %1 %2 click 1").arg(at.x()).arg(at.y()));
        QVERIFY(waitFor([&] { return !fx.dialogs().messages.isEmpty(); }));
        settle(300);

        QCOMPARE(fx.dialogs().messages, QStringList{CaptureMessages::folderMissing});
        QCOMPARE(stateAtMessage, 1);
        QVERIFY(!pickerAtMessage);
        QVERIFY2(msToMessage < 2000, qPrintable(QString::number(msToMessage)));
        QCOMPARE(wmState(form.winId()), 1);
        QVERIFY(!form.isMinimized());
    }

    void cancelledInPicker_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("btn_Capture") << "btn_Capture";
        QTest::newRow("btn_Capture3") << "btn_Capture3";
        QTest::newRow("btn_Capture10") << "btn_Capture10";
    }

    // An each-time button: the window is minimised while the user marks and
    // comes back afterwards; Esc ends it at once, without waiting.
    void cancelledInPicker() {
        QFETCH(QString, button);
        TestSupport::FakeInstall scratch;
        const QString images = scratch.makeFolder(QStringLiteral("images"));
        FormFixture fx({QStringLiteral("Folder=") + images});
        MainWindow& form = fx.form();

        int stateWhilePicking = -1;
        QElapsedTimer sinceEsc;
        whenPickerOpen([&](RegionPicker&) {
            stateWhilePicking = wmState(form.winId());
            sinceEsc.start();
            xdo(QStringLiteral("key Escape"));
        });
        // The delays of the three buttons.
        const std::map<QString, int> delays{{QStringLiteral("btn_Capture"), 0},
                                            {QStringLiteral("btn_Capture3"), 3000},
                                            {QStringLiteral("btn_Capture10"), 10000}};
        fx.captureController().captureMarkedRegionByButton(delays.at(button));

        QCOMPARE(stateWhilePicking, 3);
        QVERIFY(sinceEsc.isValid());
        QVERIFY2(sinceEsc.elapsed() < 2500, qPrintable(QString::number(sinceEsc.elapsed())));
        QVERIFY(fx.dialogs().all.isEmpty());
        QVERIFY(waitFor([&] { return wmState(form.winId()) == 1 && !form.isMinimized(); }));
        QVERIFY(QDir(images).isEmpty());
    }

    void buttonCaptures_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("delayMs");  // the delay of the delayed buttons, shortened
        QTest::addColumn<QString>("label");
        QTest::newRow("btn_ShotRect") << "btn_ShotRect" << 0 << "固定範囲(ボタン)";
        QTest::newRow("btn_3Capture") << "btn_3Capture" << 0 << "全画面(ボタン)";
        QTest::newRow("btn_3Capture, delayed") << "btn_3Capture" << 400 << "全画面(ボタン)";
    }

    // A button capture saves under its label without the main window in the
    // picture, and the window comes back afterwards.
    void buttonCaptures() {
        QFETCH(QString, button);
        QFETCH(int, delayMs);
        QFETCH(QString, label);
        TestSupport::FakeInstall scratch;
        const QString images = scratch.makeFolder(QStringLiteral("images"));
        FormFixture fx({QStringLiteral("Folder=") + images});
        MainWindow& form = fx.form();
        settle(300);
        const QPoint centre = screenCentre(&form);
        // The fixed rectangle lies where the window is.
        setFixedRectangle(fx.captureController(), QRect(centre.x() - 15, centre.y() - 10, 30, 20));
        auto* b = form.findChild<QPushButton*>(button);
        const QPoint at = screenCentre(b);
        QElapsedTimer clock;
        clock.start();
        if (delayMs == 0)
            xdo(QStringLiteral("mousemove %1 %2 click 1").arg(at.x()).arg(at.y()));
        else  // the delayed buttons' path, with the delay shortened
            fx.captureController().captureWholeDesktopByButton(delayMs);
        QVERIFY(waitFor([&] { return !CaptureHelpers::entries(images).isEmpty(); }));
        fx.captureController().finishPendingSaves();
        QVERIFY(waitFor([&] { return wmState(form.winId()) == 1 && !form.isMinimized(); }));
        QVERIFY(clock.elapsed() >= delayMs + 400);  // two waits of 200 ms around the capture

        const QImage image = savedImage(images, label);
        QVERIFY(!image.isNull());
        if (button == QStringLiteral("btn_ShotRect")) {
            QCOMPARE(image.size(), QSize(30, 20));
            QCOMPARE(pixelsNot(image, kRoot), 0);
        } else {
            QCOMPARE(image.size(), QSize(3200, 1080));
            QCOMPARE(pixelsNot(image.copy(QRect(centre - QPoint(15, 10), QSize(30, 20))), kRoot), 0);
        }
        QVERIFY(fx.dialogs().all.isEmpty());
    }

    void shotRectRefused_data() {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("message");
        QTest::newRow("no folder") << false << CaptureMessages::folderMissing;
        QTest::newRow("no rectangle") << true << CaptureMessages::rectangleNotSet;
    }

    // btn_ShotRect leaves the folder and rectangle checks to the capture: the
    // window is minimised when the message comes, and back afterwards.
    void shotRectRefused() {
        QFETCH(bool, folder);
        QFETCH(QString, message);
        TestSupport::FakeInstall scratch;
        QStringList lines;
        if (folder)
            lines << QStringLiteral("Folder=") + scratch.makeFolder(QStringLiteral("images"));
        else
            lines << "X=5" << "Y=5" << "H=20" << "W=30";
        FormFixture fx(lines);
        MainWindow& form = fx.form();
        int stateAtMessage = -1;
        fx.dialogs().onMessage = [&](const QString&) { stateAtMessage = wmState(form.winId()); };
        fx.captureController().shootFixedRectangle();
        QCOMPARE(fx.dialogs().messages, QStringList{message});
        QCOMPARE(stateAtMessage, 3);
        QVERIFY(waitFor([&] { return wmState(form.winId()) == 1 && !form.isMinimized(); }));
    }

    // The each-time button with a delay (btn_Capture3's path, the delay made
    // short): what the screen shows after the marking is what is saved.
    void delayedEachTimeSavesFreshGrab() {
        setRootColour(QStringLiteral("#0000ff"));
        TestSupport::FakeInstall scratch;
        const QString images = scratch.makeFolder(QStringLiteral("images"));
        FormFixture fx({QStringLiteral("Folder=") + images});
        MainWindow& form = fx.form();
        whenPickerOpen([&](RegionPicker& picker) {
            QCOMPARE(picker.snapshot().pixel(2250, 350) & 0xffffff, 0x0000ffu);
            xdo(QStringLiteral("mousemove 2200 300 click 1 mousemove 2300 400"));
            settle();
            QVERIFY(QProcess::startDetached(QStringLiteral("sh"), {"-c", "sleep 0.3; xsetroot -solid '#00ff00'"}));
            xdo(QStringLiteral("click 1"));
        });
        fx.captureController().captureMarkedRegionByButton(1200);
        fx.captureController().finishPendingSaves();
        QVERIFY(waitFor([] { return (TestSupport::grabRootDirect().pixel(2250, 350) & 0xffffff) == 0x00ff00; }));
        setRootColour(QStringLiteral("#306090"));

        const QImage image = savedImage(images, QStringLiteral("毎回範囲(ボタン)"));
        QCOMPARE(image.size(), QSize(100, 100));
        QCOMPARE(pixelsNot(image, qRgb(0, 255, 0)), 0);
        QVERIFY(waitFor([&] { return wmState(form.winId()) == 1; }));
    }

    // The 3-second delay of btn_Capture3 is for its own capture: an each-time
    // capture started while its picker is open (the hotkey) does not wait,
    // and the button's own capture still waits after its marking.
    void delayBelongsToItsCapture() {
        TestSupport::FakeInstall scratch;
        FormFixture fx({QStringLiteral("Folder=") + scratch.makeFolder(QStringLiteral("images"))});

        qint64 nestedMs = -1;
        QElapsedTimer sinceOwnMarking;
        whenPickerOpen([&](RegionPicker& outer) {
            whenPickerOpen([&](RegionPicker&) { xdo(QStringLiteral("mousemove 300 300 click 1 mousemove 340 330 click 1")); },
                           &outer);
            QElapsedTimer nested;
            nested.start();
            fx.captureController().capture(CaptureWay::MarkedRegion, CaptureTrigger::Key);
            nestedMs = nested.elapsed();
            QVERIFY(waitFor([&] { return readyPicker() != nullptr; }));
            xdo(QStringLiteral("mousemove 100 100 click 1 mousemove 200 200"));
            sinceOwnMarking.start();
            xdo(QStringLiteral("click 1"));
        });
        fx.captureController().captureMarkedRegionByButton(3000);

        QVERIFY2(nestedMs >= 0 && nestedMs < 2500, qPrintable(QString::number(nestedMs)));
        QVERIFY2(sinceOwnMarking.elapsed() >= 2900, qPrintable(QString::number(sinceOwnMarking.elapsed())));
    }
};

QTEST_MAIN(TestTriggers)
#include "test_triggers.moc"
