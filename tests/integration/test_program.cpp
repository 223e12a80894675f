// The real program: started from a folder whose name needs quoting, it writes
// its autostart entry anew for where it is now and shows its stored theme;
// the desktop's launcher then starts it from that entry, minimised.
#include "integration/AutostartEntry.h"
#include "look/Themes.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QtTest>

namespace {

QString windowState(const QString& id) {
    QByteArray out;
    TestSupport::run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_STATE")}, &out);
    return QString::fromLatin1(out);
}

QPoint windowOrigin(const QString& id) {
    QByteArray out;
    TestSupport::run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id},
                     &out);
    QPoint p;
    for (const QString& line : QString::fromLatin1(out).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("X=")))
            p.setX(line.mid(2).toInt());
        if (line.startsWith(QStringLiteral("Y=")))
            p.setY(line.mid(2).toInt());
    }
    return p;
}

}  // namespace

class TestProgram : public QObject {
    Q_OBJECT
private slots:
    void startsFromItsAutostartEntry() {
        QTemporaryDir dir;
        const QString exe = dir.filePath(QStringLiteral("Fotomaru's \"$HOME\" `folder`/Fotomaru"));
        QVERIFY(QDir().mkpath(QFileInfo(exe).absolutePath()));
        QVERIFY(QFile::copy(QStringLiteral(FOTOMARU_EXE), exe));
        TestSupport::putFile(exe + QStringLiteral("_ユーザー設定.ini"), "\xEF\xBB\xBF[System]\r\nsThemeName=Carbon\r\n");
        const QString config = dir.filePath(QStringLiteral("config"));
        const QString entry = config + QStringLiteral("/autostart/Fotomaru.desktop");
        // Registered earlier from another place.
        TestSupport::putFile(entry, Autostart::entryText(QStringLiteral("/old place/Fotomaru")).toUtf8());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(exe, {});
        QVERIFY(program.waitForStarted());
        QString id = TestSupport::waitForMainWindow();
        QVERIFY(!id.isEmpty());

        // The start-up registered the program anew for where it is now.
        QFile f(entry);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), Autostart::entryText(exe));
        f.close();
        // The stored theme is on the screen.
        const QColor carbon = QColor::fromRgb(Themes::baseColours(QStringLiteral("Carbon"))->button);
        const QPoint origin = windowOrigin(id);
        QVERIFY(TestSupport::waitFor(
            [&] { return QColor(TestSupport::grabRootDirect().pixel(origin + QPoint(3, 3))) == carbon; }, 5000));
        QVERIFY(windowState(id).contains(QStringLiteral("Normal")));
        program.terminate();
        QVERIFY(program.waitForFinished(10000));

        // The desktop's launcher starts it from the entry, with "/min": the window
        // comes up and is minimised about a second later.
        QByteArray out;
        QCOMPARE(TestSupport::run(QStringLiteral("gio"), {QStringLiteral("launch"), entry}, &out), 0);
        id = TestSupport::waitForMainWindow();
        QVERIFY(!id.isEmpty());
        const bool minimised =
            TestSupport::waitFor([&] { return windowState(id).contains(QStringLiteral("Iconic")); }, 10000);
        TestSupport::run(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), id}, &out);
        const qint64 pid = out.trimmed().toLongLong();
        QVERIFY(pid > 0);
        // This is the copy at the quoted path, not some other program.
        QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)), exe);
        QProcess::execute(QStringLiteral("kill"), {QString::number(pid)});
        QVERIFY(TestSupport::waitFor([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }, 10000));
        QVERIFY(minimised);
    }
};

QTEST_MAIN(TestProgram)
#include "test_program.moc"
