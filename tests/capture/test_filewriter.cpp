// Writing image files: temporary name, flush, rename; nothing half-written left.
#include "platform/FotomaruError.h"
#include "capture/SafeFileWriter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
// Every entry of a folder, hidden ones included.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// Runs the write and returns the error's text ("" when it succeeded).
QString writeError(const QString& path, const QByteArray& bytes) {
    try {
        writeFileSafely(path, bytes);
    } catch (const FotomaruError& e) {
        return e.message();
    }
    return {};
}
const QString kName = QStringLiteral("2021-07-04_21-05-09_007_全画面(キー).png");
}  // namespace

class TestFileWriter : public QObject {
    Q_OBJECT
private slots:
    void writesAndKeepsTheEarlierFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(kName);
        writeFileSafely(path, "first");
        QCOMPARE(TestSupport::readFile(path), QByteArray("first"));
        // The same name again (two captures in one millisecond): both are kept.
        const QString second = dir.filePath(QStringLiteral("2021-07-04_21-05-09_007_全画面(キー)_2.png"));
        writeFileSafely(path, "second, longer");
        QCOMPARE(TestSupport::readFile(path), QByteArray("first"));
        QCOMPARE(TestSupport::readFile(second), QByteArray("second, longer"));
        QCOMPARE(entries(dir.path()), (QStringList{kName, QFileInfo(second).fileName()}));
        // Readable by others as any new file (the umask decides), not a private temp file.
        const mode_t mask = umask(0);
        umask(mask);
        for (const QString& written : {path, second}) {
            struct stat st {};
            QCOMPARE(stat(QFile::encodeName(written).constData(), &st), 0);
            QCOMPARE(st.st_mode & 0777, 0666 & ~mask);
        }
    }

    // A 4K picture's file is written in many pieces: every byte arrives, in order.
    void largeFileArrivesWhole() {
        QTemporaryDir dir;
        const QString path = dir.filePath(kName);
        QByteArray bytes(5 * 1024 * 1024 + 12345, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 2654435761u) >> 13);
        writeFileSafely(path, bytes);
        QCOMPARE(TestSupport::readFile(path), bytes);
    }

    // A name that is taken, by whatever kind of entry, is never replaced: the
    // image gets the next free "_2", "_3"... before its extension.
    void takenNameIsNeverReplaced_data() {
        QTest::addColumn<QStringList>("taken");  // "name" a file, "name/" a folder, "name@" a dangling link
        QTest::addColumn<QString>("written");
        const QString two = QStringLiteral("2021-07-04_21-05-09_007_全画面(キー)_2.png");
        QTest::newRow("by a file") << QStringList{kName} << two;
        QTest::newRow("by a folder") << QStringList{kName + QLatin1Char('/')} << two;
        QTest::newRow("by a link to nowhere") << QStringList{kName + QLatin1Char('@')} << two;
        QTest::newRow("the second name taken too") << QStringList{kName, two}
                                                   << QStringLiteral("2021-07-04_21-05-09_007_全画面(キー)_3.png");
        QTest::newRow("only the second name taken") << QStringList{two} << kName;
        QTest::newRow("dots in the label") << QStringList{QStringLiteral("a.b.c.jpg")} << QStringLiteral("a.b.c_2.jpg");
    }
    void takenNameIsNeverReplaced() {
        QFETCH(QStringList, taken);
        QFETCH(QString, written);
        QTemporaryDir dir;
        // The entry's path and its kind ('/' a folder, '@' a link, else a file).
        auto place = [&](const QString& entry) {
            const bool marked = entry.endsWith(QLatin1Char('/')) || entry.endsWith(QLatin1Char('@'));
            return std::pair{dir.filePath(marked ? entry.chopped(1) : entry), marked ? entry.back() : QChar()};
        };
        for (const QString& entry : taken) {
            const auto [path, kind] = place(entry);
            if (kind == QLatin1Char('/'))
                QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
            else if (kind == QLatin1Char('@'))
                QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), path));
            else
                writeAll(path, "earlier capture");
        }
        const QString wanted = written.startsWith(QStringLiteral("a.b")) ? QStringLiteral("a.b.c.jpg") : kName;
        writeFileSafely(dir.filePath(wanted), "new image");
        QCOMPARE(TestSupport::readFile(dir.filePath(written)), QByteArray("new image"));
        for (const QString& entry : taken) {
            const auto [path, kind] = place(entry);
            if (kind == QLatin1Char('/'))
                QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
            else if (kind == QLatin1Char('@'))
                QVERIFY(QFileInfo(path).isSymLink());
            else
                QCOMPARE(TestSupport::readFile(path), QByteArray("earlier capture"));
        }
        QCOMPARE(entries(dir.path()).size(), taken.size() + 1);
    }

    // The image list shows *.png and *.jpg in any case, hidden files included:
    // the temporary name must never look like one.
    void temporaryNameIsNeverListed_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("png") << kName;
        QTest::newRow("upper case") << QStringLiteral("A.PNG");
        QTest::newRow("mixed jpg") << QStringLiteral("b.JpG");
    }
    void temporaryNameIsNeverListed() {
        QFETCH(QString, name);
        const QString temp = temporaryNameFor(QStringLiteral("/some/folder/") + name);
        QCOMPARE(QFileInfo(temp).path(), QStringLiteral("/some/folder"));
        QVERIFY(QFileInfo(temp).fileName().startsWith(QLatin1Char('.')));
        QVERIFY(!temp.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive));
        QVERIFY(!temp.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive));
        QVERIFY(temp != temporaryNameFor(QStringLiteral("/some/folder/") + name));
    }

    // Each way of failing: a clear error naming the file and the reason, no
    // stray temporary file, and an older file of the same name kept whole.
    void failures_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("size");
        QTest::newRow("folder vanished") << "vanished" << QStringLiteral("見つかりません") << 20000;
        QTest::newRow("folder is a file") << "file" << QStringLiteral("見つかりません") << 20000;
        QTest::newRow("disk limit reached") << "limit" << QStringLiteral("大きすぎます") << 20000;
        // The first pieces of a larger file were written before the limit.
        QTest::newRow("disk limit reached later") << "limit" << QStringLiteral("大きすぎます") << 600000;
    }
    void failures() {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        QFETCH(int, size);
        QTemporaryDir root;
        QString folder = root.filePath(QStringLiteral("images"));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray bytes(size, 'x');
        QString expectLeft;  // what the folder holds afterwards
        if (how == "vanished") {
            QVERIFY(QDir(folder).removeRecursively());
        } else if (how == "file") {
            folder = root.filePath(QStringLiteral("plain-file"));
            writeAll(folder, "not a folder");
        } else if (how == "limit") {
            writeAll(folder + QLatin1Char('/') + kName, "old image");
            expectLeft = kName;
        }
        const QString path = folder + QLatin1Char('/') + kName;

        QString error;
        if (how == "limit") {
            // A file-size limit stands in for a full disk (root ignores permissions).
            rlimit saved{};
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit small = saved;
            small.rlim_cur = rlim_t(size / 2);
            auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            error = writeError(path, bytes);
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, oldHandler);
        } else {
            error = writeError(path, bytes);
        }
        QVERIFY2(!error.isEmpty(), "the write reported success");
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        if (QFileInfo(folder).isDir())
            QCOMPARE(entries(folder), expectLeft.isEmpty() ? QStringList() : QStringList{expectLeft});
        if (how == "limit")
            QCOMPARE(TestSupport::readFile(path), QByteArray("old image"));
    }
};

QTEST_GUILESS_MAIN(TestFileWriter)
#include "test_filewriter.moc"
