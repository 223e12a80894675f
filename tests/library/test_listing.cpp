// The image folder: its choice, the listing with count and total, and opening it.
#include "LibraryFixtures.h"
#include "app/widgets/ClickableLabel.h"
#include "app/widgets/ImageListWidget.h"
#include "support/FormFixture.h"
#include "support/TestLauncher.h"

#include <QPushButton>
#include <QtTest>

using namespace LibraryTest;

// Checks what the form shows for an image folder against files made on disk. Each test fills a
// temporary folder, builds a FormFixture whose settings name it, and reads the list, the
// count-and-total label and the folder label back from the window. The folder has to be filled
// before the fixture is built, because the first listing happens while the form starts; later
// changes show only after countImages or chooseFolder runs again. Dialog answers are queued in
// advance and launches are recorded, so the tests also see what the user would be asked and what
// would be opened.
class TestListing : public QObject {
    Q_OBJECT
private slots:
    // The expected labels use the English group and decimal marks, as in 1,234.000. Fixing the
    // default locale before a form exists keeps the machine's own locale from changing them.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // A layout entry "name=bytes" stands for a file of that size and "name/" for a folder. The
    // listed column is in display order, which is descending by name.
    void listing_data() {
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("label");
        QTest::newRow("empty folder") << QStringList{} << QStringList{} << "(0枚、画像サイズ合計0.000MB)";
        // 1,048,576 + 524,288 = 1,572,864 bytes, which divided by 1,048,576 gives 1.500: the
        // label's MB are units of 1,048,576 bytes.
        QTest::newRow("one and a half MiB")
            << QStringList{"2024-01-01_00-00-00_000固定範囲(キー).png=1048576",
                           "2024-01-02_00-00-00_000全画面(キー).jpg=524288"}
            << QStringList{"2024-01-02_00-00-00_000全画面(キー).jpg", "2024-01-01_00-00-00_000固定範囲(キー).png"}
            << "(2枚、画像サイズ合計1.500MB)";
        // 1,234 x 1,048,576 = 1,293,942,784 bytes, the smallest case here that needs the thousands
        // separator.
        QTest::newRow("1,234 MiB") << QStringList{"big.png=1293942784"} << QStringList{"big.png"}
                                   << "(1枚、画像サイズ合計1,234.000MB)";
        // Each file is 3,072 MiB, past a signed 32-bit integer, and the sum of 6,442,450,944 bytes
        // is past an unsigned one, so both the sizes and the total need 64 bits.
        QTest::newRow("over 4 GiB in 64 bits") << QStringList{"a.png=3221225472", "b.jpg=3221225472"}
                                               << QStringList{"b.jpg", "a.png"} << "(2枚、画像サイズ合計6,144.000MB)";
        QTest::newRow("extensions in any case") << QStringList{"a.PNG=1", "b.JPG=1", "c.Png=1", "d.jPg=1"}
                                                << QStringList{"d.jPg", "c.Png", "b.JPG", "a.PNG"}
                                                << "(4枚、画像サイズ合計0.000MB)";
        // Each rejected file is a whole MiB, so counting even one by mistake would lift the total
        // from 2.000 to at least 3.000. The two folders show that a matching extension is not
        // enough.
        QTest::newRow("other entries ignored")
            << QStringList{"keep.png=2097152", "x.bmp=1048576", "y.gif=1048576", "z.jpeg=1048576",
                           "w.png.tmp=1048576", "v.pngx=1048576", "u=1048576", ".keep.jpg.part=1048576",
                           "folder.png/", "folder.jpg/"}
            << QStringList{"keep.png"} << "(1枚、画像サイズ合計2.000MB)";
        // A dot sorts below the letters, so in descending order the hidden file comes last.
        QTest::newRow("hidden files listed") << QStringList{".hidden.png=1048576", "seen.jpg=1048576"}
                                             << QStringList{"seen.jpg", ".hidden.png"}
                                             << "(2枚、画像サイズ合計2.000MB)";
        // The names begin with the time down to the millisecond, so descending name order is
        // newest first. The two March images differ only in _001 and _000 there, and the extension
        // plays no part.
        QTest::newRow("newest first")
            << QStringList{"2024-03-01_12-00-00_001範囲指定(キー).png", "2023-12-31_23-59-59_999全画面(ボタン).jpg",
                           "2024-03-01_12-00-00_000範囲指定(キー).jpg", "2024-02-29_00-00-00_000固定範囲(タイマー).png"}
            << QStringList{"2024-03-01_12-00-00_001範囲指定(キー).png", "2024-03-01_12-00-00_000範囲指定(キー).jpg",
                           "2024-02-29_00-00-00_000固定範囲(タイマー).png", "2023-12-31_23-59-59_999全画面(ボタン).jpg"}
            << "(4枚、画像サイズ合計0.000MB)";
    }
    // No listing call is made here: building the form with a Folder setting must already have
    // filled the list and both labels, with nothing selected.
    void listing() {
        QFETCH(QStringList, layout);
        QFETCH(QStringList, listed);
        QFETCH(QString, label);
        QTemporaryDir images;
        makeEntries(images.path(), layout);
        FormFixture fx({QStringLiteral("Folder=") + images.path()});
        QCOMPARE(entries(controlOf<ImageListWidget>(fx.form(), "lb_PicList")), listed);
        QCOMPARE(controlOf<ClickableLabel>(fx.form(), "lbl_Size")->text(), label);
        QCOMPARE(controlOf<ClickableLabel>(fx.form(), "lbl_Folder")->text(), images.path());
        QCOMPARE(controlOf<ImageListWidget>(fx.form(), "lb_PicList")->selectedItems().size(), 0);
    }

