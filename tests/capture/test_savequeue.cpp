// The save queue on its own: saves run one after the other in the order the
// captures were added, a full queue makes the next capture wait rather than
// drop it, an error stays with its own capture, and ending the queue writes
// whatever is still pending.
#include "capture/SaveQueue.h"
#include "platform/FotomaruError.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <atomic>
#include <functional>
#include <mutex>
#include <semaphore>
#include <set>
#include <thread>
#include <vector>

namespace {

// A capture whose picture has the given width (one row) and whose moment,
// in milliseconds, tells the captures apart.
Capture numbered(int number, int width = 100) {
    Capture c;
    c.grabbedAt = QDateTime::fromMSecsSinceEpoch(number);
    c.picture = QImage(width, 1, QImage::Format_RGB32);
    c.picture.fill(Qt::black);
    return c;
}
int numberOf(const Capture& c) {
    return int(c.grabbedAt.toMSecsSinceEpoch());
}

// A save step the test holds: each save waits until the test lets it go, and
// records which capture it saved.
struct HeldSaves {
    std::counting_semaphore<64> allowed{0};
    std::atomic<int> started = 0;
    std::mutex mutex;
    std::vector<int> saved;
    std::set<int> failing;

    SaveQueue::SaveStep step() {
        return [this](const Capture& c, const SaveSettings&) {
            ++started;
            allowed.acquire();
            if (failing.count(numberOf(c)))
                throw FotomaruError(QStringLiteral("cannot write capture %1").arg(numberOf(c)));
            std::lock_guard lock(mutex);
            saved.push_back(numberOf(c));
            WrittenCapture w;
            w.fileSaved = true;
            w.path = QString::number(numberOf(c));
            return w;
        };
    }
    std::vector<int> savedNow() {
        std::lock_guard lock(mutex);
        return saved;
    }
};

QStringList takeAll(SaveQueue& queue) {
    QStringList out;
    while (std::optional<WrittenCapture> w = queue.takeFinished())
        out << (w->error.isEmpty() ? w->path : QStringLiteral("error: ") + w->error);
    return out;
}

}  // namespace

