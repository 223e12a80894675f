#pragma once
// Helpers of the region picker and capture trigger tests: acting inside the
// picker's modal loop, reading window state from the X server, test content.
#include "capture/RegionPicker.h"
#include "platform/x11/X11Display.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <xcb/xcb.h>

#include <functional>

namespace RegionTest {

// The window that has the keyboard focus on the X server.
inline xcb_window_t xFocus() {
    X11Display d;
    auto r = xcbReply(xcb_get_input_focus_reply(d.connection(), xcb_get_input_focus(d.connection()), nullptr));
    return r ? r->focus : XCB_NONE;
}

// ICCCM WM_STATE of a client window: 1 normal, 3 iconic, 0 none.
inline int wmState(WId window) {
    X11Display d;
    const xcb_atom_t atom = d.atom("WM_STATE");
    auto r = xcbReply(xcb_get_property_reply(
        d.connection(), xcb_get_property(d.connection(), 0, xcb_window_t(window), atom, atom, 0, 2), nullptr));
    if (!r || xcb_get_property_value_length(r.get()) < 4)
        return 0;
    return int(static_cast<const uint32_t*>(xcb_get_property_value(r.get()))[0]);
}

// The centre of a widget on the screen, from where the X server has its window
// now (Qt learns of a move by the window manager only a little later).
inline QPoint screenCentre(const QWidget* w) {
    X11Display d;
    auto pos = xcbReply(xcb_translate_coordinates_reply(
        d.connection(), xcb_translate_coordinates(d.connection(), xcb_window_t(w->window()->winId()), d.root(), 0, 0),
        nullptr));
    const QPoint inWindow = w->mapTo(w->window(), w->rect().center());
    return pos ? QPoint(pos->dst_x, pos->dst_y) + inWindow : w->mapToGlobal(w->rect().center());
}

// A region picker that is shown now, or null.
inline RegionPicker* shownPicker() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = dynamic_cast<RegionPicker*>(w); p && p->isVisible())
            return p;
    return nullptr;
}

// A shown picker that the X server has mapped and given the keyboard focus.
inline RegionPicker* readyPicker() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = dynamic_cast<RegionPicker*>(w); p && p->isVisible() && xFocus() == xcb_window_t(p->winId()))
            return p;
    return nullptr;
}

// Runs `actions` inside the modal loop of the next picker that is ready (not
// `shownBefore`, a picker already open). It is polled for, not waited for, so
// that the actions run from the picker's own loop wherever it was opened. A
// picker still open 15 s later is closed, so that a broken test fails instead
// of hanging.
inline void whenPickerOpen(std::function<void(RegionPicker&)> actions, const RegionPicker* shownBefore = nullptr) {
    auto* poll = new QTimer;
    poll->setInterval(20);
    const QDeadlineTimer deadline(10000);
    QObject::connect(poll, &QTimer::timeout, [poll, actions, shownBefore, deadline] {
        RegionPicker* ready = readyPicker();
        if (ready == shownBefore)
            ready = nullptr;
        if (!ready && !deadline.hasExpired())
            return;
        poll->stop();
        poll->deleteLater();
        if (!ready) {
            qWarning("the region picker did not open or did not get the keyboard focus");
            while (RegionPicker* p = shownPicker())
                p->close();
            return;
        }
        QPointer<RegionPicker> picker = ready;
        QTimer::singleShot(15000, picker, [picker] {
            qWarning("the region picker was still open: closed by the test");
            picker->close();
        });
        actions(*picker);
    });
    poll->start();
}

// xdotool with the words of a script: "mousemove 10 10 click 1 key Escape".
inline void xdo(const QString& script) {
    QCOMPARE(TestSupport::xdotool(script.split(QLatin1Char(' '), Qt::SkipEmptyParts)), 0);
}

// Lets the program handle what the server has sent so far.
inline void settle(int ms = 150) {
    QTest::qWait(ms);
}

inline void setRootColour(const QString& colour) {
    QCOMPARE(TestSupport::run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), colour}), 0);
}

// A colour for every pixel that is never pure red.
inline QRgb patternColour(int x, int y) {
    return qRgb((x * 7 + y) & 0xff, (y * 5) & 0xff, 0x80 | (x & 0x7f));
}

// A window outside the window manager's control with the pattern above, at an
// exact place of the desktop (native pixels, no scaling in these tests).
class PatternWindow : public QWidget {
public:
    explicit PatternWindow(const QRect& place) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setGeometry(place);
        QImage img(place.size(), QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, patternColour(x, y));
        picture_ = img;
    }
    QRgb expected(int desktopX, int desktopY) const {
        return patternColour(desktopX - geometry().x(), desktopY - geometry().y());
    }
    void showAndWait() {
        show();
        QVERIFY(QTest::qWaitForWindowExposed(this));
        settle(200);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, picture_);
    }

private:
    QImage picture_;
};

inline bool isPureRed(QRgb c) {
    return qRed(c) == 255 && qGreen(c) == 0 && qBlue(c) == 0;
}

}  // namespace RegionTest
