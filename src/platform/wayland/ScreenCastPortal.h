#pragma once
// Screen pictures through the desktop's ScreenCast portal
// (org.freedesktop.portal.ScreenCast) and PipeWire, for desktops without the
// wlroots screen-copy protocol (GNOME, KDE Plasma). The desktop asks the user
// once which monitors to share; the restore token it returns is kept (see
// RestoreToken.h) so later starts do not ask again. The session and its
// streams stay connected while the program runs, so a grab needs no new
// request; the streams are paused between grabs (PipeWireScreens.h), so the
// compositor copies nothing for us while we wait. When the desktop or the
// user ends the sharing, the token is forgotten: the next session asks the
// user again.
//
// Wiring: the loader makes one at start-up when the screen-copy protocol is
// missing and available() holds, and calls open() at once (the desktop's
// question then comes at start, not at the first hotkey). Until ready(), and
// after failed(), a capture shows the error instead of saving a picture.
#include "platform/wayland/PipeWireScreens.h"

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QRect>

#include <memory>
#include <vector>

class ScreenCastPortal final : public QObject {
    Q_OBJECT
public:
    // tokenPath: where the restore token is kept (RestoreToken::defaultPath()).
    explicit ScreenCastPortal(const QString& tokenPath, QDBusConnection bus = QDBusConnection::sessionBus(),
                              QObject* parent = nullptr);
    ~ScreenCastPortal() override;

    // True when the session's portal offers ScreenCast.
    static bool available(const QDBusConnection& bus = QDBusConnection::sessionBus());

    // Asks the desktop for every monitor; ends in ready() or failed().
    void open();
    bool isReady() const { return screens_ != nullptr; }
    // The last attempt ended because the user or the desktop said no.
    bool wasRefused() const { return refused_; }
    // Why the last attempt failed (empty while it has not).
    const QString& error() const { return error_; }
    // The portal's session object (empty when there is none).
    const QString& session() const { return session_; }
    // Frames received from the compositor (0 before ready()).
    uint64_t framesReceived();

    // The desktop rectangle in the monitors' pixels (empty before ready()).
    QRect desktopRect();
    // A part of the desktop as an opaque Format_RGB32 picture. Waits a short,
    // bounded time for the first frames. A null image with the reason in
    // *error when there is no session or a stream failed.
    QImage grab(const QRect& area, QString* error);
    QImage grabDesktop(QString* error) { return grab(desktopRect(), error); }

    // How long a grab waits for a first frame.
    static constexpr int kFirstFrameWaitMs = 3000;

signals:
    void ready();
    void failed(const QString& error);

private slots:
    void onSessionClosed();

private:
    void selectSources();
    void start();
    void openStreams(const QVariantMap& results);
    // Opens the shared monitors' streams through the portal's PipeWire remote.
    bool openPipeWire(QString* error);
    void fail(const QString& error, bool refused = false);

    QString tokenPath_;
    QDBusConnection bus_;
    QString session_;
    QString error_;
    bool refused_ = false;
    std::vector<PipeWireScreens::Stream> streams_;  // the shared monitors, once started
    std::unique_ptr<PipeWireScreens> screens_;      // their streams
};
