// A logout, a shutdown or `kill` ask the program to end with a signal: it
// closes as the user would close it. The window's place is stored and a
// capture copied to the clipboard still pastes after the end. Further signals
// while the pictures of a burst are still being written do not cut the end
// short, and a close right after a capture leaves that capture's picture on
// the clipboard.
#include "support/InstalledProgram.h"
#include "support/StalledSaveWorker.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

QByteArray clipboardAs(const QString& target) {
    QByteArray out;
    const int rc = TestSupport::run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                              QStringLiteral("-o"), QStringLiteral("-t"), target},
                                    &out, 10000);
    return rc == 0 ? out : QByteArray();
}

QStringList wholeDesktopImages(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*全画面(キー).png")}, QDir::Files, QDir::Name);
}

// Everything in the folder that is not a finished image (the image writer's
// hidden temporary files).
QStringList leftovers(const QString& folder) {
    QStringList rest = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& image : wholeDesktopImages(folder))
        rest.removeAll(image);
    return rest;
}

// Settings with F12 as the whole-desktop hotkey and PNG files.
QStringList withF12(const QStringList& more = {}) {
    return QStringList{QStringLiteral("Key3Number=13"), QStringLiteral("PNGorJPGNumber=0")} + more;
}

}  // namespace

class TestEndRequests : public QObject {
    Q_OBJECT
private slots:
    void signalClosesInOrder_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM (logout, kill)") << int(SIGTERM);
        QTest::newRow("SIGHUP (the session's end)") << int(SIGHUP);
        QTest::newRow("SIGINT (Ctrl+C in a terminal)") << int(SIGINT);
    }
    void signalClosesInOrder() {
        QFETCH(int, signalNumber);
        TestSupport::InstalledProgram running;
        QVERIFY(!running.startShowingWindow({QStringLiteral("ToClipboard3Enabled=1")}).isEmpty());
        const QString& images = running.images;
        const TestSupport::FakeInstall& install = running.install;
        QProcess& program = running.process;
        QVERIFY(!install.settingsBytes().contains("ClientWidth2"));

        QCOMPARE(TestSupport::run(QStringLiteral(FOTOMARU_EXE), {QStringLiteral("--capture"), QStringLiteral("desktop")}),
                 0);
        QVERIFY(TestSupport::waitFor([&] { return !wholeDesktopImages(images).isEmpty(); }, 15000));
        QVERIFY(TestSupport::waitFor([] { return clipboardAs(QStringLiteral("TARGETS")).contains("image/png"); },
                                     15000));

        QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
        QVERIFY(TestSupport::waitFor([&] { return program.state() == QProcess::NotRunning; }, 20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        // The window's place was stored, as a close by the user stores it.
        QVERIFY2(install.settingsBytes().contains("ClientWidth2"), install.settingsBytes().constData());
        // The copy outlives the program.
        const QImage pasted = QImage::fromData(clipboardAs(QStringLiteral("image/png")), "PNG");
        QCOMPARE(pasted.size(), TestSupport::grabRootDirect().size());

        // Another program's copy ends the holder.
        QVERIFY(TestSupport::copyTextElsewhere());
    }

    // A second Ctrl+C or `kill` while the pictures of a burst are still being
    // written is taken and ignored: every picture is written, none is left
    // half-made, and the program ends as the first signal asked.
    void repeatedSignalsWaitForThePictures_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("Ctrl+C twice") << int(SIGINT) << int(SIGINT);
        QTest::newRow("kill twice") << int(SIGTERM) << int(SIGTERM);
        QTest::newRow("logout, then the session's end") << int(SIGTERM) << int(SIGHUP);
    }
    void repeatedSignalsWaitForThePictures() {
        QFETCH(int, first);
        QFETCH(int, second);
        TestSupport::InstalledProgram program;
        QVERIFY(!program.startShowingWindow(withF12()).isEmpty());
        const pid_t pid = program.pid();
        // The pictures are still being written when the signals come: the
        // save worker is held (as a slow folder holds it) until they are sent.
        TestSupport::StalledSaveWorker stall;
        QVERIFY2(stall.stop(pid), "could not stop the save worker (ptrace)");
        // A burst of eight: each command answers once its picture is grabbed.
        const int presses = 8;
        for (int i = 0; i < presses; ++i)
            QCOMPARE(TestSupport::run(QStringLiteral(FOTOMARU_EXE), {QStringLiteral("--capture"), QStringLiteral("desktop")}),
                     0);
        QVERIFY(wholeDesktopImages(program.images).size() < presses);

        QCOMPARE(::kill(pid, first), 0);
        QTest::qWait(250);
        QCOMPARE(::kill(pid, second), 0);
        QTest::qWait(100);
        QCOMPARE(::kill(pid, second), 0);
        QTest::qWait(100);
        stall.resume();
        QVERIFY(program.ended(60000));
        QVERIFY2(program.process.exitStatus() == QProcess::NormalExit, "a later signal ended the program");
        QCOMPARE(program.process.exitCode(), 0);

        const QStringList images = wholeDesktopImages(program.images);
        QCOMPARE(images.size(), presses);
        const QSize desktop = TestSupport::grabRootDirect().size();
        for (const QString& name : images)
            QCOMPARE(QImage(program.images + QLatin1Char('/') + name).size(), desktop);
        QCOMPARE(leftovers(program.images), QStringList());
    }

    // Closing at once after a capture that is copied to the clipboard: that
    // capture's picture, not the one before, pastes after the end.
    void closeRightAfterACopiedCapture_data() {
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("Alt+F4") << false;
        QTest::newRow("SIGTERM") << true;
    }
    void closeRightAfterACopiedCapture() {
        QFETCH(bool, bySignal);
        TestSupport::InstalledProgram program;
        QVERIFY(!program.startShowingWindow(withF12({QStringLiteral("ToClipboard3Enabled=1")})).isEmpty());
        const auto restoreBackground = qScopeGuard([] { TestSupport::run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("black")}); });

        // The first capture, on the clipboard.
        QCOMPARE(TestSupport::xdotool({QStringLiteral("key"), QStringLiteral("F12")}), 0);
        QVERIFY(TestSupport::waitFor([&] { return wholeDesktopImages(program.images).size() == 1; }, 15000));
        QVERIFY(TestSupport::waitFor([] { return clipboardAs(QStringLiteral("TARGETS")).contains("image/png"); },
                                     15000));

        // Another picture on the screen, then its capture and the close at once.
        const QString window = TestSupport::waitForMainWindow();
        QCOMPARE(TestSupport::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}), 0);
        QCOMPARE(TestSupport::run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#3070b0")}), 0);
        if (bySignal) {
            QCOMPARE(TestSupport::xdotool({QStringLiteral("key"), QStringLiteral("F12")}), 0);
            QTest::qWait(60);  // grabbed, not yet written
            QCOMPARE(::kill(program.pid(), SIGTERM), 0);
        } else {
            QCOMPARE(TestSupport::xdotool({QStringLiteral("key"), QStringLiteral("F12"), QStringLiteral("alt+F4")}), 0);
        }
        QVERIFY(program.ended(30000));
        QCOMPARE(program.process.exitCode(), 0);

        const QStringList images = wholeDesktopImages(program.images);
        QCOMPARE(images.size(), 2);
        const QImage last = QImage(program.images + QLatin1Char('/') + images.last()).convertToFormat(QImage::Format_RGB32);
        const QImage first = QImage(program.images + QLatin1Char('/') + images.first()).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(last != first, "the two captures show the same picture");
        const QImage pasted =
            QImage::fromData(clipboardAs(QStringLiteral("image/png")), "PNG").convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!pasted.isNull(), "the clipboard is empty after the end");
        QVERIFY2(pasted == last, pasted == first ? "the clipboard holds the capture before the last" : "the clipboard holds another picture");
        QVERIFY(TestSupport::copyTextElsewhere());
    }
};

QTEST_MAIN(TestEndRequests)
#include "test_endrequests.moc"
