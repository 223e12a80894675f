// Background threads ask for long turns on a processor without losing their
// nice level or policy, and only the encoder's own threads ask.
#include "capture/StripWorkers.h"
#include "platform/process/ThreadPriority.h"

#include <QFile>
#include <QTest>

#include <mutex>
#include <set>
#include <thread>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
constexpr long long kLongTurnNs = 20'000'000;

// The calling thread's turn in ns as the scheduler reports it; -1 where it does not.
long long thisThreadsTurnNs() {
    QFile f(QStringLiteral("/proc/thread-self/sched"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("se.slice"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    return -1;
}

int thisThreadsNice() {
    return getpriority(PRIO_PROCESS, id_t(gettid()));
}
}  // namespace

class TestThreadPriority : public QObject {
    Q_OBJECT
private slots:
    // Nice level and policy stay as they were; the turn becomes the long one.
    void longTurnsKeepNiceAndPolicy_data() {
        QTest::addColumn<int>("policy");
        QTest::newRow("ordinary") << int(SCHED_OTHER);
        QTest::newRow("batch") << int(SCHED_BATCH);
    }
    void longTurnsKeepNiceAndPolicy() {
        QFETCH(int, policy);
        int niceAfter = 0, policyAfter = -1;
        long long turnBefore = -1, turnAfter = -1;
        std::thread([&] {
            const sched_param none{};
            sched_setscheduler(0, policy, &none);
            ThreadPriority::lowerThisThread(5);
            turnBefore = thisThreadsTurnNs();
            ThreadPriority::takeLongTurns();
            niceAfter = thisThreadsNice();
            policyAfter = sched_getscheduler(0);
            turnAfter = thisThreadsTurnNs();
        }).join();
        QCOMPARE(niceAfter, 5);
        QCOMPARE(policyAfter, policy);
        if (turnBefore < 0)
            QSKIP("this kernel does not report a thread's turn");
        QVERIFY(turnBefore < kLongTurnNs);
        QCOMPARE(turnAfter, kLongTurnNs);
    }

    // The strips' helper threads take long turns; the thread that asked for
    // the strips (the press's own, or the window's) keeps the ordinary turn.
    void onlyStripHelpersTakeLongTurns() {
        if (thisThreadsTurnNs() < 0)
            QSKIP("this kernel does not report a thread's turn");
        const long long callerBefore = thisThreadsTurnNs();
        std::mutex mutex;
        std::set<long long> helperTurns;
        long long callerTurn = -1;
        const pid_t caller = gettid();
        const auto record = [&](int) {
            std::lock_guard lock(mutex);
            if (gettid() == caller)
                callerTurn = thisThreadsTurnNs();
            else
                helperTurns.insert(thisThreadsTurnNs());
        };
        for (const bool yielding : {false, true}) {
            if (yielding)
                runStrips(8, 2, record, [] { return false; });
            else
                runStrips(8, 2, record);
        }
        QCOMPARE(helperTurns, std::set<long long>{kLongTurnNs});
        if (callerTurn >= 0)
            QCOMPARE(callerTurn, callerBefore);
        QCOMPARE(thisThreadsTurnNs(), callerBefore);
    }
};

QTEST_GUILESS_MAIN(TestThreadPriority)
#include "test_threadpriority.moc"
