// The encoders' strips while presses come: each strip is done exactly once
// however the answer to "presses coming?" changes under way, the strips run
// at the lowest priority while presses come (the grabs, the X server and the
// game go first), and at the caller's own priority once they stop, even
// though an ordinary thread cannot raise its priority again.
#include "capture/StripWorkers.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <mutex>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The calling thread's nice value; 19 is the lowest priority.
int niceOfThisThread() {
    return getpriority(PRIO_PROCESS, id_t(gettid()));
}

struct StripSeen {
    int times = 0;
    bool idleClass = false;
};

}  // namespace

class TestStripWorkers : public QObject {
    Q_OBJECT
private slots:
    // Rows: how many strips and threads, and after how many strips begun the
    // presses stop (-1: they never do; 0: none came).
    void yieldsWhilePressesCome_data() {
        QTest::addColumn<int>("strips");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("pressesStopAfter");
        QTest::newRow("presses all along") << 16 << 2 << -1;
        QTest::newRow("no presses") << 16 << 2 << 0;
        QTest::newRow("presses stop half way") << 16 << 2 << 8;
        QTest::newRow("presses stop after the first strip") << 9 << 3 << 1;
        QTest::newRow("one thread, presses stop") << 6 << 1 << 3;
        QTest::newRow("more threads than strips") << 2 << 8 << 1;
        QTest::newRow("one strip") << 1 << 2 << -1;
    }
    void yieldsWhilePressesCome() {
        QFETCH(int, strips);
        QFETCH(int, threads);
        QFETCH(int, pressesStopAfter);
        const int callerNice = niceOfThisThread();
        QVERIFY(callerNice < 19);
        std::vector<StripSeen> seen(static_cast<size_t>(strips));
        std::mutex mutex;
        std::atomic<int> begun{0};
        const auto pressesComing = [&] { return pressesStopAfter < 0 || begun.load() < pressesStopAfter; };
        // Each strip notes whether presses were coming when it began and the
        // class its thread ran in.
        std::vector<bool> coming(static_cast<size_t>(strips));
        runStrips(
            strips, threads,
            [&](int k) {
                const bool idle = niceOfThisThread() == 19;
                std::lock_guard lock(mutex);
                coming[size_t(k)] = pressesComing();
                ++seen[size_t(k)].times;
                seen[size_t(k)].idleClass = idle;
                ++begun;
            },
            pressesComing);
        QCOMPARE(niceOfThisThread(), callerNice);  // the caller itself never moves
        for (int k = 0; k < strips; ++k) {
            QVERIFY2(seen[size_t(k)].times == 1, qPrintable(QStringLiteral("strip %1 done %2 times").arg(k).arg(seen[size_t(k)].times)));
            if (pressesStopAfter < 0)
                QVERIFY2(seen[size_t(k)].idleClass, qPrintable(QStringLiteral("strip %1 not lowered while presses come").arg(k)));
            if (pressesStopAfter == 0)
                QVERIFY2(!seen[size_t(k)].idleClass, qPrintable(QStringLiteral("strip %1 lowered without presses").arg(k)));
        }
        if (pressesStopAfter > 0 && pressesStopAfter < strips) {
            // The strips begun once the presses had stopped (all but those
            // already under way on the other threads) ran at the usual priority.
            int usual = 0;
            for (int k = 0; k < strips; ++k)
                usual += seen[size_t(k)].idleClass ? 0 : 1;
            QVERIFY2(usual >= strips - pressesStopAfter - threads,
                     qPrintable(QStringLiteral("%1 of %2 strips at the usual priority").arg(usual).arg(strips)));
        }
    }

    // A strip told its thread's slot shares it with no strip running at the
    // same time (a slot's buffers serve one strip at a time), whether the
    // strips run on the caller and helpers or, while presses come, on
    // threads started anew as the presses stop.
    void slotsAreNeverShared_data() {
        QTest::addColumn<int>("pressesStopAfter");  // -1: no question asked
        QTest::newRow("caller and helpers") << -1;
        QTest::newRow("presses stop half way") << 12;
    }
    void slotsAreNeverShared() {
        QFETCH(int, pressesStopAfter);
        constexpr int kStrips = 24, kThreads = 3;
        std::atomic<int> begun{0};
        std::atomic<bool> inUse[kThreads] = {};
        std::atomic<int> shared{0}, outOfRange{0}, done{0};
        const auto doStrip = [&](int, int slot) {
            ++begun;
            if (slot < 0 || slot >= kThreads) {
                ++outOfRange;
                return;
            }
            if (inUse[slot].exchange(true))
                ++shared;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            inUse[slot] = false;
            ++done;
        };
        if (pressesStopAfter < 0)
            runStrips(kStrips, kThreads, doStrip);
        else
            runStrips(kStrips, kThreads, doStrip, [&] { return begun.load() < pressesStopAfter; });
        QCOMPARE(outOfRange.load(), 0);
        QCOMPARE(shared.load(), 0);
        QCOMPARE(done.load(), kStrips);
    }

    // Without the question, the calling thread takes strips too and nothing moves class.
    void withoutYieldTheCallerWorks() {
        const auto caller = std::this_thread::get_id();
        std::atomic<int> byCaller{0}, idle{0};
        runStrips(64, 2, [&](int) {
            if (std::this_thread::get_id() == caller)
                ++byCaller;
            if (niceOfThisThread() == 19)
                ++idle;
        });
        QCOMPARE(idle.load(), 0);
        QVERIFY(byCaller.load() > 0);
    }
};

QTEST_GUILESS_MAIN(TestStripWorkers)
#include "test_stripworkers.moc"
