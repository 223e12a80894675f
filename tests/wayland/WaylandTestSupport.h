#pragma once
// Helpers of the Wayland tests, which run inside scripts/wayland-session.sh:
// the compositor's own tools (swaymsg, grim) and a pixel comparison.
#include "support/PictureDifference.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QRect>
#include <QtTest>

#include <cstdio>

namespace WaylandTest {

inline bool insideSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("SWAYSOCK");
}

inline bool swaymsg(const QString& command) {
    QByteArray out;
    const int rc = TestSupport::run(QStringLiteral("swaymsg"), {command}, &out);
    if (rc != 0 || !out.contains("\"success\": true"))
        qWarning("swaymsg %s: %s", qPrintable(command), out.constData());
    return rc == 0;
}

// grim's picture of the whole layout, or of a part of it ("x,y wxh").
inline QImage grim(const QRect& area = QRect()) {
    QStringList args{QStringLiteral("-t"), QStringLiteral("ppm")};
    if (!area.isNull())
        args << QStringLiteral("-g")
             << QStringLiteral("%1,%2 %3x%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
    args << QStringLiteral("-");
    QByteArray out;
    if (TestSupport::run(QStringLiteral("grim"), args, &out) != 0)
        return QImage();
    return QImage::fromData(out, "PPM").convertToFormat(QImage::Format_RGB32);
}

// The share of pixels whose colour differs by more than `tolerance` in any
// channel; 1.0 when the sizes differ.
inline double differingShare(const QImage& a, const QImage& b, int tolerance = 2) {
    const qint64 differing = TestSupport::differingPixels(a, b, QRect(), tolerance);
    return differing < 0 ? 1.0 : double(differing) / (double(a.width()) * a.height());
}

// Outside the Wayland test session a test has nothing to run against: it
// says so and ends with 77, which CTest shows as skipped (the X11 sessions
// list it so). The Wayland session's own CTest file has no skip code: there
// the same 77 is a failure.
inline int skipOutsideSession() {
    fprintf(stderr, "skipped: this test runs inside the Wayland test session (scripts/wayland-tests.sh)\n");
    return 77;
}

}  // namespace WaylandTest

// main() of a test that needs the Wayland test session.
#define WAYLAND_SESSION_TEST_MAIN(TestClass)                    \
    int main(int argc, char** argv) {                           \
        if (!WaylandTest::insideSession())                      \
            return WaylandTest::skipOutsideSession();           \
        QCoreApplication app(argc, argv);                       \
        TestClass test;                                         \
        QTEST_SET_MAIN_SOURCE_PATH                              \
        return QTest::qExec(&test, argc, argv);                 \
    }

// Fails the test function (with a clear word) when not run inside the session.
#define REQUIRE_WAYLAND_SESSION()                                                                   \
    do {                                                                                            \
        if (!WaylandTest::insideSession())                                                          \
            QFAIL("this test runs inside the Wayland test session (scripts/wayland-tests.sh)");     \
    } while (0)
