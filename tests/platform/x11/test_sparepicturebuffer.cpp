// The memory made ready for a burst's next copied picture: given once to a
// press of the same size, never to one of another size, let go when nobody
// takes it, and never holding up the program's end.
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

    void letGoWhenNobodyTakesIt() {
        SparePictureBuffer spare;
        spare.prepare(QSize(1920, 1080));
        QVERIFY(spare.held());
        QTRY_VERIFY_WITH_TIMEOUT(!spare.held(), int(SparePictureBuffer::kKeep.count()) + 3000);
        QVERIFY(spare.take(QSize(1920, 1080)).isNull());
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
