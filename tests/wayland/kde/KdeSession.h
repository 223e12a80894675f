#pragma once
// Helpers of the KDE tests, which run inside scripts/kde-session.sh (headless
// KWin with XWayland, kglobalaccel, KDE's portal backend): KWin's own picture
// for comparison, read independently of the program, and where a window of
// the program lies.
#include "support/PictureDifference.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QRect>
#include <QtTest>

#include <cstdio>

namespace KdeTest {

inline bool insideSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
           qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':')).contains(QStringLiteral("KDE"));
}

// True when the session's KWin keeps its permission check (kde-session.sh --kwin-checks).
inline bool kwinChecksPermissions() {
    return qEnvironmentVariable("FOTOMARU_KDE_KWIN_CHECKS") == QStringLiteral("1");
}

// KWin's own picture of the whole workspace (CaptureWorkspace, the cursor
// left out, each monitor in its own pixels), taken by a small Python reader
// of its own so that the program's reading is not checked against itself.
inline QImage kwinPicture() {
    static const char* reader = R"PY(
import os, sys, threading, dbus
r, w = os.pipe()
got = []
t = threading.Thread(target=lambda: got.append(os.fdopen(r, 'rb').read()))
t.start()
kwin = dbus.SessionBus().get_object('org.kde.KWin', '/org/kde/KWin/ScreenShot2')
res = kwin.CaptureWorkspace({'include-cursor': False, 'native-resolution': True}, dbus.types.UnixFd(w),
                            dbus_interface='org.kde.KWin.ScreenShot2', timeout=30)
os.close(w)
t.join()
width, height, stride = int(res['width']), int(res['height']), int(res['stride'])
assert int(res['format']) in (4, 5, 6), res['format']  # 32-bit, B G R A in memory
data = got[0]
rows = b''.join(data[y * stride:y * stride + width * 4] for y in range(height))
rgb = bytearray(width * height * 3)
rgb[0::3], rgb[1::3], rgb[2::3] = rows[2::4], rows[1::4], rows[0::4]
sys.stdout.buffer.write(b'P6\n%d %d\n255\n' % (width, height) + bytes(rgb))
)PY";
    QByteArray out;
    if (TestSupport::run(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(reader)}, &out, 60000) !=
        0)
        return QImage();
    return QImage::fromData(out, "PPM").convertToFormat(QImage::Format_RGB32);
}

// The frame of the program's first visible X window (XWayland), in
// workspace coordinates; null when it has none.
inline QRect windowOf(qint64 pid) {
    QByteArray out;
    TestSupport::run(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                      QString::number(pid)},
                     &out);
    const QList<QByteArray> windows = out.trimmed().split('\n');
    TestSupport::run(QStringLiteral("xdotool"),
                     {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                      QString::fromLatin1(windows.constLast().trimmed())},
                     &out);
    QMap<QString, int> values;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> pair = line.split('=');
        if (pair.size() == 2 && !values.contains(QString::fromLatin1(pair[0])))
            values.insert(QString::fromLatin1(pair[0]), pair[1].toInt());
    }
    if (!values.contains(QStringLiteral("WIDTH"))) {
        qWarning("no window of process %lld: %s", pid, out.constData());
        return QRect();
    }
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")), values.value(QStringLiteral("WIDTH")),
                 values.value(QStringLiteral("HEIGHT")));
}

inline int skipOutsideSession() {
    fprintf(stderr, "skipped: this test runs inside the KDE test session (scripts/kde-tests.sh)\n");
    return 77;
}

}  // namespace KdeTest

// main() of a test that needs the KDE test session.
#define KDE_SESSION_TEST_MAIN(TestClass)             \
    int main(int argc, char** argv) {                \
        if (!KdeTest::insideSession())               \
            return KdeTest::skipOutsideSession();    \
        QCoreApplication app(argc, argv);            \
        TestClass test;                              \
        QTEST_SET_MAIN_SOURCE_PATH                   \
        return QTest::qExec(&test, argc, argv);      \
    }
