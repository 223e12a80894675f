// The size cap: the oldest images go to the real trash (read back with
// trash-list) until the folder's images fit; its switch and its field.
#include "LibraryFixtures.h"
#include "platform/FotomaruError.h"
#include "app/widgets/ReportingLineEdit.h"
#include "app/widgets/ClickableLabel.h"
#include "support/FormFixture.h"

#include <QCheckBox>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace LibraryTest;

namespace {

// Fills a folder with images of chosen sizes, builds a form whose settings carry the cap, runs
// applySizeCap and compares three views of the result: the list in the window, the files left on
// disk and the paths trash-list reports. Each test gets its own empty trash from init, which must
// run before the form is built. Names sort by age, so the bottom of the list is the next image to
// go. The fixture collects dialogs instead of showing them; this notice is expected whenever the
// cap is switched on, at start-up included.
const QString kNotice = QStringLiteral(
    "自動削除機能がオンになりました。\n\r消えて困る画像は保存フォルダから移動しておいてください。\n\r(削除された画像はゴミ箱に入ります)");

// Each output line is a date, a time and a path. Taking everything from the third blank-separated
// field on keeps blanks inside the path: "2024-06-01 10:00:00 /tmp/a b.png" gives "/tmp/a b.png".
// A failed run returns a text that equals no expected path, so it cannot pass for an empty trash.
QStringList trashListPaths() {
    QByteArray out;
    if (TestSupport::run(QStringLiteral("trash-list"), {}, &out) != 0)
        return {QStringLiteral("trash-list failed")};
    QStringList paths;
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        paths.append(line.section(QLatin1Char(' '), 2));
    paths.sort();
    return paths;
}

// Sorted in the same way as trashListPaths, so the two lists can be compared directly whatever
// order the images were moved in.
QStringList withFolder(const QString& folder, const QStringList& names) {
    QStringList paths;
    for (const QString& n : names)
        paths.append(folder + QLatin1Char('/') + n);
    paths.sort();
    return paths;
}

// Capture-like names: a later number is a newer image.
QString shot(int n, const QString& ext = QStringLiteral("png")) {
    // The number fills the seconds field, padded to two digits so that name order follows number
    // order: shot(3, "jpg") holds 10-00-03 and ends in .jpg.
    return QStringLiteral("2024-06-01_10-00-%1_000全画面(キー).%2").arg(n, 2, 10, QLatin1Char('0')).arg(ext);
}

// The unit of the cap setting: a cap of 100 allows 104,857,600 bytes.
constexpr qint64 MiB = 1048576;

}  // namespace

