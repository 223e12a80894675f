#pragma once
// One call of an xdg-desktop-portal method that answers later through a
// Request object (org.freedesktop.portal.Request.Response): the handle token
// is chosen here and the answer is awaited before the call is sent, so an
// answer that comes at once is not missed.
#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <functional>

namespace Portal {

inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The portal's answers: 0 done, 1 cancelled by the user, 2 anything else.
enum Response : uint { Success = 0, Cancelled = 1, Other = 2 };

// A fresh token for handle_token or session_handle_token.
QString newToken();
// Where the portal puts the Request or Session object for a token of ours.
QString requestPath(const QDBusConnection& bus, const QString& token);
QString sessionPath(const QDBusConnection& bus, const QString& token);
// The version of a portal interface; 0 when the portal or the interface is missing.
uint interfaceVersion(const QDBusConnection& bus, const QString& interface);

}  // namespace Portal

class PortalRequest final : public QObject {
    Q_OBJECT
public:
    // response: one of Portal::Response; error: the D-Bus error when the call
    // itself failed (response is then Other).
    using Done = std::function<void(uint response, const QVariantMap& results, const QString& error)>;

    // Calls interface.method(args..., options + handle_token) on the portal.
    // done runs once, on the thread of context; nothing runs after context is gone.
    static void call(const QDBusConnection& bus, const QString& interface, const QString& method,
                     const QVariantList& args, QVariantMap options, QObject* context, Done done);

private slots:
    void onResponse(uint response, const QVariantMap& results);

private:
    PortalRequest(const QDBusConnection& bus, QObject* context, Done done);
    void watch(const QString& path);
    void finish(uint response, const QVariantMap& results, const QString& error);

    QDBusConnection bus_;
    QString path_;
    Done done_;
};
