// The theme names, their order and the palettes derived from the theme table.
#include "integration/LogicalCompare.h"
#include "look/Themes.h"

#include <QtTest>

namespace {

// The names in the order the theme list shows them.
const QStringList kListedOrder{
    "Amakrits", "Amethyst Kamri", "Aqua Graphite", "Aqua Light Slate", "Auric", "Carbon", "Charcoal Dark Slate",
    "Cobalt XEMedia", "Cyan Dusk", "Cyan Night", "Emerald Light Slate", "Glossy", "Glow", "Golden Graphite",
    "Iceberg Classico", "Lavender Classico", "Light", "Luna", "Metropolis UI Black", "Metropolis UI Blue",
    "Metropolis UI Dark", "Metropolis UI Green", "Obsidian", "Onyx Blue", "Ruby Graphite", "Sapphire Kamri",
    "Silver", "Sky", "Slate Classico", "Smokey Quartz Kamri", "Tablet Light", "TabletDark", "Turquoise Gray",
    "Windows", "Windows10", "Windows10 Blue", "Windows10 Dark"};

// Reduces a comparison result to -1, 0 or 1, so the tests fix only the direction and not the size
// of what logicalCompare returns. For 7 this gives 1 - 0 = 1, for -3 it gives 0 - 1 = -1.
int sign(int v) {
    return (v > 0) - (v < 0);
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows for the slot
// it is named after. The slots share no state, so any of them can run alone.
class TestThemeList : public QObject {
    Q_OBJECT
private slots:
    void logicalCompare_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("equal") << "Carbon" << "Carbon" << 0;
        QTest::newRow("case ignored") << "carbon" << "CARBON" << 0;
        QTest::newRow("case ignored, then letters") << "luna" << "Light" << 1;
        // Character by character '9' would come after '1'; taken as whole numbers, 9 is less than
        // 10.
        QTest::newRow("digits as numbers") << "Windows9" << "Windows10" << -1;
        // After the common "Windows", a digit run sorts before a letter whatever its value.
        QTest::newRow("digit run against letter") << "Windows10" << "WindowsXP" << -1;
        QTest::newRow("prefix first") << "Windows" << "Windows10" << -1;
        QTest::newRow("number then more text") << "Windows10" << "Windows10 Dark" << -1;
        QTest::newRow("blank before letter") << "Tablet Light" << "TabletDark" << -1;
        QTest::newRow("leading zeros do not count") << "a007" << "a7" << 0;
        QTest::newRow("zero run") << "a000" << "a0" << 0;
        // The zeros in front are skipped before the size is judged: 0010 is 10, which is more than
        // 9.
        QTest::newRow("zeros then larger") << "a0010" << "a9" << 1;
        // Both runs have more than 20 digits, the most an unsigned 64-bit value can hold, so
        // converting them to an integer type would overflow.
        QTest::newRow("runs longer than 64 bits")
            << "x99999999999999999999999" << "x100000000000000000000000" << -1;
        // The first runs tie at 2, then 10 beats 9; read as a decimal fraction, 2.10 would come
        // before 2.9.
        QTest::newRow("second number decides") << "v2.10" << "v2.9" << 1;
        QTest::newRow("empty first") << "" << "a" << -1;
        QTest::newRow("both empty") << "" << "" << 0;
        QTest::newRow("non-ASCII case folded") << "Ärger" << "ärger" << 0;
    }
    void logicalCompare() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        // The leading :: is needed because this slot has the same name and hides the free function
        // inside the class.
        QCOMPARE(sign(::logicalCompare(a, b)), expected);
        // Swapping the arguments must flip the sign, as a sort needs a consistent order; equal
        // pairs stay at 0.
        QCOMPARE(sign(::logicalCompare(b, a)), -expected);
    }

    void sortedNamesAreTheListedOrder() {
        QStringList names = Themes::styleNames();
        // The table starts with the system look, while the sorted list starts with "Amakrits", so
        // the sort below has real work to do.
        QCOMPARE(names.first(), QStringLiteral("Windows"));
        sortLogically(names);
        QCOMPARE(names, kListedOrder);
        // The order does not depend on where the names start from.
        QStringList reversed(kListedOrder.rbegin(), kListedOrder.rend());
        sortLogically(reversed);
        QCOMPARE(reversed, kListedOrder);
    }

