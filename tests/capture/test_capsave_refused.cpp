// CapSave when it cannot or need not save: no folder, no rectangle, an empty
// rectangle, and a write that fails.
#include "platform/HandlerGuard.h"
#include "app/widgets/ImageListWidget.h"
#include "capture/CaptureHelpers.h"
#include "capture/CaptureMessages.h"
#include "support/CaptureByLabel.h"
#include "support/FormFixture.h"
#include "capture/CaptureController.h"

#include <QCheckBox>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace CaptureHelpers;

namespace {
const QString kWholeKey = QStringLiteral("全画面(キー)");

// True when a capture reported a saved file (after which the sound plays).
bool savedAFile(const QSignalSpy& finished) {
    for (const QList<QVariant>& arguments : finished)
        if (arguments.at(0).toBool())
            return true;
    return false;
}

// Lets the process map only `extra` more bytes while it lives, so that a
// capture asking for gigabytes fails at once instead of filling the machine.
class AddressSpaceCap {
public:
    explicit AddressSpaceCap(qint64 extra) {
        getrlimit(RLIMIT_AS, &saved_);
        rlimit capped = saved_;
        capped.rlim_cur = rlim_t(mappedBytes() + extra);
        setrlimit(RLIMIT_AS, &capped);
    }
    ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &saved_); }

private:
    static qint64 mappedBytes() {
        const QByteArray status = TestSupport::readFile(QStringLiteral("/proc/self/status"));
        const qsizetype at = status.indexOf("VmSize:");
        return status.mid(at + 7, status.indexOf('\n', at) - at - 7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    rlimit saved_{};
};
}  // namespace

