// "Fotomaru --capture WAY" makes the running instance capture as the way's
// hotkey would, through the session's command channel; with none running it
// says so and fails. It answers once the picture is taken: a capture that was
// refused or cancelled fails with the reason.
#include "support/InstalledProgram.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The -1 stays when the command never started, ran out of time or crashed. It differs from the 0,
// 1 and 2 that the tests expect, so such a run cannot pass for a real answer.
struct Result {
    int exitCode = -1;
    QByteArray errors;
};

// Blocks until the command has ended, so it suits only runs that need nothing from the test
// meanwhile; answersWithTheOutcome drives its own QProcess for that reason. After 15 seconds the
// default Result is returned, and the QProcess destructor kills what still runs.
Result runCommand(const QStringList& arguments) {
    QProcess command;
    command.start(QStringLiteral(FOTOMARU_EXE), arguments);
    if (!command.waitForFinished(15000))
        return {};
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1
    // here.
    return {command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1, command.readAllStandardError()};
}

// The label must stand directly before ".png"; whatever precedes it in the name is free. A folder
// without a match gives an empty list, which lets callers poll with this until the file appears.
QStringList imagesLabelled(const QString& folder, const QString& label) {
    return QDir(folder).entryList({QStringLiteral("*") + label + QStringLiteral(".png")}, QDir::Files);
}

}  // namespace

class TestCaptureCommand : public QObject {
    Q_OBJECT
private slots:
    void noInstanceRunning_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("says");
        // The rows keep two failures apart: a known way with nobody to carry it out exits 1, while
        // a missing or unknown way exits 2 with the usage text, even though no instance runs here
        // either.
        QTest::newRow("desktop") << QStringList{"--capture", "desktop"} << 1 << QByteArray("no instance running");
        QTest::newRow("region") << QStringList{"--capture", "region"} << 1 << QByteArray("no instance running");
        QTest::newRow("unknown way") << QStringList{"--capture", "window"} << 2 << QByteArray("usage");
        QTest::newRow("no way") << QStringList{"--capture"} << 2 << QByteArray("usage");
    }
    void noInstanceRunning() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, says);
        const Result result = runCommand(arguments);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.errors.contains(says), result.errors.constData());
    }

    // Each way through the running instance, saved under its hotkey's label.
    void runningInstanceCaptures() {
        TestSupport::InstalledProgram program;
        // The four settings define the fixed rectangle that the second capture below needs; an
        // empty window id means the program did not come up.
        QVERIFY(!program.startShowingWindow({QStringLiteral("X=10"), QStringLiteral("Y=20"), QStringLiteral("W=64"),
                                             QStringLiteral("H=48")})
                     .isEmpty());
        const QString& images = program.images;

        QCOMPARE(runCommand({QStringLiteral("--capture"), QStringLiteral("desktop")}).exitCode, 0);
        QStringList saved;
        // The command's 0 says that the picture was taken, not that its file exists, so the folder
        // is polled. The lambda stores each listing in saved, which therefore holds the match once
        // the wait succeeds.
        QVERIFY(TestSupport::waitFor(
            [&] { return !(saved = imagesLabelled(images, QStringLiteral("全画面(キー)"))).isEmpty(); }, 10000));
        QCOMPARE(QImage(images + QLatin1Char('/') + saved.first()).size(), TestSupport::grabRootDirect().size());

        QCOMPARE(runCommand({QStringLiteral("--capture"), QStringLiteral("rectangle")}).exitCode, 0);
        QVERIFY(TestSupport::waitFor(
            [&] { return !(saved = imagesLabelled(images, QStringLiteral("固定範囲(キー)"))).isEmpty(); }, 10000));
        // W=64 and H=48 from the settings give a 64x48 picture. Only the size is checked, not the
        // position.
        QCOMPARE(QImage(images + QLatin1Char('/') + saved.first()).size(), QSize(64, 48));
    }

    // The command waits for the capture: a refused or cancelled one exits 1
    // with the reason on standard error, a taken one 0.
    void answersWithTheOutcome_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("keysWhilePickerOpen");  // xdotool, once the region picker shows
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        const QString missing = QStringLiteral("Folder=/nonexistent/fotomaru-images");
        const QStringList rectangle{QStringLiteral("X=10"), QStringLiteral("Y=20"), QStringLiteral("W=64"),
                                    QStringLiteral("H=48")};
        QTest::newRow("desktop, image folder missing")
            << "desktop" << QStringList{missing} << QString() << 1 << QStringLiteral("スクリーンショット保存フォルダ");
        // The rectangle is set here as well, so that the missing folder is the only reason left to
        // refuse the capture.
        QTest::newRow("rectangle, image folder missing")
            << "rectangle" << (QStringList{missing} + rectangle) << QString() << 1
            << QStringLiteral("スクリーンショット保存フォルダ");
        QTest::newRow("rectangle not set") << "rectangle" << QStringList() << QString() << 1
                                           << QStringLiteral("撮影範囲が未指定です");
        QTest::newRow("region cancelled") << "region" << QStringList() << "key Escape" << 1 << "cancelled";
        // Two separate clicks, at 100,100 and 180,160, mark the region; no button is held down
        // between them.
        QTest::newRow("region marked") << "region" << QStringList()
                                       << "mousemove 100 100 click 1 mousemove 180 160 click 1" << 0 << QString();
        QTest::newRow("desktop taken") << "desktop" << QStringList() << QString() << 0 << QString();
    }
    void answersWithTheOutcome() {
        QFETCH(QString, way);
        QFETCH(QStringList, settings);
        QFETCH(QString, keysWhilePickerOpen);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        TestSupport::InstalledProgram program;
        QVERIFY(!program.startShowingWindow(settings).isEmpty());
        const QString& images = program.images;

        QProcess command;
        command.start(QStringLiteral(FOTOMARU_EXE), {QStringLiteral("--capture"), way});
        QVERIFY(command.waitForStarted());
        // A failing QVERIFY or QCOMPARE returns from the function at once, so the guard ends a
        // command that is still waiting. It is declared after program and thus runs before the
        // instance is torn down.
        const auto stopCommand = qScopeGuard([&] {
            command.kill();
            command.waitForFinished(5000);
        });
        if (!keysWhilePickerOpen.isEmpty()) {
            QTest::qWait(2000);  // the desktop is grabbed and the picker shown
            // Still waiting for the user's marking.
            QCOMPARE(command.state(), QProcess::Running);
            QCOMPARE(TestSupport::xdotool(keysWhilePickerOpen.split(QLatin1Char(' '))), 0);
        }
        QVERIFY(TestSupport::waitFor([&] { return command.state() == QProcess::NotRunning; }, 20000));
        const QByteArray errors = command.readAllStandardError();
        QCOMPARE(command.exitStatus(), QProcess::NormalExit);
        // QVERIFY2 is used instead of QCOMPARE so that a wrong exit code is reported together with
        // what the command wrote.
        QVERIFY2(command.exitCode() == exitCode, errors.constData());
        QVERIFY2(QString::fromUtf8(errors).contains(says), errors.constData());
        if (exitCode == 0)  // the picture taken is the one written
            QVERIFY(TestSupport::waitFor([&] { return QDir(images).entryList(QDir::Files).size() == 1; }, 15000));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it for Q_OBJECT
// to link.
QTEST_MAIN(TestCaptureCommand)
#include "test_capturecommand.moc"
