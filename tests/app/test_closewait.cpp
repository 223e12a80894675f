// Closing while a picture cannot be written yet (a stalled network or USB
// folder): the wait is visible, a window lists the files still being written
// after a few seconds, and a new start of Fotomaru runs meanwhile (the lock
// and the hotkeys are given back at the close). Once the folder answers again
// the file is written whole and the program ends by itself.
//
// The stall is made by stopping the program's save worker (the threads that
// run at a lower priority than the rest) with ptrace, as a write that hangs in
// the kernel would stop it.
#include "support/InstalledProgram.h"
#include "support/StalledSaveWorker.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

QStringList visibleWindows(const QStringList& search) {
    QByteArray out;
    TestSupport::run(QStringLiteral("xdotool"), QStringList{QStringLiteral("search"), QStringLiteral("--onlyvisible")} + search,
                     &out, 5000);
    // Only the window ids: xdotool also reports errors about windows that
    // went away meanwhile.
    QStringList ids;
    for (const QString& line : QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        bool number = false;
        line.trimmed().toULongLong(&number);
        if (number)
            ids << line.trimmed();
    }
    return ids;
}

}  // namespace

class TestCloseWait : public QObject {
    Q_OBJECT
private slots:
    void stalledFolderAtTheClose_data() {
        QTest::addColumn<bool>("bySignal");
        QTest::addColumn<bool>("giveUp");  // the user ends without the stalled file
        QTest::newRow("window closed (Alt+F4)") << false << false;
        QTest::newRow("SIGTERM (logout)") << true << false;
        QTest::newRow("SIGTERM, then 保存せずに終了") << true << true;
    }
    void stalledFolderAtTheClose() {
        QFETCH(bool, bySignal);
        QFETCH(bool, giveUp);
        TestSupport::InstalledProgram running;
        const QString window = running.startShowingWindow({QStringLiteral("PNGorJPGNumber=0")});
        QVERIFY(!window.isEmpty());
        QProcess& program = running.process;
        const QString& images = running.images;

        TestSupport::StalledSaveWorker stall;
        QVERIFY2(stall.stop(program.processId()), "could not stop the save worker (ptrace)");
        QCOMPARE(TestSupport::run(QStringLiteral(FOTOMARU_EXE), {QStringLiteral("--capture"), QStringLiteral("desktop")}),
                 0);
        QElapsedTimer sinceClose;
        sinceClose.start();
        if (bySignal) {
            QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
        } else {
            QCOMPARE(TestSupport::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                                           QStringLiteral("key"), QStringLiteral("alt+F4")}),
                     0);
        }

        // The wait shows itself within a few seconds.
        QStringList waitWindow;
        QVERIFY2(TestSupport::waitFor(
                     [&] { return !(waitWindow = visibleWindows({QStringLiteral("--name"), QStringLiteral("保存中")})).isEmpty(); },
                     8000),
                 "no window tells which files are still being written");
        QVERIFY(sinceClose.elapsed() >= 1500);  // not for a close that is over at once
        QCOMPARE(program.state(), QProcess::Running);

        // Meanwhile Fotomaru starts anew: the closing one holds nothing.
        TestSupport::InstalledProgram second;
        QVERIFY(second.start());
        QProcess& next = second.process;
        QVERIFY2(TestSupport::waitFor([] { return visibleWindows({QStringLiteral("--class"), QStringLiteral("TForm1")}).size() == 1; },
                                      20000),
                 "a new start did not open its window");
        QTest::qWait(500);
        QCOMPARE(next.state(), QProcess::Running);
        next.terminate();
        QVERIFY(next.waitForFinished(20000));
        QCOMPARE(next.exitCode(), 0);

        if (giveUp) {
            // The button at the window's lower right corner.
            QByteArray geometry;
            TestSupport::run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), waitWindow.first()},
                             &geometry, 5000);
            int width = 0, height = 0;
            for (const QByteArray& line : geometry.split('\n')) {
                if (line.startsWith("WIDTH="))
                    width = line.mid(6).toInt();
                if (line.startsWith("HEIGHT="))
                    height = line.mid(7).toInt();
            }
            QVERIFY(width > 100 && height > 60);
            QCOMPARE(TestSupport::xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), waitWindow.first(),
                                           QString::number(width - 40), QString::number(height - 22),
                                           QStringLiteral("click"), QStringLiteral("1")}),
                     0);
            // Ends at once, the worker still stalled; nothing half-written is left.
            QVERIFY(TestSupport::waitFor(
                [&] {
                    stall.reapEnded();
                    return program.state() == QProcess::NotRunning;
                },
                10000));
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 1);
            QCOMPARE(QDir(images).entryList(QDir::Files | QDir::Hidden), QStringList());
            return;
        }

        // The folder answers again: the file is written and the program ends.
        stall.resume();
        QVERIFY(TestSupport::waitFor([&] { return program.state() == QProcess::NotRunning; }, 30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QStringList written = QDir(images).entryList({QStringLiteral("*.png")}, QDir::Files);
        QCOMPARE(written.size(), 1);
        QCOMPARE(QImage(images + QLatin1Char('/') + written.first()).size(), TestSupport::grabRootDirect().size());
    }
};

QTEST_MAIN(TestCloseWait)
#include "test_closewait.moc"
