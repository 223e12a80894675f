// The image folder goes wrong between two captures: it vanishes, a file takes
// its place, it becomes immutable, or it is mounted read-only. The capture in
// between says so clearly, the images saved before stay whole, nothing
// half-written is left, and the next capture after the fault is gone saves again.
#include "FaultFixtures.h"

#include "platform/HandlerGuard.h"
#include "app/widgets/ImageListWidget.h"
#include "capture/CaptureMessages.h"
#include "support/CaptureByLabel.h"
#include "support/FormFixture.h"

#include <QtTest>

#include <memory>

using namespace Faults;

namespace {
const QString kWholeKey = QStringLiteral("全画面(キー)");
}  // namespace

class TestFolderFaults : public QObject {
    Q_OBJECT
public:
    static void initMain() { PrivateMounts::enter(); }

private slots:
    void faultBetweenCaptures_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");  // shown with the folder check
        QTest::addColumn<QString>("error");    // or: part of the error of the failed write
        QTest::newRow("folder removed") << "removed" << CaptureMessages::folderMissing << QString();
        QTest::newRow("folder renamed away") << "renamed" << CaptureMessages::folderMissing << QString();
        QTest::newRow("a file in its place") << "file" << CaptureMessages::folderMissing << QString();
        QTest::newRow("folder immutable") << "immutable" << QString() << QStringLiteral("書き込む権限がありません");
        QTest::newRow("folder mounted read-only") << "readonly" << QString()
                                                  << QStringLiteral("読み取り専用の場所です");
    }
    void faultBetweenCaptures() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(QString, error);
        FormFixture f(QStringList(), {}, false);
        const QString images = f.install().makeFolder(QStringLiteral("images"));
        const QString aside = f.install().dir() + QStringLiteral("/aside");
        f.imageLibrary().useFolder(images);
        const QString captureAs = kWholeKey;
        runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), captureAs); });
        QCOMPARE(f.dialogs().all, QStringList());
        const QStringList saved = entries(images);
        QCOMPARE(saved.size(), 1);
        const QByteArray savedBytes = TestSupport::readFile(images + QLatin1Char('/') + saved.first());

        std::unique_ptr<Immutable> immutable;
        std::unique_ptr<ReadOnlyMount> readOnly;
        if (fault == "removed") {
            QVERIFY(QDir(images).removeRecursively());
        } else if (fault == "renamed") {
            QVERIFY(QDir().rename(images, aside));
        } else if (fault == "file") {
            QVERIFY(QDir().rename(images, aside));
            QFile file(images);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (fault == "immutable") {
            immutable = std::make_unique<Immutable>(images);
            if (!immutable->ok())
                QSKIP("the immutable flag needs root and a file system that has it");
        } else if (fault == "readonly") {
            readOnly = std::make_unique<ReadOnlyMount>(images);
            if (!readOnly->ok())
                QSKIP("a read-only bind mount needs root");
        }

        QTest::qWait(5);
        runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), captureAs); });
        if (!message.isEmpty()) {
            QCOMPARE(f.dialogs().messages, QStringList{message});
            QCOMPARE(f.dialogs().errors, QStringList());
        } else {
            QCOMPARE(f.dialogs().messages, QStringList());
            QCOMPARE(f.dialogs().errors.size(), 1);
            QVERIFY2(f.dialogs().errors.first().contains(error), qPrintable(f.dialogs().errors.first()));
            QVERIFY2(f.dialogs().errors.first().contains(images), qPrintable(f.dialogs().errors.first()));
        }
        // What was saved before is still there and whole, wherever the folder went.
        const QString kept = (fault == "renamed" || fault == "file") ? aside : images;
        if (fault != "removed") {
            QCOMPARE(entries(kept), saved);
            QCOMPARE(TestSupport::readFile(kept + QLatin1Char('/') + saved.first()), savedBytes);
        }
        // The list keeps what it showed.
        QCOMPARE(controlOf<ImageListWidget>(f.form(), "lb_PicList")->count(), 1);

        // The fault goes away: the next capture saves again and the list follows.
        if (immutable)
            immutable->release();
        if (readOnly)
            readOnly->release();
        if (fault == "file")
            QVERIFY(QFile::remove(images));
        if (fault == "renamed" || fault == "file")
            QVERIFY(QDir().rename(aside, images));
        if (fault == "removed")
            QVERIFY(QDir().mkpath(images));
        f.dialogs().clear();
        QTest::qWait(5);
        runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), captureAs); });
        QCOMPARE(f.dialogs().all, QStringList());
        const QStringList now = entries(images);
        QCOMPARE(now.size(), fault == "removed" ? 1 : 2);
        for (const QString& name : now)
            QVERIFY2(ImageDecode::isWhole(images + QLatin1Char('/') + name), qPrintable(name));
        QCOMPARE(controlOf<ImageListWidget>(f.form(), "lb_PicList")->count(), now.size());
    }
};

QTEST_MAIN(TestFolderFaults)
#include "test_folderfaults.moc"