// dataHome_ owns the directory that XDG_DATA_HOME names while a test runs. The trash lies below
// it, which is why one test can block the trash by putting a file there.
class TestSizeCap : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dataHome_;

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init() {
        // A trash of this test's own, empty at the start.
        dataHome_ = std::make_unique<QTemporaryDir>();
        // Changes the environment of this process, which child processes inherit, so the form's
        // trash and the one trash-list reads are the same.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_->path()));
    }
    // An immutable flag left on anything below dataHome_ would keep the directory from being
    // deleted, so it is cleared first. The result of chattr is ignored, as some file systems do
    // not have the flag.
    void cleanup() {
        TestSupport::run(QStringLiteral("chattr"), {QStringLiteral("-R"), QStringLiteral("-i"), dataHome_->path()});
        dataHome_.reset();
    }

    void capApplied_data() {
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<QString>("cap");
        QTest::addColumn<QStringList>("kept");  // newest first, as listed afterwards
        QTest::addColumn<QStringList>("trashed");
        const QString half = QStringLiteral("=") + QString::number(50 * MiB);
        // Twice 52,428,800 bytes is exactly 100 MiB: the cap itself still fits.
        QTest::newRow("exactly at the cap") << QStringList{shot(1) + half, shot(2) + half} << "100"
                                            << QStringList{shot(2), shot(1)} << QStringList{};
        // The total is 104,857,601 bytes. Moving the oldest image frees 50 MiB, far more than the
        // one byte needed, because images go whole.
        QTest::newRow("one byte over moves the oldest")
            << QStringList{shot(1) + half, shot(2) + half, shot(3, "jpg") + "=1"} << "100"
            << QStringList{shot(3, "jpg"), shot(2)} << QStringList{shot(1)};
        // 160 MiB drops to 120 and then to 80, the first total within 100, so two images go and
        // the move stops. The jpg in second place shows that age decides and not the type.
        QTest::newRow("oldest first until within")
            << QStringList{shot(1) + "=" + QString::number(40 * MiB), shot(2, "jpg") + "=" + QString::number(40 * MiB),
                           shot(3) + "=" + QString::number(40 * MiB), shot(4) + "=" + QString::number(40 * MiB)}
            << "100" << QStringList{shot(4), shot(3)} << QStringList{shot(1), shot(2, "jpg")};
        // The two sizes add up to exactly 3,000 x 1,048,576 bytes. That is past a signed 32-bit
        // integer, so a cap computed in 32 bits would come out wrong and move images that fit.
        QTest::newRow("3,000 MiB keeps 3,145,728,000 bytes")
            << QStringList{shot(1) + "=3145727999", shot(2) + "=1"} << "3000" << QStringList{shot(2), shot(1)}
            << QStringList{};
        QTest::newRow("cap 0 empties the list") << QStringList{shot(1) + "=10", shot(2, "jpg") + "=10", shot(3) + "=10"}
                                                << "0" << QStringList{} << QStringList{shot(1), shot(2, "jpg"), shot(3)};
        // Even an empty folder's total of 0 is above -5, so the work has to end when no image is
        // left, not only when the total fits.
        QTest::newRow("negative cap empties the list") << QStringList{shot(1) + "=10", shot(2) + "=10"} << "-5"
                                                       << QStringList{} << QStringList{shot(1), shot(2)};
        // Sorted below every image, the folder would be the bottom entry if it were listed.
        QTest::newRow("a folder named like an image stays")
            << QStringList{"0000.png/", shot(1) + "=10", shot(2) + "=10"} << "0" << QStringList{}
            << QStringList{shot(1), shot(2)};
        // The dot sorts below the digits, which makes the hidden file the oldest. 3 MiB are over
        // the cap of 1, and without the hidden 2 MiB the rest fits exactly.
        QTest::newRow("hidden image counts and goes")
            << QStringList{".0000.png=" + QString::number(2 * MiB), shot(1) + "=" + QString::number(MiB)} << "1"
            << QStringList{shot(1)} << QStringList{".0000.png"};
    }
    void capApplied() {
        QFETCH(QStringList, layout);
        QFETCH(QString, cap);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, trashed);
        QTemporaryDir images;
        makeEntries(images.path(), layout);
        // Taken before the form exists, so that anything missing afterwards beyond the expected
        // images is noticed.
        const QStringList before = filesIn(images.path());
        FormFixture fx({QStringLiteral("Folder=") + images.path(), QStringLiteral("FolderCapacityEnabled=1"),
                        QStringLiteral("FolderCapacitySize=") + cap});
        MainWindow& f = fx.form();
        QCOMPARE(fx.dialogs().messages, QStringList{kNotice});  // shown at start-up too
        QVERIFY(controlOf<ReportingLineEdit>(f, "edt_Capa")->isEnabled());
        QCOMPARE(controlOf<ReportingLineEdit>(f, "edt_Capa")->text(), cap);

        // With so few images the work is expected to be finished when the call returns; the checks
        // below do not wait.
        fx.imageLibrary().applySizeCap();
        QCOMPARE(entries(controlOf<ImageListWidget>(f, "lb_PicList")), kept);
        QCOMPARE(trashListPaths(), withFolder(images.path(), trashed));
        QStringList remaining = before;
        for (const QString& t : trashed)
            remaining.removeOne(t);
        QCOMPARE(filesIn(images.path()), remaining);
        qint64 total = 0;
        // Adds up the sizes found on disk, so the library's running total is checked against the
        // real files and not against the layout's figures.
        for (const QString& k : kept)
            total += QFileInfo(images.path() + QLatin1Char('/') + k).size();
        QCOMPARE(fx.imageLibrary().totalSize(), total);
        // Moving images, even all of them, brings up no dialog besides the start-up notice.
        QCOMPARE(fx.dialogs().all, QStringList{kNotice});
    }

    // A cap switched on over a full folder: the window answers while the
    // oldest images go (applySizeCap returns with most of the work still to
    // do, and events are handled meanwhile); a capture arriving meanwhile is
    // listed and counted; in the end exactly the oldest images are in the
    // trash and the newest fill the folder up to the cap.
    void largeFolderGoesInSteps_data() {
        QTest::addColumn<bool>("captureMeanwhile");
        QTest::newRow("alone") << false;
        QTest::newRow("a capture arrives meanwhile") << true;
    }
    void largeFolderGoesInSteps() {
        QFETCH(bool, captureMeanwhile);
        constexpr int kImages = 2000;
        constexpr qint64 kImageBytes = 100 * 1024;  // 1,024 of them fill a cap of 100 MiB
        QTemporaryDir images;
        QStringList names;  // oldest first
        QStringList layout;
        // One image a second: index 1999 becomes 10-33-19. The names must stay oldest first,
        // because the checks below cut the list by position.
        for (int i = 0; i < kImages; ++i) {
            names.append(QStringLiteral("2024-06-01_10-%1-%2_000_全画面(キー).png")
                             .arg(i / 60, 2, 10, QLatin1Char('0'))
                             .arg(i % 60, 2, 10, QLatin1Char('0')));
            layout.append(names.last() + QStringLiteral("=") + QString::number(kImageBytes));
        }
        makeEntries(images.path(), layout);
        FormFixture fx({QStringLiteral("Folder=") + images.path(), QStringLiteral("FolderCapacityEnabled=1"),
                        QStringLiteral("FolderCapacitySize=100")});
        // Drops the start-up notice, so the final check sees only dialogs raised by the work
        // itself.
        fx.dialogs().clear();
        ImageListWidget* list = controlOf<ImageListWidget>(fx.form(), "lb_PicList");
        QCOMPARE(list->count(), kImages);

        bool answeredMeanwhile = false;
        // The timer fires only once events are handled. Had applySizeCap done everything before
        // that, working() would be false by then and the flag would stay false.
        QTimer::singleShot(0, this, [&] { answeredMeanwhile = fx.imageLibrary().working(); });
        fx.imageLibrary().applySizeCap();
        QVERIFY2(fx.imageLibrary().working() && filesIn(images.path()).size() > kImages / 2,
                 "the size cap held the window until it had moved every image");
        if (captureMeanwhile) {
            // Part of the way through, a capture's image arrives and the capture refreshes the list.
            QVERIFY(TestSupport::waitFor([&] { return list->count() < kImages * 3 / 4; }, 20000));
            // The wait ends below 1,500 entries while 1,024 are to stay, which leaves up to 475
            // images still to move.
            QVERIFY(fx.imageLibrary().working());
            // Meanwhile the list shows what is still in the folder: the newest, none moved.
            const QStringList shown = entries(list);
            // Images leave from the old end, so what remains must be the newest part of names;
            // reversed, it matches the list's order.
            const QStringList stillThere = names.mid(names.size() - shown.size());
            QCOMPARE(shown, QStringList(stillThere.crbegin(), stillThere.crend()));
            // A later day sorts after every other name, so appending keeps names oldest first and
            // the new image counts among those to keep.
            names.append(QStringLiteral("2024-06-02_00-00-00_000_全画面(キー).png"));
            makeEntries(images.path(), {names.last() + QStringLiteral("=") + QString::number(kImageBytes)});
            fx.imageLibrary().refreshAfterCapture();
        }
        QVERIFY(TestSupport::waitFor([&] { return !fx.imageLibrary().working(); }, 60000));
        QVERIFY(answeredMeanwhile);

        // 1,024 x 102,400 bytes is exactly 100 MiB. 976 of the 2,000 images go, or 977 of 2,001
        // when the capture arrived, since the newcomer pushes out one more.
        const int keep = 1024;
        const QStringList kept = names.mid(names.size() - keep);
        const QStringList trashed = names.mid(0, names.size() - keep);
        QStringList newestFirst(kept.crbegin(), kept.crend());
        QCOMPARE(entries(list), newestFirst);
        QCOMPARE(fx.imageLibrary().imageNames(), newestFirst);
        QCOMPARE(fx.imageLibrary().totalSize(), keep * kImageBytes);
        QStringList keptSorted = kept;
        keptSorted.sort();
        QCOMPARE(filesIn(images.path()), keptSorted);
        QCOMPARE(trashListPaths(), withFolder(images.path(), trashed));
        QCOMPARE(fx.dialogs().all, QStringList());
    }

    // The stored cap of 0 would empty the folder if the switch were on, so it is the missing
    // FolderCapacityEnabled that keeps both images.
    void capOffMovesNothing() {
        QTemporaryDir images;
        makeEntries(images.path(), {shot(1) + "=10", shot(2) + "=10"});
        FormFixture fx({QStringLiteral("Folder=") + images.path(), QStringLiteral("FolderCapacitySize=0")});
        fx.imageLibrary().applySizeCap();
        QCOMPARE(controlOf<ImageListWidget>(fx.form(), "lb_PicList")->count(), 2);
        QCOMPARE(trashListPaths(), QStringList{});
    }

    // An entry that cannot go to the trash is skipped and the cap goes on with
    // the next oldest; the failure is reported once, not again at the next
    // capture that meets the same stuck entry.
    void stuckEntryIsSkipped_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("trashed");
        const QString stuck = QStringLiteral("0000-\uFFFD.png");  // how the list shows the name's stray byte
        // The name starts with 0000 and so is met first. Its replacement character encodes to
        // other bytes than the stray one, so the shown name no longer leads to the file.
        QTest::newRow("oldest name not valid UTF-8") << "bad-name" << QStringList{stuck}
                                                     << QStringList{shot(1), shot(2), shot(3)};
        QTest::newRow("oldest image immutable") << "immutable" << QStringList{shot(1)} << QStringList{shot(2), shot(3)};
        // Here no image at all can go, and still one report is expected and not one for each
        // image.
        QTest::newRow("trash folder is a file") << "trash-is-file" << QStringList{shot(3), shot(2), shot(1)}
                                                << QStringList{};
        // An immutable folder gives up none of its entries, although the images themselves are
        // ordinary files.
        QTest::newRow("image folder is immutable") << "folder-immutable" << QStringList{shot(3), shot(2), shot(1)}
                                                   << QStringList{};
    }
    void stuckEntryIsSkipped() {
        QFETCH(QString, how);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, trashed);
        QTemporaryDir images;
        makeEntries(images.path(), {shot(1) + "=10", shot(2) + "=10", shot(3) + "=10"});
        // Created with the system call because a QString cannot carry the byte 0xFF into a file
        // name. It has to exist before the form is built to be in the first listing.
        if (how == QStringLiteral("bad-name")) {
            const QByteArray name = QFile::encodeName(images.path()) + "/0000-\xff.png";
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        FormFixture fx({QStringLiteral("Folder=") + images.path(), QStringLiteral("FolderCapacityEnabled=1"),
                        QStringLiteral("FolderCapacitySize=0")});
        fx.dialogs().clear();
        // Done only after the form has started. A plain file named Trash stands where the trash
        // directory would have to be created.
        if (how == QStringLiteral("trash-is-file")) {
            QFile trash(dataHome_->path() + QStringLiteral("/Trash"));
            QVERIFY(trash.open(QIODevice::WriteOnly));
        } else if (how.endsWith(QStringLiteral("immutable"))) {
            const QString locked = how == QStringLiteral("immutable") ? images.path() + QLatin1Char('/') + shot(1)
                                                                       : images.path();
            // Setting the flag takes both a file system that has it and sufficient rights;
            // otherwise the row is skipped, not failed.
            if (TestSupport::run(QStringLiteral("chattr"), {QStringLiteral("+i"), locked}) != 0)
                QSKIP("this file system has no immutable flag");
        }
        fx.imageLibrary().applySizeCap();
        QCOMPARE(entries(controlOf<ImageListWidget>(fx.form(), "lb_PicList")), kept);
        QCOMPARE(trashListPaths(), withFolder(images.path(), trashed));
        QCOMPARE(fx.dialogs().all.size(), 1);
        QVERIFY2(fx.dialogs().messages.value(0).startsWith(QStringLiteral("画像サイズ合計管理")),
                 qPrintable(fx.dialogs().all.join(QLatin1Char('\n'))));

        // The next capture meets the same stuck entry: no second report.
        fx.imageLibrary().countImages();
        fx.imageLibrary().applySizeCap();
        // Without this the temporary image folder could not be deleted at the end of the test;
        // cleanup covers only dataHome_.
        TestSupport::run(QStringLiteral("chattr"), {QStringLiteral("-R"), QStringLiteral("-i"), images.path()});
        QCOMPARE(entries(controlOf<ImageListWidget>(fx.form(), "lb_PicList")), kept);
        QCOMPARE(fx.dialogs().all.size(), 1);
    }

    // A text that is no whole number at capture time: a clear error, nothing moved.
    void unreadableCapStopsTheCapture() {
        QTemporaryDir images;
        makeEntries(images.path(), {shot(1) + "=10"});
        FormFixture fx({QStringLiteral("Folder=") + images.path(), QStringLiteral("FolderCapacityEnabled=1"),
                        QStringLiteral("FolderCapacitySize=0")});
        // Set directly, so the field is not left and the text is not normalised first. The stored
        // cap is 0, which would move the image, so its staying shows that the field's text counts.
        controlOf<ReportingLineEdit>(fx.form(), "edt_Capa")->setText(QStringLiteral("12a"));
        QString error;
        try {
            fx.imageLibrary().applySizeCap();
        } catch (const FotomaruError& e) {
            error = e.message();
        }
        // If nothing is thrown, error stays empty and this fails too. The message must quote the
        // unreadable text.
        QVERIFY2(error.contains(QStringLiteral("'12a'")), qPrintable(error));
        QCOMPARE(controlOf<ImageListWidget>(fx.form(), "lb_PicList")->count(), 1);
        QCOMPARE(trashListPaths(), QStringList{});
    }

    // The switch: the notice each time it is checked, none when unchecked; the field follows.
    void switchingTheCap() {
        QTemporaryDir images;
        FormFixture fx({QStringLiteral("Folder=") + images.path()});
        MainWindow& f = fx.form();
        QVERIFY(!controlOf<QCheckBox>(f, "chk_Capa")->isChecked());
        QVERIFY(!controlOf<ReportingLineEdit>(f, "edt_Capa")->isEnabled());
        QVERIFY(fx.dialogs().messages.isEmpty());
        // The second round shows that the notice is not limited to the first time: the message
        // count equals the round after checking and does not grow after unchecking.
        for (int round = 1; round <= 2; ++round) {
            clickWidget(controlOf<QCheckBox>(f, "chk_Capa"));
            QVERIFY(TestSupport::waitFor([&] { return controlOf<QCheckBox>(f, "chk_Capa")->isChecked(); }));
            QCOMPARE(fx.dialogs().messages.size(), round);
            QCOMPARE(fx.dialogs().messages.last(), kNotice);
            QVERIFY(controlOf<ReportingLineEdit>(f, "edt_Capa")->isEnabled());
            QCOMPARE(fx.setting(QStringLiteral("FolderCapacityEnabled")), QStringLiteral("1"));
            clickWidget(controlOf<QCheckBox>(f, "chk_Capa"));
            QVERIFY(TestSupport::waitFor([&] { return !controlOf<QCheckBox>(f, "chk_Capa")->isChecked(); }));
            QCOMPARE(fx.dialogs().messages.size(), round);
            QVERIFY(!controlOf<ReportingLineEdit>(f, "edt_Capa")->isEnabled());
            QCOMPARE(fx.setting(QStringLiteral("FolderCapacityEnabled")), QStringLiteral("0"));
        }
    }

    // Text that is no whole number in 32 bits falls back to 100, and not to the stored 250;
    // 2147483648 is one past the signed maximum. Readable numbers are rewritten plainly, and a
    // negative one is kept.
    void capField_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("cleared") << "" << "100";
        QTest::newRow("letters") << "abc" << "100";
        QTest::newRow("decimal") << "1.5" << "100";
        QTest::newRow("over 32 bits") << "2147483648" << "100";
        QTest::newRow("blanks") << " 42 " << "42";
        QTest::newRow("leading zeros") << "007" << "7";
        QTest::newRow("negative") << "-5" << "-5";
    }
    // Leaving the field by focus normalises it; leaving it with the pointer also stores it.
    void capField() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QTemporaryDir images;
        FormFixture fx({QStringLiteral("Folder=") + images.path(), QStringLiteral("FolderCapacityEnabled=1"),
                        QStringLiteral("FolderCapacitySize=250")});
        MainWindow& f = fx.form();
        controlOf<ReportingLineEdit>(f, "edt_Capa")->setText(typed);
        // Called directly in place of a focus change. The field's text is corrected while the
        // setting keeps its 250.
        fx.imageLibrary().normaliseSizeCap();
        QCOMPARE(controlOf<ReportingLineEdit>(f, "edt_Capa")->text(), shown);
        QCOMPARE(fx.setting(QStringLiteral("FolderCapacitySize")), QStringLiteral("250"));

        // The real pointer enters the field and leaves it.
        controlOf<ReportingLineEdit>(f, "edt_Capa")->setText(typed);
        // The pointer must be inside first, or moving it 40 pixels above the field would not count
        // as leaving. The typed text was put back because the normalised one would hide whether
        // leaving corrects it.
        pointerTo(controlOf<ReportingLineEdit>(f, "edt_Capa"), controlOf<ReportingLineEdit>(f, "edt_Capa")->rect().center());
        pointerTo(controlOf<ReportingLineEdit>(f, "edt_Capa"), QPoint(controlOf<ReportingLineEdit>(f, "edt_Capa")->width() / 2, -40));
        // The stored 250 differs from the shown value in every row, so the wait cannot succeed
        // before the new value is written.
        QVERIFY(TestSupport::waitFor([&] { return fx.setting(QStringLiteral("FolderCapacitySize")) == shown; }));
        QCOMPARE(controlOf<ReportingLineEdit>(f, "edt_Capa")->text(), shown);
    }
};

QTEST_MAIN(TestSizeCap)
#include "test_sizecap.moc"
