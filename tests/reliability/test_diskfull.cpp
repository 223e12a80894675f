// A full disk, for real: a small file system mounted for the test and filled up.
// A capture, a settings write or the autostart entry that does not fit fails
// with a clear message, loses nothing written before, leaves no half-written
// file, and works again once there is room.
#include "FaultFixtures.h"

#include "app/AppPaths.h"
#include "platform/HandlerGuard.h"
#include "app/widgets/ImageListWidget.h"
#include "integration/AutostartEntry.h"
#include "support/CaptureByLabel.h"
#include "support/FormFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QtTest>

using namespace Faults;

namespace {
const QString kWholeKey = QStringLiteral("全画面(キー)");
const QString kDiskFull = QStringLiteral("ディスクの空き容量が足りません");
}  // namespace

class TestDiskFull : public QObject {
    Q_OBJECT
public:
    static void initMain() { PrivateMounts::enter(); }

private slots:
    void captureOnAFullDisk_data() {
        QTest::addColumn<int>("formatIndex");
        QTest::newRow("PNG") << 0;
        QTest::newRow("JPG") << 1;
    }
    void captureOnAFullDisk() {
        QFETCH(int, formatIndex);
        SmallDisk disk(4 * 1024 * 1024);
        if (!disk.ok())
            QSKIP("mounting a small file system needs root");
        const QString images = disk.path() + QStringLiteral("/images");
        QVERIFY(QDir().mkpath(images));
        FormFixture f(QStringList(), {}, false);
        f.imageLibrary().useFolder(images);
        const QString captureAs = kWholeKey;
        controlOf<QComboBox>(f.form(), "cb_PNGorJPG")->setCurrentIndex(formatIndex);

        runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), captureAs); });
        QCOMPARE(f.dialogs().all, QStringList());
        const QStringList first = entries(images);
        QCOMPARE(first.size(), 1);
        const QByteArray firstBytes = TestSupport::readFile(images + QLatin1Char('/') + first.first());

        QVERIFY(disk.fill());
        runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), captureAs); });
        QCOMPARE(f.dialogs().errors.size(), 1);
        QVERIFY2(f.dialogs().errors.first().contains(kDiskFull), qPrintable(f.dialogs().errors.first()));
        // The earlier image is whole, nothing half-written is left, the list still shows it.
        QCOMPARE(entries(images), first);
        QCOMPARE(TestSupport::readFile(images + QLatin1Char('/') + first.first()), firstBytes);
        QCOMPARE(controlOf<ImageListWidget>(f.form(), "lb_PicList")->count(), 1);

        disk.makeRoom();
        f.dialogs().clear();
        QTest::qWait(5);  // a new millisecond: a new name
        runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), captureAs); });
        QCOMPARE(f.dialogs().all, QStringList());
        const QStringList after = entries(images);
        QCOMPARE(after.size(), 2);
        for (const QString& name : after)
            QVERIFY2(ImageDecode::isWhole(images + QLatin1Char('/') + name), qPrintable(name));
        QCOMPARE(controlOf<ImageListWidget>(f.form(), "lb_PicList")->count(), 2);
    }

    // The settings file on a full disk: the write fails with its message, the
    // file keeps its old content, the check box keeps the user's choice; with
    // room again the next click is stored.
    void settingsOnAFullDisk() {
        SmallDisk disk(1024 * 1024);
        if (!disk.ok())
            QSKIP("mounting a small file system needs root");
        // The program acts as if it were installed on the small disk.
        FormFixture::Options options;
        options.show = false;
        options.executablePath = disk.path() + QStringLiteral("/Fotomaru");
        FormFixture f(options);
        const QString settings = AppPaths::settingsFilePathFor(options.executablePath);
        const QByteArray old = "\xEF\xBB\xBF[System]\r\nToClipboard1Enabled=0\r\nX=5\r\n\r\n";
        {
            QFile file(settings);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        QVERIFY(disk.fill());
        f.dialogs().clear();
        controlOf<QCheckBox>(f.form(), "cb_Key1_ToClipboard")->setChecked(true);
        QCOMPARE(f.dialogs().errors.size(), 1);
        QVERIFY2(f.dialogs().errors.first().contains(QStringLiteral("設定ファイルを保存できません")),
                 qPrintable(f.dialogs().errors.first()));
        QCOMPARE(TestSupport::readFile(settings), old);
        QVERIFY(controlOf<QCheckBox>(f.form(), "cb_Key1_ToClipboard")->isChecked());
        QCOMPARE(entries(disk.path()), (QStringList{QStringLiteral(".filler"), QFileInfo(settings).fileName()}));

        disk.makeRoom();
        f.dialogs().clear();
        controlOf<QCheckBox>(f.form(), "cb_Key1_ToClipboard")->setChecked(false);
        controlOf<QCheckBox>(f.form(), "cb_Key1_ToClipboard")->setChecked(true);
        QCOMPARE(f.dialogs().all, QStringList());
        QCOMPARE(TestSupport::readFile(settings), QByteArray("\xEF\xBB\xBF[System]\r\nToClipboard1Enabled=1\r\nX=5\r\n\r\n"));
        QCOMPARE(entries(disk.path()), QStringList{QFileInfo(settings).fileName()});
    }

    // The autostart entry on a full disk: the write fails with its message and
    // the entry that was there stays whole.
    void autostartEntryOnAFullDisk() {
        SmallDisk disk(1024 * 1024);
        if (!disk.ok())
            QSKIP("mounting a small file system needs root");
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(disk.path()));
        Autostart::writeEntry(QStringLiteral("/old place/Fotomaru"));
        const QByteArray old = TestSupport::readFile(Autostart::entryPath());
        QVERIFY(disk.fill());
        QString error;
        try {
            Autostart::writeEntry(QStringLiteral("/new place/Fotomaru"));
        } catch (const FotomaruError& e) {
            error = e.message();
        }
        QVERIFY2(error.startsWith(QStringLiteral("自動実行の設定を保存できません")), qPrintable(error));
        QCOMPARE(TestSupport::readFile(Autostart::entryPath()), old);
        QVERIFY(Autostart::entryEnabled());
        QCOMPARE(entries(disk.path() + QStringLiteral("/autostart")), QStringList{Autostart::kEntryFileName});
        disk.makeRoom();
        Autostart::writeEntry(QStringLiteral("/new place/Fotomaru"));
        QCOMPARE(QString::fromUtf8(TestSupport::readFile(Autostart::entryPath())),
                 Autostart::entryText(QStringLiteral("/new place/Fotomaru")));
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }
};

QTEST_MAIN(TestDiskFull)
#include "test_diskfull.moc"
