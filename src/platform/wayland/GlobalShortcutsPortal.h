#pragma once
// The hotkeys through the desktop's GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts: KDE Plasma 5.27+, recent GNOME,
// Hyprland): presses reach us whichever window has the focus, Wayland windows
// included. The desktop has the last word on the combination: it may bind
// another one, or none, and the user may change it later; each answer is
// reported so the window can show it.
//
// Shaped like the X11 key grab (HotkeyGrabber): registerHotKey() and
// unregisterHotKey() by id, the handler called on the main thread per press.
// The portal binds a whole set at once, so each change makes a new portal
// session with every registration (batched: changes made in one go of the
// event loop make one request; one request at a time).
//
// The loader offers one beside the X11 grabber when available() holds; both
// feed a HotkeyPressCombiner (CombinedHotkeyGrabber). Before registering, the
// hotkey service names each id (nameHotKey()), and answers whose trigger
// differs from the one asked for, or that are not bound at all, are shown
// (PortalShortcutNotice).
#include "platform/HotkeyGrabber.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMap>
#include <QObject>
#include <QVariantMap>

struct ShortcutName {
    QString id;           // stable name the desktop keeps its setting under
    QString description;  // shown by the desktop's settings
};
// The three hotkeys' names, in the order of the hotkey slots (fixed
// rectangle, marked region, whole desktop).
QList<ShortcutName> fotomaruShortcutNames();

class GlobalShortcutsPortal final : public QObject, public HotkeyGrabber {
    Q_OBJECT
public:
    // The desktop's answer for one hotkey.
    struct Binding {
        int id = 0;
        QString askedTrigger;  // the preferred trigger we asked for
        QString trigger;       // the desktop's description of what it bound; empty when unbound
        bool bound = false;
    };

    explicit GlobalShortcutsPortal(Handler onHotKey, QDBusConnection bus = QDBusConnection::sessionBus(),
                                   QObject* parent = nullptr);
    ~GlobalShortcutsPortal() override;

    // True when the session's portal offers GlobalShortcuts.
    static bool available(const QDBusConnection& bus = QDBusConnection::sessionBus());

    // The name and description under which the id is registered; without
    // one, the id's number is used.
    void describeHotKey(int id, const ShortcutName& name);
    // Asks the desktop for the combination. False only for a key this cannot
    // express or an id or combination already registered here; the desktop's
    // own answer comes later through bindingsChanged().
    bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) override;
    void unregisterHotKey(int id) override;
    // describeHotKey() with the slot's name of fotomaruShortcutNames().
    void nameHotKey(int id, int slot) override;

signals:
    // The desktop's answer to a registration, and each later change it
    // reports (ShortcutsChanged): one entry per registered id.
    void bindingsChanged(const QList<GlobalShortcutsPortal::Binding>& bindings);
    // The portal refused the session or the request failed.
    void failed(const QString& error);

private slots:
    void onActivated(const QDBusMessage& signal);
    void onShortcutsChanged(const QDBusMessage& signal);

private:
    struct Registration {
        unsigned modifiers = 0;
        unsigned virtualKey = 0;
        QString trigger;
    };
    QString shortcutIdOf(int id) const;
    int idOfShortcut(const QString& shortcutId) const;
    void scheduleBind();
    void bind();
    void bindDone();
    void closeSession();
    void report(const QMap<QString, QString>& triggers);

    Handler onHotKey_;
    QDBusConnection bus_;
    QMap<int, ShortcutName> names_;
    QMap<int, Registration> registrations_;
    QString session_;
    bool bindScheduled_ = false;
    bool binding_ = false;       // a CreateSession/BindShortcuts pair is under way
    bool rebindWanted_ = false;  // registrations changed meanwhile
};

Q_DECLARE_METATYPE(GlobalShortcutsPortal::Binding)
