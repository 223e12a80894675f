// Where the pictures of the screen come from: the X root window only on X11;
// on a Wayland desktop the first of its own interfaces that it offers, never
// the root window (its pixels are black under XWayland); nothing offered, no
// source at all, so every capture says so.
#include "platform/PlatformLoader.h"

#include <QtTest>

Q_DECLARE_METATYPE(ScreenSource)

class TestScreenSource : public QObject {
    Q_OBJECT
private slots:
    void choice_data() {
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("screenCopy");
        QTest::addColumn<bool>("screenCast");
        QTest::addColumn<bool>("screenshot");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<ScreenSource>("source");
        using S = ScreenSource;
        QTest::newRow("X11") << false << false << false << false << "" << S::X11Root;
        QTest::newRow("X11, portals running too") << false << true << true << true << "" << S::X11Root;
        QTest::newRow("sway: screen-copy first") << true << true << true << false << "" << S::ScreenCopy;
        QTest::newRow("KDE, GNOME: ScreenCast") << true << false << true << true << "" << S::ScreenCast;
        QTest::newRow("Screenshot as the last resort") << true << false << false << true << "" << S::Screenshot;
        QTest::newRow("nothing offered: never the root window") << true << false << false << false << "" << S::None;
        QTest::newRow("asked for ScreenCast, offered") << true << true << true << false << "screencast" << S::ScreenCast;
        QTest::newRow("asked for Screenshot, offered") << true << true << true << true << "screenshot" << S::Screenshot;
        QTest::newRow("asked for screen-copy, offered") << true << true << true << true << "screencopy" << S::ScreenCopy;
        QTest::newRow("asked for one not offered") << true << true << false << false << "screencast" << S::None;
        QTest::newRow("asked for an unknown one") << true << true << true << true << "x11" << S::None;
        QTest::newRow("asked on X11: still the root") << false << true << true << true << "screencast" << S::X11Root;
    }
    void choice() {
        QFETCH(bool, wayland);
        QFETCH(bool, screenCopy);
        QFETCH(bool, screenCast);
        QFETCH(bool, screenshot);
        QFETCH(QString, asked);
        QFETCH(ScreenSource, source);
        QCOMPARE(chooseScreenSource(wayland, ScreenOffers{screenCopy, screenCast, screenshot}, asked), source);
    }

    // KDE Plasma: KWin's own screenshots where KWin allows them, else ScreenCast.
    void kwinChoice_data() {
        QTest::addColumn<bool>("kwin");
        QTest::addColumn<bool>("screenCast");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<ScreenSource>("source");
        using S = ScreenSource;
        QTest::newRow("KWin allows: KWin before ScreenCast") << true << true << "" << S::KWin;
        QTest::newRow("KWin refuses: ScreenCast") << false << true << "" << S::ScreenCast;
        QTest::newRow("asked for ScreenCast on KDE") << true << true << "screencast" << S::ScreenCast;
        QTest::newRow("asked for KWin, allowed") << true << false << "kwin" << S::KWin;
        QTest::newRow("asked for KWin, refused") << false << true << "kwin" << S::None;
    }
    void kwinChoice() {
        QFETCH(bool, kwin);
        QFETCH(bool, screenCast);
        QFETCH(QString, asked);
        QFETCH(ScreenSource, source);
        QCOMPARE(chooseScreenSource(true, ScreenOffers{false, screenCast, true, kwin}, asked), source);
        // Screen-copy, where there is one, still comes first.
        if (asked.isEmpty())
            QCOMPARE(chooseScreenSource(true, ScreenOffers{true, screenCast, true, kwin}, asked), ScreenSource::ScreenCopy);
    }
};

QTEST_GUILESS_MAIN(TestScreenSource)
#include "test_screensource.moc"
