// A press's picture written straight from the streams' frames: every pixel
// in the right place and colour whatever the pixel order and the rows'
// padding, black where no monitor lies, nothing read past a frame's rows.
#include "platform/wayland/ScreenCastPicture.h"

#include <QTest>

#include <vector>

using DesktopPicture::PixelOrder;
Q_DECLARE_METATYPE(DesktopPicture::PixelOrder)

namespace {

// A frame of its own colours: pixel (x, y) of monitor m is rgb(m*100+x, y*10, 200).
QRgb colourAt(int monitor, int x, int y) {
    return qRgb(monitor * 100 + x, y * 10, 200);
}

// The frame's bytes in the given order, each row padded to stride bytes
// with 0xee (the padding must never show).
std::vector<uchar> frameBytes(int monitor, QSize size, int stride, PixelOrder order) {
    std::vector<uchar> bytes(size_t(stride) * size.height(), 0xee);
    const bool rgbFirst = order == PixelOrder::Rgbx || order == PixelOrder::Rgba;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb c = colourAt(monitor, x, y);
            uchar* p = &bytes[size_t(y) * stride + size_t(x) * 4];
            p[0] = uchar(rgbFirst ? qRed(c) : qBlue(c));
            p[1] = uchar(qGreen(c));
            p[2] = uchar(rgbFirst ? qBlue(c) : qRed(c));
            p[3] = 0x12;  // alpha or filler: the picture is opaque whatever it says
        }
    return bytes;
}

}  // namespace

class TestScreenCastPicture : public QObject {
    Q_OBJECT

private slots:
    // Two monitors side by side, the second shorter (a gap below it).
    void framesAtTheirPlaces_data() {
        QTest::addColumn<PixelOrder>("order");
        QTest::addColumn<int>("padding");
        QTest::addColumn<QRect>("area");
        QTest::newRow("BGRx, whole desktop") << PixelOrder::Bgrx << 0 << QRect(0, 0, 14, 6);
        QTest::newRow("BGRA, rows padded") << PixelOrder::Bgra << 12 << QRect(0, 0, 14, 6);
        QTest::newRow("RGBx, across both monitors") << PixelOrder::Rgbx << 4 << QRect(5, 1, 6, 4);
        QTest::newRow("RGBA, the gap and beyond the desktop") << PixelOrder::Rgba << 0 << QRect(7, 3, 10, 6);
        QTest::newRow("BGRx, inside one monitor") << PixelOrder::Bgrx << 8 << QRect(1, 2, 3, 2);
    }
    void framesAtTheirPlaces() {
        QFETCH(PixelOrder, order);
        QFETCH(int, padding);
        QFETCH(QRect, area);
        const std::vector<QRect> places = {QRect(0, 0, 8, 6), QRect(8, 0, 6, 3)};
        std::vector<std::vector<uchar>> bytes;
        std::vector<ScreenCastPicture::Frame> frames;
        for (size_t m = 0; m < places.size(); ++m) {
            const int stride = places[m].width() * 4 + padding;
            bytes.push_back(frameBytes(int(m), places[m].size(), stride, order));
            frames.push_back({places[m], bytes.back().data(), stride, order});
        }
        const QImage picture = ScreenCastPicture::compose(frames, area);
        QCOMPARE(picture.size(), area.size());
        QCOMPARE(picture.format(), QImage::Format_RGB32);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                QRgb expected = qRgb(0, 0, 0);
                for (size_t m = 0; m < places.size(); ++m)
                    if (places[m].contains(x, y))
                        expected = colourAt(int(m), x - places[m].left(), y - places[m].top());
                const QRgb got = picture.pixel(x - area.left(), y - area.top());
                QVERIFY2(got == expected, qPrintable(QStringLiteral("at %1,%2: %3 instead of %4")
                                                         .arg(x)
                                                         .arg(y)
                                                         .arg(got, 8, 16)
                                                         .arg(expected, 8, 16)));
            }
    }

    // The last picture is written over when nobody holds it any more (no
    // fresh memory for the press); a picture the caller still has never
    // changes under it, and a picture of another size is not reused.
    void reusesOnlyAPictureNobodyHolds_data() {
        QTest::addColumn<bool>("callerHoldsIt");
        QTest::addColumn<QRect>("area");
        QTest::newRow("let go, same size: written over") << false << QRect(0, 0, 8, 6);
        QTest::newRow("still held: a new picture") << true << QRect(0, 0, 8, 6);
        QTest::newRow("let go, another size: a new picture") << false << QRect(1, 1, 5, 4);
    }
    void reusesOnlyAPictureNobodyHolds() {
        QFETCH(bool, callerHoldsIt);
        QFETCH(QRect, area);
        const QRect place(0, 0, 8, 6);
        std::vector<uchar> first = frameBytes(0, place.size(), 32, PixelOrder::Bgrx);
        std::vector<uchar> second = frameBytes(1, place.size(), 32, PixelOrder::Bgrx);
        QImage last = ScreenCastPicture::compose({{place, first.data(), 32, PixelOrder::Bgrx}}, place);
        const QImage firstCopy = last.copy();
        const uchar* firstPixels = last.constBits();
        QImage held = callerHoldsIt ? last : QImage();
        const QImage next = ScreenCastPicture::compose({{place, second.data(), 32, PixelOrder::Bgrx}}, area, std::move(last));
        QCOMPARE(next.size(), area.size());
        QCOMPARE(next.pixel(0, 0), colourAt(1, area.left(), area.top()));
        QCOMPARE(next.constBits() == firstPixels, !callerHoldsIt && area == place);
        if (callerHoldsIt)
            QCOMPARE(held, firstCopy);
    }

    // A frame whose rows are shorter than its width says is left out rather
    // than read past its end; an empty area gives no picture.
    void unusableFramesAndAreas() {
        std::vector<uchar> bytes(4 * 4 * 4, 0xff);
        const std::vector<ScreenCastPicture::Frame> shortRows = {{QRect(0, 0, 4, 4), bytes.data(), 8, PixelOrder::Bgrx}};
        const QImage picture = ScreenCastPicture::compose(shortRows, QRect(0, 0, 4, 4));
        QCOMPARE(picture.pixel(3, 3), qRgb(0, 0, 0));
        QVERIFY(ScreenCastPicture::compose(shortRows, QRect()).isNull());
    }
};

QTEST_GUILESS_MAIN(TestScreenCastPicture)
#include "test_screencast_picture.moc"
