/*
 * Sends one portal method call and turns its answer, a method reply naming a path and a later
 * Response signal, into a single callback. call() predicts the path from our bus name and a fresh
 * token, listens there through watch() and then sends. A Response, a D-Bus error and the lack of a
 * bus all end in finish(), which schedules the object's deletion and runs the callback. The
 * request is a child of the caller's context, so it cannot outlive it.
 */
#include "platform/wayland/PortalRequest.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QRandomGenerator>
#include <QTimer>

namespace Portal {

// The random number is padded to 16 hex digits, so 255 would give fotomaru00000000000000ff.
// Letters and digits are valid in an object path element, which is where the token ends up.
QString newToken() {
    return QStringLiteral("fotomaru%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

namespace {
// ":1.42" becomes "1_42" in the portal's object paths.
QString senderPart(const QDBusConnection& bus) {
    QString sender = bus.baseService();
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    return sender.replace(QLatin1Char('.'), QLatin1Char('_'));
}
}  // namespace

QString requestPath(const QDBusConnection& bus, const QString& token) {
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(senderPart(bus), token);
}

QString sessionPath(const QDBusConnection& bus, const QString& token) {
    return QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2").arg(senderPart(bus), token);
}

// Blocks the calling thread for up to 5 seconds while the portal answers; an error reply or a
// timeout counts as version 0.
uint interfaceVersion(const QDBusConnection& bus, const QString& interface) {
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << interface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt();
}

}  // namespace Portal

PortalRequest::PortalRequest(const QDBusConnection& bus, QObject* context, Done done)
    : QObject(context), bus_(bus), done_(std::move(done)) {}

void PortalRequest::call(const QDBusConnection& bus, const QString& interface, const QString& method,
                         const QVariantList& args, QVariantMap options, QObject* context, Done done) {
    auto* request = new PortalRequest(bus, context, std::move(done));
    if (!bus.isConnected()) {
        // Answered from the event loop, as a portal's answer would be.
        QTimer::singleShot(0, request, [request] {
            request->finish(Portal::Other, {}, QStringLiteral("there is no D-Bus session bus to reach the desktop's portal"));
        });
        return;
    }
    const QString token = Portal::newToken();
    options.insert(QStringLiteral("handle_token"), token);
    request->watch(Portal::requestPath(bus, token));

    QDBusMessage message = QDBusMessage::createMethodCall(Portal::kService, Portal::kPath, interface, method);
    message.setArguments(QVariantList(args) << options);
    // A child of the request, so it goes when the request goes and its lambda cannot run on a
    // deleted object.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        // A good reply only names the Request object; the result itself still comes through
        // onResponse().
        if (reply.isError()) {
            request->finish(Portal::Other, {}, reply.error().message().isEmpty() ? reply.error().name()
                                                                                  : reply.error().message());
            return;
        }
        // Portals older than handle tokens choose the path themselves.
        if (reply.value().path() != request->path_)
            request->watch(reply.value().path());
    });
}

void PortalRequest::watch(const QString& path) {
    // An empty path_ means nothing is connected yet. On a second call the predicted path must be
    // dropped before path_ is overwritten, as disconnect needs the old value.
    if (!path_.isEmpty())
        bus_.disconnect(Portal::kService, path_, QStringLiteral("org.freedesktop.portal.Request"),
                        QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    path_ = path;
    // Only the portal's own answer counts: Qt follows the owner of the
    // portal's name (also when the bus starts the portal for this call) and
    // drops the same signal sent by any other program.
    bus_.connect(Portal::kService, path_, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                 this, SLOT(onResponse(uint, QVariantMap)));
}

void PortalRequest::onResponse(uint response, const QVariantMap& results) {
    finish(response, results, QString());
}

void PortalRequest::finish(uint response, const QVariantMap& results, const QString& error) {
    // An empty done_ marks a request already answered, so a second answer before the deferred
    // deletion is ignored.
    if (!done_)
        return;
    bus_.disconnect(Portal::kService, path_, QStringLiteral("org.freedesktop.portal.Request"),
                    QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    // Moved to a local because the callback may destroy the context and this request with it; no
    // member is touched after it runs. A moved-from std::function has unspecified content, so
    // done_ is emptied explicitly for the check above.
    const Done done = std::move(done_);
    done_ = nullptr;
    deleteLater();
    done(response, results, error);
}
