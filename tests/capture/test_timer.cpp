// The interval timer: its state after start-up, the unit switch by
// Shift + right-click (real clicks and a real Shift key through xdotool),
// changing the interval, and the ticks that refuse and switch the timer off.
#include "app/widgets/ClickableLabel.h"
#include "capture/CaptureMessages.h"
#include "capture/TimerList.h"
#include "CaptureHelpers.h"
#include "ImageDecode.h"
#include "support/FormFixture.h"
#include "test_region_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QtTest>

using namespace RegionTest;
using TestSupport::waitFor;

namespace {
// Reading the Active group whatever state the widget is in keeps the colour comparable when the
// label is disabled, as it is in the rows of startup() with the timer off.
QColor textColour(const QWidget* w) {
    return w->palette().color(QPalette::Active, QPalette::WindowText);
}
}  // namespace

// Each test builds a FormFixture from settings lines in key=value form, drives the form by real
// input or through the controller, then compares four places that must agree: the widgets, the
// controller, the interval timer and the stored settings. Qt Test runs a slot once per row of its
// _data partner, so every row starts from a fresh form.
class TestTimer : public QObject {
    Q_OBJECT
private slots:
    void startup_data() {
        // The values streamed into a row must follow the order of these columns, and each QFETCH
        // must name the same type; a mismatch shows up only at run time.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("unit");

        // Without a stored entry the list stands at index 3, whose text is "4": 4 x 60000 ms =
        // 240000.
        QTest::newRow("no settings") << QStringList() << false << 240000 << "4" << "分毎";
        QTest::newRow("on, minutes") << QStringList{"TimerEnabled=1"} << true << 240000 << "4" << "分毎";
        QTest::newRow("on, seconds, first entry")
            << QStringList{"TimerEnabled=1", "blTimerSecMode=1", "TimerNumber=0"} << true << 1000 << "1" << "秒毎";
        // TimerNumber is an index, not a duration. The list has 14 entries, so 13 is the last one:
        // 300 x 60000 ms = 18000000.
        QTest::newRow("last entry, minutes") << QStringList{"TimerEnabled=1", "TimerNumber=13"} << true << 18000000
                                             << "300" << "分毎";
        // An index past the end falls back to the default entry "4", not to the nearest valid one,
        // "300".
        QTest::newRow("entry beyond the list") << QStringList{"TimerEnabled=1", "TimerNumber=99"} << true << 240000
                                               << "4" << "分毎";
        QTest::newRow("2 reads as on") << QStringList{"TimerEnabled=2", "blTimerSecMode=1"} << true << 4000 << "4"
                                       << "秒毎";
        // The unit and the interval are set up even while the timer is off, so switching it on
        // later needs no further preparation.
        QTest::newRow("off, seconds") << QStringList{"blTimerSecMode=1"} << false << 4000 << "4" << "秒毎";
    }

    // After start-up the timer runs exactly when stored on, with the stored
    // entry and unit, and its first tick is one full interval away.
    void startup() {
        QFETCH(QStringList, lines);
        QFETCH(bool, running);
        QFETCH(int, interval);
        QFETCH(QString, entry);
        QFETCH(QString, unit);

        // Started before the form exists, so the elapsed time covers all of start-up and can only
        // make the limit on the remaining time more lenient.
        QElapsedTimer sinceStart;
        sinceStart.start();
        FormFixture fx(lines);
        MainWindow& form = fx.form();
        QCOMPARE(controlOf<QComboBox>(form, "cb_Timer")->count(), 14);
        QCOMPARE(controlOf<QComboBox>(form, "cb_Timer")->itemText(0), QStringLiteral("1"));
        QCOMPARE(controlOf<QComboBox>(form, "cb_Timer")->itemText(13), QStringLiteral("300"));
        QCOMPARE(controlOf<QComboBox>(form, "cb_Timer")->currentText(), entry);
        QCOMPARE(fx.captureController().timerEntryValue(), entry.toInt());
        QCOMPARE(fx.intervalTimer()->isActive(), running);
        QCOMPARE(fx.intervalTimer()->interval(), interval);
        QCOMPARE(controlOf<QCheckBox>(form, "chk_Timer")->isChecked(), running);
        QCOMPARE(controlOf<QComboBox>(form, "cb_Timer")->isEnabled(), running);
        QCOMPARE(controlOf<ClickableLabel>(form, "lbl_Timer")->isEnabled(), running);
        QCOMPARE(controlOf<ClickableLabel>(form, "lbl_TimerMinSec")->isEnabled(), running);
        QCOMPARE(controlOf<ClickableLabel>(form, "lbl_Timer")->text(), unit);
        // Two truth values are compared, so this fails both when seconds mode is not red and when
        // minutes mode is.
        QCOMPARE(textColour(controlOf<ClickableLabel>(form, "lbl_Timer")) == QColor(Qt::red), unit == QStringLiteral("秒毎"));
        if (running) {
            // A full interval from the end of start-up (a coarse timer may come up to 5 % early).
            const int remaining = fx.intervalTimer()->remainingTime();
            // For 4000 ms the limit is 3800 less the time since the clock started; with 500 ms
            // gone, at least 3300 must remain. Multiplying first still fits an int for the longest
            // row, 18000000 x 95 = 1710000000, but an interval above about 22.6 million would
            // overflow.
            QVERIFY2(remaining >= interval * 95 / 100 - sinceStart.elapsed(), qPrintable(QString::number(remaining)));
            QCOMPARE(fx.setting("TimerEnabled"), QStringLiteral("1"));  // written back at start-up
        }
    }

