#include "app/WindowGeometry.h"

#include "platform/x11/FrameExtents.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

WindowGeometry::WindowGeometry(QWidget* window) : QObject(window), window_(window) {
    window_->installEventFilter(this);
    // Handled once the events that came with the new frame are: by then Qt
    // knows where the window manager put the window, and a resize keeps it there.
    frameWatcher_ = std::make_unique<FrameExtents::Watcher>(
        window_, [this] { QMetaObject::invokeMethod(this, [this] { frameChanged(); }, Qt::QueuedConnection); });
    applyLimits();
}

WindowGeometry::~WindowGeometry() = default;

void WindowGeometry::frameChanged() {
    const auto margins = FrameExtents::of(window_);
    if (!margins)
        return;
    // Native pixels to Qt's (scaled) ones.
    const qreal dpr = window_->devicePixelRatioF();
    knownFrame_ = QSize(qRound((margins->left() + margins->right()) / dpr),
                        qRound((margins->top() + margins->bottom()) / dpr));
    applyLimits();
}

QSize WindowGeometry::frameExtra() const {
    if (knownFrame_)
        return *knownFrame_;
    const QRect frame = window_->frameGeometry();
    const QRect client = window_->geometry();
    if (window_->isVisible() && frame != client)
        return frame.size() - client.size();
    // Not framed yet: the designed frame.
    return QSize(kDesignedOuterWidth - 946, kDesignedOuterHeight - 442);
}

void WindowGeometry::applyLimits() {
    const QSize extra = frameExtra();
    if (extra == lastExtra_)
        return;
    lastExtra_ = extra;
    window_->setMinimumSize(std::max(1, kMinOuterWidth - extra.width()), std::max(1, kMinOuterHeight - extra.height()));
    window_->setMaximumSize(kMaxOuterWidth - extra.width(), kMaxOuterHeight - extra.height());
    if (!requestedClient_.isValid())
        return;
    if (window_->isVisible() && window_->size() != boundedRequest()) {
        // A window manager that keeps windows on their monitor may shift a
        // window whose size changes once it is placed (openbox puts one wider
        // than its monitor at the monitor's left edge): the place it had is
        // held through this one correction.
        heldPlace_ = window_->pos();
        holdingSince_.start();
    }
    window_->resize(boundedRequest());
}

void WindowGeometry::holdPlaceAfterMove() {
    if (!heldPlace_)
        return;
    const QPoint place = *heldPlace_;
    heldPlace_.reset();  // the first move after the correction, and only soon after it
    if (holdingSince_.elapsed() > kHoldMs || window_->pos() == place)
        return;
    QMetaObject::invokeMethod(this, [this, place] { window_->move(place); }, Qt::QueuedConnection);
}

QSize WindowGeometry::boundedRequest() const {
    return requestedClient_.boundedTo(window_->maximumSize()).expandedTo(window_->minimumSize());
}

void WindowGeometry::apply(int top, int left, int clientHeight, int clientWidth) {
    requestedClient_ = QSize(clientWidth, clientHeight);
    window_->move(left, top);
    window_->resize(boundedRequest());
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
            // Before the limits: a correction they make waits for the next move.
            if (e->type() == QEvent::Move)
                holdPlaceAfterMove();
            if (e->type() == QEvent::Show && !knownFrame_)
                frameChanged();  // framed before we looked
            applyLimits();
            noteNormalGeometry();
            // A size other than the stored one within the limits is the user's:
            // no pending request any more.
            if (e->type() == QEvent::Resize && requestedClient_.isValid() && window_->size() != boundedRequest())
                requestedClient_ = QSize();
        }
    }
    return false;
}
