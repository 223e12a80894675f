#pragma once
// The screen of a Wayland desktop behind the ScreenGrabber interface, one
// class per way the desktop may offer (the loader picks one): the wlroots
// screen-copy protocol, the ScreenCast portal's streams (paused between
// grabs), or the Screenshot portal. Each gives the desktop in the monitors' own pixels, as
// the X11 root grab does; a picture that cannot be read throws FotomaruError
// with the reason (ScreenReadMessages), never a black picture.
#include "platform/ScreenGrabber.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>

class ScreenCastPortal;
class ScreenshotPortal;
class WaylandScreenCopy;

class ScreenCopyGrabber final : public ScreenGrabber {
public:
    explicit ScreenCopyGrabber(std::unique_ptr<WaylandScreenCopy> screenCopy);
    ~ScreenCopyGrabber() override;
    QRect desktopRect() override;
    QImage grabDesktop() override;
    QImage grabDesktopPart(const QRect& area) override;

private:
    std::mutex mutex_;  // one connection; a capture may come from a worker thread
    std::unique_ptr<WaylandScreenCopy> screenCopy_;
};

// Opens the portal's session at once, so the desktop's question comes at
// start-up; a grab while the question is open waits a little for the answer.
// After a refusal or the end of sharing, the next press asks again, once: the
// steps of one press (the desktop's size, then its picture) share one answer.
class ScreenCastGrabber final : public QObject, public ScreenGrabber {
    Q_OBJECT
public:
    // tokenPath: where the restore token is kept (RestoreToken::defaultPath()).
    explicit ScreenCastGrabber(const QString& tokenPath);
    ~ScreenCastGrabber() override;
    QRect desktopRect() override;
    QImage grabDesktop() override;
    QImage grabDesktopPart(const QRect& area) override;

    // How long a grab waits for the desktop to start sharing.
    static constexpr int kAnswerWaitMs = 10000;

    // Frames the compositor sent us so far (the tests count them while idle).
    uint64_t framesReceived();

private:
    void open();
    // Makes sure the screen is shared, asking at most once a press; throws
    // the reason when it is not.
    void share();

    std::unique_ptr<ScreenCastPortal> portal_;
    bool pending_ = false;
    bool answeredThisPress_ = false;
};

// A desktop that gives one picture of the whole workspace a request: the
// desktop's size is read from a fresh picture, which the grab that follows
// at once (the picker asks for the rectangle just before the picture) then
// uses instead of asking again.
class WholePictureGrabber : public ScreenGrabber {
public:
    QRect desktopRect() final;
    QImage grabDesktop() final;
    QImage grabDesktopPart(const QRect& area) final;

protected:
    // A new picture of the whole workspace; throws FotomaruError.
    virtual QImage takeNew() = 0;

private:
    QImage take();
    QImage kept_;  // taken by desktopRect() for the grab that follows at once
    QElapsedTimer keptAt_;
    static constexpr int kKeptForMs = 2000;
};

// KDE Plasma's own screenshots through KWin (KWinScreenShot.h): one picture
// of the whole workspace a grab, no dialog and no stream.
class KWinScreenShotGrabber final : public WholePictureGrabber {
protected:
    QImage takeNew() override;
};

// One request to the desktop for each picture (it may show or ask); a grab
// waits for the answer, bounded. Runs on the main thread.
class ScreenshotGrabber final : public WholePictureGrabber {
public:
    ScreenshotGrabber();
    ~ScreenshotGrabber() override;

    // How long a grab waits for the desktop's answer (it may ask the user).
    static constexpr int kAnswerWaitMs = 60000;

protected:
    QImage takeNew() override;

private:
    std::unique_ptr<ScreenshotPortal> portal_;
};
