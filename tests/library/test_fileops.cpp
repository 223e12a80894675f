// Moving files to the freedesktop trash (read back with trash-cli) and
// renaming without replacing, on real files.
#include "library/FileRename.h"
#include "platform/files/Trash.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// trash-list's lines, without the deletion time: the original paths.
QStringList trashListPaths() {
    QByteArray out;
    const int rc = TestSupport::run(QStringLiteral("trash-list"), {}, &out);
    // A failed run comes back as one entry holding its output, so a comparison against the
    // expected paths fails and shows the reason. Even a test that expects an empty trash cannot
    // take a broken trash-list for one.
    if (rc != 0)
        return {QStringLiteral("trash-list failed: ") + QString::fromUtf8(out)};
    QStringList paths;
    // Taking the third blank-separated field through to the end keeps blanks inside a path:
    // "2024-05-01 10:00:00 /x/a b.png" gives "/x/a b.png".
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        paths.append(line.section(QLatin1Char(' '), 2));  // "YYYY-MM-DD HH:MM:SS /path"
    return paths;
}

// Another program that puts its own entries into the trash's files folder: it
// makes "files/<name>" the moment a record "info/<name>.trashinfo" appears,
// as fast as it can, and never replaces anything itself.
class RacingTrashWriter {
public:
    // The trash's info folder must exist before construction, as inotify can only watch a path
    // that is there.
    explicit RacingTrashWriter(const QString& trash) : files_(QFile::encodeName(trash + QStringLiteral("/files"))) {
        // Non-blocking, so a read in run() cannot hang and keep made() waiting in join().
        fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        inotify_add_watch(fd_, QFile::encodeName(trash + QStringLiteral("/info")).constData(), IN_CREATE);
        // Started last: the thread uses fd_ and the watch at once, and records created after the
        // constructor returns are queued for it.
        thread_ = std::thread([this] { run(); });
    }
    // made() joins the thread first, so run() is no longer polling the descriptor when it is
    // closed.
    ~RacingTrashWriter() {
        made();
        ::close(fd_);
    }
    // The names it made, each holding "theirs".
    QStringList made() {
        // Ends the racing for good: the thread is joined before made_ is read, which is why the
        // list needs no lock. A second call, such as the destructor's, finds nothing to join and
        // returns the same names.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return made_;
    }

private:
    // Waits for new records and answers each with a file of the matching name, until stop_ is set.
    void run() {
        // The buffer is read through inotify_event pointers below, so it needs that type's
        // alignment.
        alignas(inotify_event) char buffer[4096];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 20 ms limit lets the loop notice stop_ even when no record appears.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            // One read can return several events. A failed read gives -1, and the signed
            // comparison then skips the loop.
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const QByteArray info(event->name);
                if (info.endsWith(".trashinfo")) {
                    // sizeof counts the closing null, hence the - 1: ten characters go, and "shot
                    // 1.png.trashinfo" becomes "shot 1.png".
                    const QByteArray name = info.chopped(int(sizeof(".trashinfo") - 1));
                    // O_EXCL makes the open fail if the name is already taken, so this writer
                    // cannot overwrite a file that was moved in first.
                    const int f = ::open((files_ + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                    if (f >= 0) {
                        (void)!::write(f, "theirs", 6);
                        ::close(f);
                        // Noted only when the file was really created here; a race lost to the
                        // mover leaves no name to check.
                        made_.append(QFile::decodeName(name));
                    }
                }
                // Events vary in length: the fixed header is followed by len bytes of padded name.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }
    QByteArray files_;
    int fd_ = -1;
    // Set by the test's thread while run() reads it, so it has to be atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    QStringList made_;
};

// The device number tells whether two paths lie on the same file system; a path that cannot be
// examined gives dev_t(-1).
dev_t deviceOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

}  // namespace

// Runs the trash and rename functions on real files. Qt Test calls init() and cleanup() around
// each test function and each data row, so every case starts with a new folder tree and no home
// trash yet.
class TestFileOps : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> root_;  // holds the data home and the image folders
    QString dataHome_;
    QString folder_;

private slots:
    void init() {
        root_ = std::make_unique<QTemporaryDir>();
        QVERIFY(root_->isValid());
        dataHome_ = root_->path() + QStringLiteral("/data");
        // The blank and the non-ASCII letters make the tests that work in this folder exercise
        // path encoding too.
        folder_ = root_->path() + QStringLiteral("/画像 フォルダ");
        QVERIFY(QDir().mkpath(dataHome_));
        QVERIFY(QDir().mkpath(folder_));
        // Set again for each case, which also undoes the change missingDataHomeIsMade() makes.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_));
    }
    // Runs even when a failed check or a skip has left the test early, so the immutable flag set
    // in failuresAreReported() is lifted here and not at the end of that test.
    void cleanup() {
        // Immutable leftovers would stop the temporary folder from going away.
        TestSupport::run(QStringLiteral("chattr"), {QStringLiteral("-R"), QStringLiteral("-i"), root_->path()});
        root_.reset();
    }

    void homeTrash_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("encodedName");  // how the record's Path spells the name
        // Percent-encoding works on the UTF-8 bytes, three for each of these characters: 全 is E5
        // 85 A8 and becomes %E5%85%A8.
        QTest::newRow("capture name") << "2024-05-01_10-00-00_500全画面.png"
                                      << QByteArray("2024-05-01_10-00-00_500%E5%85%A8%E7%94%BB%E9%9D%A2.png");
        QTest::newRow("blanks and percent") << "a b 100%.png" << QByteArray("a%20b%20100%25.png");
        QTest::newRow("hidden") << ".hidden.jpg" << QByteArray(".hidden.jpg");
        QTest::newRow("url syntax") << "a#b?c&d;e.jpg" << QByteArray("a%23b%3Fc%26d%3Be.jpg");
    }
    // Checks both halves of a trash entry, the file under files/ and its record under info/, then
    // has trash-list read the record independently.
    void homeTrash() {
        QFETCH(QString, name);
        QFETCH(QByteArray, encodedName);
        const QString path = folder_ + QLatin1Char('/') + name;
        TestSupport::putFile(path, "image bytes");

        const Trash::Outcome out = Trash::moveToTrash(path);
        QVERIFY2(out.moved, qPrintable(out.error));
        QVERIFY(!QFileInfo::exists(path));
        const QString trash = dataHome_ + QStringLiteral("/Trash");
        QCOMPARE(out.trashedAs, trash + QStringLiteral("/files/") + name);
        QCOMPARE(TestSupport::readFile(out.trashedAs), QByteArray("image bytes"));

        const QByteArray info = TestSupport::readFile(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        const QStringList lines = QString::fromUtf8(info).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The header, the Path and the DeletionDate, with empty lines left out of the count.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("[Trash Info]"));
        // The slash is exempt from encoding, so the folder separators stay readable while the
        // blank in the folder's name becomes %20.
        QCOMPARE(lines[1].toUtf8(), "Path=" + QUrl::toPercentEncoding(QFile::encodeName(folder_), "/") + '/' + encodedName);
        QVERIFY2(QRegularExpression(QStringLiteral("^DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                     .match(lines[2])
                     .hasMatch(),
                 qPrintable(lines[2]));

        // The trash is new for each row, so this entry must be the whole list, with its name
        // decoded back to the original.
        QCOMPARE(trashListPaths(), QStringList{path});
    }

    // Qt's own trash move silently drops the file into the current folder when
    // the data folder is missing; ours makes the folder.
    void missingDataHomeIsMade() {
        // Several levels are missing, so making just the last folder would not be enough.
        const QString deeper = root_->path() + QStringLiteral("/not/yet/there");
        qputenv("XDG_DATA_HOME", QFile::encodeName(deeper));
        const QString path = folder_ + QStringLiteral("/a.png");
        TestSupport::putFile(path, "x");
        const Trash::Outcome out = Trash::moveToTrash(path);
        QVERIFY2(out.moved, qPrintable(out.error));
        QVERIFY(out.trashedAs.startsWith(deeper + QStringLiteral("/Trash/files/")));
        QVERIFY(QFileInfo::exists(out.trashedAs));
        QCOMPARE(trashListPaths(), QStringList{path});
    }

    // Three files share one name, two of them from the same folder. Their contents "0", "1" and
    // "2" tell which one ended up where.
    void sameNameTwiceKeepsBoth() {
        const QString other = root_->path() + QStringLiteral("/other");
        QVERIFY(QDir().mkpath(other));
        const QStringList paths{folder_ + QStringLiteral("/shot.png"), other + QStringLiteral("/shot.png"),
                                folder_ + QStringLiteral("/shot.png")};
        QStringList trashed;
        for (int i = 0; i < paths.size(); ++i) {
            // Written right before its move, since the third path equals the first and is free
            // again only once the first file has gone.
            TestSupport::putFile(paths[i], QByteArray::number(i));
            const Trash::Outcome out = Trash::moveToTrash(paths[i]);
            QVERIFY2(out.moved, qPrintable(out.error));
            trashed.append(out.trashedAs);
        }
        QCOMPARE(trashed.size(), 3);
        // Three different names in the set mean no move landed on an earlier one.
        QCOMPARE(QSet<QString>(trashed.begin(), trashed.end()).size(), 3);
        for (int i = 0; i < trashed.size(); ++i) {
            QCOMPARE(TestSupport::readFile(trashed[i]), QByteArray::number(i));
            // Whatever is done to make a name unique has to leave the extension at the end.
            QVERIFY(trashed[i].endsWith(QStringLiteral(".png")));
        }
        // Both lists are sorted, so the order trash-list prints in does not matter; the path that
        // was trashed twice must appear twice.
        QStringList listed = trashListPaths();
        listed.sort();
        QStringList expected = paths;
        expected.sort();
        QCOMPARE(listed, expected);
    }

    // Another program makes trash entries while we move ours there: none of
    // its entries is ever replaced, and each of ours arrives whole with its record.
    void racingEntriesAreNeverReplaced() {
        // Both folders are made up front: the writer watches info/ and creates its files in
        // files/.
        const QString trash = dataHome_ + QStringLiteral("/Trash");
        QVERIFY(QDir().mkpath(trash + QStringLiteral("/files")));
        QVERIFY(QDir().mkpath(trash + QStringLiteral("/info")));
        RacingTrashWriter other(trash);
        constexpr int kMoves = 300;
        QStringList ours;
        for (int i = 0; i < kMoves; ++i) {
            const QString path = folder_ + QStringLiteral("/shot %1.png").arg(i);
            TestSupport::putFile(path, "ours " + QByteArray::number(i));
            const Trash::Outcome out = Trash::moveToTrash(path);
            // Losing a name to the other writer is no excuse; the move must still succeed under
            // some name.
            QVERIFY2(out.moved, qPrintable(out.error));
            ours.append(out.trashedAs);
        }
        // Stops the writer before anything is checked, so the files no longer change.
        const QStringList theirs = other.made();
        for (const QString& name : theirs)
            QCOMPARE(TestSupport::readFile(trash + QStringLiteral("/files/") + name), QByteArray("theirs"));
        for (int i = 0; i < kMoves; ++i) {
            QCOMPARE(TestSupport::readFile(ours[i]), "ours " + QByteArray::number(i));
            // The record is looked up by the name the file finally got, which may differ from its
            // original name.
            QVERIFY(QFileInfo::exists(trash + QStringLiteral("/info/") + QFileInfo(ours[i]).fileName() +
                                      QStringLiteral(".trashinfo")));
        }
        // The writer's files have no records, so exactly one listed entry per move also shows that
        // no record stayed behind for a name that was given up.
        QCOMPARE(trashListPaths().size(), kMoves);
    }

    void restoredByOtherTools() {
        const QString path = folder_ + QStringLiteral("/戻す 画像.png");
        TestSupport::putFile(path, "keep me");
        QVERIFY(Trash::moveToTrash(path).moved);
        QVERIFY(!QFileInfo::exists(path));
        // trash-restore lists what was trashed from this folder and asks which one.
        QProcess restore;
        restore.setWorkingDirectory(folder_);
        restore.start(QStringLiteral("trash-restore"), {});
        QVERIFY(restore.waitForStarted());
        // Picks entry 0, the only one in this new trash.
        restore.write("0\n");
        // End of input keeps trash-restore from waiting for a further answer.
        restore.closeWriteChannel();
        QVERIFY(restore.waitForFinished(30000));
        QCOMPARE(TestSupport::readFile(path), QByteArray("keep me"));
        // Restoring must take the record away as well as the file.
        QCOMPARE(trashListPaths(), QStringList{});
    }

    // The link itself is what moves: its target keeps its place and content, and the trashed entry
    // is still a link.
    void linkGoesNotItsTarget() {
        const QString target = folder_ + QStringLiteral("/real.png");
        const QString link = folder_ + QStringLiteral("/link.png");
        TestSupport::putFile(target, "real");
        QVERIFY(QFile::link(target, link));
        const Trash::Outcome out = Trash::moveToTrash(link);
        QVERIFY2(out.moved, qPrintable(out.error));
        QCOMPARE(TestSupport::readFile(target), QByteArray("real"));
        QVERIFY(QFileInfo(out.trashedAs).isSymLink());
    }

    void failuresAreReported_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("trash folder is a file") << "trash-is-file";
        QTest::newRow("trash files folder is a file") << "files-is-file";
        QTest::newRow("file is missing") << "missing";
        QTest::newRow("file is immutable") << "immutable";
        QTest::newRow("image folder is immutable") << "folder-immutable";
    }
    // Each row blocks the move in its own way, then the same checks apply: an error is reported,
    // the file is intact and no record remains.
    void failuresAreReported() {
        QFETCH(QString, how);
        const QString trash = dataHome_ + QStringLiteral("/Trash");
        const QString path = folder_ + QStringLiteral("/stays.png");
        if (how != QStringLiteral("missing"))
            TestSupport::putFile(path, "stays");
        if (how == QStringLiteral("trash-is-file")) {
            TestSupport::putFile(trash, "not a folder");
        } else if (how == QStringLiteral("files-is-file")) {
            // With info/ usable and files/ blocked, a record can be written before the move fails,
            // which is the case the last check is about.
            QVERIFY(QDir().mkpath(trash + QStringLiteral("/info")));
            TestSupport::putFile(trash + QStringLiteral("/files"), "not a folder");
        } else if (how == QStringLiteral("immutable") || how == QStringLiteral("folder-immutable")) {
            // An immutable file cannot be renamed, and an immutable folder cannot lose an entry,
            // so both stop the move at the source.
            const QString locked = how == QStringLiteral("immutable") ? path : folder_;
            if (TestSupport::run(QStringLiteral("chattr"), {QStringLiteral("+i"), locked}) != 0)
                QSKIP("this file system has no immutable flag");
        }
        const Trash::Outcome out = Trash::moveToTrash(path);
        QVERIFY(!out.moved);
        QVERIFY(!out.error.isEmpty());
        if (how != QStringLiteral("missing"))
            QCOMPARE(TestSupport::readFile(path), QByteArray("stays"));
        // No record is left behind for a file that never arrived.
        const QDir info(trash + QStringLiteral("/info"));
        // In the row where the trash itself is a file there is no info folder to look into.
        if (info.exists())
            QCOMPARE(info.entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

    // A file on another file system goes to that volume's own trash, which trash-cli finds too.
    void otherFileSystemUsesItsOwnTrash() {
        const QString shm = QStringLiteral("/dev/shm");
        // On the same device the file would belong in the home trash, and the test would show
        // nothing.
        if (!QFileInfo(shm).isDir() || !QFileInfo(shm).isWritable() || deviceOf(shm) == deviceOf(dataHome_))
            QSKIP("no writable second file system here");
        QTemporaryDir volumeFolder(shm + QStringLiteral("/fotomaru-trash-test-XXXXXX"));
        QVERIFY(volumeFolder.isValid());
        const QString topTrash = shm + QStringLiteral("/.Trash-") + QString::number(::getuid());
        // This trash is shared with the user's other programs, so the folder is removed below only
        // if the test caused it.
        const bool hadTopTrash = QFileInfo::exists(topTrash);
        const QString path = volumeFolder.path() + QStringLiteral("/vol shot.png");
        TestSupport::putFile(path, "on another volume");

        const Trash::Outcome out = Trash::moveToTrash(path);
        QVERIFY2(out.moved, qPrintable(out.error));
        // An older entry may already hold the name "vol shot.png", so the record is found through
        // the name actually given.
        const QString name = QFileInfo(out.trashedAs).fileName();
        const QString infoPath = topTrash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
        const QByteArray info = TestSupport::readFile(infoPath);
        // Listed before the tidying, which removes the entry. The checks come after it because a
        // failed one returns at once and would leave files on the volume.
        const QStringList listed = trashListPaths();
        // Tidy the shared volume before checking.
        QFile::remove(out.trashedAs);
        QFile::remove(infoPath);
        if (!hadTopTrash)
            QDir(topTrash).removeRecursively();

        QVERIFY(out.trashedAs.startsWith(topTrash + QStringLiteral("/files/")));
        // The record's path is relative to the volume's top folder.
        const QByteArray relative = QFile::encodeName(path.mid(shm.size() + 1));
        // The line breaks on both sides make the whole Path line match. "/dev/shm" has 8
        // characters, so mid(9) drops it with its slash, leaving "fotomaru-trash-test-.../vol
        // shot.png" with the blank as %20.
        QVERIFY2(info.contains("\nPath=" + QUrl::toPercentEncoding(relative, "/") + '\n'), info.constData());
        // Other entries may be on the volume or elsewhere, so the path only has to be among those
        // listed.
        QVERIFY2(listed.contains(path), qPrintable(listed.join(QLatin1Char('\n'))));
        // The file must not have been copied across into the home trash.
        QVERIFY(!QDir(dataHome_ + QStringLiteral("/Trash/files")).exists() ||
                QDir(dataHome_ + QStringLiteral("/Trash/files")).isEmpty());
    }

    void renameNeverReplaces_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("free name") << "a.png" << "new.png" << true;
        QTest::newRow("no extension") << "a.png" << "plain" << true;
        QTest::newRow("taken name") << "a.png" << "b.png" << false;
        QTest::newRow("taken by a folder") << "a.png" << "dir" << false;
        QTest::newRow("source gone") << "gone.png" << "new.png" << false;
        QTest::newRow("into a missing folder") << "a.png" << "nowhere/new.png" << false;
    }
    // Every row starts with a.png, b.png and the folder dir, so a refused rename can be checked
    // for leaving all three as they were.
    void renameNeverReplaces() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, renamed);
        TestSupport::putFile(folder_ + QStringLiteral("/a.png"), "A");
        TestSupport::putFile(folder_ + QStringLiteral("/b.png"), "B");
        QVERIFY(QDir(folder_).mkdir(QStringLiteral("dir")));
        const QString src = folder_ + QLatin1Char('/') + from;
        const QString dst = folder_ + QLatin1Char('/') + to;
        QCOMPARE(FileRename::renameNoReplace(src, dst), renamed);
        if (renamed) {
            QVERIFY(!QFileInfo::exists(src));
            // The contents "A" and "B" show which file is which, not just that a file exists under
            // the name.
            QCOMPARE(TestSupport::readFile(dst), QByteArray("A"));
            QCOMPARE(TestSupport::readFile(folder_ + QStringLiteral("/b.png")), QByteArray("B"));
        } else {
            QCOMPARE(TestSupport::readFile(folder_ + QStringLiteral("/a.png")), QByteArray("A"));
            QCOMPARE(TestSupport::readFile(folder_ + QStringLiteral("/b.png")), QByteArray("B"));
            QVERIFY(QFileInfo(folder_ + QStringLiteral("/dir")).isDir());
        }
    }
};

// A main without a GUI application, so these tests need no display.
QTEST_GUILESS_MAIN(TestFileOps)
#include "test_fileops.moc"