class TestSaveQueue : public QObject {
    Q_OBJECT
private slots:
    // Saves run in the order of adding, each reported once, in that order.
    void savesInOrder() {
        HeldSaves held;
        std::atomic<int> notified = 0;
        SaveQueue queue([&] { ++notified; }, SaveQueue::kDefaultPendingBytes, held.step());
        for (int i = 1; i <= 5; ++i)
            queue.add(numbered(i), {});
        QCOMPARE(queue.pendingCount(), 5);
        held.allowed.release(5);
        queue.waitUntilIdle();
        QCOMPARE(held.savedNow(), (std::vector<int>{1, 2, 3, 4, 5}));
        QCOMPARE(notified.load(), 5);
        QCOMPARE(takeAll(queue), (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(queue.pendingCount(), 0);
        QCOMPARE(queue.pendingBytes(), qint64(0));
    }

    void fullQueueWaits_data() {
        QTest::addColumn<int>("bound");        // in pictures of 100x1
        QTest::addColumn<int>("waitsAtAdd");   // the add that finds the queue full
        QTest::addColumn<int>("pictureWidth");  // the waiting picture's width
        QTest::newRow("bound of one picture") << 1 << 2 << 100;
        QTest::newRow("bound of three pictures") << 3 << 4 << 100;
        // A picture larger than the whole bound waits until the queue is empty,
        // then goes in alone.
        QTest::newRow("picture larger than the bound") << 2 << 2 << 1000;
    }

    // Past the bound the capture waits until a save has made room; none is dropped.
    void fullQueueWaits() {
        QFETCH(int, bound);
        QFETCH(int, waitsAtAdd);
        QFETCH(int, pictureWidth);
        HeldSaves held;
        const qint64 pictureBytes = numbered(0).picture.sizeInBytes();
        SaveQueue queue({}, bound * pictureBytes, held.step());
        for (int i = 1; i < waitsAtAdd; ++i)
            queue.add(numbered(i), {});

        std::atomic<bool> added = false;
        std::thread press([&] {
            queue.add(numbered(waitsAtAdd, pictureWidth), {});
            added = true;
        });
        QVERIFY(TestSupport::waitFor([&] { return queue.addsWaitingForRoom() == 1; }));
        QVERIFY(!added);
        QCOMPARE(queue.pendingCount(), waitsAtAdd - 1);

        // Room again: the waiting capture goes in and is saved after the others.
        held.allowed.release(64);
        press.join();
        QVERIFY(added);
        queue.waitUntilIdle();
        std::vector<int> expected;
        for (int i = 1; i <= waitsAtAdd; ++i)
            expected.push_back(i);
        QCOMPARE(held.savedNow(), expected);
        QCOMPARE(queue.addsWaitingForRoom(), 0);
    }

    // The encoder is asked to yield right after a press (the next presses,
    // the X server and the game first), not while a press waits for room
    // (that press waits for the encoder), and not once presses have stopped.
    void encoderYieldsWhilePressesCome() {
        HeldSaves held;
        std::mutex mutex;
        std::function<bool()> question;
        const SaveQueue::SaveStep heldStep = held.step();
        SaveQueue queue({}, numbered(0).picture.sizeInBytes(), [&](const Capture& c, const SaveSettings& s) {
            {
                std::lock_guard lock(mutex);
                if (!question)
                    question = s.yieldToPresses;
            }
            return heldStep(c, s);
        });
        const auto ask = [&] {
            std::lock_guard lock(mutex);
            return question && question();
        };
        queue.add(numbered(1), {});
        QVERIFY(TestSupport::waitFor([&] { return held.started == 1; }));
        QVERIFY2(ask(), "not yielding just after a press");

        std::thread press([&] { queue.add(numbered(2), {}); });
        QVERIFY(TestSupport::waitFor([&] { return queue.addsWaitingForRoom() == 1; }));
        QVERIFY2(!ask(), "yielding while a press waits for the encoder");
        held.allowed.release();
        press.join();
        QVERIFY2(ask(), "not yielding after the waiting press went in");

        QTest::qWait(SaveQueue::kYieldAfterAddMs + 100);
        QVERIFY2(!ask(), "still yielding after the presses stopped");
        held.allowed.release(64);
        queue.waitUntilIdle();
    }

    // A failed save reports its own error; the captures after it are saved.
    void errorStaysWithItsCapture() {
        HeldSaves held;
        held.failing = {2};
        SaveQueue queue({}, SaveQueue::kDefaultPendingBytes, held.step());
        for (int i = 1; i <= 3; ++i)
            queue.add(numbered(i), {});
        held.allowed.release(3);
        queue.waitUntilIdle();
        QCOMPARE(takeAll(queue), (QStringList{"1", "error: cannot write capture 2", "3"}));
    }

    // Ending the queue writes every capture still pending before it returns.
    void endingWritesPending() {
        HeldSaves held;
        {
            SaveQueue queue({}, SaveQueue::kDefaultPendingBytes, held.step());
            for (int i = 1; i <= 4; ++i)
                queue.add(numbered(i), {});
            QVERIFY(TestSupport::waitFor([&] { return held.started == 1; }));
            held.allowed.release(4);
        }
        QCOMPARE(held.savedNow(), (std::vector<int>{1, 2, 3, 4}));
    }

    // The real save step on the worker: the file is named after the moment of
    // the grab, and an empty picture writes nothing.
    void realSaveStep() {
        QTemporaryDir dir;
        SaveQueue queue({});
        Capture c = numbered(0, 40);
        c.way = CaptureWay::WholeDesktop;
        c.trigger = CaptureTrigger::Key;
        c.grabbedAt = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10));
        queue.add(c, SaveSettings{dir.path(), ImageFormat::Png, true, {}});
        Capture empty;
        queue.add(empty, SaveSettings{dir.path(), ImageFormat::Png, false, {}});
        queue.waitUntilIdle();
        std::optional<WrittenCapture> first = queue.takeFinished();
        QVERIFY(first && first->fileSaved);
        QVERIFY2(first->path.endsWith(QStringLiteral("_全画面(キー).png")), qPrintable(first->path));
        QVERIFY2(first->path.contains(QStringLiteral("2024")), qPrintable(first->path));
        QCOMPARE(first->clipboardPng, TestSupport::readFile(first->path));
        QCOMPARE(first->clipboardImage.size(), QSize(40, 1));
        std::optional<WrittenCapture> second = queue.takeFinished();
        QVERIFY(second && !second->fileSaved && second->error.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSaveQueue)
#include "test_savequeue.moc"
