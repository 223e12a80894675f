#pragma once
// Plain windows of one colour at exact native places on the test display,
// shown above everything and left alone by the window manager.
#include "support/TestSupport.h"

#include <QPalette>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <vector>

class ColourWindows {
public:
    void add(const QRect& rect, const QColor& colour) {
        auto w = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                                        Qt::WindowStaysOnTopHint);
        QPalette p = w->palette();
        p.setColor(QPalette::Window, colour);
        w->setPalette(p);
        w->setAutoFillBackground(true);
        w->setGeometry(rect);
        w->show();
        windows_.push_back({std::move(w), rect, colour.rgb()});
    }
    // Waits until the server shows every window's colour at its corners.
    bool waitShown() {
        return TestSupport::waitFor(
            [this] {
                const QImage root = TestSupport::grabRootDirect();
                for (const auto& w : windows_) {
                    const QRect on = w.rect.intersected(root.rect());
                    for (const QPoint p : {on.topLeft(), on.bottomRight(), on.center()})
                        if (root.pixel(p) != w.colour)
                            return false;
                }
                return true;
            },
            5000);
    }
    void clear() { windows_.clear(); }

private:
    struct Entry {
        std::unique_ptr<QWidget> widget;
        QRect rect;
        QRgb colour;
    };
    std::vector<Entry> windows_;
};
