// The region picker against a real X server: marking with real pointer
// clicks (xdotool), the band on the screen, the window's place and focus,
// the fixed rectangle, and the cut of a marked rectangle.
#include "capture/CaptureSteps.h"
#include "app/widgets/ClickableLabel.h"
#include "capture/RegionPicker.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "support/CaptureByLabel.h"
#include "support/FormFixture.h"
#include "CaptureHelpers.h"
#include "ImageDecode.h"
#include "test_region_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QProcess>
#include <QtTest>

using namespace RegionTest;
using TestSupport::grabRootDirect;
using TestSupport::waitFor;

namespace {
const QRgb kRoot = qRgb(0x40, 0x50, 0x60);

// The window's geometry relative to the root, and whether the window manager leaves it alone.
struct XWindowFacts {
    QRect geometry;
    bool overrideRedirect = false;
    bool topmost = false;
};
XWindowFacts xWindowFacts(WId id) {
    X11Display d;
    XWindowFacts f;
    const auto w = xcb_window_t(id);
    auto geo = xcbReply(xcb_get_geometry_reply(d.connection(), xcb_get_geometry(d.connection(), w), nullptr));
    auto pos = xcbReply(xcb_translate_coordinates_reply(
        d.connection(), xcb_translate_coordinates(d.connection(), w, d.root(), 0, 0), nullptr));
    if (geo && pos)
        f.geometry = QRect(pos->dst_x, pos->dst_y, geo->width, geo->height);
    auto attr = xcbReply(xcb_get_window_attributes_reply(
        d.connection(), xcb_get_window_attributes(d.connection(), w), nullptr));
    f.overrideRedirect = attr && attr->override_redirect;
    // Children of the root are listed bottom to top: the last mapped one is on top.
    auto tree = xcbReply(xcb_query_tree_reply(d.connection(), xcb_query_tree(d.connection(), d.root()), nullptr));
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
            auto a = xcbReply(xcb_get_window_attributes_reply(
                d.connection(), xcb_get_window_attributes(d.connection(), children[i]), nullptr));
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) {
                f.topmost = children[i] == w;
                break;
            }
        }
    }
    return f;
}

// Every pixel of `image` compared with what `expected` gives for its desktop position.
int mismatches(const QImage& image, const QPoint& origin, const std::function<QRgb(int, int)>& expected) {
    int bad = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != (expected(origin.x() + x, origin.y() + y) & 0xffffff))
                ++bad;
    return bad;
}
}  // namespace

class TestRegion : public QObject {
    Q_OBJECT
    X11ScreenGrabber screen_;
    OpenPickers pickers_;
private slots:
    void initTestCase() { setRootColour(QStringLiteral("#405060")); }

    void marking_data() {
        QTest::addColumn<QString>("script");  // xdotool, run while the picker is open
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QRect>("stored");  // x, y, width, height

        QTest::newRow("down-right") << "mousemove 10 10 click 1 mousemove 50 60 click 1" << true
                                    << QRect(10, 10, 40, 50);
        QTest::newRow("up-left") << "mousemove 50 60 click 1 mousemove 10 10 click 1" << true << QRect(10, 10, 40, 50);
        QTest::newRow("no move between") << "mousemove 30 40 click 1 click 1" << true << QRect(30, 40, 0, 0);
        QTest::newRow("right click while drawing")
            << "mousemove 10 10 click 1 mousemove 50 60 click 3 mousemove 70 80 click 1" << true
            << QRect(10, 10, 60, 70);
        QTest::newRow("right and middle before the first point")
            << "mousemove 5 5 click 3 click 2 mousemove 10 10 click 1 mousemove 50 60 click 1" << true
            << QRect(10, 10, 40, 50);
        QTest::newRow("drag marks the release point")
            << "mousemove 10 10 mousedown 1 mousemove 50 60 mouseup 1 mousemove 90 100 click 1" << true
            << QRect(50, 60, 40, 40);
        QTest::newRow("across the two monitors") << "mousemove 1900 500 click 1 mousemove 2010 620 click 1" << true
                                                 << QRect(1900, 500, 110, 120);
        QTest::newRow("right monitor corner") << "mousemove 3199 1023 click 1 mousemove 3100 1000 click 1" << true
                                              << QRect(3100, 1000, 99, 23);
        QTest::newRow("Esc before the first point") << "key Escape" << false << QRect();
        QTest::newRow("Esc while drawing") << "mousemove 10 10 click 1 mousemove 50 60 key Escape" << false
                                           << QRect();
    }

