#pragma once
// The test's side of the stand-in portal backend (scripts/portal-standin.py):
// what the tests ask of the stood-in desktop, and its known pictures.
#include "support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusReply>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace StandIn {

inline QDBusInterface control() {
    return QDBusInterface(QStringLiteral("org.freedesktop.impl.portal.desktop.fotomarustandin"),
                          QStringLiteral("/org/fotomaru/StandIn"), QStringLiteral("org.fotomaru.StandIn"));
}

inline QVariant call(const QString& method, const QVariantList& args = {}) {
    QDBusInterface c = control();
    const QDBusMessage reply = c.callWithArgumentList(QDBus::Block, method, args);
    if (reply.type() != QDBusMessage::ReplyMessage)
        qWarning("stand-in %s: %s", qPrintable(method), qPrintable(reply.errorMessage()));
    return reply.arguments().value(0);
}

struct Monitor {
    QString pattern;
    QRect place;
};

inline QList<Monitor> monitors() {
    QList<Monitor> list;
    const QDBusArgument a = call(QStringLiteral("Monitors")).value<QDBusArgument>();
    a.beginArray();
    while (!a.atEnd()) {
        QString pattern;
        int w = 0, h = 0, x = 0, y = 0;
        a.beginStructure();
        a >> pattern >> w >> h >> x >> y;
        a.endStructure();
        list.append({pattern, QRect(x, y, w, h)});
    }
    a.endArray();
    return list;
}

// Frames each monitor's stream of the newest session has sent, in the order
// of monitors().
inline QList<quint64> streamFrames() {
    QList<quint64> counts;
    const QVariant reply = call(QStringLiteral("StreamFrames"));
    if (reply.metaType() != QMetaType::fromType<QDBusArgument>())
        return reply.value<QList<quint64>>();
    const QDBusArgument a = reply.value<QDBusArgument>();
    a.beginArray();
    while (!a.atEnd()) {
        quint64 n = 0;
        a >> n;
        counts.append(n);
    }
    a.endArray();
    return counts;
}

// The frame number the stand-in draws in the top-left corner of each frame:
// 32 cells of 8x8 pixels, white for a set bit, highest bit first.
inline quint64 frameNumber(const QImage& monitorPicture) {
    quint64 number = 0;
    for (int bit = 0; bit < 32; ++bit)
        number = (number << 1) | (qGray(monitorPicture.pixel(bit * 8 + 4, 4)) > 128 ? 1 : 0);
    return number;
}

// The picture the stand-in streams for a monitor (but for the frame number in
// its corner), made by the same GStreamer source straight into a file (BGRx,
// the layout of Format_RGB32).
inline QImage referencePicture(const Monitor& m) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("frame.raw"));
    const int rc = TestSupport::run(
        QStringLiteral("gst-launch-1.0"),
        {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("pattern=%1").arg(m.pattern),
         QStringLiteral("num-buffers=1"), QStringLiteral("!"),
         QStringLiteral("video/x-raw,format=BGRx,width=%1,height=%2").arg(m.place.width()).arg(m.place.height()),
         QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=%1").arg(file)});
    const QByteArray bytes = TestSupport::readFile(file);
    if (rc != 0 || bytes.size() != qsizetype(m.place.width()) * m.place.height() * 4)
        return QImage();
    QImage image(reinterpret_cast<const uchar*>(bytes.constData()), m.place.width(), m.place.height(),
                 m.place.width() * 4, QImage::Format_RGB32);
    return image.copy();
}

}  // namespace StandIn