    void unitSwitch_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("timerOn");
        QTest::addColumn<bool>("switches");

        // The button numbers are those of xdotool: 1 is left, 3 is right.
        QTest::newRow("Shift+right on 単位切替") << "lbl_TimerMinSec" << 3 << true << true << true;
        QTest::newRow("Shift+right on テーマカラー, timer off") << "Label6" << 3 << true << false << true;
        QTest::newRow("right without Shift") << "lbl_TimerMinSec" << 3 << false << true << false;
        QTest::newRow("Shift+left") << "lbl_TimerMinSec" << 1 << true << true << false;
        QTest::newRow("Shift+right on テーマカラー, without Shift") << "Label6" << 3 << false << false << false;
        // With the timer off this label is disabled and ignores the click, while Label6 still
        // accepts it in the same state.
        QTest::newRow("Shift+right on the disabled 単位切替") << "lbl_TimerMinSec" << 3 << true << false << false;
    }

    // Shift + right-click switches minutes and seconds: label, colour, message,
    // stored unit and the interval of the same entry in the new unit; a second
    // one switches back. Anything else does nothing.
    void unitSwitch() {
        QFETCH(QString, target);
        QFETCH(int, button);
        QFETCH(bool, shift);
        QFETCH(bool, timerOn);
        QFETCH(bool, switches);

        FormFixture fx(timerOn ? QStringList{"TimerEnabled=1"} : QStringList());
        MainWindow& form = fx.form();
        auto* label = form.findChild<QWidget*>(target);
        QVERIFY(label);
        const QPoint at = screenCentre(label);
        const QString click = QStringLiteral("mousemove %1 %2 click %3").arg(at.x()).arg(at.y()).arg(button);
        // Pressing Shift, clicking and releasing go out as one command, so the key is not left
        // held down for the second click or for the next row.
        const auto shiftClick = [&] {
            xdo(shift ? QStringLiteral("keydown shift ") + click + QStringLiteral(" keyup shift") : click);
        };
        // The reference colour comes from another control of the same form, so the check after
        // switching back does not depend on the palette in use.
        const QColor normal = textColour(controlOf<QGroupBox>(form, "GroupBox2"));

        shiftClick();
        if (!switches) {
            // There is no event to wait for when nothing should happen, so a fixed pause gives an
            // unwanted switch time to show itself.
            settle(400);
            QVERIFY(fx.dialogs().messages.isEmpty());
            QVERIFY(!fx.captureController().timerInSeconds());
            QCOMPARE(controlOf<ClickableLabel>(form, "lbl_Timer")->text(), QStringLiteral("分毎"));
            QCOMPARE(fx.intervalTimer()->interval(), 240000);
            // The key must be absent altogether; a stored "0" would mean that the ignored click
            // had still written the setting.
            QVERIFY(!fx.hasSetting("blTimerSecMode"));
            return;
        }
        QVERIFY(waitFor([&] { return !fx.dialogs().messages.isEmpty(); }));
        QCOMPARE(fx.dialogs().messages, QStringList{TimerList::secondsModeMessage()});
        // The comparison above takes its text from the same source as the program, so this literal
        // pins the wording and the unusual order of the line-break characters independently.
        QVERIFY(fx.dialogs().messages.first().startsWith(QStringLiteral("自動スクショの単位を「秒」に変更しました。\n\r\n\r【注意】\n\r")));
        QVERIFY(fx.captureController().timerInSeconds());
        QCOMPARE(controlOf<ClickableLabel>(form, "lbl_Timer")->text(), QStringLiteral("秒毎"));
        QCOMPARE(textColour(controlOf<ClickableLabel>(form, "lbl_Timer")), QColor(Qt::red));
        // The entry stays at index 3 and only the factor changes: 4 x 1000 ms instead of 4 x 60000
        // ms.
        QCOMPARE(fx.intervalTimer()->interval(), 4000);
        // Switching the unit must neither start a stopped timer nor stop a running one.
        QCOMPARE(fx.intervalTimer()->isActive(), timerOn);
        QCOMPARE(fx.setting("blTimerSecMode"), QStringLiteral("1"));
        QCOMPARE(fx.setting("TimerNumber"), QStringLiteral("3"));

        // Without clearing, the wait below would be satisfied at once by the first message.
        fx.dialogs().clear();
        shiftClick();
        QVERIFY(waitFor([&] { return !fx.dialogs().messages.isEmpty(); }));
        QCOMPARE(fx.dialogs().messages, QStringList{QStringLiteral("自動スクショの単位を「分」に戻しました。")});
        QVERIFY(!fx.captureController().timerInSeconds());
        QCOMPARE(controlOf<ClickableLabel>(form, "lbl_Timer")->text(), QStringLiteral("分毎"));
        QCOMPARE(textColour(controlOf<ClickableLabel>(form, "lbl_Timer")), normal);
        QCOMPARE(fx.intervalTimer()->interval(), 240000);
        QCOMPARE(fx.setting("blTimerSecMode"), QStringLiteral("0"));
    }

    // Choosing another entry stores it and restarts the count with the new
    // interval; choosing the same one again leaves the running count alone.
    void intervalChoice() {
        // No folder or rectangle is given, so a tick would be refused and switch the timer off.
        // The choice therefore has to be made before the first 4-second interval runs out.
        FormFixture fx({"TimerEnabled=1", "blTimerSecMode=1", "TimerNumber=3"});
        MainWindow& form = fx.form();
        QCOMPARE(fx.intervalTimer()->interval(), 4000);

        // The user opens the list and picks "10" with the keyboard.
        const QPoint at = screenCentre(controlOf<QComboBox>(form, "cb_Timer"));
        xdo(QStringLiteral("mousemove %1 %2 click 1").arg(at.x()).arg(at.y()));
        settle(300);
        // Started before the keys are sent, so the elapsed time is never shorter than the time
        // since the restart.
        QElapsedTimer sinceChoice;
        sinceChoice.start();
        // Two steps down from index 3 lead to index 5, the entry "10".
        xdo(QStringLiteral("key Down Down Return"));
        QVERIFY(waitFor([&] { return fx.setting("TimerNumber") == QStringLiteral("5"); }));
        QCOMPARE(controlOf<QComboBox>(form, "cb_Timer")->currentText(), QStringLiteral("10"));
        QCOMPARE(fx.captureController().timerEntryValue(), 10);
        QCOMPARE(fx.intervalTimer()->interval(), 10000);
        QVERIFY(fx.intervalTimer()->isActive());
        QVERIFY(fx.intervalTimer()->remainingTime() >= 9500 - sinceChoice.elapsed());  // restarted

        // About 7000 of the 10000 ms are left after this wait, well below the 9000 checked, and no
        // tick falls due in the meantime.
        QTest::qWait(3000);
        fx.captureController().chooseTimerEntry(controlOf<QComboBox>(form, "cb_Timer")->currentIndex());
        QVERIFY(fx.intervalTimer()->remainingTime() < 9000);  // not restarted (a restart would give 9500 or more)
        QCOMPARE(fx.intervalTimer()->interval(), 10000);
    }

    // In seconds mode with the first entry a fixed-rectangle capture is saved
    // every second, without touching the main window.
    void timedCapturesEverySecond() {
        TestSupport::FakeInstall scratch;
        const QString images = scratch.makeFolder(QStringLiteral("images"));
        FormFixture fx({"TimerEnabled=1", "blTimerSecMode=1", "TimerNumber=0", "X=10", "Y=20", "H=20", "W=30",
                        QStringLiteral("Folder=") + images});
        MainWindow& form = fx.form();
        // Two ticks need about two seconds; the longer limit leaves room for saving, and "at
        // least" allows for a third file.
        QVERIFY(waitFor([&] { return CaptureHelpers::entries(images).size() >= 2; }, 4000));
        controlOf<QCheckBox>(form, "chk_Timer")->setChecked(false);
        // 1 is the state of a window that is not minimised.
        QCOMPARE(wmState(form.winId()), 1);
        QVERIFY(fx.dialogs().all.isEmpty());
        for (const QString& name : CaptureHelpers::entries(images)) {
            QVERIFY2(CaptureHelpers::namePattern(QStringLiteral("固定範囲(タイマー)"), QStringLiteral(".png"))
                         .match(name)
                         .hasMatch(),
                     qPrintable(name));
            const ImageDecode::Png png = ImageDecode::png(TestSupport::readFile(images + QLatin1Char('/') + name));
            QVERIFY(png.ok);
            QCOMPARE(png.image.size(), QSize(30, 20));
        }
        QCOMPARE(fx.setting("TimerEnabled"), QStringLiteral("0"));
    }

    void refusedTick_data() {
        QTest::addColumn<QString>("folder");  // "ok", "none", "missing", "root"
        QTest::addColumn<bool>("rectangle");
        QTest::addColumn<QString>("message");
        const QString noFolder = CaptureMessages::folderMissing;
        const QString noRect = CaptureMessages::rectangleNotSet;
        QTest::newRow("no rectangle") << "ok" << false << noRect;
        QTest::newRow("no folder") << "none" << true << noFolder;
        QTest::newRow("folder gone") << "missing" << true << noFolder;
        QTest::newRow("one-character folder") << "root" << true << noFolder;
        // With both missing, the folder message wins, which fixes the order of the two checks.
        QTest::newRow("neither") << "none" << false << noFolder;
    }

    // A tick that cannot capture shows its message once and switches the timer
    // off for good, stored as off. Ticks do not pile up behind the message box.
    void refusedTick() {
        QFETCH(QString, folder);
        QFETCH(bool, rectangle);
        QFETCH(QString, message);

        TestSupport::FakeInstall scratch;
        QStringList lines{"TimerEnabled=1", "blTimerSecMode=1", "TimerNumber=0"};
        // "none" matches no branch and so leaves the Folder line out entirely.
        if (folder == QStringLiteral("ok"))
            lines << QStringLiteral("Folder=") + scratch.makeFolder(QStringLiteral("images"));
        else if (folder == QStringLiteral("missing"))
            lines << QStringLiteral("Folder=") + scratch.dir() + QStringLiteral("/gone");
        else if (folder == QStringLiteral("root"))
            lines << QStringLiteral("Folder=/");
        if (rectangle)
            lines << "X=5" << "Y=5" << "H=20" << "W=30";
        FormFixture fx(lines);
        MainWindow& form = fx.form();
        // The box stays up for 2.5 s, as a person would leave it, with the loop turning.
        bool timerOnDuringMessage = true;
        // The handler has to be in place before the first tick, one second after start-up. Its
        // flag begins as true, so the later check also fails if the handler never runs.
        fx.dialogs().onMessage = [&](const QString&) {
            // Read before the wait, this shows that the timer is already off when the message
            // appears, not merely once it is closed.
            timerOnDuringMessage = fx.intervalTimer()->isActive();
            // Longer than two intervals of 1000 ms, so a timer left running would tick again
            // behind the open box.
            QTest::qWait(2500);
        };

        QVERIFY(waitFor([&] { return !fx.dialogs().messages.isEmpty(); }, 3000));
        QCOMPARE(fx.dialogs().messages, QStringList{message});
        QVERIFY(!timerOnDuringMessage);
        QVERIFY(!fx.intervalTimer()->isActive());
        QVERIFY(!controlOf<QCheckBox>(form, "chk_Timer")->isChecked());
        QVERIFY(!controlOf<QComboBox>(form, "cb_Timer")->isEnabled() && !controlOf<ClickableLabel>(form, "lbl_Timer")->isEnabled() && !controlOf<ClickableLabel>(form, "lbl_TimerMinSec")->isEnabled());
        QCOMPARE(fx.setting("TimerEnabled"), QStringLiteral("0"));
        // Longer than one interval, so a tick that was still to come would add a second message
        // before the count is checked.
        QTest::qWait(1500);
        QCOMPARE(fx.dialogs().messages.size(), 1);
    }
};

// Supplies main() with the application object the widgets need. Because the Q_OBJECT class is
// defined in a .cpp file, the generated moc file has to be included after it.
QTEST_MAIN(TestTimer)
#include "test_timer.moc"