    // btn_SetRectClick: the window goes, the user marks, the rectangle is stored
    // (X, Y, H, W) and shown; a cancel keeps the old one. The window comes back.
    void marking() {
        QFETCH(QString, script);
        QFETCH(bool, marked);
        QFETCH(QRect, stored);

        // A rectangle stored before: kept on cancel. Fresh file otherwise, to see the key order.
        const QStringList before = marked ? QStringList() : QStringList{"X=1", "Y=2", "H=3", "W=4"};
        FormFixture fx(before);
        MainWindow& form = fx.form();
        const QPoint windowCentre = form.frameGeometry().center();
        const QString labelBefore = controlOf<ClickableLabel>(form, "lbl_XYWH")->text();

        int stateWhilePicking = -1;
        QRgb behindWindow = 0;
        Qt::CursorShape cursorWhilePicking = Qt::ArrowCursor;
        whenPickerOpen([&](RegionPicker& picker) {
            stateWhilePicking = wmState(form.winId());
            behindWindow = picker.snapshot().pixel(windowCentre);
            if (QCursor* c = QApplication::overrideCursor())
                cursorWhilePicking = c->shape();
            xdo(script);
        });
        fx.captureController().markFixedRectangle();

        // The window was minimised before the grab: the snapshot shows the desktop behind it.
        QCOMPARE(stateWhilePicking, 3);
        QCOMPARE(behindWindow & 0xffffff, kRoot & 0xffffff);
        QCOMPARE(cursorWhilePicking, Qt::CrossCursor);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(waitFor([&] { return wmState(form.winId()) == 1 && !form.isMinimized(); }));

        if (!marked) {
            QCOMPARE(fixedRectangleOf(fx.captureController()), QRect(1, 2, 4, 3));
            QCOMPARE(controlOf<ClickableLabel>(form, "lbl_XYWH")->text(), labelBefore);
            QCOMPARE(controlOf<ClickableLabel>(form, "lbl_XYWH")->text(), QStringLiteral("[X]1 [Y]2 [幅]4 [高]3"));
            QCOMPARE(fx.setting("X") + fx.setting("Y") + fx.setting("H") + fx.setting("W"), QStringLiteral("1234"));
            return;
        }
        QCOMPARE(fixedRectangleOf(fx.captureController()).x(), stored.x());
        QCOMPARE(fixedRectangleOf(fx.captureController()).y(), stored.y());
        QCOMPARE(fixedRectangleOf(fx.captureController()).width(), stored.width());
        QCOMPARE(fixedRectangleOf(fx.captureController()).height(), stored.height());
        QCOMPARE(controlOf<ClickableLabel>(form, "lbl_XYWH")->text(), QStringLiteral("[X]%1 [Y]%2 [幅]%3 [高]%4")
                                            .arg(stored.x())
                                            .arg(stored.y())
                                            .arg(stored.width())
                                            .arg(stored.height()));
        QCOMPARE(fx.setting("X").toInt(), stored.x());
        QCOMPARE(fx.setting("Y").toInt(), stored.y());
        QCOMPARE(fx.setting("H").toInt(), stored.height());
        QCOMPARE(fx.setting("W").toInt(), stored.width());
        // Written in the order X, Y, H, W.
        const QByteArray file = fx.install().settingsBytes();
        const auto at = [&](const char* key) { return file.indexOf(QByteArray("\r\n") + key + "="); };
        QVERIFY(at("X") >= 0);
        QVERIFY(at("X") < at("Y") && at("Y") < at("H") && at("H") < at("W"));
    }

