#pragma once
// The last resort for a picture of the screen: the desktop's Screenshot
// portal (org.freedesktop.portal.Screenshot, not interactive). Each picture is
// a new request, which the desktop may show or ask about; the file it hands
// back is read, and removed when it lies in a temporary place.
//
// Wiring: the loader uses it only when neither the screen-copy protocol nor
// ScreenCast is offered; a capture then waits for taken() or failed().
#include <QDBusConnection>
#include <QDateTime>
#include <QImage>
#include <QObject>

class ScreenshotPortal final : public QObject {
    Q_OBJECT
public:
    explicit ScreenshotPortal(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    static bool available(const QDBusConnection& bus = QDBusConnection::sessionBus());

    // Asks for a picture of the whole desktop; ends in taken() or failed().
    void take();
    // The file at path was made for a request sent at sentAt: a plain file
    // of ours (not a link), last written since the request. Anything else is
    // not ours to remove.
    static bool madeForRequest(const QString& path, const QDateTime& sentAt);

signals:
    void taken(const QImage& picture);  // opaque Format_RGB32
    // refused: the user or the desktop did not allow it (and the desktop
    // may keep that answer, see ScreenReadMessages::screenshotNotAllowed).
    void failed(const QString& error, bool refused);

private:
    QDBusConnection bus_;
};
