// The folder of the single-instance lock and the command socket: one rule for
// both, a private folder of the user (owned by them, mode 0700), else a
// private folder of our own, else none; never a folder another user can write.
#include "platform/instance/CommandChannel.h"
#include "platform/instance/RuntimeFolder.h"
#include "platform/instance/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks where the single-instance lock and the command socket end up by building throwaway folder
// trees, pointing XDG_RUNTIME_DIR and TMPDIR into them and then asking the real code. One
// data-driven test pairs states of the runtime folder with states of the fallback folder, and
// compares the folder, the socket path and the lock against a single expected outcome. A second
// test holds a lock of the same name in a shared folder and checks that it blocks nobody. The
// trees must be complete before the variables are set, and the variables must stay set while the
// calls under test run.
constexpr uid_t kOtherUser = 65534;  // "nobody"

// chmod sets the exact bits, sticky bit included, whatever the umask is; a mode passed at creation
// would be filtered by it.
bool setMode(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Sets an environment variable for the life of the object, then puts it back.
class EnvironmentVariable {
public:
    // Both old_ and had_ are read before the body changes the variable. had_ is needed because
    // qgetenv alone does not clearly tell an unset variable from an empty one. Only the pointer to
    // the name is kept, so the name must outlive the object, as a string literal does.
    EnvironmentVariable(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        // A null value removes the variable, while an empty but non-null one would set it to an
        // empty string.
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    ~EnvironmentVariable() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

}  // namespace

class TestRuntimeFolder : public QObject {
    Q_OBJECT

private slots:
    // Folder states are either octal modes written as text or words such as "link" and "other",
    // which the test turns into real folders.
    void folderFollowsOneRule_data() {
        QTest::addColumn<QString>("runtime");  // how XDG_RUNTIME_DIR is
        QTest::addColumn<QString>("own");      // how the folder of our own is beforehand
        QTest::addColumn<QString>("expected");  // "runtime", "own" or "refused"
        QTest::newRow("private runtime folder") << "0700" << "absent" << "runtime";
        QTest::newRow("runtime folder others may enter") << "0755" << "absent" << "own";
        QTest::newRow("runtime folder shared like /tmp") << "1777" << "absent" << "own";
        QTest::newRow("runtime folder of another user") << "other" << "absent" << "own";
        QTest::newRow("runtime folder through a link") << "link" << "absent" << "own";
        QTest::newRow("relative runtime folder") << "relative" << "absent" << "own";
        QTest::newRow("no runtime folder") << "unset" << "absent" << "own";
        QTest::newRow("no runtime folder, our own one there") << "unset" << "0700" << "own";
        // The runtime folder has to be unusable here as well, otherwise the fallback would not be
        // reached.
        QTest::newRow("our own folder taken by another user") << "1777" << "other" << "refused";
        QTest::newRow("our own folder open to others") << "unset" << "0755" << "refused";
        QTest::newRow("our own folder a link") << "unset" << "link" << "refused";
    }
    void folderFollowsOneRule() {
        QFETCH(QString, runtime);
        QFETCH(QString, own);
        QFETCH(QString, expected);
        QTemporaryDir base;
        const QString runtimeDir = base.filePath(QStringLiteral("runtime"));
        const QString tmp = base.filePath(QStringLiteral("tmp"));
        // The fallback's name carries the user id, so for uid 1000 it is <tmp>/fotomaru-1000.
        const QString ownDir = tmp + QStringLiteral("/fotomaru-%1").arg(::getuid());
        const QString target = base.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(runtimeDir) && QDir().mkpath(tmp) && QDir().mkpath(target));
        // The link target is itself private, so a row with a link can be turned down only for
        // being a link, not for the mode behind it.
        QVERIFY(setMode(target, 0700));

        QByteArray runtimeValue = QFile::encodeName(runtimeDir);
        if (runtime == QStringLiteral("other")) {
            // With mode 0700 the owner is the only thing wrong with this folder.
            QVERIFY(setMode(runtimeDir, 0700));
            if (::chown(QFile::encodeName(runtimeDir).constData(), kOtherUser, kOtherUser) != 0)
                QSKIP("giving a folder to another user needs root");
        } else if (runtime == QStringLiteral("link")) {
            // The link takes the folder's own path, so the folder has to go first.
            QVERIFY(QDir(runtimeDir).removeRecursively());
            QVERIFY(QFile::link(target, runtimeDir));
        } else if (runtime == QStringLiteral("relative")) {
            runtimeValue = "runtime";
        } else if (runtime == QStringLiteral("unset")) {
            runtimeValue = QByteArray();
        } else {
            // Parsed in base 8: "0755" becomes 493, which is rwxr-xr-x.
            QVERIFY(setMode(runtimeDir, mode_t(runtime.toInt(nullptr, 8))));
        }
        if (own == QStringLiteral("link")) {
            QVERIFY(QFile::link(target, ownDir));
        } else if (own != QStringLiteral("absent")) {
            QVERIFY(QDir().mkpath(ownDir));
            QVERIFY(setMode(ownDir, own == QStringLiteral("other") ? 0700 : mode_t(own.toInt(nullptr, 8))));
            if (own == QStringLiteral("other") && ::chown(QFile::encodeName(ownDir).constData(), kOtherUser, kOtherUser) != 0)
                QSKIP("giving a folder to another user needs root");
        }
        // Both variables last until the function returns, early return included, and are put back
        // after the lock declared below them is destroyed.
        const EnvironmentVariable runtimeVariable("XDG_RUNTIME_DIR", runtimeValue);
        const EnvironmentVariable tmpVariable("TMPDIR", QFile::encodeName(tmp));

        QString error;
        const QString folder = privateRuntimeFolder(&error);
        QString socketError;
        const QString socket = CommandChannel::socketPath(&socketError);
        const SingleInstanceLock lock(QStringLiteral("Fotomaru-test"));
        if (expected == QStringLiteral("refused")) {
            QCOMPARE(folder, QString());
            QVERIFY2(error.contains(ownDir), qPrintable(error));
            QCOMPARE(socket, QString());
            QVERIFY(!socketError.isEmpty());
            // Having no folder is reported through whyUnavailable(), separately from a lock that
            // another instance holds.
            QVERIFY(!lock.heldByAnother());
            QVERIFY2(lock.whyUnavailable().contains(ownDir), qPrintable(lock.whyUnavailable()));
            return;
        }
        const QString wanted = expected == QStringLiteral("runtime") ? runtimeDir : ownDir;
        QCOMPARE(folder, wanted);
        QVERIFY(isPrivateFolder(folder));
        struct stat st {};
        // lstat does not follow links, so a link in the folder's place would be seen as itself.
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        // The socket and the lock lie there, side by side.
        QCOMPARE(QFileInfo(socket).path(), wanted);
        QVERIFY2(lock.whyUnavailable().isEmpty(), qPrintable(lock.whyUnavailable()));
        QVERIFY(QFileInfo::exists(wanted + QStringLiteral("/Fotomaru-test")));
    }

    // Another local user holds a file of the lock's name in a runtime folder
    // everyone may write into (XDG_RUNTIME_DIR=/tmp): that stops no start.
    void foreignLockInASharedFolderStopsNothing() {
        QTemporaryDir base;
        const QString shared = base.filePath(QStringLiteral("shared"));
        const QString tmp = base.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(shared) && QDir().mkpath(tmp));
        QVERIFY(setMode(shared, 01777));
        const QByteArray planted = QFile::encodeName(shared + QStringLiteral("/Fotomaru-test"));
        const int theirs = ::open(planted.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        QVERIFY(theirs >= 0);
        // Closing the only descriptor also releases the flock, so it stays open until the test
        // ends.
        const auto closeTheirs = qScopeGuard([theirs] { ::close(theirs); });
        ::fchmod(theirs, 0666);
        // Without root the test still goes on, because the held lock conflicts whoever owns the
        // file.
        if (::fchown(theirs, kOtherUser, kOtherUser) != 0)
            qWarning("the planted lock file stays this user's (not root)");
        // flock belongs to the open file description, so a separate open of this file conflicts
        // even within one process.
        QCOMPARE(::flock(theirs, LOCK_EX | LOCK_NB), 0);
        const EnvironmentVariable runtimeVariable("XDG_RUNTIME_DIR", QFile::encodeName(shared));
        const EnvironmentVariable tmpVariable("TMPDIR", QFile::encodeName(tmp));

        const SingleInstanceLock lock(QStringLiteral("Fotomaru-test"));
        QVERIFY(!lock.heldByAnother());
        QVERIFY2(lock.whyUnavailable().isEmpty(), qPrintable(lock.whyUnavailable()));
        const QString own = tmp + QStringLiteral("/fotomaru-%1").arg(::getuid());
        QVERIFY(QFileInfo::exists(own + QStringLiteral("/Fotomaru-test")));
        // A second start in the same session finds the first one's lock.
        const SingleInstanceLock second(QStringLiteral("Fotomaru-test"));
        // The first lock object is still alive here, which is what makes the second one find it
        // held.
        QVERIFY(second.heldByAnother());
        QString error;
        QCOMPARE(QFileInfo(CommandChannel::socketPath(&error)).path(), own);
    }
};

QTEST_GUILESS_MAIN(TestRuntimeFolder)
#include "test_runtimefolder.moc"