    // The picker lies exactly on the whole desktop above everything, out of the
    // window manager's hands; the band is 3 red pixels wide on the screen,
    // follows the pointer, and never touches the snapshot.
    void pickerWindowAndBand() {
        FormFixture fx(QStringList(), {}, false);
        const QImage before = grabRootDirect();
        XWindowFacts facts;
        QImage drawn, moved, snapshotAfter;
        QImage shown;
        whenPickerOpen([&](RegionPicker& picker) {
            facts = xWindowFacts(picker.winId());
            settle();
            shown = grabRootDirect();
            xdo(QStringLiteral("mousemove 100 100 click 1 mousemove 300 200"));
            settle();
            drawn = grabRootDirect();
            xdo(QStringLiteral("mousemove 200 150"));
            settle();
            moved = grabRootDirect();
            snapshotAfter = picker.snapshot();
            xdo(QStringLiteral("key Escape"));
        });
        QVERIFY(!CaptureSteps::markAndCut(screen_, pickers_, 0));

        QCOMPARE(facts.geometry, QRect(0, 0, 3200, 1080));
        QVERIFY(facts.overrideRedirect);
        QVERIFY(facts.topmost);
        // The frozen picture, pixel for pixel over both monitors.
        QCOMPARE(shown, before);
        QVERIFY(!drawn.isNull() && !moved.isNull());

        const auto red = [](const QImage& img, int x, int y) { return isPureRed(img.pixel(x, y)); };
        // Band from (100,100) to (300,200): three pixels across each edge, nothing beside.
        for (int d = -1; d <= 1; ++d) {
            QVERIFY(red(drawn, 200, 100 + d) && red(drawn, 200, 200 + d));
            QVERIFY(red(drawn, 100 + d, 150) && red(drawn, 300 + d, 150));
        }
        QVERIFY(red(drawn, 99, 99) && red(drawn, 301, 201));
        QVERIFY(!red(drawn, 200, 97) && !red(drawn, 200, 103) && !red(drawn, 200, 150) && !red(drawn, 302, 150));
        QCOMPARE(drawn.pixel(200, 150), before.pixel(200, 150));
        // Moved to (200,150): the old right and bottom edges are gone, the new ones are there.
        QCOMPARE(moved.pixel(300, 150), before.pixel(300, 150));
        QCOMPARE(moved.pixel(250, 200), before.pixel(250, 200));
        for (int d = -1; d <= 1; ++d)
            QVERIFY(red(moved, 200 + d, 120) && red(moved, 150, 150 + d));
        // The snapshot is the desktop as it was, without any band.
        QCOMPARE(snapshotAfter, before);
        // Closed: the picker is off the screen.
        QCOMPARE(grabRootDirect().pixel(200, 100), before.pixel(200, 100));
    }

    void escapeWhileAnotherWindowHadFocus_data() {
        QTest::addColumn<bool>("managed");
        QTest::newRow("a managed window (xterm)") << true;
        QTest::newRow("a window outside the window manager (a full-screen game)") << false;
    }

    // Esc reaches the picker although another window had the keyboard focus,
    // and the focus goes back to that window afterwards.
    void escapeWhileAnotherWindowHadFocus() {
        QFETCH(bool, managed);
        FormFixture fx(QStringList(), {}, false);
        QProcess xterm;
        PatternWindow game(QRect(300, 300, 200, 150));
        xcb_window_t other = XCB_NONE;
        if (managed) {
            xterm.start(QStringLiteral("xterm"), {QStringLiteral("-geometry"), QStringLiteral("60x10+200+200")});
            QVERIFY(xterm.waitForStarted());
            QByteArray id;
            QCOMPARE(TestSupport::run(QStringLiteral("xdotool"),
                                      {"search", "--sync", "--onlyvisible", "--class", "xterm"}, &id),
                     0);
            other = id.trimmed().split('\n').first().toUInt();
            xdo(QStringLiteral("windowactivate --sync %1").arg(other));
        } else {
            game.showAndWait();
            other = xcb_window_t(game.winId());
            xdo(QStringLiteral("windowfocus --sync %1").arg(other));
        }
        QVERIFY(waitFor([&] { return xFocus() == other; }));

        bool gotFocus = false;
        whenPickerOpen([&](RegionPicker& picker) {
            gotFocus = xFocus() == xcb_window_t(picker.winId());
            xdo(QStringLiteral("key Escape"));
        });
        QVERIFY(!CaptureSteps::markAndCut(screen_, pickers_, 0));
        QVERIFY(gotFocus);
        QVERIFY(waitFor([&] { return xFocus() == other; }));
        if (managed) {
            xterm.terminate();
            xterm.waitForFinished();
        }
    }

