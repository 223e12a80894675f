// The root window grab on the two-monitor test display.
#include "platform/ColourWindow.h"
#include "platform/x11/RootGrabber.h"
#include "platform/x11/ShmSegmentPool.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {
const QSize kRoot(3200, 1080);  // LEFT 1920x1080 at 0,0 and RIGHT 1280x1024 at 1920,0

// Compares two images pixel by pixel and names the first difference.
QString firstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const uint32_t*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const uint32_t*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (pa[x] != pb[x])
                return QStringLiteral("(%1, %2): %3 vs %4").arg(x).arg(y).arg(pa[x], 8, 16).arg(pb[x], 8, 16);
    }
    return {};
}

bool contains(const std::vector<uint32_t>& ids, uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
}  // namespace

class TestScreenGrabber : public QObject {
    Q_OBJECT
    ColourWindows windows;

private slots:
    void initTestCase() {
        windows.add(QRect(30, 40, 200, 100), QColor(250, 20, 20));      // left monitor
        windows.add(QRect(1850, 600, 150, 80), QColor(20, 230, 40));     // across both monitors
        windows.add(QRect(3000, 1000, 200, 80), QColor(30, 40, 240));    // right monitor, below its bottom edge
        windows.add(QRect(2500, 10, 120, 60), QColor(255, 255, 0));      // right monitor
        QVERIFY(windows.waitShown());
    }

    // Shared memory and plain GetImage both give the server's pixels, opaque,
    // exactly the root's size with both monitors side by side.
    void grab_data() {
        QTest::addColumn<bool>("sharedMemory");
        QTest::newRow("MIT-SHM") << true;
        QTest::newRow("GetImage") << false;
    }
    void grab() {
        QFETCH(bool, sharedMemory);
        RootGrabber grabber(sharedMemory);
        const QImage image = grabber.grab();
        QCOMPARE(grabber.lastGrabShared(), sharedMemory);
        QCOMPARE(image.size(), kRoot);
        QCOMPARE(image.format(), QImage::Format_RGB32);
        const QString diff = firstDifference(image, TestSupport::grabRootDirect());
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QCOMPARE(image.pixel(31, 41), qRgb(250, 20, 20));
        QCOMPARE(image.pixel(1919, 620), qRgb(20, 230, 40));
        QCOMPARE(image.pixel(1920, 620), qRgb(20, 230, 40));
        QCOMPARE(image.pixel(3199, 1079), qRgb(30, 40, 240));
        QCOMPARE(image.pixel(2619, 69), qRgb(255, 255, 0));
        // The bare background has 0x00 in the fourth byte on the server.
        for (int y = 0; y < image.height(); y += 7) {
            const auto* p = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((p[x] >> 24) != 0xFF)
                    QFAIL(qPrintable(QStringLiteral("alpha not opaque at (%1, %2)").arg(x).arg(y)));
        }
    }

    void programGrabber() {
        X11ScreenGrabber screen;
        QCOMPARE(screen.desktopRect(), QRect(QPoint(0, 0), kRoot));
        QCOMPARE(screen.grabDesktop().size(), kRoot);
        QCOMPARE(screen.grabDesktopPart(QRect(3000, 1000, 400, 400)).size(), QSize(200, 80));
    }

