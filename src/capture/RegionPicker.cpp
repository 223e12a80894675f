#include "capture/RegionPicker.h"

#include "platform/x11/EscapeKeyWatcher.h"
#include "platform/x11/NativePointer.h"
#include "platform/x11/NativeWindow.h"
#include "platform/ScreenGrabber.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

PickerRect PickerRect::normalised() const {
    PickerRect r = *this;
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// ---- The frozen picture ----

PickerPicture::PickerPicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("picture"));
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // Every pixel is painted from the snapshot: no background fill, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void PickerPicture::setPicture(QImage picture) {
    picture_ = std::move(picture);
    band_.reset();
    update();
}

QRegion PickerPicture::bandRegion(const QPoint& a, const QPoint& b) {
    const int x1 = std::min(a.x(), b.x()), x2 = std::max(a.x(), b.x());
    const int y1 = std::min(a.y(), b.y()), y2 = std::max(a.y(), b.y());
    const int w = x2 - x1 + 3, h = y2 - y1 + 3;
    QRegion r;
    r += QRect(x1 - 1, y1 - 1, w, 3);
    r += QRect(x1 - 1, y2 - 1, w, 3);
    r += QRect(x1 - 1, y1 - 1, 3, h);
    r += QRect(x2 - 1, y1 - 1, 3, h);
    return r;
}

void PickerPicture::setBand(std::optional<std::pair<QPoint, QPoint>> corners) {
    QRegion dirty;
    if (band_)
        dirty += bandRegion(band_->first, band_->second);
    band_ = std::move(corners);
    if (band_)
        dirty += bandRegion(band_->first, band_->second);
    updateNative(dirty);
}

QPoint PickerPicture::toNative(const QPointF& logical) const {
    const qreal dpr = devicePixelRatioF();
    const int w = std::max(1, picture_.width()), h = std::max(1, picture_.height());
    return QPoint(std::clamp(int(std::lround(logical.x() * dpr)), 0, w - 1),
                  std::clamp(int(std::lround(logical.y() * dpr)), 0, h - 1));
}

void PickerPicture::updateNative(const QRegion& nativeRegion) {
    const qreal dpr = devicePixelRatioF();
    if (dpr == 1.0) {
        update(nativeRegion);
        return;
    }
    QRegion logical;
    for (const QRect& r : nativeRegion) {
        const int x1 = int(std::floor(r.left() / dpr)) - 1, y1 = int(std::floor(r.top() / dpr)) - 1;
        const int x2 = int(std::ceil((r.right() + 1) / dpr)) + 1, y2 = int(std::ceil((r.bottom() + 1) / dpr)) + 1;
        logical += QRect(QPoint(x1, y1), QPoint(x2, y2));
    }
    update(logical);
}

void PickerPicture::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const qreal dpr = devicePixelRatioF();
    // From here on one unit is one native pixel of the desktop.
    p.scale(1.0 / dpr, 1.0 / dpr);
    const QRect all = picture_.rect();
    for (const QRect& logical : e->region()) {
        const QRect native(QPoint(int(std::floor(logical.left() * dpr)), int(std::floor(logical.top() * dpr))),
                           QPoint(int(std::ceil((logical.right() + 1) * dpr)) - 1,
                                  int(std::ceil((logical.bottom() + 1) * dpr)) - 1));
        const QRect part = native & all;
        if (!part.isEmpty())
            p.drawImage(part.topLeft(), picture_, part);
        // Outside the snapshot (a desktop that grew meanwhile): black.
        for (const QRect& rest : QRegion(native) - QRegion(all))
            p.fillRect(rest, Qt::black);
    }
    if (band_)
        for (const QRect& r : bandRegion(band_->first, band_->second))
            p.fillRect(r, Qt::red);
}

void PickerPicture::mouseMoveEvent(QMouseEvent* e) {
    emit mouseMove(toNative(e->position()));
}

void PickerPicture::mouseReleaseEvent(QMouseEvent* e) {
    emit mouseUp(e->button(), toNative(e->position()));
}

// ---- RegionPicker ----

RegionPicker::RegionPicker(ScreenGrabber& screen, OpenPickers& openPickers, QWidget* parent)
    : QWidget(parent), screen_(screen), openPickers_(openPickers) {
    setObjectName(QStringLiteral("Form2"));
    // Borderless, never placed or decorated by the window manager, above the rest.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                   Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    picture_ = new PickerPicture(this);
    connect(picture_, &PickerPicture::mouseUp, this, &RegionPicker::pictureMouseUp);
    connect(picture_, &PickerPicture::mouseMove, this, &RegionPicker::pictureMouseMove);
}

RegionPicker::~RegionPicker() {
    setModalResult(Cancelled);
    openPickers_.remove(this);
    restoreCursor();
}

void RegionPicker::grabDesktop() {
    const QRect desktop = screen_.desktopRect();
    QImage picture = screen_.grabDesktop();
    desktop_ = QRect(desktop.topLeft(), picture.size());
    picture_->setPicture(std::move(picture));
    // Qt's geometry is in scaled pixels; the exact native placement follows when shown.
    const qreal dpr = devicePixelRatioF();
    const QRect logical(0, 0, int(std::ceil(desktop_.width() / dpr)), int(std::ceil(desktop_.height() / dpr)));
    setGeometry(logical);
    picture_->setGeometry(rect());
    if (isVisible())
        NativeWindow::setNativeGeometry(this, desktop_);
}