    // A message box that comes up while the picker is open (a refused tick,
    // an error) is not hidden under it; when it is gone the picker is on top
    // with the keys again and still works.
    void messageBoxWhilePickerOpen() {
        FormFixture fx(QStringList(), {}, false);
        bool pickerBelowBox = false, boxShown = false, pickerBackOnTop = false;
        whenPickerOpen([&](RegionPicker& picker) {
            xdo(QStringLiteral("mousemove 100 100 click 1 mousemove 200 180"));
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Fotomaru"), QStringLiteral("message"), QMessageBox::Ok);
            box.setWindowModality(Qt::ApplicationModal);
            box.show();
            boxShown = QTest::qWaitForWindowExposed(&box);
            settle(300);
            pickerBelowBox = !xWindowFacts(picker.winId()).topmost;
            box.close();
            pickerBackOnTop = waitFor([&] { return readyPicker() == &picker && xWindowFacts(picker.winId()).topmost; });
            xdo(QStringLiteral("mousemove 220 190 click 1"));
        });
        const std::optional<QImage> cut = CaptureSteps::markAndCut(screen_, pickers_, 0);
        QVERIFY(boxShown);
        QVERIFY(pickerBelowBox);
        QVERIFY(pickerBackOnTop);
        QVERIFY(cut);
        QCOMPARE(cut->size(), QSize(120, 90));
    }

    // A rectangle marked across the border of the two monitors is cut exactly,
    // pixel for pixel, and holds no red from the band.
    void cutAcrossMonitors() {
        FormFixture fx(QStringList(), {}, false);
        PatternWindow pattern(QRect(1800, 100, 300, 200));
        pattern.showAndWait();
        whenPickerOpen([&](RegionPicker&) {
            xdo(QStringLiteral("mousemove 1850 120 click 1 mousemove 1990 200 mousemove 2000 250"));
            settle();
            xdo(QStringLiteral("click 1"));
        });
        const std::optional<QImage> cut = CaptureSteps::markAndCut(screen_, pickers_, 0);
        QVERIFY(cut);
        QCOMPARE(cut->size(), QSize(150, 130));
        QCOMPARE(mismatches(*cut, {1850, 120}, [&](int x, int y) { return pattern.expected(x, y); }), 0);
    }

    // The each-time capture saves exactly the marked pixels across the border
    // of the two monitors, with no trace of the band, under its own label.
    void eachTimeCaptureSavesMarkedPixels() {
        FormFixture fx(QStringList(), {}, false);
        fx.imageLibrary().useFolder(fx.install().makeFolder(QStringLiteral("images")));
        PatternWindow pattern(QRect(1800, 100, 300, 200));
        pattern.showAndWait();
        whenPickerOpen([&](RegionPicker&) {
            xdo(QStringLiteral("mousemove 1850 120 click 1 mousemove 1990 200 mousemove 2000 250"));
            settle();
            xdo(QStringLiteral("click 1"));
        });
        fx.captureController().capture(CaptureWay::MarkedRegion, CaptureTrigger::Key);
        fx.captureController().finishPendingSaves();

        const QStringList files = CaptureHelpers::entries(fx.imageLibrary().imageFolder());
        QCOMPARE(files.size(), 1);
        QVERIFY2(CaptureHelpers::namePattern(QStringLiteral("毎回範囲指定(キー)"), QStringLiteral(".png"))
                     .match(files.first())
                     .hasMatch(),
                 qPrintable(files.first()));
        const ImageDecode::Png png =
            ImageDecode::png(TestSupport::readFile(fx.imageLibrary().imageFolder() + QLatin1Char('/') + files.first()));
        QVERIFY(png.ok);
        QCOMPARE(png.image.size(), QSize(150, 130));
        QCOMPARE(mismatches(png.image, {1850, 120}, [&](int x, int y) { return pattern.expected(x, y); }), 0);
        QVERIFY(fx.dialogs().all.isEmpty());
    }

