// A logout, a shutdown or `kill` ask the program to end with a signal: it
// closes as the user would close it. The window's place is stored and a
// capture copied to the clipboard still pastes after the end.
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
    return QDir(folder).entryList({QStringLiteral("*全画面(キー).png")}, QDir::Files);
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
        TestSupport::FakeInstall install;
        const QString images = install.makeFolder(QStringLiteral("images"));
        install.writeSettingsLines({QStringLiteral("Folder=") + images, QStringLiteral("ToClipboard3Enabled=1")});
        QVERIFY(QFile::copy(QStringLiteral(FOTOMARU_EXE), install.exePath()));
        QProcess program;
        program.start(install.exePath(), {});
        QVERIFY(program.waitForStarted());
        const auto stop = qScopeGuard([&] {
            program.kill();
            program.waitForFinished(5000);
        });
        QVERIFY(!TestSupport::waitForMainWindow().isEmpty());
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
};

QTEST_MAIN(TestEndRequests)
#include "test_endrequests.moc"
