// The wlroots screen-copy grab against grim's picture of the same screen, on a
// headless sway with a coloured background and an X window (through XWayland)
// of known colours; then with a second monitor beside the first.
#include "platform/wayland/WaylandScreenCopy.h"
#include "wayland/WaylandTestSupport.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

constexpr QRgb kBackground = 0xff2060a0;
constexpr QRgb kSecondBackground = 0xff30c050;
const QRect kWindowPlace(300, 200, 400, 300);
constexpr QRgb kQuadrants[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00};

// Four coloured quadrants, placed exactly (unmanaged by the compositor).
class QuadrantWindow : public QWidget {
public:
    QuadrantWindow() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {
        setGeometry(kWindowPlace);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int w = width() / 2, h = height() / 2;
        p.fillRect(0, 0, w, h, QColor(kQuadrants[0]));
        p.fillRect(w, 0, width() - w, h, QColor(kQuadrants[1]));
        p.fillRect(0, h, w, height() - h, QColor(kQuadrants[2]));
        p.fillRect(w, h, width() - w, height() - h, QColor(kQuadrants[3]));
    }
};

QString colourName(QRgb c) {
    return QColor(c).name();
}

}  // namespace

class TestScreenCopy : public QObject {
    Q_OBJECT
    std::unique_ptr<WaylandScreenCopy> copy_;
    std::unique_ptr<QuadrantWindow> window_;

    QImage grab(const QRect& area) {
        QString error;
        QImage image = copy_->grab(area, &error);
        if (image.isNull())
            qWarning("grab failed: %s", qPrintable(error));
        return image;
    }

private slots:
    void initTestCase() {
        REQUIRE_WAYLAND_SESSION();
        QVERIFY(WaylandTest::swaymsg(QStringLiteral("output HEADLESS-1 bg %1 solid_color").arg(colourName(kBackground))));
        window_ = std::make_unique<QuadrantWindow>();
        window_->show();
        // Shown once grim sees the window's colours.
        QVERIFY(TestSupport::waitFor(
            [] {
                const QImage shot = WaylandTest::grim();
                return !shot.isNull() && shot.pixel(kWindowPlace.topLeft() + QPoint(5, 5)) == kQuadrants[0] &&
                       shot.pixel(kWindowPlace.bottomRight() - QPoint(5, 5)) == kQuadrants[3] &&
                       shot.pixel(10, 10) == kBackground;
            },
            10000));
        QString error;
        copy_ = WaylandScreenCopy::connect(&error);
        QVERIFY2(copy_, qPrintable(error));
    }

    void desktopIsTheOneMonitor() {
        QCOMPARE(copy_->desktopRect(), QRect(0, 0, 1920, 1080));
    }

    void grabsMatchGrim_data() {
        QTest::addColumn<QRect>("area");
        QTest::newRow("whole desktop") << QRect(0, 0, 1920, 1080);
        QTest::newRow("part with the window") << QRect(250, 150, 640, 480);
        QTest::newRow("part inside the window") << QRect(kWindowPlace.center() - QPoint(20, 20), QSize(40, 40));
        QTest::newRow("bottom-right corner") << QRect(1900, 1060, 20, 20);
    }
    void grabsMatchGrim() {
        QFETCH(QRect, area);
        const QImage picture = grab(area);
        QCOMPARE(picture.format(), QImage::Format_RGB32);
        QCOMPARE(picture.size(), area.size());
        QVERIFY(WaylandTest::differingShare(picture, WaylandTest::grim(area)) <= 0.02);
    }

    void knownColoursAtTheirPlaces() {
        const QImage desktop = grab(QRect(0, 0, 1920, 1080));
        QCOMPARE(desktop.pixel(10, 10), kBackground);
        QCOMPARE(desktop.pixel(1910, 1070), kBackground);
        const QPoint in = kWindowPlace.topLeft();
        QCOMPARE(desktop.pixel(in + QPoint(10, 10)), kQuadrants[0]);
        QCOMPARE(desktop.pixel(in + QPoint(390, 10)), kQuadrants[1]);
        QCOMPARE(desktop.pixel(in + QPoint(10, 290)), kQuadrants[2]);
        QCOMPARE(desktop.pixel(in + QPoint(390, 290)), kQuadrants[3]);
        // Opaque: the alpha byte is full everywhere.
        QVERIFY(desktop.convertToFormat(QImage::Format_ARGB32).pixelColor(960, 540).alpha() == 255);
    }

    void areaOutsideEveryMonitorIsAnError() {
        QString error;
        QVERIFY(copy_->grab(QRect(5000, 5000, 10, 10), &error).isNull());
        QVERIFY(!error.isEmpty());
    }

    // Last: the second monitor stays for the rest of the session.
    void secondMonitorBesideTheFirst() {
        QVERIFY(WaylandTest::swaymsg(QStringLiteral("create_output")));
        QVERIFY(WaylandTest::swaymsg(QStringLiteral("output HEADLESS-2 mode 1280x1024 position 1920 0 bg %1 solid_color")
                                         .arg(colourName(kSecondBackground))));
        QVERIFY(TestSupport::waitFor([this] { return copy_->desktopRect() == QRect(0, 0, 3200, 1080); }, 10000));
        QVERIFY(TestSupport::waitFor(
            [] {
                const QImage shot = WaylandTest::grim();
                return shot.width() == 3200 && shot.pixel(3000, 500) == kSecondBackground;
            },
            10000));

        const QImage desktop = grab(copy_->desktopRect());
        QCOMPARE(desktop.size(), QSize(3200, 1080));
        QCOMPARE(desktop.pixel(10, 10), kBackground);
        QCOMPARE(desktop.pixel(3000, 500), kSecondBackground);
        QCOMPARE(desktop.pixel(3000, 1050), qRgb(0, 0, 0));  // below the shorter monitor
        QVERIFY(WaylandTest::differingShare(desktop, WaylandTest::grim()) <= 0.02);

        const QRect across(1800, 900, 300, 150);
        QVERIFY(WaylandTest::differingShare(grab(across), WaylandTest::grim(across)) <= 0.02);
    }
};

int main(int argc, char** argv) {
    if (!WaylandTest::insideSession())
        return WaylandTest::skipOutsideSession();
    // The window of known colours is an X window, shown through XWayland.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestScreenCopy test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_screencopy.moc"
