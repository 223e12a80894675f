/*
 * Keeps a table of the wanted hotkeys and hands it to the desktop's portal as one session.
 * Registering and unregistering change only the table and schedule bind(), which closes the old
 * session, creates a new one and binds the whole set in two chained asynchronous calls. The
 * answers go out through report(), and presses come in as signals whose shortcut name is turned
 * back into a hotkey id. An id has to be named before bind() runs, because the name current at
 * that moment is what the portal is sent.
 */
#include "platform/wayland/GlobalShortcutsPortal.h"

#include "platform/wayland/PortalRequest.h"
#include "platform/wayland/PortalShortcut.h"
#include "platform/wayland/ShortcutTrigger.h"

#include <QDBusObjectPath>
#include <QTimer>

namespace {
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// A session handle may arrive as an object path or as a plain string; both become the same text,
// so that handles can be compared.
QString objectPathText(const QVariant& v) {
    return v.canConvert<QDBusObjectPath>() && v.userType() == qMetaTypeId<QDBusObjectPath>()
               ? v.value<QDBusObjectPath>().path()
               : v.toString();
}
}  // namespace

QList<ShortcutName> fotomaruShortcutNames() {
    return {
        {QStringLiteral("fixed-rectangle"), QStringLiteral("固定範囲を撮影")},
        {QStringLiteral("marked-region"), QStringLiteral("範囲を指定して撮影")},
        {QStringLiteral("whole-desktop"), QStringLiteral("全画面を撮影")},
    };
}

GlobalShortcutsPortal::GlobalShortcutsPortal(Handler onHotKey, QDBusConnection bus, QObject* parent)
    : QObject(parent), onHotKey_(std::move(onHotKey)), bus_(std::move(bus)) {
    registerPortalShortcutTypes();
    // Only from the portal's own name owner: any program on the session bus
    // could send these on our session's path.
    bus_.connect(Portal::kService, Portal::kPath, kInterface, QStringLiteral("Activated"), this,
                 SLOT(onActivated(QDBusMessage)));
    bus_.connect(Portal::kService, Portal::kPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                 SLOT(onShortcutsChanged(QDBusMessage)));
}

GlobalShortcutsPortal::~GlobalShortcutsPortal() {
    closeSession();
}

bool GlobalShortcutsPortal::available(const QDBusConnection& bus) {
    return Portal::interfaceVersion(bus, kInterface) >= 1;
}

void GlobalShortcutsPortal::describeHotKey(int id, const ShortcutName& name) {
    names_.insert(id, name);
}

void GlobalShortcutsPortal::nameHotKey(int id, int slot) {
    const QList<ShortcutName> names = fotomaruShortcutNames();
    // An unknown slot changes nothing: an id without a name goes to the portal under its number.
    if (slot >= 0 && slot < names.size())
        describeHotKey(id, names[slot]);
}

bool GlobalShortcutsPortal::registerHotKey(int id, unsigned modifiers, unsigned virtualKey) {
    const QString trigger = preferredTrigger(modifiers, virtualKey);
    if (trigger.isEmpty() || registrations_.contains(id))
        return false;
    // Two ids on the same combination would compete for one press, so the second is turned down
    // before the portal is asked.
    for (const Registration& r : std::as_const(registrations_))
        if (r.modifiers == modifiers && r.virtualKey == virtualKey)
            return false;
    registrations_.insert(id, {modifiers, virtualKey, trigger});
    scheduleBind();
    return true;
}

void GlobalShortcutsPortal::unregisterHotKey(int id) {
    if (registrations_.remove(id))
        scheduleBind();
}

QString GlobalShortcutsPortal::shortcutIdOf(int id) const {
    const auto name = names_.constFind(id);
    return name != names_.cend() ? name->id : QString::number(id);
}

int GlobalShortcutsPortal::idOfShortcut(const QString& shortcutId) const {
    // Compares through shortcutIdOf(), the function that also made the names sent to the portal,
    // so named and numbered hotkeys are both found.
    for (auto r = registrations_.cbegin(); r != registrations_.cend(); ++r)
        if (shortcutIdOf(r.key()) == shortcutId)
            return r.key();
    // 0 stands for "not found", which means that a hotkey's own id has to be nonzero for its
    // presses to arrive.
    return 0;
}

void GlobalShortcutsPortal::scheduleBind() {
    if (bindScheduled_)
        return;
    bindScheduled_ = true;
    // Runs once control is back in the event loop: three registrations in a row make one bind().
    // With this object as context, the timer does nothing if the object is destroyed first.
    QTimer::singleShot(0, this, [this] { bind(); });
}

