#include "platform/wayland/KWinScreenShot.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kService = QStringLiteral("org.kde.KWin");
const QString kPath = QStringLiteral("/org/kde/KWin/ScreenShot2");
const QString kInterface = QStringLiteral("org.kde.KWin.ScreenShot2");
constexpr int kAnswerWaitMs = 10000;

// A pipe's two ends, closed when done.
struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        closeWrite();
        if (read >= 0)
            ::close(read);
    }
    void closeWrite() {
        if (write >= 0)
            ::close(write);
        write = -1;
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
};

// Everything until the writer closes; stops after waitMs without data, so a
// KWin that never writes cannot hold the press.
QByteArray readAll(int fd, int waitMs) {
    QByteArray data;
    char chunk[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0)
            data.append(chunk, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    return data;
}

// One call that writes a picture into a pipe; the picture, or null with *error.
QImage capture(const QDBusConnection& bus, const QString& method, const QVariantList& args, QString* error) {
    Pipe pipe;
    if (pipe.read < 0) {
        *error = QStringLiteral("cannot make a pipe for KWin's picture");
        return QImage();
    }
    // KWin answers first and writes afterwards: read meanwhile, so that a
    // full pipe never stalls it.
    QByteArray data;
    std::thread reader([&data, fd = pipe.read] { data = readAll(fd, kAnswerWaitMs); });
    QDBusMessage reply;
    {
        // The message holds a copy of the write end: gone with it, so that
        // the reader sees the end once KWin has written.
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
        call.setArguments(QVariantList(args) << QVariant::fromValue(QDBusUnixFileDescriptor(pipe.write)));
        pipe.closeWrite();
        reply = bus.call(call, QDBus::Block, kAnswerWaitMs);
    }
    reader.join();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        *error = QStringLiteral("KWin took no picture: %1").arg(reply.errorMessage());
        return QImage();
    }
    const QVariantMap results = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    const int width = results.value(QStringLiteral("width")).toInt();
    const int height = results.value(QStringLiteral("height")).toInt();
    const int stride = results.value(QStringLiteral("stride")).toInt();
    const int format = results.value(QStringLiteral("format")).toInt();
    if (width <= 0 || height <= 0 || stride < width * 4 || format <= QImage::Format_Invalid ||
        format >= QImage::NImageFormats || data.size() < qsizetype(stride) * height) {
        *error = QStringLiteral("KWin's picture is incomplete (%1x%2, %3 bytes)").arg(width).arg(height).arg(data.size());
        return QImage();
    }
    const QImage shared(reinterpret_cast<const uchar*>(data.constData()), width, height, stride,
                        QImage::Format(format));
    // Opaque, as every grab: KWin's alpha says nothing about the screen.
    return shared.convertToFormat(QImage::Format_RGB32);
}

bool onKdePlasma() {
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':')).contains(QStringLiteral("KDE"));
}

}  // namespace

namespace KWinScreenShot {

bool allowed(const QDBusConnection& bus) {
    if (!onKdePlasma() || !bus.isConnected())
        return false;
    QString error;
    const QVariantList area{0, 0, 1u, 1u, QVariantMap{{QStringLiteral("include-cursor"), false}}};
    if (!capture(bus, QStringLiteral("CaptureArea"), area, &error).isNull())
        return true;
    qInfo("Fotomaru: KDE's screenshot interface is not used: %s", qPrintable(error));
    return false;
}

QImage captureWorkspace(QString* error, const QDBusConnection& bus) {
    const QVariantMap options{{QStringLiteral("include-cursor"), false},
                              {QStringLiteral("native-resolution"), true}};
    return capture(bus, QStringLiteral("CaptureWorkspace"), {options}, error);
}

}  // namespace KWinScreenShot
