/*
 * Gives each way of reading a Wayland desktop the same three calls: size, whole picture, part. The
 * screen-copy and ScreenCast classes ask their backend for just the wanted rectangle; the KWin and
 * Screenshot classes get the whole desktop and cut the part out. For those two, desktopRect()
 * itself takes the picture, and take() hands it to the grab that follows. A failed read ends in a
 * FotomaruError, while an area wholly off the desktop gives a null image.
 */
#include "platform/wayland/WaylandScreenGrabbers.h"

#include "platform/FotomaruError.h"
#include "platform/ScreenReadMessages.h"
#include "platform/wayland/KWinScreenShot.h"
#include "platform/wayland/ScreenCastPortal.h"
#include "platform/wayland/ScreenshotPortal.h"
#include "platform/wayland/WaylandScreenCopy.h"

#include <QEventLoop>
#include <QTimer>

#include <utility>

namespace {

QImage checked(QImage picture, const QString& error) {
    if (picture.isNull())
        throw FotomaruError(ScreenReadMessages::unreadable(error));
    return picture;
}

// The part of a whole-desktop picture; null when none of it is on the desktop.
QImage partOf(const QImage& desktop, const QRect& area) {
    // desktop.rect() starts at 0,0, so area counts from the picture's top left corner. On a
    // 1920x1080 picture, an area at 1900,0 of 300x100 is cut to 20x100.
    const QRect part = area.intersected(desktop.rect());
    return part.isEmpty() ? QImage() : desktop.copy(part);
}

}  // namespace

// ---- wlroots screen-copy ----

ScreenCopyGrabber::ScreenCopyGrabber(std::unique_ptr<WaylandScreenCopy> screenCopy)
    : screenCopy_(std::move(screenCopy)) {}

// Defined here, where WaylandScreenCopy is a complete type, as unique_ptr needs to delete it.
ScreenCopyGrabber::~ScreenCopyGrabber() = default;

QRect ScreenCopyGrabber::desktopRect() {
    std::lock_guard lock(mutex_);
    return screenCopy_->desktopRect();
}

QImage ScreenCopyGrabber::grabDesktop() {
    std::lock_guard lock(mutex_);
    QString error;
    QImage picture = screenCopy_->grabDesktop(&error);
    return checked(std::move(picture), error);
}

QImage ScreenCopyGrabber::grabDesktopPart(const QRect& area) {
    std::lock_guard lock(mutex_);
    // Asks screenCopy_ and not our own desktopRect(), which would lock the non-recursive mutex_
    // again on this thread.
    const QRect part = area.intersected(screenCopy_->desktopRect());
    if (part.isEmpty())
        return QImage();
    QString error;
    QImage picture = screenCopy_->grab(part, &error);
    return checked(std::move(picture), error);
}

// ---- ScreenCast portal ----

ScreenCastGrabber::ScreenCastGrabber(const QString& tokenPath)
    : portal_(std::make_unique<ScreenCastPortal>(tokenPath)) {
    connect(portal_.get(), &ScreenCastPortal::ready, this, [this] { pending_ = false; });
    connect(portal_.get(), &ScreenCastPortal::failed, this, [this](const QString& error) {
        pending_ = false;
        qWarning("Fotomaru: the screen is not shared: %s", qPrintable(error));
    });
    open();
}

ScreenCastGrabber::~ScreenCastGrabber() = default;

void ScreenCastGrabber::open() {
    // Set before the call, so that an answer signalled from within open() clears it and is not
    // overwritten.
    pending_ = true;
    portal_->open();
}

