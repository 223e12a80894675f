#pragma once
// The last resort for a picture of the screen: the desktop's Screenshot
// portal (org.freedesktop.portal.Screenshot, not interactive). Each picture is
// a new request, which the desktop may show or ask about; the file it hands
// back is read, and removed when it lies in a temporary place.
//
// Wiring: the loader uses it only when neither the screen-copy protocol nor
// ScreenCast is offered; a capture then waits for taken() or failed().
#include <QDBusConnection>
#include <QImage>
#include <QObject>

class ScreenshotPortal final : public QObject {
    Q_OBJECT
public:
    explicit ScreenshotPortal(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    static bool available(const QDBusConnection& bus = QDBusConnection::sessionBus());

    // Asks for a picture of the whole desktop; ends in taken() or failed().
    void take();
    // A file in the temporary folder or the runtime folder was made for us
    // alone; anything elsewhere (the user's pictures folder) is the user's.
    static bool isTemporaryPlace(const QString& path);

signals:
    void taken(const QImage& picture);  // opaque Format_RGB32
    void failed(const QString& error);

private:
    QDBusConnection bus_;
};
