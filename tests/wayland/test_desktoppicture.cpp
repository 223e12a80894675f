// Monitor pictures made into one desktop picture: pixel orders, flipped rows,
// placement of monitors of different scales, and composing a part.
#include "platform/wayland/DesktopPicture.h"

#include <QtTest>

using namespace DesktopPicture;

class TestDesktopPicture : public QObject {
    Q_OBJECT
private slots:
    void pixelOrders_data() {
        QTest::addColumn<int>("order");
        QTest::addColumn<QByteArray>("bytes");  // one pixel as it lies in memory
        QTest::newRow("BGRx, filler byte zero") << int(PixelOrder::Bgrx) << QByteArray("\x30\x20\x10\x00", 4);
        QTest::newRow("BGRA, half transparent") << int(PixelOrder::Bgra) << QByteArray("\x30\x20\x10\x80", 4);
        QTest::newRow("RGBx") << int(PixelOrder::Rgbx) << QByteArray("\x10\x20\x30\x00", 4);
        QTest::newRow("RGBA, fully transparent") << int(PixelOrder::Rgba) << QByteArray("\x10\x20\x30\x00", 4);
    }
    void pixelOrders() {
        QFETCH(int, order);
        QFETCH(QByteArray, bytes);
        const QImage image = opaqueImage(reinterpret_cast<const uchar*>(bytes.constData()), QSize(1, 1), 4,
                                         PixelOrder(order));
        QCOMPARE(image.format(), QImage::Format_RGB32);
        // Red 0x10, green 0x20, blue 0x30, and always opaque.
        QCOMPARE(image.pixel(0, 0), 0xff102030u);
    }

    void strideAndFlippedRows() {
        // Two rows of two pixels, each row padded to 12 bytes.
        QByteArray rows(24, '\xee');
        const char top[] = "\x01\x00\x00\x00\x02\x00\x00\x00";
        const char bottom[] = "\x03\x00\x00\x00\x04\x00\x00\x00";
        memcpy(rows.data(), top, 8);
        memcpy(rows.data() + 12, bottom, 8);
        const auto* data = reinterpret_cast<const uchar*>(rows.constData());
        const QImage upright = opaqueImage(data, QSize(2, 2), 12, PixelOrder::Bgrx);
        QCOMPARE(upright.pixel(1, 0), 0xff000002u);
        QCOMPARE(upright.pixel(0, 1), 0xff000003u);
        const QImage flipped = opaqueImage(data, QSize(2, 2), 12, PixelOrder::Bgrx, true);
        QCOMPARE(flipped.pixel(0, 0), 0xff000003u);
        QCOMPARE(flipped.pixel(1, 1), 0xff000002u);
        // A stride shorter than a row is refused rather than read past the end.
        QVERIFY(opaqueImage(data, QSize(2, 2), 4, PixelOrder::Bgrx).isNull());
    }

    void placement_data() {
        QTest::addColumn<QList<QRect>>("logical");
        QTest::addColumn<QList<QSize>>("pixels");
        QTest::addColumn<QList<QRect>>("places");
        QTest::newRow("two monitors side by side")
            << QList<QRect>{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}} << QList<QSize>{{1920, 1080}, {1280, 1024}}
            << QList<QRect>{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
        QTest::newRow("monitor left of the origin")
            << QList<QRect>{{-1280, 0, 1280, 1024}, {0, 0, 1920, 1080}} << QList<QSize>{{1280, 1024}, {1920, 1080}}
            << QList<QRect>{{-1280, 0, 1280, 1024}, {0, 0, 1920, 1080}};
        // A 4K monitor at scale 2 beside a scale-1 monitor: positions in 4K
        // pixels, the small monitor keeps its own pixels and leaves a gap.
        QTest::newRow("mixed scales")
            << QList<QRect>{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}} << QList<QSize>{{3840, 2160}, {1920, 1080}}
            << QList<QRect>{{0, 0, 3840, 2160}, {3840, 0, 1920, 1080}};
    }
    void placement() {
        QFETCH(QList<QRect>, logical);
        QFETCH(QList<QSize>, pixels);
        QFETCH(QList<QRect>, places);
        std::vector<LogicalMonitor> monitors;
        for (int i = 0; i < logical.size(); ++i)
            monitors.push_back({logical[i], pixels[i]});
        const std::vector<QRect> placed = placeMonitors(monitors);
        QCOMPARE(QList<QRect>(placed.begin(), placed.end()), places);
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j)
                QVERIFY(!placed[i].intersects(placed[j]));
    }

    void composeAPartAcrossMonitors() {
        QImage left(100, 50, QImage::Format_RGB32);
        left.fill(0xffff0000);
        QImage right(60, 40, QImage::Format_RGB32);
        right.fill(0xff0000ff);
        const std::vector<MonitorPicture> monitors{{QRect(0, 0, 100, 50), left}, {QRect(100, 0, 60, 40), right}};
        QCOMPARE(desktopRect({monitors[0].place, monitors[1].place}), QRect(0, 0, 160, 50));

        const QImage part = compose(monitors, QRect(90, 30, 20, 20));
        QCOMPARE(part.size(), QSize(20, 20));
        QCOMPARE(part.pixel(0, 0), 0xffff0000u);    // left monitor
        QCOMPARE(part.pixel(15, 5), 0xff0000ffu);   // right monitor
        QCOMPARE(part.pixel(15, 15), 0xff000000u);  // below the shorter right monitor
    }
};

QTEST_GUILESS_MAIN(TestDesktopPicture)
#include "test_desktoppicture.moc"
