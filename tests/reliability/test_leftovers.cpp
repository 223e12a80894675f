// What an image write cut short by a crash leaves behind: a hidden temporary
// file that the list never shows. The first count of a folder clears away such
// files once they are old, and nothing else.
#include "FaultFixtures.h"

#include "app/widgets/ImageListWidget.h"
#include "capture/SafeFileWriter.h"
#include "support/FormFixture.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Faults;

namespace {

// The name shape that counts as a leftover: a leading dot, an image name ending in .png or .jpg, a
// lower-case random part and .part. The rows that must survive on their name alone each break one
// piece of this shape.
const QString kStale = QStringLiteral(".2024-06-01_10-00-00_000_固定範囲(タイマー).png.3k9x2a.part");

// Makes an entry and sets its time `hoursAgo` back.
void make(const QString& dir, const QString& name, const QString& kind, int hoursAgo) {
    // A failed check in here returns from make only, so the calling test records the failure and
    // still runs on.
    const QString path = dir + QLatin1Char('/') + name;
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "link") {
        QVERIFY(QFile::link(dir + QStringLiteral("/target.png"), path));
    } else {
        // The file closes at the end of this block, before the time is set below. A flush after
        // that would move the modification time back to now.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("partial");
    }
    // Access and modification time both move back, so 2 hours means 7200 seconds before now.
    const timespec times[2] = {{::time(nullptr) - hoursAgo * 3600, 0}, {::time(nullptr) - hoursAgo * 3600, 0}};
    // Without AT_SYMLINK_NOFOLLOW the time would land on target.png, and the link would survive
    // for being new instead of for being a link.
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

}  // namespace

class TestLeftovers : public QObject {
    Q_OBJECT
private slots:
    void onlyOldTemporaryFilesGo_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("hoursAgo");
        QTest::addColumn<bool>("removed");
        QTest::newRow("old temporary PNG") << kStale << "file" << 2 << true;
        QTest::newRow("old temporary JPG") << ".a.jpg.z0.part" << "file" << 30 << true;
        // Same name and kind as the first row, so only the age of zero hours saves it.
        QTest::newRow("a write in progress") << kStale << "file" << 0 << false;
        QTest::newRow("not hidden") << "a.png.3k9x2a.part" << "file" << 2 << false;
        QTest::newRow("no random part") << ".a.png.part" << "file" << 2 << false;
        QTest::newRow("other extension") << ".a.gif.3k9x2a.part" << "file" << 2 << false;
        QTest::newRow("upper-case random part") << ".a.png.3K9X.part" << "file" << 2 << false;
        QTest::newRow("an image") << "a.png" << "file" << 2 << false;
        QTest::newRow("hidden image") << ".a.png" << "file" << 2 << false;
        // Here and in the link row the name and the age both qualify; only the kind of entry keeps
        // them.
        QTest::newRow("folder of that name") << kStale << "folder" << 2 << false;
        QTest::newRow("link of that name") << kStale << "link" << 2 << false;
    }
    void onlyOldTemporaryFilesGo() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(int, hoursAgo);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        // At five hours target.png is older than files that do get removed, so it survives by its
        // name and not by its age.
        make(dir.path(), QStringLiteral("target.png"), QStringLiteral("file"), 5);
        make(dir.path(), name, kind, hoursAgo);
        QCOMPARE(removeStaleTemporaryFiles(dir.path()), removed ? 1 : 0);
        // exists() follows links and would report a dangling one as missing, so the link itself is
        // asked for too.
        QCOMPARE(QFileInfo::exists(dir.path() + QLatin1Char('/') + name) ||
                     QFileInfo(dir.path() + QLatin1Char('/') + name).isSymLink(),
                 !removed);
        QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/target.png")));
    }

    // At start-up the program's first count tidies its image folder; the images stay.
    void startUpTidiesTheFolder() {
        QTemporaryDir images;
        make(images.path(), kStale, QStringLiteral("file"), 3);
        make(images.path(), QStringLiteral("2024-06-01_10-00-00_000_固定範囲(タイマー).png"), QStringLiteral("file"), 3);
        // The folder has to be filled before this line, because the first count runs while the
        // fixture is being built.
        FormFixture f({QStringLiteral("Folder=") + images.path()}, {}, false);
        QCOMPARE(entries(images.path()), QStringList{QStringLiteral("2024-06-01_10-00-00_000_固定範囲(タイマー).png")});
        QCOMPARE(controlOf<ImageListWidget>(f.form(), "lb_PicList")->count(), 1);
    }
};

QTEST_MAIN(TestLeftovers)
#include "test_leftovers.moc"