void GlobalShortcutsPortal::bind() {
    bindScheduled_ = false;
    // One request at a time: the session name is the same each time.
    if (binding_) {
        // The pair of calls under way goes on with its older set; bindDone() sees this flag and
        // schedules another round.
        rebindWanted_ = true;
        return;
    }
    // Closed before the test for an empty table, so removing the last hotkey also ends the
    // session.
    closeSession();
    if (registrations_.isEmpty())
        return;

    QList<PortalShortcut> shortcuts;
    for (auto r = registrations_.cbegin(); r != registrations_.cend(); ++r) {
        const auto name = names_.constFind(r.key());
        const QString description = name != names_.cend() ? name->description : shortcutIdOf(r.key());
        shortcuts.append({shortcutIdOf(r.key()),
                          {{QStringLiteral("description"), description},
                           {QStringLiteral("preferred_trigger"), r->trigger}}});
    }

    // Returns before binding_ is set, so a later registration can try again. Without a bus
    // connection the test is skipped and the request is made anyway.
    if (bus_.isConnected() && !available(bus_)) {
        emit failed(QStringLiteral("the desktop offers no global shortcuts portal (org.freedesktop.portal.GlobalShortcuts)"));
        return;
    }
    binding_ = true;
    // KDE keeps the user's choice of keys under the application's id and this
    // token: a fixed token lets the choice outlive the session.
    const QVariantMap sessionOptions{{QStringLiteral("session_handle_token"), QStringLiteral("fotomaru")}};
    // The list is captured by value: both calls work with the set as it was when bind() started,
    // whatever is registered in the meantime.
    PortalRequest::call(
        bus_, kInterface, QStringLiteral("CreateSession"), {}, sessionOptions, this,
        [this, shortcuts](uint response, const QVariantMap& results, const QString& error) {
            if (response != Portal::Success) {
                bindDone();
                emit failed(error.isEmpty() ? QStringLiteral("the desktop refused the shortcut session") : error);
                return;
            }
            // From here on signals for this session are accepted, and closeSession() has something
            // to close.
            session_ = objectPathText(results.value(QStringLiteral("session_handle")));
            const QVariantList args{QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts),
                                    QString()};
            PortalRequest::call(bus_, kInterface, QStringLiteral("BindShortcuts"), args, {}, this,
                                [this](uint response, const QVariantMap& results, const QString& error) {
                                    // Read before bindDone(), which resets the flag. An answer for
                                    // an outdated set is not reported, since it could lack hotkeys
                                    // added since.
                                    const bool current = !rebindWanted_;
                                    bindDone();
                                    if (!current)
                                        return;  // a newer set is being bound
                                    if (response == Portal::Success)
                                        report(triggerDescriptions(results.value(QStringLiteral("shortcuts"))));
                                    else
                                        emit failed(error.isEmpty()
                                                        ? QStringLiteral("the desktop did not bind the shortcuts")
                                                        : error);
                                });
        });
}

void GlobalShortcutsPortal::bindDone() {
    binding_ = false;
    // Both ways of finishing, refused session or answered binding, pass through here; otherwise
    // binding_ would stay set and later changes would only wait.
    if (rebindWanted_) {
        rebindWanted_ = false;
        scheduleBind();
    }
}

void GlobalShortcutsPortal::closeSession() {
    if (session_.isEmpty())
        return;
    // Sent without waiting for a reply, so neither the destructor nor a new bind() is held up.
    bus_.send(QDBusMessage::createMethodCall(Portal::kService, session_, QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")));
    // With the handle gone, late signals of the old session fail the comparison in the two slots.
    session_.clear();
}

void GlobalShortcutsPortal::report(const QMap<QString, QString>& triggers) {
    QList<Binding> bindings;
    for (auto r = registrations_.cbegin(); r != registrations_.cend(); ++r) {
        const QString shortcutId = shortcutIdOf(r.key());
        // Goes by the registrations, not by the answer: a hotkey the desktop left out is reported
        // with bound false and an empty trigger, and a shortcut unknown here is passed over.
        bindings.append({r.key(), r->trigger, triggers.value(shortcutId), triggers.contains(shortcutId)});
    }
    emit bindingsChanged(bindings);
}

void GlobalShortcutsPortal::onActivated(const QDBusMessage& signal) {
    const QVariantList args = signal.arguments();
    // The first argument is the session handle. Signals of other sessions, or those that come
    // while none is open, are dropped here.
    if (args.size() < 2 || session_.isEmpty() || objectPathText(args[0]) != session_)
        return;
    if (const int id = idOfShortcut(args[1].toString()))
        onHotKey_(id);
}

void GlobalShortcutsPortal::onShortcutsChanged(const QDBusMessage& signal) {
    const QVariantList args = signal.arguments();
    if (args.size() < 2 || session_.isEmpty() || objectPathText(args[0]) != session_)
        return;
    report(triggerDescriptions(args[1]));
}