    // The segments made ahead serve every grab; new ones are made when the
    // root changes size, and so is the memory made for a copied picture.
    void segmentReused() {
        RootGrabber grabber;
        QVERIFY(grabber.prepare());
        grabber.waitUntilPrepared();
        const std::vector<uint32_t> ready = grabber.freeSegmentIds();
        QCOMPARE(ready.size(), ShmSegmentPool::kReady);
        // The memory for a copied picture is made beside the segments, before any press.
        QCOMPARE(grabber.spareSize(), QSize(3200, 1080));
        for (int i = 0; i < 4; ++i) {
            grabber.grab();
            QVERIFY(contains(ready, grabber.segmentId()));
        }
        const uint32_t first = grabber.segmentId();

        struct RestoreRoot {
            ~RestoreRoot() {
                TestSupport::run(QStringLiteral("xrandr"), {QStringLiteral("--fb"), QStringLiteral("3200x1080")});
            }
        } restore;
        TestSupport::run(QStringLiteral("xrandr"), {QStringLiteral("--fb"), QStringLiteral("3000x1000")});
        QCOMPARE(grabber.rootRect(), QRect(0, 0, 3000, 1000));
        const QImage smaller = grabber.grab();
        QCOMPARE(smaller.size(), QSize(3000, 1000));
        QVERIFY(grabber.lastGrabShared());
        QVERIFY(!contains(ready, grabber.segmentId()));
        QCOMPARE(smaller.pixel(31, 41), qRgb(250, 20, 20));
        // The segments of the old size are let go, not kept beside the new ones.
        grabber.waitUntilPrepared();
        for (const uint32_t old : ready)
            QVERIFY(!contains(grabber.freeSegmentIds(), old));
        QVERIFY(!contains(grabber.freeSegmentIds(), first));
        // So is the memory made for a copied picture of the old size.
        QCOMPARE(grabber.spareSize(), QSize(3000, 1000));
    }