int RegionPicker::showModal() {
    modalResult_ = Open;
    const WId focusBefore = NativeWindow::keyboardFocus();
    show();
    NativeWindow::setNativeGeometry(this, desktop_);
    comeToFront();
    if (modalResult_ == Open) {
        // Escape cancels wherever the window manager keeps the keyboard;
        // while a message box is over the picker, the key is the box's.
        const EscapeKeyWatcher escape([this] {
            if (blockedByBox_)
                return false;
            setModalResult(Cancelled);
            return true;
        });
        QEventLoop loop;
        loop_ = &loop;
        loop.exec(QEventLoop::DialogExec);
        loop_ = nullptr;
    }
    openPickers_.remove(this);
    // The keys go back before the window goes, so that the window manager
    // does not hand them to a window of its choice meanwhile.
    if (RegionPicker* below = openPickers_.top())
        below->comeToFront();
    else
        NativeWindow::returnKeyboardFocus(focusBefore, winId());
    hide();
    // The picker must be off the screen for the server before anyone grabs it again.
    NativeWindow::syncWithServer();
    return modalResult_;
}

void RegionPicker::comeToFront() {
    raise();
    NativeWindow::raiseToTop(this);
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
    // The window manager does not hand the focus to this window: take it.
    NativeWindow::takeKeyboardFocus(this);
}

void RegionPicker::setModalResult(int result) {
    if (modalResult_ != Open)
        return;
    modalResult_ = result;
    if (loop_)
        loop_->exit(result);
}

void RegionPicker::prepareForMarking() {
    if (!crossCursorSet_) {
        QApplication::setOverrideCursor(Qt::CrossCursor);
        crossCursorSet_ = true;
    }
    drawing_ = false;
    picture_->setBand(std::nullopt);
}

void RegionPicker::restoreCursor() {
    // Back to the default cursor (a picker still open below keeps its own cross).
    if (crossCursorSet_) {
        QApplication::restoreOverrideCursor();
        crossCursorSet_ = false;
    }
}

void RegionPicker::keyDown(int key) {
    if (key == Qt::Key_Escape)
        setModalResult(Cancelled);
}

void RegionPicker::pictureMouseUp(Qt::MouseButton button, QPoint pos) {
    if (button != Qt::LeftButton || modalResult_ != Open)
        return;
    if (!drawing_) {
        drawing_ = true;
        startedAt_ = pos;
        movedTo_ = pos;
        return;
    }
    drawing_ = false;
    picture_->setBand(std::nullopt);
    // The second corner is the last reported pointer position, not this release.
    markedRect_ = PickerRect{startedAt_.x(), startedAt_.y(), movedTo_.x(), movedTo_.y()};
    setModalResult(Marked);
}

void RegionPicker::pictureMouseMove(QPoint pos) {
    if (!drawing_ || modalResult_ != Open)
        return;
    movedTo_ = pos;
    picture_->setBand(std::make_pair(startedAt_, movedTo_));
}

void RegionPicker::keyPressEvent(QKeyEvent* e) {
    keyDown(e->key());
    e->accept();
}

void RegionPicker::closeEvent(QCloseEvent* e) {
    // Any way of closing the picker is a cancel.
    setModalResult(Cancelled);
    e->accept();
}

void RegionPicker::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    openPickers_.add(this);
    prepareForMarking();
}

bool RegionPicker::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    // The pointer in native pixels, as the X server reported it. Qt's mouse
    // events (the fallback in the picture widget) are rounded to scaled pixels.
    if (const auto ev = NativePointer::decode(eventType, message, winId())) {
        const QImage& picture = picture_->picture();
        const QPoint pos(std::clamp(ev->root.x() - desktop_.x(), 0, std::max(0, picture.width() - 1)),
                         std::clamp(ev->root.y() - desktop_.y(), 0, std::max(0, picture.height() - 1)));
        if (ev->kind == NativePointer::Event::Motion)
            pictureMouseMove(pos);
        else if (ev->kind == NativePointer::Event::Release)
            pictureMouseUp(ev->button == 1   ? Qt::LeftButton
                          : ev->button == 2 ? Qt::MiddleButton
                          : ev->button == 3 ? Qt::RightButton
                                            : Qt::NoButton,
                          pos);
        return true;
    }
    return QWidget::nativeEvent(eventType, message, result);
}

bool RegionPicker::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::WindowBlocked:
        // A message box (or a nested picker) came up: it would be hidden under
        // this window, which stays above everything; step aside meanwhile.
        blockedByBox_ = true;
        if (isVisible())
            NativeWindow::lowerToBottom(this);
        break;
    case QEvent::WindowUnblocked:
        blockedByBox_ = false;
        if (isVisible() && modalResult_ == Open)
            comeToFront();
        break;
    case QEvent::Resize:
        picture_->setGeometry(rect());
        break;
    default:
        break;
    }
    return QWidget::event(e);
}
