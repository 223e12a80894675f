// The settings file cannot be written: it lost its write bit, it is immutable,
// its folder is immutable or mounted read-only. A click that changes a setting
// shows the settings file's error, the file keeps its old content, the control
// keeps the user's choice, captures go on; once the fault is gone the next
// click is stored.
#include "FaultFixtures.h"

#include "platform/HandlerGuard.h"
#include "support/CaptureByLabel.h"
#include "support/FormFixture.h"

#include <QCheckBox>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

using namespace Faults;

// Each row starts the form on a good settings file, breaks the file or its folder, clicks,
// captures, then undoes the fault and clicks again. The order matters: the snapshots taken before
// the fault are what the later checks compare with.
class TestSettingsFaults : public QObject {
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before it creates the application object, so this comes before any
    // row mounts something.
    static void initMain() { PrivateMounts::enter(); }

private slots:
    void settingsCannotBeWritten_data() {
        QTest::addColumn<QString>("fault");
        // This row has no skip for root: a missing write bit must stop the save even for a user
        // whom the system would let write.
        QTest::newRow("no write bit") << "mode";
        QTest::newRow("file immutable") << "immutable-file";
        QTest::newRow("folder immutable") << "immutable-folder";
        QTest::newRow("folder mounted read-only") << "readonly-folder";
    }
    void settingsCannotBeWritten() {
        QFETCH(QString, fault);
        // The images get a folder of their own outside the install folder, so captures can still
        // save while the install folder is locked.
        QTemporaryDir imagesDir;
        const QString images = imagesDir.path();
        // The setting starts at 0 so that checking the box below is a real change; setChecked
        // emits nothing when the state stays the same.
        FormFixture f({QStringLiteral("Folder=") + images, QStringLiteral("ToClipboard3Enabled=0")}, {}, false);
        const QString settings = f.install().settingsPath();
        const QByteArray old = TestSupport::readFile(settings);
        const QStringList installed = entries(f.install().dir());
        f.dialogs().clear();

        // Declared after the fixture, so when a failed check or a skip returns early these are
        // destroyed before it.
        std::unique_ptr<Immutable> immutable;
        std::unique_ptr<ReadOnlyMount> readOnly;
        if (fault == "mode") {
            QCOMPARE(::chmod(QFile::encodeName(settings).constData(), 0444), 0);
        } else if (fault.startsWith("immutable")) {
            // Both immutable rows come through here; the name decides whether the file or its
            // folder is locked.
            immutable = std::make_unique<Immutable>(fault == "immutable-file" ? settings : f.install().dir());
            if (!immutable->ok())
                QSKIP("the immutable flag needs root and a file system that has it");
        } else if (fault == "readonly-folder") {
            readOnly = std::make_unique<ReadOnlyMount>(f.install().dir());
            if (!readOnly->ok())
                QSKIP("a read-only bind mount needs root");
        }

        controlOf<QCheckBox>(f.form(), "cb_Key3_ToClipboard")->setChecked(true);
        QCOMPARE(f.dialogs().messages, QStringList());
        QCOMPARE(f.dialogs().errors.size(), 1);
        QVERIFY2(f.dialogs().errors.first().startsWith(QStringLiteral("設定ファイルを保存できません")),
                 qPrintable(f.dialogs().errors.first()));
        QCOMPARE(TestSupport::readFile(settings), old);
        QVERIFY(controlOf<QCheckBox>(f.form(), "cb_Key3_ToClipboard")->isChecked());
        // The same names as before the fault: the failed save left no extra file in the install
        // folder.
        QCOMPARE(entries(f.install().dir()), installed);

        // Captures do not need the settings file.
        f.dialogs().clear();
        f.imageLibrary().useFolder(images);
        const QString captureAs = QStringLiteral("全画面(キー)");
        runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), captureAs); });
        QCOMPARE(f.dialogs().all, QStringList());
        QCOMPARE(entries(images).size(), 1);

        // Only the pointer that belongs to this row's fault is set; the other stays null.
        if (immutable)
            immutable->release();
        if (readOnly)
            readOnly->release();
        if (fault == "mode")
            QCOMPARE(::chmod(QFile::encodeName(settings).constData(), 0644), 0);
        // The box is still checked from the failed click, so checking it again would change
        // nothing. Unchecking first makes both calls real changes, and the last one must leave 1
        // in the file.
        controlOf<QCheckBox>(f.form(), "cb_Key3_ToClipboard")->setChecked(false);
        controlOf<QCheckBox>(f.form(), "cb_Key3_ToClipboard")->setChecked(true);
        QCOMPARE(f.dialogs().all, QStringList());
        QCOMPARE(f.setting(QStringLiteral("ToClipboard3Enabled")), QStringLiteral("1"));
        QCOMPARE(f.setting(QStringLiteral("Folder")), images);
        QCOMPARE(entries(f.install().dir()), installed);
    }
};

QTEST_MAIN(TestSettingsFaults)
#include "test_settingsfaults.moc"