    // A part of the root: the same pixels a whole grab has there, clipped to
    // the root, nothing at all off it.
    void part_data() {
        QTest::addColumn<bool>("sharedMemory");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        for (const bool shm : {true, false}) {
            const char* way = shm ? "MIT-SHM" : "GetImage";
            QTest::addRow("%s, inside", way) << shm << QRect(20, 30, 300, 200) << QRect(20, 30, 300, 200);
            QTest::addRow("%s, across both monitors", way) << shm << QRect(1800, 590, 300, 100)
                                                            << QRect(1800, 590, 300, 100);
            QTest::addRow("%s, past the bottom right", way) << shm << QRect(3100, 1000, 300, 300)
                                                             << QRect(3100, 1000, 100, 80);
            QTest::addRow("%s, one pixel", way) << shm << QRect(31, 41, 1, 1) << QRect(31, 41, 1, 1);
            QTest::addRow("%s, off the root", way) << shm << QRect(3300, 10, 50, 50) << QRect();
        }
    }
    void part() {
        QFETCH(bool, sharedMemory);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        RootGrabber grabber(sharedMemory);
        const QImage image = grabber.grabPart(area);
        if (expected.isNull()) {
            QVERIFY(image.isNull());
            return;
        }
        QCOMPARE(grabber.lastGrabShared(), sharedMemory);
        QCOMPARE(image.format(), QImage::Format_RGB32);
        const QString diff = firstDifference(image, TestSupport::grabRootDirect().copy(expected));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // A snapshot still held is never written over by the next grab: that grab
    // draws into the other segment, and the held one goes back when its image goes.
    void heldSnapshotKept() {
        RootGrabber grabber;
        QImage held = grabber.grab();
        const uint32_t heldSegment = grabber.segmentId();
        QVERIFY(!grabber.lastGrabCopied());
        QCOMPARE(held.pixel(700, 500), TestSupport::grabRootDirect().pixel(700, 500));
        const QRgb before = held.pixel(700, 500);

        ColourWindows extra;
        extra.add(QRect(650, 450, 100, 100), QColor(10, 200, 210));
        QVERIFY(extra.waitShown());
        QImage next = grabber.grab();
        QCOMPARE(next.pixel(700, 500), qRgb(10, 200, 210));
        QCOMPARE(held.pixel(700, 500), before);
        QVERIFY(grabber.segmentId() != heldSegment);

        held = QImage();
        next = QImage();
        QVERIFY(contains(grabber.freeSegmentIds(), heldSegment));
    }

    // However many pictures are held, each keeps its own pixels: every later
    // grab, of the whole root or of a part, draws into a segment no held
    // picture uses (a part holds none).
    void heldPicturesKeepPixels_data() {
        QTest::addColumn<int>("held");
        QTest::addColumn<QRect>("area");  // null: the whole root
        QTest::newRow("one held, whole root") << 1 << QRect();
        QTest::newRow("three held, whole root") << 3 << QRect();
        QTest::newRow("three held, a part") << 3 << QRect(600, 400, 300, 300);
    }
    void heldPicturesKeepPixels() {
        QFETCH(int, held);
        QFETCH(QRect, area);
        const QRect patch(650, 450, 100, 100);
        const QPoint spot = area.isNull() ? QPoint(700, 500) : QPoint(700, 500) - area.topLeft();
        RootGrabber grabber;
        std::vector<std::unique_ptr<ColourWindows>> layers;  // one more window on top for each grab
        std::vector<QImage> pictures;
        std::vector<QRgb> colours;
        std::set<uint32_t> segments;
        for (int i = 0; i <= held; ++i) {
            const QColor colour = QColor::fromHsv(40 + i * 80, 220, 230);
            layers.push_back(std::make_unique<ColourWindows>());
            layers.back()->add(patch, colour);
            QVERIFY(layers.back()->waitShown());
            pictures.push_back(area.isNull() ? grabber.grab() : grabber.grabPart(area));
            colours.push_back(colour.rgb());
            QVERIFY(grabber.lastGrabShared());
            // A whole-root picture that is its segment: no later grab may draw into it.
            QVERIFY2(!segments.count(grabber.segmentId()), "a held picture's segment was grabbed into");
            if (area.isNull() && !grabber.lastGrabCopied())
                segments.insert(grabber.segmentId());
        }
        for (size_t i = 0; i < pictures.size(); ++i)
            QCOMPARE(pictures[i].pixel(spot), colours[i]);
    }

    // A part (a fixed rectangle) held while it waits to be saved holds no
    // segment of the whole root: it is copied out and its segment is free at once.
    void partHoldsNoSegment() {
        RootGrabber grabber;
        const QImage part = grabber.grabPart(QRect(20, 30, 300, 200));
        QVERIFY(grabber.lastGrabShared());
        QVERIFY(contains(grabber.freeSegmentIds(), grabber.segmentId()));
        QCOMPARE(part.pixel(31 - 20, 41 - 30), qRgb(250, 20, 20));
    }

    // The segments are made and warmed before the first press. A burst finds
    // them: the first picture stays in its segment, every later one while it
    // is held is copied out of the last free segment (into memory made ready
    // since the press before), which is ready again for the next press; no
    // segment is made in a press's path.
    void burstUsesSegmentsMadeAhead_data() {
        QTest::addColumn<int>("presses");
        QTest::newRow("two") << 2;
        QTest::newRow("five") << 5;
    }
    void burstUsesSegmentsMadeAhead() {
        QFETCH(int, presses);
        RootGrabber grabber;
        QVERIFY(grabber.prepare());
        grabber.waitUntilPrepared();
        const std::vector<uint32_t> ready = grabber.freeSegmentIds();
        QCOMPARE(ready.size(), ShmSegmentPool::kReady);
        const QRect patch(650, 450, 100, 100);
        std::vector<std::unique_ptr<ColourWindows>> layers;
        std::vector<QImage> pictures;
        std::vector<QRgb> colours;
        for (int i = 0; i < presses; ++i) {
            const QColor colour = QColor::fromHsv(20 + i * 60, 220, 230);
            layers.push_back(std::make_unique<ColourWindows>());
            layers.back()->add(patch, colour);
            QVERIFY(layers.back()->waitShown());
            pictures.push_back(grabber.grab());
            colours.push_back(colour.rgb());
            QVERIFY(contains(ready, grabber.segmentId()));
            QCOMPARE(grabber.lastGrabCopied(), i > 0);
            // Memory for the next press's copy is being made or ready.
            QCOMPARE(grabber.spareSize(), QSize(3200, 1080));
            // The segment of a copied picture is free for the next press at once.
            if (i > 0)
                QVERIFY(contains(grabber.freeSegmentIds(), grabber.segmentId()));
        }
        for (size_t i = 0; i < pictures.size(); ++i) {
            QCOMPARE(pictures[i].pixel(700, 500), colours[i]);
            QCOMPARE(pictures[i].pixel(31, 41), qRgb(250, 20, 20));
        }
        const QString diff = firstDifference(pictures.back(), TestSupport::grabRootDirect());
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // Pictures let go give their segments back, in whatever order and on
    // whatever thread (the save worker's, in the program): the pool is back
    // to the segments made ahead, and the next grab draws into one of them.
    void segmentsGivenBack_data() {
        QTest::addColumn<int>("held");
        QTest::addColumn<bool>("newestFirst");
        QTest::addColumn<bool>("onWorker");
        QTest::newRow("one") << 1 << false << false;
        QTest::newRow("three, oldest let go first") << 3 << false << false;
        QTest::newRow("three, newest let go first") << 3 << true << false;
        QTest::newRow("three, let go on a worker thread") << 3 << false << true;
    }
    void segmentsGivenBack() {
        QFETCH(int, held);
        QFETCH(bool, newestFirst);
        QFETCH(bool, onWorker);
        RootGrabber grabber;
        QVERIFY(grabber.prepare());
        grabber.waitUntilPrepared();
        const std::vector<uint32_t> ready = grabber.freeSegmentIds();
        std::vector<QImage> pictures;
        for (int i = 0; i < held; ++i)
            pictures.push_back(grabber.grab());
        QCOMPARE(grabber.freeSegmentIds().size(), ShmSegmentPool::kReady - 1);
        if (newestFirst)
            std::reverse(pictures.begin(), pictures.end());
        const auto letGo = [](std::vector<QImage>& all) {
            for (QImage& picture : all)
                picture = QImage();
        };
        if (onWorker)
            std::thread([&] { letGo(pictures); }).join();
        else
            letGo(pictures);
        std::vector<uint32_t> kept = grabber.freeSegmentIds();
        std::sort(kept.begin(), kept.end());
        std::vector<uint32_t> expected = ready;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(kept, expected);
        const QImage next = grabber.grab();
        QVERIFY(contains(ready, grabber.segmentId()));
        QVERIFY(!grabber.lastGrabCopied());
        QCOMPARE(next.pixel(31, 41), qRgb(250, 20, 20));
    }

    // The pool on its own: it makes kReady warmed segments once, hands out the
    // last free one marked as such, makes one in the grab's path only when none
    // is free, keeps no more than kReady free, and makes none while pictures
    // hold its segments; a new size replaces the old segments.
    void poolMakesSegmentsAhead() {
        auto display = std::make_shared<X11Display>();
        QVERIFY(display->ok());
        auto pool = std::make_shared<ShmSegmentPool>(display);
        const size_t bytes = size_t(kRoot.width()) * 4 * size_t(kRoot.height());
        std::atomic<int> warmed{0};
        const auto warm = [&](ShmSegment& segment) {
            segment.data()[0] = 1;
            ++warmed;
        };
        pool->prepare(bytes, warm);
        pool->waitUntilPrepared();
        QCOMPARE(warmed.load(), int(ShmSegmentPool::kReady));
        QCOMPARE(pool->freeIds().size(), ShmSegmentPool::kReady);

        ShmSegmentPool::Taken first = pool->take(bytes);
        QVERIFY(first.segment && !first.last);
        QCOMPARE(first.segment->data()[0], uint8_t(1));
        ShmSegmentPool::Taken second = pool->take(bytes);
        QVERIFY(second.segment && second.last);
        ShmSegmentPool::Taken made = pool->take(bytes);  // none free: made now
        QVERIFY(made.segment && made.last);
        pool->prepare(bytes, warm);  // the held segments count: nothing more is made
        pool->waitUntilPrepared();
        QCOMPARE(warmed.load(), int(ShmSegmentPool::kReady));
        const uint32_t madeId = made.segment->id();
        pool->giveBack(std::move(first.segment));
        pool->giveBack(std::move(second.segment));
        pool->giveBack(std::move(made.segment));
        QCOMPARE(pool->freeIds().size(), ShmSegmentPool::kReady);
        QVERIFY(!contains(pool->freeIds(), madeId));

        const std::vector<uint32_t> old = pool->freeIds();
        pool->prepare(bytes / 2, warm);
        pool->waitUntilPrepared();
        QCOMPARE(warmed.load(), 2 * int(ShmSegmentPool::kReady));
        QCOMPARE(pool->freeIds().size(), ShmSegmentPool::kReady);
        for (const uint32_t id : old)
            QVERIFY(!contains(pool->freeIds(), id));
    }

    void cleanupTestCase() { windows.clear(); }
};

QTEST_MAIN(TestScreenGrabber)
#include "test_screengrabber.moc"
