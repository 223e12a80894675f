/*
 * Takes one screen picture per call through the desktop's Screenshot portal. take() sends the
 * request and returns; the answer arrives later in a callback, which ends in taken() or failed().
 * On success the callback loads the file the portal names and deletes it if madeForRequest()
 * recognises it as made for this request. For an unexplained refusal, the callback also looks in
 * the portal's permission store, so that failed() can report whether the user or desktop had said
 * no.
 */
#include "platform/wayland/ScreenshotPortal.h"

#include "platform/wayland/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QFile>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
// File times may be coarser than the clock (a second on some file systems).
constexpr qint64 kFileTimeSlackMs = 1000;

// The portal keeps a "no" for programs outside a sandbox (app id "") in its
// permission store, table "screenshot", entry "screenshot".
bool refusalKept(const QDBusConnection& bus) {
    // This call blocks for up to 5 seconds. An error reply, a time-out or an empty reply counts as
    // no kept refusal, so the caller then reports an ordinary failure.
    QDBusMessage lookup = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"),
        QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), QStringLiteral("Lookup"));
    lookup << QStringLiteral("screenshot") << QStringLiteral("screenshot");
    const QDBusMessage reply = bus.call(lookup, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QDBusArgument table = reply.arguments().constFirst().value<QDBusArgument>();
    QMap<QString, QStringList> permissions;
    table >> permissions;
    return permissions.value(QString()).contains(QStringLiteral("no"));
}
}  // namespace

ScreenshotPortal::ScreenshotPortal(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

bool ScreenshotPortal::available(const QDBusConnection& bus) {
    return Portal::interfaceVersion(bus, kInterface) >= 1;
}

bool ScreenshotPortal::madeForRequest(const QString& path, const QDateTime& sentAt) {
    // lstat() looks at the path itself, so a symbolic link fails the regular-file test instead of
    // passing on behalf of its target.
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // Both times are compared in milliseconds. Example: a request sent at 12700 whose file is
    // written at 12900 may be stamped 12000 on a file system with whole seconds; 12000 >= 12700 -
    // 1000 still holds.
    const qint64 writtenMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return writtenMs >= sentAt.toMSecsSinceEpoch() - kFileTimeSlackMs;
}

void ScreenshotPortal::take() {
    if (bus_.isConnected() && !available(bus_)) {
        emit failed(QStringLiteral("the desktop offers no screenshot portal (org.freedesktop.portal.Screenshot)"), false);
        return;
    }
    const QVariantMap options{{QStringLiteral("interactive"), false}, {QStringLiteral("modal"), false}};
    // Read before the request goes out, so a file written in answer to it cannot be older than
    // this by the same clock.
    const QDateTime sentAt = QDateTime::currentDateTimeUtc();
    PortalRequest::call(bus_, kInterface, QStringLiteral("Screenshot"), {QString()}, options, this,
                        [this, sentAt](uint response, const QVariantMap& results, const QString& error) {
                            // The front end answers "other" when it keeps an earlier refusal.
                            if (response == Portal::Cancelled ||
                                (response == Portal::Other && error.isEmpty() && refusalKept(bus_))) {
                                emit failed(QStringLiteral("the desktop did not allow a picture of the screen"), true);
                                return;
                            }
                            if (response != Portal::Success) {
                                emit failed(error.isEmpty() ? QStringLiteral("the desktop took no picture of the screen")
                                                            : error,
                                            false);
                                return;
                            }
                            const QUrl uri(results.value(QStringLiteral("uri")).toString());
                            const QString path = uri.toLocalFile();
                            // The picture is loaded before the file may be removed. An address
                            // that is not a local file gives an empty path, which leaves the
                            // picture null and removes nothing.
                            QImage picture(path);
                            if (madeForRequest(path, sentAt))
                                QFile::remove(path);
                            if (picture.isNull()) {
                                emit failed(QStringLiteral("the desktop's picture of the screen cannot be read (%1)")
                                                .arg(uri.toDisplayString()),
                                            false);
                                return;
                            }
                            emit taken(picture.convertToFormat(QImage::Format_RGB32));
                        });
}
