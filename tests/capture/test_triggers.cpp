// The capture buttons: the folder check before anything happens, the main
// window out of the way while the user marks, and the delay of the delayed
// buttons belonging to the one capture it was asked for.
#include "app/widgets/TLabel.h"
#include "capture/CaptureMessages.h"
#include "support/FormFixture.h"
#include "test_region_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QtTest>

#include <map>

using namespace RegionTest;
using TestSupport::waitFor;

class TestTriggers : public QObject {
    Q_OBJECT
private slots:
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
    // window is not minimised, no picker opens, nothing waits, and no delay
    // is left over for the next capture.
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
        TForm1& form = fx.form();
        auto* b = form.findChild<QPushButton*>(button);
        QVERIFY(b);

        int stateAtMessage = -1;
        bool pickerAtMessage = true;
        qint64 msToMessage = -1;
        QElapsedTimer clock;
        fx.dialogs().onMessage = [&](const QString&) {
            msToMessage = clock.elapsed();
            stateAtMessage = wmState(form.winId());
            pickerAtMessage = TForm2::activePicker() != nullptr;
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
        QCOMPARE(form.intCaptureTimer, 0);
    }

    void cancelledInPicker_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("btn_Capture") << "btn_Capture";
        QTest::newRow("btn_Capture3") << "btn_Capture3";
        QTest::newRow("btn_Capture10") << "btn_Capture10";
    }

    // An each-time button: the window is minimised while the user marks and
    // comes back afterwards; Esc ends it at once, without waiting, and the
    // delay is 0 again.
    void cancelledInPicker() {
        QFETCH(QString, button);
        TestSupport::FakeInstall scratch;
        const QString images = scratch.makeFolder(QStringLiteral("images"));
        FormFixture fx({QStringLiteral("Folder=") + images});
        TForm1& form = fx.form();

        int stateWhilePicking = -1;
        QElapsedTimer sinceEsc;
        whenPickerOpen([&](TForm2&) {
            stateWhilePicking = wmState(form.winId());
            sinceEsc.start();
            xdo(QStringLiteral("key Escape"));
        });
        const std::map<QString, void (TForm1::*)()> handlers{
            {QStringLiteral("btn_Capture"), &TForm1::btn_CaptureClick},
            {QStringLiteral("btn_Capture3"), &TForm1::btn_Capture3Click},
            {QStringLiteral("btn_Capture10"), &TForm1::btn_Capture10Click}};
        (form.*handlers.at(button))();

        QCOMPARE(stateWhilePicking, 3);
        QVERIFY(sinceEsc.isValid());
        QVERIFY2(sinceEsc.elapsed() < 2500, qPrintable(QString::number(sinceEsc.elapsed())));
        QCOMPARE(form.intCaptureTimer, 0);
        QVERIFY(fx.dialogs().all.isEmpty());
        QVERIFY(waitFor([&] { return wmState(form.winId()) == 1 && !form.isMinimized(); }));
        QVERIFY(QDir(images).isEmpty());
    }

    // The 3-second delay of btn_Capture3 is for its own capture: an each-time
    // capture started while its picker is open (the hotkey) does not wait,
    // and the button's own capture still waits after its marking.
    void delayBelongsToItsCapture() {
        TestSupport::FakeInstall scratch;
        FormFixture fx({QStringLiteral("Folder=") + scratch.makeFolder(QStringLiteral("images"))});
        TForm1& form = fx.form();

        qint64 nestedMs = -1;
        int delayDuringPicker = -1;
        QElapsedTimer sinceOwnMarking;
        whenPickerOpen([&](TForm2&) {
            delayDuringPicker = form.intCaptureTimer;
            whenPickerOpen([&](TForm2&) { xdo(QStringLiteral("mousemove 300 300 click 1 mousemove 340 330 click 1")); });
            QElapsedTimer nested;
            nested.start();
            form.tTxtScshoType = QStringLiteral("毎回範囲指定(キー)");
            form.CropCapSave();
            nestedMs = nested.elapsed();
            QVERIFY(waitFor([&] { return readyPicker() != nullptr; }));
            xdo(QStringLiteral("mousemove 100 100 click 1 mousemove 200 200"));
            sinceOwnMarking.start();
            xdo(QStringLiteral("click 1"));
        });
        form.btn_Capture3Click();

        QCOMPARE(delayDuringPicker, 0);  // taken by the pending capture, not left for others
        QVERIFY2(nestedMs >= 0 && nestedMs < 2500, qPrintable(QString::number(nestedMs)));
        QVERIFY2(sinceOwnMarking.elapsed() >= 2900, qPrintable(QString::number(sinceOwnMarking.elapsed())));
        QCOMPARE(form.intCaptureTimer, 0);
    }
};

QTEST_MAIN(TestTriggers)
#include "test_triggers.moc"
