// The region picker with Qt's high-DPI scaling at 1.5: the picker still lies
// on the desktop in native pixels, marks native pixels, draws its band on
// native pixels and cuts native pixels.
#include "capture/CaptureSteps.h"
#include "capture/RegionPicker.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "test_region_support.h"

#include <QApplication>
#include <QtTest>

using namespace RegionTest;
using TestSupport::grabRootDirect;

// Drives the picker with real pointer input in a process scaled by 1.5 and checks the results in X
// server pixels. Each test queues its pointer actions first, because opening the picker blocks
// until it closes; the actions then run from a timer inside that modal loop. One test reads the
// picker's geometry and marked corners directly, the other goes through the full mark and cut.
class TestRegionScaled : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        setRootColour(QStringLiteral("#405060"));
        // Without this check the tests could pass unscaled and prove nothing about scaling.
        QVERIFY(qApp->devicePixelRatio() > 1.4);
    }

    void markingInNativePixels_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QRect>("marked");  // left, top, right, bottom as a QRect of corners
        QTest::newRow("down-right") << "mousemove 10 10 click 1 mousemove 50 61 click 1" << QRect(QPoint(10, 10), QPoint(50, 61));
        // A trip through logical units would show here: 2101 / 1.5 is 1400.67, and cut down to
        // 1400 it comes back as 2100.
        QTest::newRow("odd pixels, right monitor")
            << "mousemove 2001 333 click 1 mousemove 2101 444 click 1" << QRect(QPoint(2001, 333), QPoint(2101, 444));
        QTest::newRow("bottom-right corner") << "mousemove 3199 1079 click 1 click 1"
                                             << QRect(QPoint(3199, 1079), QPoint(3199, 1079));
    }
    void markingInNativePixels() {
        QFETCH(QString, script);
        QFETCH(QRect, marked);
        X11ScreenGrabber screen;
        OpenPickers pickers;
        auto picker = std::make_unique<RegionPicker>(screen, pickers);
        picker->grabDesktop();
        QRect placed;
        whenPickerOpen([&](RegionPicker& p) {
            X11Display d;
            auto geo = xcbReply(xcb_get_geometry_reply(d.connection(), xcb_get_geometry(d.connection(), p.winId()), nullptr));
            // With no reply the rectangle stays null, and the geometry comparison below fails.
            if (geo)
                placed = QRect(geo->x, geo->y, geo->width, geo->height);
            xdo(script);
        });
        QCOMPARE(picker->showModal(), int(RegionPicker::Marked));
        QCOMPARE(placed, QRect(0, 0, 3200, 1080));
        const PickerRect r = picker->markedRect();
        // Built from corners like the expected value, so QRect's inclusive width does not matter.
        QCOMPARE(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)), marked);
    }

    void bandAndCutInNativePixels() {
        X11ScreenGrabber screen;
        OpenPickers pickers;
        const QImage before = grabRootDirect();
        QImage drawn;
        whenPickerOpen([&](RegionPicker&) {
            xdo(QStringLiteral("mousemove 101 101 click 1 mousemove 301 201"));
            // The band must be repainted before the grab; the second click then ends the marking
            // at (301,201).
            settle();
            drawn = grabRootDirect();
            xdo(QStringLiteral("click 1"));
        });
        const std::optional<QImage> cut = CaptureSteps::markAndCut(screen, pickers, 0);
        QVERIFY(cut);
        QCOMPARE(cut->size(), QSize(200, 100));
        // The right and bottom edges are excluded: 301 - 101 = 200 wide, 201 - 101 = 100 high.
        QCOMPARE(*cut, before.copy(101, 101, 200, 100));
        // Covers rows 100 to 102 of the top edge and columns 300 to 302 of the right edge.
        for (int d = -1; d <= 1; ++d)
            QVERIFY(isPureRed(drawn.pixel(200, 101 + d)) && isPureRed(drawn.pixel(301 + d, 150)));
        QVERIFY(!isPureRed(drawn.pixel(200, 98)) && !isPureRed(drawn.pixel(200, 104)));
        QVERIFY(!isPureRed(drawn.pixel(297, 150)) && !isPureRed(drawn.pixel(305, 150)));
    }
};

int main(int argc, char** argv) {
    // Set before the application object exists, as a desktop's scaling would be.
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    TestRegionScaled test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_region_scaled.moc"
