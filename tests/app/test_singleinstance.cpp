// One instance per user session, with the real program on the real window manager.
#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::run;
using TestSupport::waitFor;

namespace {

// The ^ and $ anchors make xdotool match the whole instance or class name, so "TForm1" does not
// also find "TForm10". Unmapped windows count too, as the search is not limited to visible ones.
// No match gives an empty list.
QStringList windowsOfClass(const QString& cls) {
    QByteArray out;
    run("xdotool", {"search", "--classname", "--class", "^" + cls + "$"}, &out);
    QStringList ids;
    for (const QByteArray& line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            ids.append(QString::fromLatin1(line.trimmed()));
    return ids;
}

// Returns xprop's whole output, label included, so callers look for a word in it with contains().
QString prop(const QString& id, const QString& name) {
    QByteArray out;
    run("xprop", {"-id", id, name}, &out);
    return QString::fromUtf8(out);
}

QString activeWindow() {
    QByteArray out;
    run("xdotool", {"getactivewindow"}, &out);
    return QString::fromLatin1(out.trimmed());
}

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    // The "/min" row expects the same result as the plain one: the argument must not keep the
    // first window minimised.
    void secondStartRestoresTheFirst_data() {
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<QStringList>("secondArgs");
        QTest::newRow("minimised") << true << QStringList{};
        QTest::newRow("normal") << false << QStringList{};
        QTest::newRow("minimised, /min") << true << QStringList{"/min"};
    }
    void secondStartRestoresTheFirst() {
        QFETCH(bool, minimised);
        QFETCH(QStringList, secondArgs);
        // A copy of the program in its own folder, so its settings file lands there.
        QTemporaryDir dir;
        const QString exe = dir.filePath("Fotomaru");
        QVERIFY(QFile::copy(FOTOMARU_EXE, exe));
        // Declared after dir and so destroyed before it: when a check returns early, QProcess
        // kills the program before its folder is removed.
        QProcess first;
        first.start(exe, {});
        QVERIFY(first.waitForStarted());
        QStringList ids;
        QVERIFY(waitFor([&] { ids = windowsOfClass("TForm1"); return ids.size() == 1; }, 15000));
        const QString id = ids.first();
        QVERIFY(waitFor([&] { return prop(id, "WM_STATE").contains("Normal"); }));
        // Another window takes the focus, so "to the front" means something.
        QProcess other;
        other.start("xterm", {"-geometry", "80x24+100+100"});
        // An empty id means that no window is active, which would differ from id without xterm
        // having the focus.
        QVERIFY(waitFor([&] { return !activeWindow().isEmpty() && activeWindow() != id; }, 10000));
        if (minimised) {
            run("xdotool", {"windowminimize", id});
            // Minimising is asynchronous. Without this wait the later "Normal" check could pass on
            // a window that was never iconic.
            QVERIFY(waitFor([&] { return prop(id, "WM_STATE").contains("Iconic"); }));
        }

        QProcess second;
        second.start(exe, secondArgs);
        // A second copy that stayed open as an instance of its own would time out here.
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        // Checked once, without waitFor: the first window must already be restored and active when
        // the second process has ended.
        QVERIFY(prop(id, "WM_STATE").contains("Normal"));
        QCOMPARE(activeWindow(), id);
        QCOMPARE(windowsOfClass("TForm1"), QStringList{id});
        // The second instance opened no window and wrote nothing.
        QVERIFY(!QFile::exists(exe + QStringLiteral("_ユーザー設定.ini")));

        other.kill();
        other.waitForFinished();
        first.terminate();
        first.waitForFinished(5000);
    }

    void noOtherWindowCarriesTheMainClass() {
        // The dialogs exist from the start but only the main window is "TForm1".
        QTemporaryDir dir;
        const QString exe = dir.filePath("Fotomaru");
        QVERIFY(QFile::copy(FOTOMARU_EXE, exe));
        QProcess first;
        first.start(exe, {});
        QVERIFY(waitFor([&] { return windowsOfClass("TForm1").size() == 1; }, 15000));
        QByteArray out;
        run("xprop", {"-id", windowsOfClass("TForm1").first(), "WM_CLASS"}, &out);
        // The quotes are part of xprop's output and make this a match of the full name.
        QVERIFY(out.contains("\"TForm1\""));
        first.terminate();
        first.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
