/*
 * Helpers for tests that work with real files, processes and the X server. The settings writers
 * build on the fake install's path, and the window search and clipboard helpers run xdotool and
 * xclip through run(). Both run() and waitFor() keep this process's event loop turning while they
 * wait, so event handlers can run in the middle of a call.
 */
#include "support/TestSupport.h"

#include "app/AppPaths.h"
#include "platform/x11/X11Display.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <xcb/xcb.h>

namespace TestSupport {

QString FakeInstall::settingsPath() const {
    return AppPaths::settingsFilePathFor(exePath());
}

QByteArray FakeInstall::settingsBytes() const {
    return readFile(settingsPath());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes, bool executable) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write counts as a failure too.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    QFileDevice::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        perms |= QFile::ExeOwner;
    // This replaces the whole mode: the owner may read and write, and execute if asked; group and
    // others get nothing.
    return f.setPermissions(perms);
}

void putFile(const QString& path, const QByteArray& bytes, bool executable) {
    // A failed QVERIFY2 returns from putFile only, so the caller goes on with the test already
    // marked as failed.
    QVERIFY2(writeFile(path, bytes, executable), qPrintable(QStringLiteral("cannot write ") + path));
}

QString waitForMainWindow(int timeoutMs) {
    QByteArray out;
    // With --sync xdotool blocks until a window matches, so the time limit of run() is what ends a
    // search that finds none.
    if (run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
             QStringLiteral("TForm1")},
            &out, timeoutMs) != 0)
        return {};
    // xdotool prints one id per line; the first is taken, and value(0) gives "" when there is no
    // line.
    return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
}

void FakeInstall::writeSettings(const QByteArray& bytes) const {
    QFile f(settingsPath());
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

void FakeInstall::writeSettingsLines(const QStringList& lines) const {
    QString text = QStringLiteral("[System]\r\n");
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    text += QStringLiteral("\r\n");
    writeSettings(QByteArray("\xEF\xBB\xBF") + text.toUtf8());
}

QString FakeInstall::makeFolder(const QString& name) const {
    const QString path = dir_.path() + QLatin1Char('/') + name;
    QDir().mkpath(path);
    return path;
}

int run(const QString& program, const QStringList& args, QByteArray* out, int timeoutMs) {
    QProcess p;
    // Error output lands in *out as well, so a caller that compares *out exactly also notices a
    // complaint.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return -1;
    // Keep the event loop turning: the program under test may be this process.
    QDeadlineTimer deadline(timeoutMs);
    // Waits in slices of about 10 ms so that events are handled in between; one long
    // waitForFinished would block them.
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        p.waitForFinished(10);
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        // On a timeout *out is left untouched, and the -1 is the same as for a program that did
        // not start or crashed.
        return -1;
    }
    if (out)
        *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

int xdotool(const QStringList& args) {
    return run(QStringLiteral("xdotool"), args);
}

bool copyTextElsewhere() {
    QProcess other;
    // With -quiet xclip stays in the foreground instead of forking, so the process held here is
    // the one that owns the clipboard and kill() below really ends it.
    other.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i"), QStringLiteral("-quiet")});
    if (!other.waitForStarted())
        return false;
    other.write("other text");
    // xclip reads its text up to the end of input and takes the clipboard only after that.
    other.closeWriteChannel();
    const bool copied = waitFor([] {
        QByteArray out;
        return run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                             QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("UTF8_STRING")},
                   &out, 10000) == 0 &&
               out == "other text";
    });
    other.kill();
    other.waitForFinished();
    return copied;
}

bool waitFor(const std::function<bool()>& pred, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so it is checked at least once, even with a
    // timeout of 0.
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending; the pause keeps the loop from
        // spinning.
        QThread::msleep(5);
    }
    return true;
}

QImage grabRootDirect() {
    X11Display d;
    if (!d.ok())
        return {};
    const int w = d.screen()->width_in_pixels, h = d.screen()->height_in_pixels;
    QImage img(w, h, QImage::Format_RGB32);
    // In strips, to stay under the request size limit.
    const int strip = 64;
    // A height of 1080 gives 16 strips of 64 rows and a last one of 56. One failed strip makes the
    // whole result a null image.
    for (int y = 0; y < h; y += strip) {
        const int sh = std::min(strip, h - y);
        auto reply = xcbReply(xcb_get_image_reply(
            d.connection(),
            xcb_get_image(d.connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, d.root(), 0, int16_t(y), uint16_t(w),
                          uint16_t(sh), ~0u),
            nullptr));
        if (!reply)
            return {};
        const uint8_t* data = xcb_get_image_data(reply.get());
        for (int row = 0; row < sh; ++row) {
            auto* dst = reinterpret_cast<uint32_t*>(img.scanLine(y + row));
            // Rows are read as w * 4 bytes with no padding, which holds for 32 bits per pixel.
            auto* src = reinterpret_cast<const uint32_t*>(data + size_t(row) * w * 4);
            // The top byte of a pixel from the server need not be set, while Format_RGB32 expects
            // 0xFF there.
            for (int x = 0; x < w; ++x)
                dst[x] = src[x] | 0xFF000000u;
        }
    }
    return img;
}

}  // namespace TestSupport
