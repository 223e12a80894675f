// The settings file decides which program starts with Fotomaru and which
// folder the size cap empties: a file that another user (not root) owns, one
// that is no regular file, or one past 1 MiB is not used. The window opens
// with the defaults and a clear message, and the file is never written, not
// even by the writes at close. A FIFO or a link to /dev/zero in its place does
// not hang the start or fill the memory.
#include "platform/HandlerGuard.h"
#include "support/FormFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kOtherUser = 65534;  // "nobody"
constexpr qint64 kMiB = 1 << 20;

// A settings file that turns things on, padded with another section to `size` bytes.
QByteArray settingsOfSize(qint64 size) {
    const QByteArray keys = "[System]\r\nTimerNumber=5\r\nToClipboard1Enabled=1\r\nExecUOEnabled=1\r\n\r\n";
    QByteArray bytes = "\xEF\xBB\xBF" + keys + "[Other]\r\npad=";
    bytes += QByteArray(std::max<qint64>(0, size - bytes.size() - 4), 'x') + "\r\n\r\n";
    return bytes;
}

struct FileState {
    bool exists = false;
    mode_t type = 0;
    uid_t owner = 0;
    QByteArray bytes;  // regular files only
    QString target;    // links only
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const QString& path) {
    FileState s;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.type = st.st_mode & S_IFMT;
    s.owner = st.st_uid;
    if (S_ISREG(st.st_mode))
        s.bytes = TestSupport::readFile(path);
    if (S_ISLNK(st.st_mode))
        s.target = QFile::symLinkTarget(path);
    return s;
}

}  // namespace

class TestSettingsTrust : public QObject {
    Q_OBJECT
private slots:
    void notUsed_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");  // a word the message must hold
        QTest::newRow("owned by another user") << "foreign" << QStringLiteral("65534");
        QTest::newRow("a FIFO") << "fifo" << QStringLiteral("通常のファイルではありません");
        QTest::newRow("a link to /dev/zero") << "zero" << QStringLiteral("通常のファイルではありません");
        QTest::newRow("one byte past 1 MiB") << "large" << QStringLiteral("1 MiB");
    }
    void notUsed() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        if (kind == QStringLiteral("foreign") && ::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        QByteArray path;
        FormFixture f(
            [&](TestSupport::FakeInstall& install) {
                path = QFile::encodeName(install.settingsPath());
                if (kind == QStringLiteral("foreign")) {
                    install.writeSettings(settingsOfSize(200));
                    QCOMPARE(::chown(path.constData(), kOtherUser, kOtherUser), 0);
                } else if (kind == QStringLiteral("fifo")) {
                    QCOMPARE(::mkfifo(path.constData(), 0600), 0);
                } else if (kind == QStringLiteral("zero")) {
                    QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
                } else {
                    install.writeSettings(settingsOfSize(kMiB + 1));
                }
            },
            {}, false);
        const QString settingsPath = QFile::decodeName(path);
        const FileState before = stateOf(settingsPath);
        QVERIFY(before.exists);

        // The defaults, and a clear message naming the file and why.
        QCOMPARE(f.dialogs().errors, QStringList());
        QCOMPARE(f.dialogs().messages.size(), 1);
        const QString message = f.dialogs().messages.first();
        QVERIFY2(message.startsWith(QStringLiteral("設定ファイルを使用できません")), qPrintable(message));
        QVERIFY2(message.contains(QFileInfo(settingsPath).fileName()), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QCOMPARE(controlOf<QComboBox>(f.form(), "cb_Timer")->currentText(), QStringLiteral("4"));
        QVERIFY(!controlOf<QCheckBox>(f.form(), "cb_Key1_ToClipboard")->isChecked());
        QVERIFY(!controlOf<QCheckBox>(f.form(), "chk_ExecUO")->isChecked());

        // Changes and the close write nothing.
        f.dialogs().clear();
        controlOf<QCheckBox>(f.form(), "cb_Key2_ToClipboard")->setChecked(true);
        f.close();
        QCOMPARE(f.dialogs().all, QStringList());
        QVERIFY(stateOf(settingsPath) == before);
    }

    // Files that are used: ours, and one of exactly 1 MiB.
    void used_data() {
        QTest::addColumn<qint64>("size");
        QTest::newRow("a small file") << qint64(200);
        QTest::newRow("exactly 1 MiB") << kMiB;
    }
    void used() {
        QFETCH(qint64, size);
        FormFixture f([&](TestSupport::FakeInstall& install) { install.writeSettings(settingsOfSize(size)); }, {},
                      false);
        QCOMPARE(QFileInfo(f.install().settingsPath()).size(), size);
        QCOMPARE(f.dialogs().all, QStringList());
        QCOMPARE(controlOf<QComboBox>(f.form(), "cb_Timer")->currentText(), QStringLiteral("10"));
        QVERIFY(controlOf<QCheckBox>(f.form(), "cb_Key1_ToClipboard")->isChecked());
        controlOf<QCheckBox>(f.form(), "cb_Key2_ToClipboard")->setChecked(true);
        QCOMPARE(f.dialogs().all, QStringList());
        const QByteArray written = f.install().settingsBytes();
        QVERIFY(written.contains("\r\nToClipboard2Enabled=1\r\n"));
        QVERIFY(written.contains("\r\nTimerNumber=5\r\n"));
    }

    // Given to another user while the program runs: the next write refuses
    // with the settings file's error and leaves the file as it is.
    void givenAwayWhileRunning() {
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        FormFixture f(QStringList{QStringLiteral("TimerNumber=5")}, {}, false);
        const QString path = f.install().settingsPath();
        QCOMPARE(::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser), 0);
        const FileState before = stateOf(path);
        runHandler(f.platform().dialogs(), [&] { controlOf<QCheckBox>(f.form(), "cb_Key2_ToClipboard")->setChecked(true); });
        QCOMPARE(f.dialogs().errors.size(), 1);
        QVERIFY2(f.dialogs().errors.first().contains(QStringLiteral("65534")), qPrintable(f.dialogs().errors.first()));
        QVERIFY(stateOf(path) == before);
    }
};

QTEST_MAIN(TestSettingsTrust)
#include "test_settingstrust.moc"
