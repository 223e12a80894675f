#pragma once
// KDE Plasma's own screenshot interface, org.kde.KWin.ScreenShot2: KWin
// hands the whole workspace at once, each monitor at its place in its own
// pixels, without a dialog, a stream or a sharing indicator. KWin allows it
// only to programs whose installed menu entry names the interface in
// X-KDE-DBUS-Restricted-Interfaces (the package's entry does); allowed()
// tries a one-pixel picture to know.
#include <QDBusConnection>
#include <QImage>
#include <QString>

namespace KWinScreenShot {

// True on a KDE Plasma session whose KWin lets this program take pictures.
bool allowed(const QDBusConnection& bus = QDBusConnection::sessionBus());

// The whole workspace without the cursor, an opaque Format_RGB32 picture; a
// null image with the reason in *error when KWin refuses or fails.
QImage captureWorkspace(QString* error, const QDBusConnection& bus = QDBusConnection::sessionBus());

}  // namespace KWinScreenShot
