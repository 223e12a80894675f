/*
 * Takes a screen sharing session through the portal's steps and serves grabs from its PipeWire
 * streams. open() starts a chain of asynchronous requests, CreateSession, SelectSources and Start,
 * each sent from the callback of the one before; openStreams() then stores the token, reads the
 * stream list and connects PipeWire. The chain ends in ready() or failed(). Until screens_ is set,
 * the grabbing methods return empty results, and fail() brings the object back to that state.
 */
#include "platform/wayland/ScreenCastPortal.h"

#include "platform/wayland/PipeWireScreens.h"
#include "platform/wayland/PortalRequest.h"
#include "platform/wayland/RestoreToken.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QFile>

#include <fcntl.h>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");
// These are uint because the type decides the D-Bus signature of the option values they become; an
// int would be sent as another type.
constexpr uint kMonitorSources = 1;
// Used both as a bit tested in the mask from cursorModes() and as the value asked for in
// cursor_mode.
constexpr uint kCursorHidden = 1;
constexpr uint kPersistUntilRevoked = 2;

// Returns 0 when the property cannot be read, in which case selectSources() leaves cursor_mode
// out. Can block for up to 5 seconds.
uint cursorModes(const QDBusConnection& bus) {
    QDBusMessage get = QDBusMessage::createMethodCall(Portal::kService, Portal::kPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("AvailableCursorModes");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt()
               : 0;
}

// Reads a structure of two integers, used for positions and sizes alike. A missing property gives
// (0, 0), so a stream without a size ends up with an empty rectangle.
QPoint pairOf(const QVariant& value) {
    int a = 0, b = 0;
    if (value.canConvert<QDBusArgument>()) {
        // Has to be const: on a non-const QDBusArgument, beginStructure() picks the overload for
        // writing.
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument.beginStructure();
        argument >> a >> b;
        argument.endStructure();
    }
    return QPoint(a, b);
}

// The Start answer's "streams", a(ua{sv}): node id, "position" (ii), "size" (ii).
std::vector<PipeWireScreens::Stream> streamsOf(const QVariant& value) {
    std::vector<PipeWireScreens::Stream> streams;
    if (!value.canConvert<QDBusArgument>())
        return streams;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        uint node = 0;
        QVariantMap properties;
        argument.beginStructure();
        argument >> node >> properties;
        argument.endStructure();
        const QPoint size = pairOf(properties.value(QStringLiteral("size")));
        // The size is rebuilt as a QSize because QRect takes a second QPoint as the bottom right
        // corner. Position (1920, 0) and size (2560, 1440) give a rectangle covering x 1920 to
        // 4479.
        streams.push_back({node, QRect(pairOf(properties.value(QStringLiteral("position"))), QSize(size.x(), size.y()))});
    }
    argument.endArray();
    return streams;
}

// Accepts the handle as an object path or as a plain string; a missing handle gives an empty
// string.
QString sessionHandleOf(const QVariantMap& results) {
    const QVariant v = results.value(QStringLiteral("session_handle"));
    return v.userType() == qMetaTypeId<QDBusObjectPath>() ? v.value<QDBusObjectPath>().path() : v.toString();
}

}  // namespace

ScreenCastPortal::ScreenCastPortal(const QString& tokenPath, QDBusConnection bus, QObject* parent)
    : QObject(parent), tokenPath_(tokenPath), bus_(std::move(bus)) {}

// The streams are released before the session they belong to is closed. Close is sent without
// waiting for a reply, and an empty session_ means there is no session to close.
ScreenCastPortal::~ScreenCastPortal() {
    screens_.reset();
    if (!session_.isEmpty())
        bus_.send(QDBusMessage::createMethodCall(Portal::kService, session_, QStringLiteral("org.freedesktop.portal.Session"),
                                                 QStringLiteral("Close")));
}

bool ScreenCastPortal::available(const QDBusConnection& bus) {
    return Portal::interfaceVersion(bus, kInterface) >= 1;
}

void ScreenCastPortal::open() {
    error_.clear();
    refused_ = false;
    // Without a bus the check is skipped, so that PortalRequest reports the missing bus instead of
    // this message blaming the desktop.
    if (bus_.isConnected() && !available(bus_)) {
        fail(QStringLiteral("the desktop offers no screen sharing portal (org.freedesktop.portal.ScreenCast)"));
        return;
    }
    const QVariantMap options{{QStringLiteral("session_handle_token"), Portal::newToken()}};
    PortalRequest::call(bus_, kInterface, QStringLiteral("CreateSession"), {}, options, this,
                        [this](uint response, const QVariantMap& results, const QString& error) {
                            if (response != Portal::Success) {
                                fail(error.isEmpty() ? QStringLiteral("the desktop refused a screen sharing session")
                                                     : error);
                                return;
                            }
                            // The handle is taken from the answer, not predicted from the token,
                            // and must be set before selectSources(), which passes it on.
                            session_ = sessionHandleOf(results);
                            // Only the portal may end the session (see PortalRequest).
                            bus_.connect(Portal::kService, session_, QStringLiteral("org.freedesktop.portal.Session"),
                                         QStringLiteral("Closed"), this, SLOT(onSessionClosed()));
                            selectSources();
                        });
}

