/*
 * Turns the portal's answers about the capture keys into text and passes it to the notice handler.
 * makePortalShortcuts() wires the portal's two signals to the text functions, and both paths share
 * one memory of the last text shown, which suppresses repeats.
 */
#include "platform/wayland/PortalShortcutNotice.h"

#include <algorithm>
#include <memory>

QString portalShortcutNotice(const QList<GlobalShortcutsPortal::Binding>& bindings) {
    // KDE Plasma 5.27 answers a program without an application id with an
    // empty list, although keys the user binds in System Settings then work:
    // an answer that names none of the keys is not a refusal of each.
    const bool reportedNone =
        !bindings.isEmpty() && std::none_of(bindings.begin(), bindings.end(), [](const auto& b) { return b.bound; });
    // An empty bindings list does not get here, although none_of is true for it; it falls through
    // to the empty result below.
    if (reportedNone)
        return QStringLiteral("デスクトップは撮影キーの割り当てを知らせてきませんでした。\n\r"
                              "キーはデスクトップのショートカット設定で割り当てられます "
                              "(KDE Plasma: システム設定 → ショートカット → Fotomaru)。\n\r"
                              "The desktop did not report the capture keys; bind them in its shortcut settings "
                              "(KDE Plasma: System Settings, Shortcuts, Fotomaru).");
    QStringList lines;
    // Case is ignored, so "Ctrl+Print" asked and "ctrl+print" given adds no line. A key that is
    // bound but has no trigger text does add one, with a general phrase in place of the key.
    for (const GlobalShortcutsPortal::Binding& b : bindings) {
        if (!b.bound)
            lines << QStringLiteral("%1: 割り当てられていません (not bound)").arg(b.askedTrigger);
        else if (b.trigger.compare(b.askedTrigger, Qt::CaseInsensitive) != 0)
            lines << QStringLiteral("%1: デスクトップは %2 を割り当てました (bound to %2)")
                         .arg(b.askedTrigger, b.trigger.isEmpty() ? QStringLiteral("別のキー") : b.trigger);
    }
    if (lines.isEmpty())
        return QString();
    return QStringLiteral("デスクトップのショートカット設定が、撮影キーを次のとおりにしました。\n\r%1\n\r"
                          "キーはデスクトップのショートカット設定で変更できます。\n\r"
                          "The desktop's shortcut settings changed the capture keys as above.")
        .arg(lines.join(QStringLiteral("\n\r")));
}

QString portalShortcutFailure(const QString& error) {
    return QStringLiteral("デスクトップのショートカット (GlobalShortcuts) に撮影キーを登録できませんでした。\n\r%1\n\r"
                          "The capture keys could not be registered with the desktop's shortcuts.")
        .arg(error);
}

std::unique_ptr<HotkeyGrabber> makePortalShortcuts(HotkeyGrabber::Handler onHotKey, HotkeyGrabber::Notice onNotice) {
    // The portal is also the context object of both connections below, so they end with it.
    auto portal = std::make_unique<GlobalShortcutsPortal>(std::move(onHotKey));
    // The last text shown: a rebinding that gives the same answer says nothing new.
    auto lastShown = std::make_shared<QString>();
    // The lambda is copied into both connections; the shared pointer lets the copies see the same
    // last text. Answers A, A show A once, while A, a failure, A show all three.
    auto show = [onNotice, lastShown](const QString& text) {
        if (text.isEmpty() || text == *lastShown)
            return;
        *lastShown = text;
        onNotice(text);
    };
    QObject::connect(portal.get(), &GlobalShortcutsPortal::bindingsChanged, portal.get(),
                     [show, lastShown](const QList<GlobalShortcutsPortal::Binding>& bindings) {
                         const QString text = portalShortcutNotice(bindings);
                         // Forgetting the last text here lets the same deviation be shown again if
                         // it returns after the keys were bound as asked.
                         if (text.isEmpty())
                             lastShown->clear();  // all bound as asked again
                         show(text);
                     });
    QObject::connect(portal.get(), &GlobalShortcutsPortal::failed, portal.get(),
                     [show](const QString& error) { show(portalShortcutFailure(error)); });
    return portal;
}
