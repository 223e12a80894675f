// The image file name: local date and time to the millisecond, then the label.
#include "capture/ImageFileName.h"

#include <QtTest>

// Compares whole file names, built from a capture time, a label and a format, with the expected
// strings. Each row of name_data() feeds one run of name(), which turns the row's index into a
// format first. The locale check stands apart because it changes the default locale of the whole
// process and has to put it back.
class TestFileName : public QObject {
    Q_OBJECT
private slots:
    void name_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("label");
        // An index instead of a format, so the rows also test imageFormatForIndex(): 0 gives .png,
        // 1 and -1 give .jpg.
        QTest::addColumn<int>("formatIndex");
        QTest::addColumn<QString>("expected");
        // Small values show the zero padding: month 7 becomes 07, 7 ms becomes 007.
        QTest::newRow("whole desktop by key, PNG")
            << QDateTime(QDate(2021, 7, 4), QTime(21, 5, 9, 7)) << QStringLiteral("全画面(キー)") << 0
            << QStringLiteral("2021-07-04_21-05-09_007_全画面(キー).png");
        QTest::newRow("fixed by timer, JPEG")
            << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999)) << QStringLiteral("固定範囲(タイマー)") << 1
            << QStringLiteral("2024-12-31_23-59-59_999_固定範囲(タイマー).jpg");
        QTest::newRow("midnight, 24-hour clock")
            << QDateTime(QDate(2000, 1, 2), QTime(0, 0, 0, 0)) << QStringLiteral("毎回範囲(ボタン)") << 0
            << QStringLiteral("2000-01-02_00-00-00_000_毎回範囲(ボタン).png");
        QTest::newRow("afternoon hour")
            << QDateTime(QDate(2023, 3, 5), QTime(13, 4, 5, 60)) << QStringLiteral("x") << 0
            << QStringLiteral("2023-03-05_13-04-05_060_x.png");
        QTest::newRow("no selection is JPEG")
            << QDateTime(QDate(2023, 3, 5), QTime(1, 2, 3, 4)) << QStringLiteral("全画面(ボタン)") << -1
            << QStringLiteral("2023-03-05_01-02-03_004_全画面(ボタン).jpg");
        // The underscore before the label stays, so the name ends in "_.png".
        QTest::newRow("empty label")
            << QDateTime(QDate(2023, 3, 5), QTime(1, 2, 3, 4)) << QString() << 0
            << QStringLiteral("2023-03-05_01-02-03_004_.png");
        // A label never names another folder.
        QTest::newRow("slash in the label")
            << QDateTime(QDate(2023, 3, 5), QTime(1, 2, 3, 4)) << QStringLiteral("../a/b") << 0
            << QStringLiteral("2023-03-05_01-02-03_004_.._a_b.png");
    }
    void name() {
        QFETCH(QDateTime, time);
        QFETCH(QString, label);
        QFETCH(int, formatIndex);
        QFETCH(QString, expected);
        QCOMPARE(imageFileName(time, label, imageFormatForIndex(formatIndex)), expected);
    }

    // Digits and separators stay the same in a locale with other numerals.
    void independentOfLocale() {
        // A default-constructed QLocale takes the current default, so this must come before
        // setDefault().
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        const QString name = imageFileName(QDateTime(QDate(2021, 7, 4), QTime(21, 5, 9, 7)), QStringLiteral("L"),
                                           ImageFormat::Png);
        // Restored before the comparison: a failing QCOMPARE returns at once and would leave the
        // Arabic default set for later tests.
        QLocale::setDefault(saved);
        QCOMPARE(name, QStringLiteral("2021-07-04_21-05-09_007_L.png"));
    }
};

QTEST_GUILESS_MAIN(TestFileName)
#include "test_filename.moc"
