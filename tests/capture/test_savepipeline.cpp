// Captures saved in the background: the picture is taken at the press and
// written afterwards, while the window goes on answering; a quick burst gives
// its files in press order, each reported (list, sound) after its own file;
// a save that fails afterwards shows one box naming its file; closing the
// program writes every picture still waiting.
#include "support/CaptureByLabel.h"
#include "support/FormFixture.h"
#include "CaptureHelpers.h"
#include "ImageDecode.h"
#include "platform/HandlerGuard.h"
#include "LandscapePicture.h"

#include <QCheckBox>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>

using CaptureHelpers::entries;
using TestSupport::waitFor;

namespace {

const QString kWholeKey = QStringLiteral("全画面(キー)");

// A frameless window showing a fixed picture (here: a landscape over the
// whole desktop, slow enough to encode that a save is still pending while the
// test looks).
class PictureWindow : public QWidget {
public:
    PictureWindow(const QRect& place, QImage picture) : picture_(std::move(picture)) {
        // Placed exactly where asked, over both monitors, by no window manager.
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(place);
    }
    bool showAndWait() {
        show();
        return QTest::qWaitForWindowExposed(this) &&
               waitFor([&] { return TestSupport::grabRootDirect().pixel(geometry().center()) ==
                                    picture_.pixel(picture_.rect().center()); });
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }

private:
    QImage picture_;
};

// A small window that steps through a known sequence of colours on a timer
// of the user-interface thread: the colour in a picture tells which step was
// on the screen when the picture was grabbed.
class StepWindow : public QWidget {
public:
    explicit StepWindow(const QRect& place) {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(place);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            ++step_;
            repaint();
        });
    }
    static QRgb colourOf(int step) { return qRgb(step & 0xff, (step >> 8) & 0xff, 0x80); }
    // The step a colour stands for; -1 for a colour of no step.
    static int stepOf(QRgb c) { return qBlue(c) == 0x80 ? qRed(c) + 256 * qGreen(c) : -1; }
    void start(int intervalMs) { timer_.start(intervalMs); }
    void stop() { timer_.stop(); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(colourOf(step_))); }

private:
    QTimer timer_;
    int step_ = 0;
};

QRect desktop() {
    QRect all;
    for (QScreen* s : QGuiApplication::screens())
        all |= s->geometry();
    return all;
}

}  // namespace

class TestSavePipeline : public QObject {
    Q_OBJECT
    std::unique_ptr<PictureWindow> landscape_;

private slots:
    void initTestCase() {
        const QRect all = desktop();
        landscape_ = std::make_unique<PictureWindow>(all, ScenePictures::landscape(all.width(), all.height()));
        QVERIFY(landscape_->showAndWait());
    }
    void cleanupTestCase() { landscape_.reset(); }

    // While a whole-desktop PNG is being encoded, the user-interface thread
    // goes on: a timer due after the press runs before the file is written and
    // before the capture is reported.
    void windowAnswersWhileSaving() {
        FormFixture f(QStringList(), {}, false);
        const QString images = f.install().makeFolder(QStringLiteral("images"));
        f.imageLibrary().useFolder(images);
        int finished = 0;
        QObject::connect(&f.captureController(), &CaptureController::captureFinished, [&] { ++finished; });

        int pendingAtTimer = -1, filesAtTimer = -1, finishedAtTimer = -1;
        QTimer::singleShot(0, [&] {
            pendingAtTimer = f.captureController().pendingSaves();
            filesAtTimer = int(entries(images).filter(QStringLiteral(".png")).size());
            finishedAtTimer = finished;
        });
        f.captureController().capture(CaptureWay::WholeDesktop, CaptureTrigger::Key);
        QVERIFY(waitFor([&] { return finished == 1; }, 60000));

        QCOMPARE(pendingAtTimer, 1);
        QCOMPARE(filesAtTimer, 0);
        QCOMPARE(finishedAtTimer, 0);
        const QStringList files = entries(images);
        QCOMPARE(files.size(), 1);
        QVERIFY(ImageDecode::isWhole(images + QLatin1Char('/') + files.first()));
        QCOMPARE(f.dialogs().all, QStringList());
    }

