// The clipboard holder mode of the executable: keeps an image copied by
// Fotomaru pasteable after Fotomaru itself has ended, where no clipboard
// manager runs. It serves one PNG image and does nothing else.
#include "platform/Clipboard.h"

#include "platform/X11Display.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <unistd.h>

namespace Clipboard {

namespace {

// Upper limit for the image read from standard input: 1 GiB.
constexpr qsizetype kMaxImageBytes = qsizetype(1) << 30;

// Reads until the writer closes its end, so it blocks as long as the pipe stays open. A read error
// or too much input gives an empty array, which the PNG check in runHolder then refuses.
QByteArray readStandardInput() {
    QByteArray bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0)
            return bytes;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {};
        }
        // Checked before appending, so the buffer never grows past the limit.
        if (bytes.size() + n > kMaxImageBytes)
            return {};
        bytes.append(buffer, n);
    }
}

// Asks the X server over a connection of its own. No display or no reply counts as not owned, so
// the holder then leaves the clipboard alone.
bool stillOwnedBy(xcb_window_t expected) {
    const X11Display display;
    if (!display.ok())
        return false;
    const xcb_atom_t clipboard = display.atom("CLIPBOARD");
    auto reply = xcbReply(xcb_get_selection_owner_reply(
        display.connection(), xcb_get_selection_owner(display.connection(), clipboard), nullptr));
    return reply && reply->owner == expected;
}

}  // namespace

// argv[2] is the decimal id of the window expected to own the clipboard. Returns 2 for bad
// arguments or image data, 1 when the clipboard cannot be served.
int runHolder(int argc, char** argv) {
    if (argc != 3)
        return 2;
    bool numberOk = false;
    const uint owner = QByteArray(argv[2]).toUInt(&numberOk);
    // 0 is how X reports a selection without owner, so it must not pass as an expected window.
    if (!numberOk || owner == 0)
        return 2;
    const QByteArray png = readStandardInput();
    QImage image;
    if (!png.startsWith("\x89PNG\r\n\x1a\n") || !image.loadFromData(png, "PNG"))
        return 2;

    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return 1;
    // Someone copied something else meanwhile: theirs stays.
    if (!stillOwnedBy(owner))
        return 0;
    // The clipboard takes ownership of this object in setMimeData; do not delete it.
    auto* data = new QMimeData;
    data->setImageData(image);
    data->setData(QStringLiteral("image/png"), png);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data, QClipboard::Clipboard);
    if (!clipboard->ownsClipboard())
        return 1;
    // Serves until another program takes the clipboard, then ends the event loop.
    QObject::connect(clipboard, &QClipboard::changed, &app, [clipboard](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    return app.exec();
}

}  // namespace Clipboard
