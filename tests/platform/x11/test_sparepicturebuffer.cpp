// The memory made ready for a burst's next copied picture: given once to a
// press of the same size, never to one of another size, kept until a press
// takes it, let go for one of a new size, and never holding up the program's
// end.
#include "support/ChildProcessMemory.h"
#include "platform/x11/SparePictureBuffer.h"

#include <QElapsedTimer>
#include <QtTest>

class TestSparePictureBuffer : public QObject {
    Q_OBJECT
private slots:
    void givenOnceToItsSize() {
        SparePictureBuffer spare;
        QVERIFY(spare.take(QSize(64, 48)).isNull());  // none made yet
        spare.prepare(QSize(64, 48));
        QVERIFY(spare.take(QSize(65, 48)).isNull());  // another size: not given
        const QImage taken = spare.take(QSize(64, 48));
        QCOMPARE(taken.size(), QSize(64, 48));
        QCOMPARE(taken.format(), QImage::Format_RGB32);
        QVERIFY(spare.take(QSize(64, 48)).isNull());  // given once
        // The next one is made afresh: another buffer, the first still held.
        spare.prepare(QSize(64, 48));
        const QImage next = spare.take(QSize(64, 48));
        QVERIFY(!next.isNull());
        QVERIFY(next.constBits() != taken.constBits());
    }

    // A spare nobody takes stays (asked for again, it is not made again); a
    // screen of another size has it let go and one of the new size made.
    void keptUntilTakenOrResized() {
        SparePictureBuffer spare;
        spare.prepare(QSize(1920, 1080));
        QTest::qWait(200);
        spare.prepare(QSize(1920, 1080));
        QCOMPARE(spare.heldSize(), QSize(1920, 1080));
        const QImage kept = spare.take(QSize(1920, 1080));
        QVERIFY(!kept.isNull());
        QCOMPARE(spare.heldSize(), QSize());

        spare.prepare(QSize(1920, 1080));
        spare.prepare(QSize(1280, 1024));  // while the first may still be made
        QCOMPARE(spare.heldSize(), QSize(1280, 1024));
        QVERIFY(spare.take(QSize(1920, 1080)).isNull());
        QCOMPARE(spare.take(QSize(1280, 1024)).size(), QSize(1280, 1024));
    }

    // A program started while the spare waits (the game client, a helper a
    // library starts) does not get its memory: sharing it would make every
    // page fault again at the press's copy.
    void keptOutOfChildProcesses() {
        SparePictureBuffer spare;
        spare.prepare(QSize(1920, 1080));
        const QImage taken = spare.take(QSize(1920, 1080));
        QVERIFY(!taken.isNull());
        QVERIFY(!ChildProcessMemory::childHasPage(taken.constBits() + taken.sizeInBytes() / 2));
        const QImage ordinary(QSize(1920, 1080), QImage::Format_RGB32);
        QVERIFY(ChildProcessMemory::childHasPage(ordinary.constBits() + ordinary.sizeInBytes() / 2));
    }

    // A program closing while a spare is being made or kept does not wait
    // for the keeping time.
    void endsAtOnce_data() {
        QTest::addColumn<bool>("waitUntilReady");
        QTest::newRow("being made") << false;
        QTest::newRow("kept") << true;
    }
    void endsAtOnce() {
        QFETCH(bool, waitUntilReady);
        QElapsedTimer timer;
        {
            SparePictureBuffer spare;
            spare.prepare(QSize(3840, 2160));
            if (waitUntilReady)
                QTest::qWait(500);
            timer.start();
        }
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestSparePictureBuffer)
#include "test_sparepicturebuffer.moc"