    // Timer ticks while the picker is open save their own files at once; the
    // each-time capture still saves its own rectangle under its own label.
    void tickWhilePickerOpen() {
        TestSupport::FakeInstall scratch;
        const QString images = scratch.makeFolder(QStringLiteral("images"));
        FormFixture fx({"TimerEnabled=1", "blTimerSecMode=1", "TimerNumber=0", "X=10", "Y=10", "H=20", "W=30",
                        QStringLiteral("Folder=") + images},
                       {}, false);
        MainWindow& form = fx.form();
        const auto timed = [&] {
            return CaptureHelpers::entries(images).filter(QStringLiteral("固定範囲(タイマー)"));
        };
        bool tickedMeanwhile = false;
        whenPickerOpen([&](RegionPicker&) {
            xdo(QStringLiteral("mousemove 2200 300 click 1 mousemove 2260 340"));
            tickedMeanwhile = waitFor([&] { return !timed().isEmpty(); }, 3000);
            xdo(QStringLiteral("click 1"));
        });
        fx.captureController().capture(CaptureWay::MarkedRegion, CaptureTrigger::Key);
        fx.captureController().finishPendingSaves();
        controlOf<QCheckBox>(form, "chk_Timer")->setChecked(false);

        QVERIFY(tickedMeanwhile);
        const QStringList own = CaptureHelpers::entries(images).filter(QStringLiteral("毎回範囲指定(キー)"));
        QCOMPARE(own.size(), 1);
        const ImageDecode::Png png = ImageDecode::png(TestSupport::readFile(images + QLatin1Char('/') + own.first()));
        QVERIFY(png.ok);
        QCOMPARE(png.image.size(), QSize(60, 40));
        QCOMPARE(mismatches(png.image, {2200, 300}, [](int, int) { return kRoot; }), 0);
        const ImageDecode::Png tick =
            ImageDecode::png(TestSupport::readFile(images + QLatin1Char('/') + timed().first()));
        QVERIFY(tick.ok);
        QCOMPARE(tick.image.size(), QSize(30, 20));
        QVERIFY(fx.dialogs().all.isEmpty());
    }

    // Hotkeys pressed while the picker of a button capture is open run their
    // captures at once (the each-time hotkey in a second picker over the
    // first); every capture saves its own picture under its own label.
    void hotkeysWhilePickerOpen() {
        TestSupport::FakeInstall scratch;
        const QString images = scratch.makeFolder(QStringLiteral("images"));
        // F9: each-time hotkey, F10: whole-desktop hotkey, no modifier.
        FormFixture fx({"Key2Number=10", "Key3Number=11", QStringLiteral("Folder=") + images});
        MainWindow& form = fx.form();
        const auto saved = [&](const QString& label) { return CaptureHelpers::entries(images).filter(label); };
        whenPickerOpen([&](RegionPicker& outer) {
            xdo(QStringLiteral("mousemove 2200 300 click 1 mousemove 2260 340"));
            QVERIFY(waitFor([&] { return outer.picture().band().has_value(); }));
            xdo(QStringLiteral("key F10"));
            QVERIFY(waitFor([&] { return !saved(QStringLiteral("全画面(キー)")).isEmpty(); }));
            whenPickerOpen(
                [&](RegionPicker&) { xdo(QStringLiteral("mousemove 300 300 click 1 mousemove 340 330 click 1")); },
                &outer);
            xdo(QStringLiteral("key F9"));
            QVERIFY(waitFor([&] { return !saved(QStringLiteral("毎回範囲指定(キー)")).isEmpty(); }));
            QVERIFY(waitFor([&] { return readyPicker() == &outer; }));
            xdo(QStringLiteral("click 1"));
        });
        fx.captureController().captureMarkedRegionByButton(0);
        fx.captureController().finishPendingSaves();

        QCOMPARE(CaptureHelpers::entries(images).size(), 3);
        const auto image = [&](const QString& label) {
            const QStringList files = saved(label);
            return files.size() == 1 ? ImageDecode::png(TestSupport::readFile(images + QLatin1Char('/') + files.first())).image
                                     : QImage();
        };
        QCOMPARE(image(QStringLiteral("全画面(キー)")).size(), QSize(3200, 1080));
        QCOMPARE(image(QStringLiteral("毎回範囲指定(キー)")).size(), QSize(40, 30));
        const QImage own = image(QStringLiteral("毎回範囲(ボタン)"));
        QCOMPARE(own.size(), QSize(60, 40));
        QCOMPARE(mismatches(own, {2200, 300}, [](int, int) { return kRoot; }), 0);
        QVERIFY(fx.dialogs().all.isEmpty());
        QVERIFY(waitFor([&] { return wmState(form.winId()) == 1; }));
    }

