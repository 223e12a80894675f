// "Fotomaru --capture WAY" makes the running instance capture as the way's
// hotkey would, through the session's command channel; with none running it
// says so and fails.
#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Result {
    int exitCode = -1;
    QByteArray errors;
};

Result runCommand(const QStringList& arguments) {
    QProcess command;
    command.start(QStringLiteral(FOTOMARU_EXE), arguments);
    if (!command.waitForFinished(15000))
        return {};
    return {command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1, command.readAllStandardError()};
}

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
        TestSupport::FakeInstall install;
        const QString images = install.makeFolder(QStringLiteral("images"));
        install.writeSettingsLines({QStringLiteral("Folder=") + images, QStringLiteral("X=10"), QStringLiteral("Y=20"),
                                    QStringLiteral("W=64"), QStringLiteral("H=48")});
        QVERIFY(QFile::copy(QStringLiteral(FOTOMARU_EXE), install.exePath()));
        QProcess program;
        program.start(install.exePath(), {});
        QVERIFY(program.waitForStarted());
        const auto stop = qScopeGuard([&] {
            program.terminate();
            program.waitForFinished(10000);
        });
        QVERIFY(!TestSupport::waitForMainWindow().isEmpty());

        QCOMPARE(runCommand({QStringLiteral("--capture"), QStringLiteral("desktop")}).exitCode, 0);
        QStringList saved;
        QVERIFY(TestSupport::waitFor(
            [&] { return !(saved = imagesLabelled(images, QStringLiteral("全画面(キー)"))).isEmpty(); }, 10000));
        QCOMPARE(QImage(images + QLatin1Char('/') + saved.first()).size(), TestSupport::grabRootDirect().size());

        QCOMPARE(runCommand({QStringLiteral("--capture"), QStringLiteral("rectangle")}).exitCode, 0);
        QVERIFY(TestSupport::waitFor(
            [&] { return !(saved = imagesLabelled(images, QStringLiteral("固定範囲(キー)"))).isEmpty(); }, 10000));
        QCOMPARE(QImage(images + QLatin1Char('/') + saved.first()).size(), QSize(64, 48));
    }
};

QTEST_MAIN(TestCaptureCommand)
#include "test_capturecommand.moc"