// Queries the portal synchronously for its cursor modes and version, then sends SelectSources.
// Options the portal does not announce support for are left out.
void ScreenCastPortal::selectSources() {
    QVariantMap options{{QStringLiteral("types"), kMonitorSources}, {QStringLiteral("multiple"), true}};
    if (cursorModes(bus_) & kCursorHidden)
        options.insert(QStringLiteral("cursor_mode"), kCursorHidden);
    // Keeping the permission came with version 4 of the interface.
    if (Portal::interfaceVersion(bus_, kInterface) >= 4) {
        options.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
        const QString token = RestoreToken::read(tokenPath_);
        if (!token.isEmpty())
            options.insert(QStringLiteral("restore_token"), token);
    }
    // The session goes as a QDBusObjectPath since a QString would be sent with the string
    // signature.
    PortalRequest::call(bus_, kInterface, QStringLiteral("SelectSources"), {QVariant::fromValue(QDBusObjectPath(session_))},
                        options, this, [this](uint response, const QVariantMap&, const QString& error) {
                            if (response != Portal::Success) {
                                fail(error.isEmpty() ? QStringLiteral("the desktop refused to offer the monitors")
                                                     : error);
                                return;
                            }
                            start();
                        });
}

// The last request of the chain. Only a cancelled answer is recorded as a refusal; other failures
// leave refused_ false.
void ScreenCastPortal::start() {
    PortalRequest::call(bus_, kInterface, QStringLiteral("Start"),
                        {QVariant::fromValue(QDBusObjectPath(session_)), QString()}, {}, this,
                        [this](uint response, const QVariantMap& results, const QString& error) {
                            if (response == Portal::Cancelled)
                                fail(QStringLiteral("the screen was not shared (permission refused)"), true);
                            else if (response != Portal::Success)
                                fail(error.isEmpty() ? QStringLiteral("the desktop did not share the screen") : error);
                            else
                                openStreams(results);
                        });
}

void ScreenCastPortal::openStreams(const QVariantMap& results) {
    // Stored before the streams are looked at, so the new token is kept even when connecting fails
    // afterwards. A failed write is only logged, as this session works without it.
    const QString token = results.value(QStringLiteral("restore_token")).toString();
    QString error;
    if (!token.isEmpty() && !RestoreToken::write(tokenPath_, token, &error))
        qWarning("Fotomaru: the screen sharing permission is not kept: %s", qPrintable(error));

    streams_ = streamsOf(results.value(QStringLiteral("streams")));
    if (streams_.empty()) {
        fail(QStringLiteral("the desktop shared no monitor"));
        return;
    }
    if (!openPipeWire(&error)) {
        fail(error);
        return;
    }
    emit ready();
}

// Connects screens_ to the session's streams, or returns true at once when it is connected
// already. Blocks for up to 10 seconds on the D-Bus call. The descriptor is duplicated to number 3
// or higher, which keeps it off the standard streams.
bool ScreenCastPortal::openPipeWire(QString* error) {
    if (screens_)
        return true;
    // After a failure streams_ is empty and error_ still holds the reason, which is more useful to
    // the caller than the general text.
    if (streams_.empty()) {
        *error = error_.isEmpty() ? QStringLiteral("the screen is not shared yet") : error_;
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Portal::kService, Portal::kPath, kInterface,
                                                       QStringLiteral("OpenPipeWireRemote"));
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap();
    const QDBusMessage reply = bus_.call(call, QDBus::Block, 10000);
    const QDBusUnixFileDescriptor remote = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                                               ? reply.arguments().constFirst().value<QDBusUnixFileDescriptor>()
                                               : QDBusUnixFileDescriptor();
    if (!remote.isValid()) {
        *error = QStringLiteral("the desktop did not open PipeWire for the screen: %1").arg(reply.errorMessage());
        return false;
    }
    // The descriptor object closes its own copy; PipeWire takes this one.
    screens_ = PipeWireScreens::open(::fcntl(remote.fileDescriptor(), F_DUPFD_CLOEXEC, 3), streams_, error);
    return screens_ != nullptr;
}

// Clearing session_ first keeps the destructor from closing a session that has already ended.
void ScreenCastPortal::onSessionClosed() {
    session_.clear();
    // The user stopped the sharing (the desktop's indicator) or the desktop
    // ended it: the kept permission is not used to share again unasked.
    QFile::remove(tokenPath_);
    // A session closed after a refusal keeps the refusal as the reason.
    if (error_.isEmpty())
        fail(QStringLiteral("the desktop stopped sharing the screen"));
}

// The one way into the failed state. The fields are all set before the signal, so a slot already
// sees the new state. session_ is left alone, so the destructor still closes a session that was
// created.
void ScreenCastPortal::fail(const QString& error, bool refused) {
    screens_.reset();
    streams_.clear();
    error_ = error;
    refused_ = refused;
    emit failed(error);
}

// The count belongs to the current connection, so it drops to 0 once fail() has released it.
uint64_t ScreenCastPortal::framesReceived() {
    return screens_ ? screens_->framesReceived() : 0;
}

// Can block for up to kFirstFrameWaitMs while streams report their frame sizes; empty when nothing
// is connected.
QRect ScreenCastPortal::desktopRect() {
    return screens_ ? screens_->desktopRect(kFirstFrameWaitMs) : QRect();
}

// Without a connection this fails at once, giving the reason kept from the last failure if there
// is one; it does not try to connect. Otherwise it can wait up to kFirstFrameWaitMs for the
// frames.
QImage ScreenCastPortal::grab(const QRect& area, QString* error) {
    if (!screens_) {
        *error = error_.isEmpty() ? QStringLiteral("the screen is not shared yet") : error_;
        return QImage();
    }
    return screens_->grab(area, kFirstFrameWaitMs, error);
}