    // One image a second from midnight: the last index, 9999, is 2 h 46 min 39 s, so that name
    // must come first and 00-00-00 last.
    void largeFolder() {
        QTemporaryDir images;
        QStringList layout;
        for (int i = 0; i < 10000; ++i)
            layout.append(QStringLiteral("2024-01-01_%1-%2-%3_000全画面(キー).png=1")
                             .arg(i / 3600, 2, 10, QLatin1Char('0'))
                             .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(i % 60, 2, 10, QLatin1Char('0')));
        makeEntries(images.path(), layout);
        FormFixture fx({QStringLiteral("Folder=") + images.path()});
        const ImageListWidget* list = controlOf<ImageListWidget>(fx.form(), "lb_PicList");
        QCOMPARE(list->count(), 10000);
        QCOMPARE(list->item(0)->text(), QStringLiteral("2024-01-01_02-46-39_000全画面(キー).png"));
        QCOMPARE(list->item(9999)->text(), QStringLiteral("2024-01-01_00-00-00_000全画面(キー).png"));
        // 10,000 bytes are 0.0095 MiB, rounded to 0.010. The count carries no thousands separator,
        // unlike the size.
        QCOMPARE(controlOf<ClickableLabel>(fx.form(), "lbl_Size")->text(), QStringLiteral("(10000枚、画像サイズ合計0.010MB)"));
        // A list left with updates disabled after being filled would no longer repaint.
        QVERIFY(list->updatesEnabled());
    }

    void recountFollowsTheFolder() {
        QTemporaryDir images;
        makeEntries(images.path(), {"a.png=1048576", "b.png=1048576"});
        FormFixture fx({QStringLiteral("Folder=") + images.path()});
        MainWindow& f = fx.form();
        // Row 0 is b.png, which survives the recount below. The empty selection checked afterwards
        // therefore comes from the recount and not from the selected file's removal.
        controlOf<ImageListWidget>(f, "lb_PicList")->setCurrentRow(0);
        // One file comes and one goes, all of equal size, so count and total stay at 2 and 2 MiB;
        // only the names prove that the folder was read again.
        makeEntries(images.path(), {"c.jpg=1048576"});
        QVERIFY(QFile::remove(images.path() + QStringLiteral("/a.png")));
        fx.imageLibrary().countImages();
        QCOMPARE(entries(controlOf<ImageListWidget>(f, "lb_PicList")), (QStringList{"c.jpg", "b.png"}));
        QCOMPARE(fx.imageLibrary().totalSize(), qint64(2097152));
        QCOMPARE(controlOf<ClickableLabel>(f, "lbl_Size")->text(), QStringLiteral("(2枚、画像サイズ合計2.000MB)"));
        QCOMPARE(controlOf<ImageListWidget>(f, "lb_PicList")->selectedItems().size(), 0);
        // The library's own list is the one shown.
        QCOMPARE(fx.imageLibrary().imageNames(), entries(controlOf<ImageListWidget>(f, "lb_PicList")));

        // A vanished folder changes nothing.
        QVERIFY(QDir(images.path()).removeRecursively());
        fx.imageLibrary().countImages();
        QCOMPARE(entries(controlOf<ImageListWidget>(f, "lb_PicList")), (QStringList{"c.jpg", "b.png"}));
        QCOMPARE(controlOf<ClickableLabel>(f, "lbl_Size")->text(), QStringLiteral("(2枚、画像サイズ合計2.000MB)"));
        QCOMPARE(fx.imageLibrary().totalSize(), qint64(2097152));
    }

    // With no folder set the label is blank, which differs from the (0枚…) text of a folder that is
    // empty.
    void noFolderLeavesTheLabelEmpty() {
        FormFixture fx;
        QCOMPARE(controlOf<ClickableLabel>(fx.form(), "lbl_Size")->text(), QString());
        QCOMPARE(controlOf<ImageListWidget>(fx.form(), "lb_PicList")->count(), 0);
    }

