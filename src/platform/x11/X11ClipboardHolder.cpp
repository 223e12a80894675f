// The clipboard holder mode of the executable: keeps an image copied by
// Fotomaru pasteable after Fotomaru itself has ended, where no clipboard
// manager runs. It serves one PNG file's bytes and does nothing else.
#include "platform/x11/X11ClipboardKeeper.h"

#include "platform/x11/X11Display.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtEndian>

#include <unistd.h>

namespace X11ClipboardKeeper {

namespace {

constexpr qsizetype kMaxImageBytes = qsizetype(1) << 30;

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
        if (bytes.size() + n > kMaxImageBytes)
            return {};
        bytes.append(buffer, n);
    }
}

quint32 bigEndian32(const QByteArray& bytes, qsizetype at) {
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// A PNG by its structure, without decoding it: the signature, a header chunk
// first with a width and a height, and a chain of chunks that reaches the end
// chunk within the bytes. What follows the end chunk is left alone.
bool isPngStructure(const QByteArray& png) {
    constexpr qsizetype kSignature = 8, kChunkFrame = 12;
    if (!png.startsWith("\x89PNG\r\n\x1a\n") || png.size() < kSignature + kChunkFrame + 13)
        return false;
    if (bigEndian32(png, 8) != 13 || png.mid(12, 4) != "IHDR")
        return false;
    const quint32 width = bigEndian32(png, 16), height = bigEndian32(png, 20);
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return false;
    for (qsizetype at = kSignature; at + kChunkFrame <= png.size();) {
        const quint32 length = bigEndian32(png, at);
        if (length > 0x7FFFFFFFu || qsizetype(length) > png.size() - at - kChunkFrame)
            return false;
        if (png.mid(at + 4, 4) == "IEND")
            return true;
        at += kChunkFrame + qsizetype(length);
    }
    return false;
}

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

int runHolder(int argc, char** argv) {
    if (argc != 3)
        return 2;
    bool numberOk = false;
    const uint owner = QByteArray(argv[2]).toUInt(&numberOk);
    if (!numberOk || owner == 0)
        return 2;
    // The bytes are served as they are: nothing is decoded, so no size limit
    // of an image decoder applies and no decoded picture stays in memory.
    const QByteArray png = readStandardInput();
    if (!isPngStructure(png))
        return 2;

    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return 1;
    // Someone copied something else meanwhile: theirs stays.
    if (!stillOwnedBy(owner))
        return 0;
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data, QClipboard::Clipboard);
    if (!clipboard->ownsClipboard())
        return 1;
    QObject::connect(clipboard, &QClipboard::changed, &app, [clipboard](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    return app.exec();
}

}  // namespace X11ClipboardKeeper
