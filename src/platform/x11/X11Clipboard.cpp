#include "platform/x11/X11Clipboard.h"

#include "platform/x11/X11ClipboardKeeper.h"
#include "platform/x11/X11Display.h"

#include <QBuffer>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryFile>
#include <QThread>

namespace X11ClipboardKeeper {

namespace {

const QString kPngMime = QStringLiteral("image/png");

xcb_window_t selectionOwner(const X11Display& d, const char* selection) {
    const xcb_atom_t atom = d.atom(selection);
    if (atom == XCB_NONE)
        return XCB_NONE;
    auto reply = xcbReply(xcb_get_selection_owner_reply(d.connection(), xcb_get_selection_owner(d.connection(), atom),
                                                        nullptr));
    return reply ? reply->owner : XCB_NONE;
}

// The PNG bytes of the image we have on the clipboard, if any.
QByteArray ownedPng() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard())
        return {};
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    if (!data)
        return {};
    QByteArray png = data->data(kPngMime);
    if (png.isEmpty() && data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    return png;
}

}  // namespace

KeepResult keepAfterExit(const QString& program) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    const QByteArray png = ownedPng();
    if (png.isEmpty())
        return {};
    const X11Display display;
    if (!display.ok())
        return {};
    // The holder is started even where a clipboard manager runs: some take
    // the hand-over Qt offers them (SAVE_TARGETS) and keep nothing (XWayland
    // under sway, a manager that hangs), and a manager that does keep copies
    // takes the clipboard from the holder, which then ends.
    const xcb_window_t owner = selectionOwner(display, "CLIPBOARD");
    if (owner == XCB_NONE)
        return {};

    // The holder reads the image from its standard input, opened from a private
    // temporary file before startDetached returns.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/fotomaru-clipboard-XXXXXX"));
    if (!file.open() || file.write(png) != png.size() || !file.flush())
        return {};
    QProcess holder;
    holder.setProgram(program);
    holder.setArguments({QString::fromLatin1(kHolderArgument), QString::number(owner)});
    holder.setStandardInputFile(file.fileName());
    holder.setStandardOutputFile(QProcess::nullDevice());
    holder.setStandardErrorFile(QProcess::nullDevice());
    KeepResult result{Keeper::Holder, 0};
    if (!holder.startDetached(&result.holderPid))
        return {};
    // Stay until the holder has the clipboard, so that no paste falls between us.
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QDeadlineTimer deadline(5000);
    while (clipboard->ownsClipboard() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return result;
}

}  // namespace X11ClipboardKeeper

X11Clipboard::X11Clipboard(QString holderProgram) : holderProgram_(std::move(holderProgram)) {}

bool X11Clipboard::putImage(const QImage& image, const QByteArray& png, const QByteArray& jpeg) {
    auto* data = new QMimeData;
    data->setImageData(image);
    data->setData(QStringLiteral("image/png"), png);
    if (!jpeg.isEmpty())
        data->setData(QStringLiteral("image/jpeg"), jpeg);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data, QClipboard::Clipboard);  // the clipboard owns `data`
    copied_ = true;
    return clipboard->ownsClipboard();
}

// Not at the application's aboutToQuit: that comes before the pictures still
// pending at the close are reported, and the last of them may be copied yet.
void X11Clipboard::keepAfterExit() {
    if (copied_)
        X11ClipboardKeeper::keepAfterExit(holderProgram_);
}

void X11Clipboard::clear() {
    QGuiApplication::clipboard()->clear();
}