    // Five hotkey presses in a quick burst: five files, named after moments in
    // the order of the presses, each picture showing a later moment than the
    // one before; each capture is reported (list, then sound) after its own
    // file is in place and before the next one's.
    void burstInPressOrder() {
        FormFixture f({QStringLiteral("Key3Number=28"), QStringLiteral("Key3AddNumber=0"),
                       QStringLiteral("SoundEnabled=False")},
                      {}, false);
        const QString images = f.install().makeFolder(QStringLiteral("images"));
        f.imageLibrary().useFolder(images);
        QList<QStringList> filesAtReport;
        QList<bool> saved;
        QObject::connect(&f.captureController(), &CaptureController::captureFinished, [&](bool fileSaved) {
            saved << fileSaved;
            filesAtReport << entries(images);
        });
        const QRect stepPlace(desktop().width() / 2, 40, 40, 40);
        StepWindow steps(stepPlace);
        steps.show();
        QVERIFY(QTest::qWaitForWindowExposed(&steps));
        steps.start(5);

        QProcess presses;
        presses.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120"),
                                                  QStringLiteral("Print"), QStringLiteral("Print"), QStringLiteral("Print"),
                                                  QStringLiteral("Print"), QStringLiteral("Print")});
        QVERIFY(waitFor([&] { return presses.state() == QProcess::NotRunning; }, 20000));
        QCOMPARE(presses.exitCode(), 0);
        QVERIFY(waitFor([&] { return saved.size() == 5; }, 120000));
        steps.stop();

        QCOMPARE(saved, QList<bool>(5, true));
        const QStringList files = entries(images);
        QCOMPARE(files.size(), 5);
        int lastStep = -1;
        for (int i = 0; i < files.size(); ++i) {
            QVERIFY2(CaptureHelpers::namePattern(kWholeKey, QStringLiteral(".png")).match(files[i]).hasMatch(),
                     qPrintable(files[i]));
            if (i > 0)
                QVERIFY2(CaptureHelpers::nameTime(files[i]) > CaptureHelpers::nameTime(files[i - 1]),
                         qPrintable(files.join(' ')));
            // Reported in order: the i-th report sees exactly the first i+1 files.
            QCOMPARE(filesAtReport[i], files.mid(0, i + 1));
            const ImageDecode::Png png = ImageDecode::png(TestSupport::readFile(images + QLatin1Char('/') + files[i]));
            QVERIFY(png.ok);
            const int step = StepWindow::stepOf(png.image.pixel(stepPlace.center()));
            QVERIFY2(step > lastStep, qPrintable(QStringLiteral("picture %1 shows step %2 after %3").arg(i).arg(step).arg(lastStep)));
            lastStep = step;
        }
        QCOMPARE(f.dialogs().all, QStringList());
    }

    // The folder goes away after the pictures were taken and before they are
    // written: one box for each, naming its own file; neither is reported as
    // saved, and the next capture after the folder is back is saved again.
    void failedBackgroundSaves() {
        FormFixture f(QStringList(), {}, false);
        const QString images = f.install().makeFolder(QStringLiteral("images"));
        f.imageLibrary().useFolder(images);
        int finished = 0;
        QObject::connect(&f.captureController(), &CaptureController::captureFinished, [&] { ++finished; });

        f.captureController().capture(CaptureWay::WholeDesktop, CaptureTrigger::Key);
        QTest::qWait(5);  // a new millisecond: a new name
        f.captureController().capture(CaptureWay::WholeDesktop, CaptureTrigger::Key);
        QVERIFY(f.captureController().pendingSaves() > 0);
        QVERIFY(QDir(images).removeRecursively());
        f.captureController().finishPendingSaves();

        QCOMPARE(finished, 0);
        QCOMPARE(f.dialogs().messages, QStringList());
        QCOMPARE(f.dialogs().errors.size(), 2);
        QStringList named;
        for (const QString& error : f.dialogs().errors) {
            QVERIFY2(error.startsWith(QStringLiteral("画像ファイルを保存できませんでした。")), qPrintable(error));
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("/images/(\\S+_全画面\\(キー\\)\\.png)")).match(error);
            QVERIFY2(m.hasMatch(), qPrintable(error));
            named << m.captured(1);
        }
        QVERIFY2(CaptureHelpers::nameTime(named[0]) < CaptureHelpers::nameTime(named[1]), qPrintable(named.join(' ')));

        QVERIFY(QDir().mkpath(images));
        f.dialogs().clear();
        runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), kWholeKey); });
        QCOMPARE(f.dialogs().all, QStringList());
        QCOMPARE(finished, 1);
        QCOMPARE(entries(images).size(), 1);
    }

    // The interval timer while its files fail in the background (a file-size
    // limit stands in for a full disk): while one failure's box is open, no
    // tick starts a capture, so boxes do not pile up one a tick; each capture
    // that was taken still gets its own box.
    void timerWaitsWhileSaveErrorIsShown() {
        FormFixture f({QStringLiteral("TimerEnabled=1"), QStringLiteral("blTimerSecMode=1"),
                       QStringLiteral("TimerNumber=0"), QStringLiteral("X=0"), QStringLiteral("Y=0"),
                       QStringLiteral("W=400"), QStringLiteral("H=300")},
                      {}, false);
        f.imageLibrary().useFolder(f.install().makeFolder(QStringLiteral("images")));
        // Captures started so far, apart from the first one shown: failed ones
        // shown, plus those still waiting.
        const auto started = [&] { return f.dialogs().errors.size() + f.captureController().pendingSaves(); };
        qsizetype atFirstBox = -1, afterFirstBox = -1;
        f.dialogs().onMessage = [&](const QString&) {
            if (atFirstBox >= 0)
                return;
            atFirstBox = started();
            QTest::qWait(400);  // the box stays open for forty ticks
            afterFirstBox = started();
        };
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 200;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        f.intervalTimer()->setInterval(10);
        const bool boxShown = waitFor([&] { return afterFirstBox >= 0; }, 20000);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        controlOf<QCheckBox>(f.form(), "chk_Timer")->setChecked(false);
        f.captureController().finishPendingSaves();

        QVERIFY(boxShown);
        QCOMPARE(afterFirstBox, atFirstBox);
        for (const QString& error : f.dialogs().errors)
            QVERIFY2(error.contains(QStringLiteral("固定範囲(タイマー).png")), qPrintable(error));
        QCOMPARE(f.dialogs().messages, QStringList());
    }

    // The real program: a burst of presses and the program closed at once, by
    // the user (Alt+F4) or by the session's end (SIGTERM, after the presses
    // have been taken); it ends only after every picture is written whole.
    void closingWritesPending_data() {
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("Alt+F4") << false;
        QTest::newRow("SIGTERM (logout)") << true;
    }
    void closingWritesPending() {
        QFETCH(bool, bySignal);
        QTemporaryDir dir;
        const QString exe = dir.filePath(QStringLiteral("Fotomaru"));
        QVERIFY(QFile::copy(QStringLiteral(FOTOMARU_EXE), exe));
        const QString images = dir.filePath(QStringLiteral("images"));
        QVERIFY(QDir().mkpath(images));
        QVERIFY(TestSupport::writeFile(exe + QStringLiteral("_ユーザー設定.ini"),
                                       QByteArray("\xEF\xBB\xBF") +
                                           QStringLiteral("[System]\r\nFolder=%1\r\nKey3Number=28\r\n"
                                                          "Key3AddNumber=0\r\nSoundEnabled=False\r\n")
                                               .arg(images)
                                               .toUtf8()));
        QProcess program;
        program.start(exe, {});
        QVERIFY(program.waitForStarted());
        const QString id = TestSupport::waitForMainWindow();
        QVERIFY(!id.isEmpty());

        QStringList script{QStringLiteral("windowactivate"), QStringLiteral("--sync"), id, QStringLiteral("key"),
                           QStringLiteral("--delay"), QStringLiteral("40")};
        for (int i = 0; i < 5; ++i)
            script << QStringLiteral("Print");
        if (bySignal)
            script << QStringLiteral("sleep") << QStringLiteral("0.5");
        else
            script << QStringLiteral("alt+F4");
        QCOMPARE(TestSupport::xdotool(script), 0);
        if (bySignal)
            QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
        QVERIFY(program.state() == QProcess::NotRunning || program.waitForFinished(120000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        const QStringList files = entries(images);
        QCOMPARE(files.size(), 5);
        for (const QString& name : files) {
            QVERIFY2(CaptureHelpers::namePattern(kWholeKey, QStringLiteral(".png")).match(name).hasMatch(),
                     qPrintable(name));
            QVERIFY2(ImageDecode::isWhole(images + QLatin1Char('/') + name), qPrintable(name));
        }
    }
};

QTEST_MAIN(TestSavePipeline)
#include "test_savepipeline.moc"
