#include "app/WindowGeometry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

WindowGeometry::WindowGeometry(QWidget* window) : QObject(window), window_(window) {
    window_->installEventFilter(this);
    applyLimits();
}

QSize WindowGeometry::frameExtra() const {
    const QRect frame = window_->frameGeometry();
    const QRect client = window_->geometry();
    if (window_->isVisible() && frame != client)
        return frame.size() - client.size();
    // Not mapped yet: the designed frame.
    return QSize(kDesignedOuterWidth - 946, kDesignedOuterHeight - 442);
}

void WindowGeometry::applyLimits() {
    const QSize extra = frameExtra();
    if (extra == lastExtra_)
        return;
    lastExtra_ = extra;
    window_->setMinimumSize(std::max(1, kMinOuterWidth - extra.width()), std::max(1, kMinOuterHeight - extra.height()));
    window_->setMaximumSize(kMaxOuterWidth - extra.width(), kMaxOuterHeight - extra.height());
    if (requestedClient_.isValid())
        window_->resize(requestedClient_.boundedTo(window_->maximumSize()).expandedTo(window_->minimumSize()));
}

void WindowGeometry::apply(int top, int left, int clientHeight, int clientWidth) {
    requestedClient_ = QSize(clientWidth, clientHeight);
    window_->move(left, top);
    window_->resize(requestedClient_.boundedTo(window_->maximumSize()).expandedTo(window_->minimumSize()));
}

void WindowGeometry::noteNormalGeometry() {
    const QWindow* handle = window_->windowHandle();
    if (window_->isMinimized() || (handle && !handle->isExposed()))
        return;
    normalPos_ = window_->pos();
    normalSize_ = window_->size();
    haveNormal_ = true;
}

bool WindowGeometry::useNormal() const {
    const QWindow* handle = window_->windowHandle();
    return haveNormal_ && (window_->isMinimized() || (handle && !handle->isExposed()));
}

QPoint WindowGeometry::framePosition() const {
    return useNormal() ? normalPos_ : window_->pos();
}

QSize WindowGeometry::clientSize() const {
    return useNormal() ? normalSize_ : window_->size();
}

QRect WindowGeometry::primaryWorkArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

bool WindowGeometry::eventFilter(QObject* watched, QEvent* e) {
    if (watched == window_ && (e->type() == QEvent::Show || e->type() == QEvent::Move || e->type() == QEvent::Resize)) {
        // Once the window manager has framed the window, the client limits follow its frame.
        if (window_->isVisible()) {
            applyLimits();
            noteNormalGeometry();
            if (e->type() == QEvent::Resize && requestedClient_.isValid() && window_->size() != requestedClient_)
                requestedClient_ = QSize();  // the user resized: no pending request any more
        }
    }
    return false;
}
