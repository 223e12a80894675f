// The size cap cannot move images to the trash: the home trash is unusable, or
// the image folder lies on another file system whose own trash cannot be made.
// Captures go on and save their images, the cap moves nothing and loses
// nothing and tells so once, and once the trash works the next capture's cap moves the oldest
// images there whole, each with its record.
#include "FaultFixtures.h"

#include "platform/HandlerGuard.h"
#include "app/widgets/ImageListWidget.h"
#include "support/CaptureByLabel.h"
#include "support/FormFixture.h"

#include <QtTest>

#include <memory>

using namespace Faults;

namespace {
const QString kWholeKey = QStringLiteral("全画面(キー)");
}  // namespace

class TestTrashFaults : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dataHome_;

public:
    static void initMain() { PrivateMounts::enter(); }

private slots:
    void init() {
        dataHome_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_->path()));
    }
    void cleanup() {
        TestSupport::run(QStringLiteral("chattr"), {QStringLiteral("-R"), QStringLiteral("-i"), dataHome_->path()});
        dataHome_.reset();
    }

    void trashCannotTakeTheImage_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("home trash is a file") << "home-file";
        QTest::newRow("home trash records immutable") << "home-immutable";
        QTest::newRow("other file system, its trash is a file") << "volume-file";
    }
    void trashCannotTakeTheImage() {
        QFETCH(QString, fault);
        std::unique_ptr<SmallDisk> disk;
        QTemporaryDir local;
        QString top = local.path();
        if (fault.startsWith("volume")) {
            disk = std::make_unique<SmallDisk>(64 * 1024 * 1024);
            if (!disk->ok())
                QSKIP("mounting another file system needs root");
            top = disk->path();
        }
        const QString images = top + QStringLiteral("/images");
        QVERIFY(QDir().mkpath(images));
        const QString homeTrash = dataHome_->path() + QStringLiteral("/Trash");
        const QString trash = fault.startsWith("volume") ? top + QStringLiteral("/.Trash-%1").arg(::getuid()) : homeTrash;

        std::unique_ptr<Immutable> immutable;
        if (fault == "home-file" || fault == "volume-file") {
            QFile blocker(trash);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else if (fault == "home-immutable") {
            QVERIFY(QDir().mkpath(homeTrash + QStringLiteral("/info")));
            QVERIFY(QDir().mkpath(homeTrash + QStringLiteral("/files")));
            immutable = std::make_unique<Immutable>(homeTrash + QStringLiteral("/info"));
            if (!immutable->ok())
                QSKIP("the immutable flag needs root and a file system that has it");
        }

        // A cap of 0 MB: every capture wants every image gone.
        FormFixture f({QStringLiteral("Folder=") + images, QStringLiteral("FolderCapacityEnabled=1"),
                       QStringLiteral("FolderCapacitySize=0")},
                      {}, false);
        const QString captureAs = kWholeKey;
        f.dialogs().clear();
        QMap<QString, QByteArray> saved;
        for (int i = 1; i <= 2; ++i) {
            QTest::qWait(5);
            runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), captureAs); });
            // The trash's failure is not the capture's: the image is saved, and
            // the cap's failure is told once, at the first capture only.
            QCOMPARE(f.dialogs().errors, QStringList());
            QCOMPARE(f.dialogs().messages.size(), 1);
            QVERIFY2(f.dialogs().messages.first().startsWith(QStringLiteral("画像サイズ合計管理")),
                     qPrintable(f.dialogs().messages.first()));
            QCOMPARE(entries(images).size(), i);
            QCOMPARE(controlOf<ImageListWidget>(f.form(), "lb_PicList")->count(), i);
        }
        for (const QString& name : entries(images)) {
            QVERIFY2(ImageDecode::isWhole(images + QLatin1Char('/') + name), qPrintable(name));
            saved.insert(name, TestSupport::readFile(images + QLatin1Char('/') + name));
        }

        // The trash works again: the next capture's cap empties the folder into it.
        if (immutable)
            immutable->release();
        if (fault.endsWith("file"))
            QVERIFY(QFile::remove(trash));
        QTest::qWait(5);
        f.dialogs().clear();
        runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), captureAs); });
        QCOMPARE(f.dialogs().all, QStringList());
        QCOMPARE(entries(images), QStringList());
        QCOMPARE(controlOf<ImageListWidget>(f.form(), "lb_PicList")->count(), 0);
        const QStringList trashed = entries(trash + QStringLiteral("/files"));
        QCOMPARE(trashed.size(), 3);
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            QCOMPARE(TestSupport::readFile(trash + QStringLiteral("/files/") + it.key()), it.value());
        for (const QString& name : trashed) {
            QVERIFY2(ImageDecode::isWhole(trash + QStringLiteral("/files/") + name), qPrintable(name));
            QVERIFY(QFile::exists(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo")));
        }
    }
};

QTEST_MAIN(TestTrashFaults)
#include "test_trashfaults.moc"
