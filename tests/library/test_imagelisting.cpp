// The image list's pure parts: the size label, the sort order and the size cap field.
#include "library/FileRename.h"
#include "library/ImageListing.h"

#include <QtTest>

#include <sys/stat.h>

using ImageListing::parseCapacity;
using ImageListing::sizeLabel;

// Table-driven checks of functions that need no window: the label text, name patterns, collation
// order, the size cap and the rule for plain file names. A slot ending in _data fills a table, and
// Qt Test then runs the slot of the same name once per row, where QFETCH must use the column's
// exact name and type. The file search has no table and works on a temporary folder instead. The
// slots share no members, so they can run in any order or alone.
class TestImageListing : public QObject {
    Q_OBJECT
private slots:
    // The locale is a column, so separators are tested without touching the process's default
    // locale.
    void sizeLabelFormat_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        const QLocale ja(QLocale::Japanese, QLocale::Japan);
        QTest::newRow("empty folder") << 0 << qint64(0) << us << "(0枚、画像サイズ合計0.000MB)";
        // The unit is 1048576 bytes although the label says MB: 1572864 / 1048576 = 1.5.
        QTest::newRow("one and a half MiB") << 2 << qint64(1048576 + 524288) << us << "(2枚、画像サイズ合計1.500MB)";
        QTest::newRow("thousands grouped") << 7 << qint64(1234) * 1048576 << us << "(7枚、画像サイズ合計1,234.000MB)";
        QTest::newRow("japanese locale") << 7 << qint64(1234) * 1048576 << ja << "(7枚、画像サイズ合計1,234.000MB)";
        // German swaps the two separators, and the extra 524288 bytes supply the half that makes
        // the decimal comma visible.
        QTest::newRow("german separators") << 7 << qint64(1234) * 1048576 + 524288 << de
                                           << "(7枚、画像サイズ合計1.234,500MB)";
        // QLocale::c() leaves out group separators by default, so the label has to group in spite
        // of it. The product 3145728000 is over the int limit, hence the qint64 factor.
        QTest::newRow("C locale still groups") << 1 << qint64(3000) * 1048576 << QLocale::c()
                                               << "(1枚、画像サイズ合計3,000.000MB)";
        QTest::newRow("millions") << 3 << qint64(1234567) * 1048576 << us << "(3枚、画像サイズ合計1,234,567.000MB)";
        // 500 bytes are 0.000477 MiB: 0.0005 with four decimals, which shows as 0.001.
        QTest::newRow("rounded via four decimals") << 1 << qint64(500) << us << "(1枚、画像サイズ合計0.001MB)";
        // 471 bytes are 0.000449 MiB: 0.0004, which shows as 0.000.
        QTest::newRow("below the first rounding") << 1 << qint64(471) << us << "(1枚、画像サイズ合計0.000MB)";
        // 1048575 / 1048576 is about 0.999999, so rounding carries into the whole part and shows
        // 1.000.
        QTest::newRow("one byte short of 1 MiB") << 1 << qint64(1048575) << us << "(1枚、画像サイズ合計1.000MB)";
        // Only the size is grouped: under the same locale the count stays 12345, not 12,345.
        QTest::newRow("count is plain decimal") << 12345 << qint64(1048576) << us
                                                << "(12345枚、画像サイズ合計1.000MB)";
        // The largest total: no overflow on the way.
        QTest::newRow("largest total") << 1 << std::numeric_limits<qint64>::max() << us
                                       << "(1枚、画像サイズ合計8,796,093,022,208.000MB)";
    }
    // The whole string is compared, brackets included. In the largest row, 2^63 - 1 bytes over
    // 2^20 falls just short of 8,796,093,022,208 and rounds up to it.
    void sizeLabelFormat() {
        QFETCH(int, count);
        QFETCH(qint64, bytes);
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QCOMPARE(sizeLabel(count, bytes, locale), expected);
    }

    // A pattern must cover the whole name, ignoring case; "*" may stand for nothing, "?" stands
    // for exactly one character.
    void patterns_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("png") << "a.png" << "*.png" << true;
        QTest::newRow("upper case") << "A.PNG" << "*.png" << true;
        QTest::newRow("mixed case") << "b.JpG" << "*.jpg" << true;
        // A leading dot gets no special treatment, unlike in a shell, where "*" skips hidden
        // names.
        QTest::newRow("hidden") << ".x.png" << "*.png" << true;
        QTest::newRow("only the extension") << ".png" << "*.png" << true;
        QTest::newRow("kana name") << "全画面(キー).png" << "*.png" << true;
        // The star has to reach past the first ".png"; stopping there would leave ".png" over and
        // miss the match.
        QTest::newRow("dot twice") << "a.png.png" << "*.png" << true;
        QTest::newRow("temporary suffix") << "a.png.tmp" << "*.png" << false;
        QTest::newRow("longer extension") << "a.pngx" << "*.png" << false;
        QTest::newRow("jpeg") << "a.jpeg" << "*.jpg" << false;
        QTest::newRow("no dot") << "apng" << "*.png" << false;
        QTest::newRow("question mark") << "a1.png" << "a?.png" << true;
        QTest::newRow("question mark needs one") << "a.png" << "a?.png" << false;
        // The first star takes "-01-01" and the second takes "x".
        QTest::newRow("stars") << "2024-01-01_x.jpg" << "2024*_*.jpg" << true;
    }
    void patterns() {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(ImageListing::matchesPattern(name, pattern), matches);
    }

    // Files only: links count by their target; folders, broken links and pipes are no images.
    void onlyFilesAreFound() {
        QTemporaryDir dir;
        const QString d = dir.path() + QLatin1Char('/');
        QFile f(d + QStringLiteral("real.png"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Resizing gives a known length without image data: files are found by name and type, not
        // by content.
        QVERIFY(f.resize(1234));
        f.close();
        QVERIFY(QDir(d).mkdir(QStringLiteral("folder.png")));
        QVERIFY(QFile::link(d + QStringLiteral("real.png"), d + QStringLiteral("link.png")));
        // "gone" is never created, so this link has no target.
        QVERIFY(QFile::link(d + QStringLiteral("gone"), d + QStringLiteral("broken.png")));
        QVERIFY(QFile::link(d + QStringLiteral("folder.png"), d + QStringLiteral("dirlink.png")));
        // Qt has no call to make a pipe, so the POSIX one is used with the name in file system
        // encoding; 0 means success.
        QCOMPARE(::mkfifo(QFile::encodeName(d + QStringLiteral("pipe.png")).constData(), 0600), 0);
        auto found = ImageListing::findFiles(dir.path(), QStringLiteral("*.png"));
        // Sorted here so that the checks below do not depend on the order in which findFiles
        // returns entries.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        // A failed QCOMPARE leaves the slot, so the indexing below is reached only with two
        // entries.
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].name, QStringLiteral("link.png"));
        // A link reports its target's 1234 bytes, not the length of the link itself.
        QCOMPARE(found[0].size, qint64(1234));
        QCOMPARE(found[1].name, QStringLiteral("real.png"));
        QCOMPARE(found[1].size, qint64(1234));
        // A folder that does not exist gives an empty list, the same as one without matches.
        QVERIFY(ImageListing::findFiles(d + QStringLiteral("missing"), QStringLiteral("*.png")).isEmpty());
    }

    void sortFollowsTheLocale_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("ascending");
        // Dates and times are zero-padded, so text order is time order: 09-59-59_999 comes before
        // 10-00-00_500.
        QTest::newRow("capture names by time")
            << QStringList{"2024-05-01_10-00-00_500全画面.png", "2023-12-31_23-59-59_999固定範囲(キー).jpg",
                           "2024-05-01_09-59-59_999範囲指定.png"}
            << QStringList{"2023-12-31_23-59-59_999固定範囲(キー).jpg", "2024-05-01_09-59-59_999範囲指定.png",
                           "2024-05-01_10-00-00_500全画面.png"};
        // Case-sensitive, but by the collation: lower before upper of the same letter, both before the next letter.
        QTest::newRow("letters by collation, not by code")
            << QStringList{"b.png", "B.png", "a.png", "A.png"} << QStringList{"a.png", "A.png", "b.png", "B.png"};
        // Digits are compared one by one (no numeric mode).
        QTest::newRow("no numeric order") << QStringList{"10.png", "9.png", "1.png"}
                                          << QStringList{"1.png", "10.png", "9.png"};
    }
    void sortFollowsTheLocale() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, ascending);
        // Sorts the list in place. The locale is fixed so that the machine's own settings cannot
        // change the result.
        ImageListing::sortByCollation(names, QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(names, ascending);
    }

    void capacityField_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");  // -999 stands for "not a whole number"
        QTest::newRow("plain") << "100" << 100;
        QTest::newRow("blanks around") << "  42 " << 42;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("negative") << "-3" << -3;
        QTest::newRow("plus sign") << "+5" << 5;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        // 2147483648 does not fit an int before the minus is applied, so the literal is a long
        // long and then cast.
        QTest::newRow("smallest") << "-2147483648" << int(-2147483648LL);
        QTest::newRow("empty") << "" << -999;
        QTest::newRow("letters") << "abc" << -999;
        QTest::newRow("decimal point") << "1.5" << -999;
        // One above the largest int must be refused, not wrapped to a negative number.
        QTest::newRow("over 32 bits") << "2147483648" << -999;
        QTest::newRow("hex") << "0x10" << -999;
        QTest::newRow("grouped") << "1,000" << -999;
        QTest::newRow("inner blank") << "1 0" << -999;
        // Full-width digits are refused: only ASCII digits count.
        QTest::newRow("full-width digits") << "１００" << -999;
    }
    void capacityField() {
        QFETCH(QString, text);
        QFETCH(int, value);
        const auto parsed = parseCapacity(text);
        // The marker is an ordinary int, so no row can expect the number -999 itself.
        if (value == -999)
            QVERIFY(!parsed.has_value());
        else
            QCOMPARE(parsed.value_or(-999), value);
    }

    // Megabytes become bytes in 64 bits: 3000 * 1048576 = 3145728000 would overflow an int.
    // Negative values are multiplied like others, not clamped to zero.
    void capacityInBytes() {
        QCOMPARE(ImageListing::capacityBytes(100), qint64(104857600));
        QCOMPARE(ImageListing::capacityBytes(3000), qint64(3145728000));
        QCOMPARE(ImageListing::capacityBytes(2147483647), qint64(2147483647) * 1048576);
        QCOMPARE(ImageListing::capacityBytes(-1), qint64(-1048576));
    }

    // A plain name stays inside its folder: it is not empty, has no slash or NUL, and is neither
    // "." nor "..".
    void plainNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("image") << "shot.png" << true;
        QTest::newRow("no extension") << "shot" << true;
        QTest::newRow("blanks and kana") << "旅 の 記録.jpg" << true;
        QTest::newRow("hidden") << ".shot.png" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("into a subfolder") << "sub/shot.png" << false;
        QTest::newRow("up and away") << "../shot.png" << false;
        QTest::newRow("absolute") << "/tmp/shot.png" << false;
        // Joined from pieces because a C string literal would end at the NUL and leave just "a".
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false;
    }
    void plainNames() {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(FileRename::isPlainName(name), plain);
    }
};

// Creates a QCoreApplication only, so these checks run without a display.
QTEST_GUILESS_MAIN(TestImageListing)
#include "test_imagelisting.moc"