    // With a delay, the marked rectangle is cut from a grab taken after it:
    // what changed on the screen after the marking is what is kept.
    void delayedGrab_data() {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QRgb>("expected");
        QTest::newRow("no delay: the frozen picture") << 0 << qRgb(0, 0, 255);
        QTest::newRow("delay: a fresh grab") << 1200 << qRgb(0, 255, 0);
    }
    void delayedGrab() {
        QFETCH(int, delayMs);
        QFETCH(QRgb, expected);
        setRootColour(QStringLiteral("#0000ff"));
        FormFixture fx(QStringList(), {}, false);
        whenPickerOpen([&](RegionPicker&) {
            xdo(QStringLiteral("mousemove 2200 300 click 1 mousemove 2300 400"));
            settle();
            // The screen changes shortly after the second point, while the capture waits.
            QVERIFY(QProcess::startDetached(QStringLiteral("sh"),
                                            {"-c", "sleep 0.3; xsetroot -solid '#00ff00'"}));
            xdo(QStringLiteral("click 1"));
        });
        const std::optional<QImage> cut = CaptureSteps::markAndCut(screen_, pickers_, delayMs);
        QVERIFY(waitFor([] { return (grabRootDirect().pixel(2250, 350) & 0xffffff) == 0x00ff00; }));
        setRootColour(QStringLiteral("#405060"));
        QVERIFY(cut);
        QCOMPARE(cut->size(), QSize(100, 100));
        QCOMPARE(mismatches(*cut, {2200, 300}, [&](int, int) { return expected; }), 0);
    }

    // A second picker opened while the first is open (the each-time hotkey
    // pressed meanwhile) works on its own; the first gets the keys back and
    // finishes with its own points.
    void nestedPickers() {
        FormFixture fx(QStringList(), {}, false);
        std::optional<QImage> inner;
        bool outerHasFocusAgain = false;
        RegionPicker* outerPicker = nullptr;
        whenPickerOpen([&](RegionPicker& outer) {
            outerPicker = &outer;
            xdo(QStringLiteral("mousemove 100 100 click 1 mousemove 200 150"));
            QVERIFY(waitFor([&] { return outer.picture().band().has_value(); }));
            whenPickerOpen(
                [&](RegionPicker& second) {
                    QVERIFY(&second != outerPicker);
                    xdo(QStringLiteral("mousemove 300 300 click 1 mousemove 340 330 click 1"));
                },
                &outer);
            inner = CaptureSteps::markAndCut(screen_, pickers_, 0);
            outerHasFocusAgain = waitFor([&] { return readyPicker() == &outer; }, 3000);
            QVERIFY(QApplication::overrideCursor() != nullptr);
            xdo(QStringLiteral("mousemove 400 300 click 1"));
        });
        const std::optional<QImage> outer = CaptureSteps::markAndCut(screen_, pickers_, 0);
        QVERIFY(inner);
        QCOMPARE(inner->size(), QSize(40, 30));
        QVERIFY(outerHasFocusAgain);
        QVERIFY(outer);
        QCOMPARE(outer->size(), QSize(300, 200));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(pickers_.top() == nullptr);
    }

};


QTEST_MAIN(TestRegion)
#include "test_region.moc"