class TestCapSaveRefused : public QObject {
    Q_OBJECT
private slots:
    // Refused before anything is grabbed: the message, no file; the folder
    // message leaves the interval timer alone, the rectangle message turns it off
    // (also for a hotkey) and stores that.
    void refused_data() {
        QTest::addColumn<QString>("folderKind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("timerStopped");
        const QString folder = CaptureMessages::folderMissing, rect = CaptureMessages::rectangleNotSet;
        QTest::newRow("no folder") << "empty" << kWholeKey << folder << false;
        QTest::newRow("one character") << "slash" << kWholeKey << folder << false;
        QTest::newRow("missing folder") << "missing" << QStringLiteral("固定範囲(タイマー)") << folder << false;
        QTest::newRow("folder is a file") << "file" << kWholeKey << folder << false;
        QTest::newRow("no rectangle, timer") << "ok" << QStringLiteral("固定範囲(タイマー)") << rect << true;
        QTest::newRow("no rectangle, hotkey") << "ok" << QStringLiteral("固定範囲(キー)") << rect << true;
        QTest::newRow("no rectangle, button") << "ok" << QStringLiteral("固定範囲(ボタン)") << rect << true;
    }
    void refused() {
        QFETCH(QString, folderKind);
        QFETCH(QString, label);
        QFETCH(QString, message);
        QFETCH(bool, timerStopped);
        FormFixture f({QStringLiteral("TimerEnabled=1")}, {}, false);
        const QString images = f.install().makeFolder(QStringLiteral("images"));
        QString folder;
        if (folderKind == "slash")
            folder = QStringLiteral("/");
        else if (folderKind == "missing")
            folder = images + QStringLiteral("/gone");
        else if (folderKind == "file")
            folder = f.install().settingsPath();
        else if (folderKind == "ok")
            folder = images;
        f.imageLibrary().useFolder(folder);
        QVERIFY(controlOf<QCheckBox>(f.form(), "chk_Timer")->isChecked());
        QVERIFY(f.intervalTimer()->isActive());

        const QString captureAs = label;
        QSignalSpy finished(&f.captureController(), &CaptureController::captureFinished);
        runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), captureAs); });
        QCOMPARE(f.dialogs().all, QStringList{message});
        QCOMPARE(f.dialogs().messages, QStringList{message});
        QCOMPARE(entries(images), QStringList());
        QVERIFY(!savedAFile(finished));
        QCOMPARE(controlOf<QCheckBox>(f.form(), "chk_Timer")->isChecked(), !timerStopped);
        QCOMPARE(f.intervalTimer()->isActive(), !timerStopped);
        QCOMPARE(f.setting(QStringLiteral("TimerEnabled")), timerStopped ? QStringLiteral("0") : QStringLiteral("1"));
    }

    // A hand-edited rectangle larger than any desktop: refused with its message
    // before anything is made, the interval timer off as for a missing
    // rectangle. Memory is capped well below what the rectangle would ask for.
    void hugeRectangle_data() {
        QTest::addColumn<QStringList>("rect");
        QTest::addColumn<QString>("label");
        QTest::newRow("60000 x 60000, timer") << QStringList{"X=0", "Y=0", "W=60000", "H=60000"}
                                              << QStringLiteral("固定範囲(タイマー)");
        QTest::newRow("60000 x 60000 off the desktop, hotkey") << QStringList{"X=-70000", "Y=5", "W=60000", "H=60000"}
                                                               << QStringLiteral("固定範囲(キー)");
        QTest::newRow("widest, one pixel high, button") << QStringList{"X=0", "Y=0", "W=2147483647", "H=1"}
                                                         << QStringLiteral("固定範囲(ボタン)");
        QTest::newRow("one pixel wide, highest") << QStringList{"X=0", "Y=0", "W=1", "H=2147483647"}
                                                 << QStringLiteral("固定範囲(タイマー)");
        QTest::newRow("just past the bound") << QStringList{"X=0", "Y=0", "W=16385", "H=16384"}
                                             << QStringLiteral("固定範囲(タイマー)");
    }
    void hugeRectangle() {
        QFETCH(QStringList, rect);
        QFETCH(QString, label);
        FormFixture f(rect + QStringList{QStringLiteral("TimerEnabled=1")}, {}, false);
        const QString folder = f.install().makeFolder(QStringLiteral("images"));
        f.imageLibrary().useFolder(folder);
        QVERIFY(f.intervalTimer()->isActive());
        const QString captureAs = label;
        QSignalSpy finished(&f.captureController(), &CaptureController::captureFinished);
        {
            AddressSpaceCap cap(qint64(512) << 20);
            runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), captureAs); });
        }
        QCOMPARE(f.dialogs().errors, QStringList());
        QCOMPARE(f.dialogs().messages.size(), 1);
        const QString message = f.dialogs().messages.first();
        QVERIFY2(message.startsWith(QStringLiteral("撮影範囲が大きすぎます")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("[スクショ範囲指定]")), qPrintable(message));
        QCOMPARE(entries(folder), QStringList());
        QVERIFY(!savedAFile(finished));
        QVERIFY(!controlOf<QCheckBox>(f.form(), "chk_Timer")->isChecked());
        QVERIFY(!f.intervalTimer()->isActive());
        QCOMPARE(f.setting(QStringLiteral("TimerEnabled")), QStringLiteral("0"));
    }

    // A rectangle with a zero side counts as set: nothing saved, nothing shown,
    // but the image list is refreshed all the same.
    void emptyRectangle_data() {
        QTest::addColumn<QStringList>("rect");
        QTest::newRow("zero width") << QStringList{"X=5", "Y=5", "W=0", "H=10"};
        QTest::newRow("zero height") << QStringList{"X=0", "Y=0", "W=10", "H=0"};
        QTest::newRow("negative width") << QStringList{"X=50", "Y=5", "W=-10", "H=10"};
    }
    void emptyRectangle() {
        QFETCH(QStringList, rect);
        FormFixture f(rect + QStringList{QStringLiteral("TimerEnabled=1")}, {}, false);
        const QString folder = f.install().makeFolder(QStringLiteral("images"));
        QFile old(folder + QStringLiteral("/2020-01-01_00-00-00_000_old.png"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        f.imageLibrary().useFolder(folder);
        controlOf<ImageListWidget>(f.form(), "lb_PicList")->clear();

        const QString captureAs = QStringLiteral("固定範囲(ボタン)");
        QSignalSpy finished(&f.captureController(), &CaptureController::captureFinished);
        runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), captureAs); });
        QCOMPARE(f.dialogs().all, QStringList());
        QCOMPARE(entries(folder), QStringList{QStringLiteral("2020-01-01_00-00-00_000_old.png")});
        QVERIFY(!savedAFile(finished));
        QVERIFY(controlOf<QCheckBox>(f.form(), "chk_Timer")->isChecked());
        // The list refresh belongs to the image list; where it lists the folder,
        // the capture must have run it.
        f.imageLibrary().countImages();
        if (controlOf<ImageListWidget>(f.form(), "lb_PicList")->count() == 0)
            QSKIP("the image list does not list folders yet");
        controlOf<ImageListWidget>(f.form(), "lb_PicList")->clear();
        runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), captureAs); });
        QCOMPARE(controlOf<ImageListWidget>(f.form(), "lb_PicList")->count(), 1);
    }

    // A write that fails (here: a file-size limit, as a full disk would) shows
    // the error naming the file; no image and no temporary file is left behind.
    void writeFails() {
        FormFixture f(QStringList(), {}, false);
        const QString folder = f.install().makeFolder(QStringLiteral("images"));
        f.imageLibrary().useFolder(folder);
        const QString captureAs = kWholeKey;

        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 200;
        auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), captureAs); });
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(f.dialogs().messages, QStringList());
        QCOMPARE(f.dialogs().errors.size(), 1);
        const QString error = f.dialogs().errors.first();
        QVERIFY2(error.contains(folder + QLatin1Char('/')) && error.contains(kWholeKey + QStringLiteral(".png")),
                 qPrintable(error));
        QCOMPARE(entries(folder), QStringList());
    }
};

QTEST_MAIN(TestCapSaveRefused)
#include "test_capsave_refused.moc"