    void folderChoice() {
        QTemporaryDir first, second;
        makeEntries(first.path(), {"one.png=1048576"});
        makeEntries(second.path(), {"two.png=1048576", "three.jpg=1048576"});
        FormFixture fx;
        MainWindow& f = fx.form();

        // No folder yet: nothing preselected.
        fx.dialogs().folderAnswers.push_back(first.path() + QLatin1Char('/'));
        clickWidget(controlOf<QPushButton>(f, "btn_Folder"));
        // The click takes effect through the event loop, so its result is waited for. The direct
        // chooseFolder calls further down are checked at once.
        QVERIFY(TestSupport::waitFor([&] { return controlOf<ImageListWidget>(f, "lb_PicList")->count() == 1; }));
        QCOMPARE(fx.dialogs().lastFolderTitle, QStringLiteral("フォルダの指定"));
        QCOMPARE(fx.dialogs().lastFolderStart, QString());
        // The answer ended in a slash, yet the folder is kept, shown and stored without it.
        QCOMPARE(fx.imageLibrary().imageFolder(), first.path());
        QCOMPARE(controlOf<ClickableLabel>(f, "lbl_Folder")->text(), first.path());
        QCOMPARE(fx.setting(QStringLiteral("Folder")), first.path());
        QCOMPARE(controlOf<ClickableLabel>(f, "lbl_Size")->text(), QStringLiteral("(1枚、画像サイズ合計1.000MB)"));

        // Cancelled: the current folder was preselected and nothing changes.
        fx.dialogs().folderAnswers.push_back(std::nullopt);
        fx.imageLibrary().chooseFolder();
        QCOMPARE(fx.dialogs().lastFolderStart, first.path());
        QCOMPARE(fx.imageLibrary().imageFolder(), first.path());
        QCOMPARE(entries(controlOf<ImageListWidget>(f, "lb_PicList")), QStringList{"one.png"});
        QCOMPARE(fx.setting(QStringLiteral("Folder")), first.path());

        // Another folder: listed at once.
        fx.dialogs().folderAnswers.push_back(second.path());
        fx.imageLibrary().chooseFolder();
        // Descending names again: "two" is above "three" because w sorts after h.
        QCOMPARE(entries(controlOf<ImageListWidget>(f, "lb_PicList")), (QStringList{"two.png", "three.jpg"}));
        QCOMPARE(controlOf<ClickableLabel>(f, "lbl_Size")->text(), QStringLiteral("(2枚、画像サイズ合計2.000MB)"));
        QCOMPARE(fx.setting(QStringLiteral("Folder")), second.path());

        // A folder that is gone is not preselected.
        const QString gone = second.path();
        QVERIFY(second.remove());
        fx.dialogs().folderAnswers.push_back(std::nullopt);
        fx.imageLibrary().chooseFolder();
        QCOMPARE(fx.dialogs().lastFolderStart, QString());
        // Cancelling keeps the folder setting even though the folder itself no longer exists.
        QCOMPARE(fx.imageLibrary().imageFolder(), gone);
        QVERIFY(fx.dialogs().all.isEmpty());
    }

    // The button and the three file labels all open the image folder.
    void openingTheFolder() {
        QTemporaryDir images;
        FormFixture::Options options;
        // Both an editor and a program to run are configured, so a click on their labels that
        // started either one would show up in launched.started.
        options.settingsLines = {QStringLiteral("Folder=") + images.path(), QStringLiteral("EditorAppRadio=1"),
                                 QStringLiteral("EditorAppPath=/usr/bin/true"), QStringLiteral("ExecUOEnabled=1"),
                                 QStringLiteral("ExecUOApp=/usr/bin/false")};
        options.recordLaunches = true;
        FormFixture fx(options);
        TestLauncher& launched = fx.launcher();
        // Drops whatever start-up may have launched, so that the later check covers the clicks
        // alone.
        launched.started.clear();
        MainWindow& f = fx.form();
        const QList<QWidget*> openers{controlOf<QPushButton>(f, "btn_OpenFolder"), controlOf<ClickableLabel>(f, "lbl_Folder"), controlOf<ClickableLabel>(f, "lbl_Editor"), controlOf<ClickableLabel>(f, "lbl_ExecUO")};
        for (QWidget* opener : openers) {
            clickWidget(opener);
            // Waiting for exactly one more opening per click ties each opening to its own widget;
            // a failure then names the widget that did not respond.
            QVERIFY2(TestSupport::waitFor([&] { return launched.opened.size() == openers.indexOf(opener) + 1; }),
                     qPrintable(opener->objectName()));
        }
        QCOMPARE(launched.opened, QStringList(4, images.path()));
        QVERIFY(launched.started.empty());

        // Without the folder nothing opens.
        launched.opened.clear();
        const QString path = images.path();
        QVERIFY(images.remove());
        // Tried twice: first with a folder that is set but gone, then with no folder set. Both
        // must pass silently, without a message.
        fx.imageLibrary().openFolder();
        fx.imageLibrary().useFolder(QString());
        fx.imageLibrary().openFolder();
        QVERIFY(launched.opened.isEmpty());
        QVERIFY(fx.dialogs().all.isEmpty());
    }
};

// The generated .moc file has to follow the class, because a Q_OBJECT class defined in a .cpp has
// no header for moc's output to include.
QTEST_MAIN(TestListing)
#include "test_listing.moc"