    void lookupIgnoresCase_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("exact") << "Onyx Blue" << "Onyx Blue";
        QTest::newRow("lower") << "onyx blue" << "Onyx Blue";
        QTest::newRow("upper system") << "WINDOWS" << "Windows";
        QTest::newRow("digits") << "windows10 dark" << "Windows10 Dark";
        // Only letter case is forgiven. Blanks count, both inside a name and at its end, and a
        // name that is not found gives an empty string.
        QTest::newRow("blank missing") << "OnyxBlue" << "";
        QTest::newRow("unknown") << "Aero" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("trailing blank") << "Carbon " << "";
    }
    void lookupIgnoresCase() {
        QFETCH(QString, name);
        QFETCH(QString, canonical);
        QCOMPARE(Themes::canonicalName(name), canonical);
    }

    // Every carried theme looks different from every other and from the
    // system look, and its text can be read on every background.
    void palettesAreDistinctAndReadable() {
        QSet<QString> seen;
        for (const QString& name : Themes::styleNames()) {
            if (name == Themes::kSystemStyle) {
                // The system look has no colours in the table, so there is nothing to derive a
                // palette from.
                QVERIFY(!Themes::baseColours(name));
                continue;
            }
            const auto colours = Themes::baseColours(name);
            // Ends the test here on failure, before the next line dereferences the result.
            QVERIFY2(colours, qPrintable(name));
            const QPalette p = Themes::derivePalette(*colours);
            // Two themes count as the same only if all four of these colours match; sharing one or
            // two is allowed.
            const QString key = QStringLiteral("%1 %2 %3 %4")
                                    .arg(p.color(QPalette::Window).name(), p.color(QPalette::Base).name(),
                                         p.color(QPalette::Button).name(), p.color(QPalette::Highlight).name());
            QVERIFY2(!seen.contains(key), qPrintable(name + " repeats another theme's colours"));
            seen.insert(key);
            const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
                {QPalette::WindowText, QPalette::Window},
                {QPalette::Text, QPalette::Base},
                {QPalette::ButtonText, QPalette::Button},
                {QPalette::HighlightedText, QPalette::Highlight},
                {QPalette::ToolTipText, QPalette::ToolTipBase},
            };
            for (const auto& [fg, bg] : pairs) {
                const double ratio = Themes::contrastRatio(p.color(QPalette::Active, fg), p.color(QPalette::Active, bg));
                // The message gives the two roles as their enum numbers.
                QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: contrast %2 of roles %3/%4")
                                                      .arg(name)
                                                      .arg(ratio)
                                                      .arg(int(fg))
                                                      .arg(int(bg))));
            }
            // Disabled text is visibly fainter than enabled text.
            QVERIFY(Themes::contrastRatio(p.color(QPalette::Disabled, QPalette::ButtonText),
                                          p.color(QPalette::Disabled, QPalette::Button)) <
                    Themes::contrastRatio(p.color(QPalette::Active, QPalette::ButtonText),
                                          p.color(QPalette::Active, QPalette::Button)));
        }
        // Every listed theme but the system look must have added a key: 37 names less one leaves
        // 36.
        QCOMPARE(seen.size(), kListedOrder.size() - 1);
    }

    void darkNamesAreDark_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dark");
        for (const char* n : {"Carbon", "Onyx Blue", "Windows10 Dark", "Metropolis UI Black", "Metropolis UI Dark",
                              "Charcoal Dark Slate", "Obsidian", "TabletDark", "Cyan Night", "Aqua Graphite",
                              "Golden Graphite", "Ruby Graphite"})
            QTest::newRow(n) << QString::fromLatin1(n) << true;
        for (const char* n : {"Light", "Tablet Light", "Sky", "Silver", "Luna", "Iceberg Classico",
                              "Aqua Light Slate", "Emerald Light Slate", "Windows10", "Glossy"})
            QTest::newRow(n) << QString::fromLatin1(n) << false;
    }
    void darkNamesAreDark() {
        QFETCH(QString, name);
        QFETCH(bool, dark);
        // Each row must name a theme that has base colours, so "Windows" cannot be listed above.
        const QPalette p = Themes::derivePalette(*Themes::baseColours(name));
        // Both checks must agree with the row. A window at 0.1 with text at 0.8 passes as dark; a
        // light theme needs a window of at least 0.2 and text of at most 0.5.
        QCOMPARE(Themes::luminance(p.color(QPalette::Window)) < 0.2, dark);
        QCOMPARE(Themes::luminance(p.color(QPalette::WindowText)) > 0.5, dark);
    }
};

// Creates only a QCoreApplication, so this test runs without a display; palettes and colours are
// plain values that need none.
QTEST_GUILESS_MAIN(TestThemeList)
#include "test_themelist.moc"
