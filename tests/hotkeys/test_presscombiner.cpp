// One press reported by both the X11 grab and the desktop's shortcut portal
// is passed on once; separate presses each once, from either source.
#include "hotkeys/HotkeyPressCombiner.h"

#include <QtTest>

using Source = HotkeyPressCombiner::Source;

struct Report {
    Source source;
    int id;
    qint64 at;  // ms
};
// Lets QList<Report> travel through a QVariant, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(QList<Report>)

class TestPressCombiner : public QObject {
    Q_OBJECT
private slots:
    void presses_data() {
        QTest::addColumn<QList<Report>>("reports");
        QTest::addColumn<QList<int>>("passedOn");
        const Source x = Source::X11Grab, p = Source::Portal;
        QTest::newRow("grab then portal: one press") << QList<Report>{{x, 1, 0}, {p, 1, 40}} << QList<int>{1};
        QTest::newRow("portal then grab: one press") << QList<Report>{{p, 2, 0}, {x, 2, 5}} << QList<int>{2};
        // A repeat from the same source is a new press however close it comes; only the other
        // source can confirm one.
        QTest::newRow("grab only, pressed twice fast") << QList<Report>{{x, 1, 0}, {x, 1, 50}} << QList<int>{1, 1};
        QTest::newRow("portal only, pressed twice fast") << QList<Report>{{p, 1, 0}, {p, 1, 50}} << QList<int>{1, 1};
        QTest::newRow("two presses, reports interleaved")
            << QList<Report>{{x, 1, 0}, {p, 1, 20}, {x, 1, 150}, {p, 1, 170}} << QList<int>{1, 1};
        // Two grab reports are still unpaired when the portal first speaks. Paired in order, 0
        // with 120 and 80 with 200, both are 120 ms apart, so remembering just the latest report
        // would not be enough.
        QTest::newRow("two presses, the portal's reports late")
            << QList<Report>{{x, 1, 0}, {x, 1, 80}, {p, 1, 120}, {p, 1, 200}} << QList<int>{1, 1};
        QTest::newRow("reports too far apart are two presses")
            << QList<Report>{{x, 1, 0}, {p, 1, HotkeyPressCombiner::kSamePressMs + 1}} << QList<int>{1, 1};
        QTest::newRow("different hotkeys at once") << QList<Report>{{x, 1, 0}, {p, 2, 10}} << QList<int>{1, 2};
        // The report at 10 uses up the grab at 0, leaving nothing for the one at 600 to pair with.
        QTest::newRow("grab, portal, then a new portal press")
            << QList<Report>{{x, 3, 0}, {p, 3, 10}, {p, 3, 600}} << QList<int>{3, 3};
    }
    void presses() {
        QFETCH(QList<Report>, reports);
        QFETCH(QList<int>, passedOn);
        qint64 now = 0;
        QList<int> seen;
        // Both lambdas capture locals by reference, so seen and now are declared first and outlive
        // the combiner.
        HotkeyPressCombiner combiner([&](int id) { seen.append(id); }, [&] { return now; });
        for (const Report& r : reports) {
            // The fake clock must move before press() so the report is judged at its own time,
            // without real waiting.
            now = r.at;
            combiner.press(r.source, r.id);
        }
        QCOMPARE(seen, passedOn);
    }
};

QTEST_GUILESS_MAIN(TestPressCombiner)
#include "test_presscombiner.moc"