void ScreenCastGrabber::share() {
    if (portal_->isReady())
        return;
    if (!pending_ && !answeredThisPress_)
        open();  // refused or stopped before: ask again
    if (pending_) {
        QEventLoop loop;
        // The constructor's slots were connected first and so run first: when an answer ends the
        // loop, pending_ is already false. A timeout leaves it true, which the check after the
        // wait reports.
        connect(portal_.get(), &ScreenCastPortal::ready, &loop, &QEventLoop::quit);
        connect(portal_.get(), &ScreenCastPortal::failed, &loop, &QEventLoop::quit);
        QTimer::singleShot(kAnswerWaitMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The rest of this press takes this answer; the next press may ask anew.
    if (!answeredThisPress_) {
        // The zero timer fires once control is back in the event loop, so calls made in one go
        // still see the flag set and do not open a second request.
        answeredThisPress_ = true;
        QTimer::singleShot(0, this, [this] { answeredThisPress_ = false; });
    }
    if (pending_)
        throw FotomaruError(ScreenReadMessages::permissionPending());
    if (portal_->wasRefused())
        throw FotomaruError(ScreenReadMessages::notAllowed(ScreenReadMessages::askedAgainNextCapture()));
    if (!portal_->isReady())
        throw FotomaruError(ScreenReadMessages::unreadable(portal_->error()));
}

QRect ScreenCastGrabber::desktopRect() {
    share();
    return portal_->desktopRect();
}

QImage ScreenCastGrabber::grabDesktop() {
    return grabDesktopPart(desktopRect());
}

QImage ScreenCastGrabber::grabDesktopPart(const QRect& area) {
    share();
    const QRect desktop = portal_->desktopRect();
    // A stream that never said its size is a failure, not an empty desktop.
    if (desktop.isEmpty())
        throw FotomaruError(ScreenReadMessages::unreadable(QStringLiteral("the screen stream did not start")));
    const QRect part = area.intersected(desktop);
    if (part.isEmpty())
        return QImage();
    QString error;
    QImage picture = portal_->grab(part, &error);
    return checked(std::move(picture), error);
}

uint64_t ScreenCastGrabber::framesReceived() {
    return portal_->framesReceived();
}

// ---- one whole picture a request ----

QImage WholePictureGrabber::take() {
    // The exchange empties kept_, so a kept picture serves one grab and the next takes a new one.
    if (!kept_.isNull() && keptAt_.isValid() && keptAt_.elapsed() < kKeptForMs)
        return std::exchange(kept_, QImage());
    kept_ = QImage();
    return takeNew();
}

QRect WholePictureGrabber::desktopRect() {
    // Through take(), a second call within 2000 ms gets the same picture back and restarts its
    // time.
    kept_ = take();
    keptAt_.start();
    return kept_.rect();
}

QImage WholePictureGrabber::grabDesktop() {
    return take();
}

QImage WholePictureGrabber::grabDesktopPart(const QRect& area) {
    return partOf(take(), area);
}

// ---- KWin's ScreenShot2 ----

QImage KWinScreenShotGrabber::takeNew() {
    QString error;
    QImage picture = KWinScreenShot::captureWorkspace(&error);
    return checked(std::move(picture), error);
}

// ---- Screenshot portal ----

ScreenshotGrabber::ScreenshotGrabber() : portal_(std::make_unique<ScreenshotPortal>()) {}

ScreenshotGrabber::~ScreenshotGrabber() = default;

QImage ScreenshotGrabber::takeNew() {
    QImage picture;
    // Needed for an answer given inside take(), before the loop runs: a quit() then has no effect,
    // and exec() would wait out the whole timeout.
    bool answered = false;
    QString error = QStringLiteral("the desktop did not answer the request for a picture of the screen");
    QEventLoop loop;
    // With the loop as context the connection ends with it, so a late answer cannot write to these
    // locals after the return.
    QObject::connect(portal_.get(), &ScreenshotPortal::taken, &loop, [&](const QImage& taken) {
        picture = taken;
        answered = true;
        loop.quit();
    });
    bool refused = false;
    QObject::connect(portal_.get(), &ScreenshotPortal::failed, &loop, [&](const QString& why, bool wasRefused) {
        error = why;
        refused = wasRefused;
        answered = true;
        loop.quit();
    });
    QTimer::singleShot(kAnswerWaitMs, &loop, &QEventLoop::quit);
    portal_->take();
    if (!answered)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (refused)
        throw FotomaruError(ScreenReadMessages::notAllowed(ScreenReadMessages::screenshotAllowedAgain()));
    return checked(std::move(picture), error);
}
