/*
 * Keeps one instance per display with a file lock, and lets a second start bring the first one's
 * window forward over X11. The lock is tried once, in the constructor, and ends with the
 * descriptor that holds it. The two sides meet through WM_CLASS: the running instance sets it with
 * setWindowClassName(), and restoreRunningInstance() searches the window manager's client list for
 * it, then asks for activation and polls the window's state.
 */
#include "platform/instance/SingleInstance.h"

#include "platform/instance/RuntimeFolder.h"
#include "platform/x11/X11Display.h"

#include <QFile>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Brings the spellings of one display to one name. For "unix:0.0" the colon is at 4 and the dot at
// 6: cutting at the dot gives "unix:0", dropping the first four characters gives ":0", and the
// result is the base followed by "-:0".
QString instanceLockName(const QString& base, const QByteArray& display) {
    if (display.isEmpty())
        return base;
    QString name = QString::fromLocal8Bit(display);
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        // The search starts at the colon, so dots within a host name stay.
        const qsizetype dot = name.indexOf(QLatin1Char('.'), colon);
        if (dot > colon)
            name.truncate(dot);
        if (name.left(colon) == QStringLiteral("unix"))
            name.remove(0, colon);
    }
    // A slash would make the name a path into another folder.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return base + QLatin1Char('-') + name;
}

SingleInstanceLock::SingleInstanceLock(const QString& name) {
    // The lock lies where the command socket lies; a folder others may write
    // into is never used (whoever held a file there would stop every start).
    const QString folder = privateRuntimeFolder(&whyUnavailable_);
    if (folder.isEmpty())
        return;
    const QString path = folder + QLatin1Char('/') + name;
    // Without O_CLOEXEC a program started from here would inherit the descriptor and keep the lock
    // held after this process has ended. O_NOFOLLOW refuses a link in the file's place.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        whyUnavailable_ = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close(), which may change errno.
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        if (err == EWOULDBLOCK)
            heldByAnother_ = true;
        else
            whyUnavailable_ = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err)));
    }
}

SingleInstanceLock::~SingleInstanceLock() {
    release();
}

// Closing the descriptor drops the lock, while the file itself stays for the next start. The -1
// makes a second call harmless, such as the destructor's after an early release.
void SingleInstanceLock::release() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void setWindowClassName(QWidget* window, const char* instanceName, const char* className) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* c = x11->connection();
    // WM_CLASS holds two NUL-terminated strings: instance, then class.
    std::string value = std::string(instanceName) + '\0' + className + '\0';
    // winId() creates the native window when there is none yet, so the class can be set before the
    // window is first shown.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, uint32_t(value.size()), value.data());
    xcb_flush(c);
}

namespace {

std::vector<xcb_window_t> clientList(const X11Display& d) {
    std::vector<xcb_window_t> windows;
    const xcb_atom_t list = d.atom("_NET_CLIENT_LIST");
    auto reply = xcbReply(xcb_get_property_reply(
        d.connection(), xcb_get_property(d.connection(), 0, d.root(), list, XCB_ATOM_WINDOW, 0, 65536), nullptr));
    if (reply && reply->format == 32) {
        auto* data = static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes and a window id takes four, so 12 bytes are three windows.
        windows.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
    return windows;
}

// Compares the second string of WM_CLASS, the class. For the four bytes "a", NUL, "B", NUL the
// first NUL is at 1, the class starts at 2 and two bytes are left, giving "B". strnlen keeps
// within the property when the last NUL is absent.
bool hasClass(const X11Display& d, xcb_window_t w, const char* className) {
    auto reply = xcbReply(xcb_get_property_reply(
        d.connection(), xcb_get_property(d.connection(), 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024),
        nullptr));
    if (!reply)
        return false;
    const char* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const int len = xcb_get_property_value_length(reply.get());
    const void* nul = std::memchr(data, '\0', size_t(len));
    if (!nul)
        return false;
    const char* cls = static_cast<const char*>(nul) + 1;
    const size_t clsLen = size_t(len - (cls - data));
    return std::string(cls, strnlen(cls, clsLen)) == className;
}

xcb_window_t activeWindow(const X11Display& d) {
    auto reply = xcbReply(xcb_get_property_reply(
        d.connection(),
        xcb_get_property(d.connection(), 0, d.root(), d.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4)
        return *static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
    return XCB_NONE;
}

bool isNormalState(const X11Display& d, xcb_window_t w) {
    const xcb_atom_t wmState = d.atom("WM_STATE");
    auto reply = xcbReply(
        xcb_get_property_reply(d.connection(), xcb_get_property(d.connection(), 0, w, wmState, wmState, 0, 2), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return false;
    return *static_cast<uint32_t*>(xcb_get_property_value(reply.get())) == 1;  // NormalState
}

}  // namespace

bool restoreRunningInstance(const char* className, int waitMs) {
    X11Display d;
    if (!d.ok())
        return false;
    xcb_window_t target = XCB_NONE;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        // The search does not stop at a match, so the last matching window in the list is taken.
        for (xcb_window_t w : clientList(d))
            if (hasClass(d, w, className))
                target = w;
        // The time is checked after a search, so a wait of 0 still looks once.
        if (target != XCB_NONE || std::chrono::steady_clock::now() >= giveUp)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (target == XCB_NONE)
        return false;
    // Ask the window manager to un-minimise and activate it (source: a pager,
    // so the request is honoured like the user's own).
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = target;
    ev.type = d.atom("_NET_ACTIVE_WINDOW");
    ev.data.data32[0] = 2;
    ev.data.data32[1] = XCB_CURRENT_TIME;
    // The event names the target window but goes to the root with these masks, which is how the
    // window manager receives it.
    xcb_send_event(d.connection(), 0, d.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(d.connection());
    // Wait until the window is normal and active, as the original restore is synchronous.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // The window manager acts in its own time, so the state is polled every 20 ms for up to three
    // seconds. The result is true after that as well, since the window was found and asked.
    while (std::chrono::steady_clock::now() < deadline) {
        if (isNormalState(d, target) && activeWindow(d) == target)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
