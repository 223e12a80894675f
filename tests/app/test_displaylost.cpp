// The display goes away under the program (the X server ends at logout,
// XWayland ends with its compositor): Qt ends the process from inside its X11
// plugin. The pictures already taken are still written, whole, and the
// process ends without crashing.
#include "support/TestSupport.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <xcb/xcb.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <memory>

namespace {

// An X server of the test's own, which the test may end.
class PrivateDisplay {
public:
    // Returns once the server has written its display number, which it does when it is ready for
    // clients, so no polling is needed afterwards. False means that the pipe failed or that no
    // number came.
    bool start(const QString& size) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        // Runs in the child before the server is executed: the pipe's write end becomes descriptor
        // 3, the number handed to -displayfd. fds is captured by value.
        server_.setChildProcessModifier([fds] { ::dup2(fds[1], 3); });
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("3"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                               QStringLiteral("-screen"), QStringLiteral("0"), size + "x24"});
        ::close(fds[1]);
        QByteArray number;
        char c;
        // The parent's own write end is closed by now. If the server ends without writing, read
        // returns 0 and the loop stops instead of blocking. "99" and a newline give the name
        // ":99".
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        name_ = QStringLiteral(":") + QString::fromLatin1(number);
        return server_.waitForStarted() && !number.isEmpty();
    }
    QString name() const { return name_; }
    qint64 pid() const { return server_.processId(); }
    ~PrivateDisplay() {
        if (server_.state() != QProcess::NotRunning) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }

private:
    QProcess server_;
    QString name_;
};

// Noise on the whole root window: a picture that takes the encoder a while.
bool paintNoise(const QString& display) {
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    // xcb_connect returns an object even when it fails, so the error is asked for separately and
    // the failed connection still has to be disconnected.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int w = screen->width_in_pixels, h = screen->height_in_pixels;
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, w, h);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // The fixed seed paints the same noise in each run, which keeps the encoding work comparable.
    QRandomGenerator rng(26);
    // The picture goes over in strips because a request has a size limit: at 3840 pixels wide a
    // strip is 983,040 bytes, the whole root window over 33 million.
    constexpr int kRows = 64;
    std::vector<quint32> strip(std::size_t(w) * kRows);
    for (int y = 0; y < h; y += kRows) {
        // The last strip may be shorter: 2160 rows are 33 strips of 64 and one of 48.
        const int rows = std::min(kRows, h - y);
        for (quint32& p : strip)
            p = rng.generate() & 0xFFFFFFu;
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, w, rows, 0, std::int16_t(y), 0, screen->root_depth,
                      std::uint32_t(w * rows * 4), reinterpret_cast<const std::uint8_t*>(strip.data()));
    }
    // Setting the background alone redraws nothing. The clear does, and its width and height of 0
    // reach to the window's far edges.
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    // Only the name is given up here; the server keeps the pixmap's contents while the root window
    // uses them as background.
    xcb_free_pixmap(c, pixmap);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // all done by the server
    // The background stays after we go.
    xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    xcb_disconnect(c);
    return true;
}

// Runs a program to its end in the given environment and returns its exit code, or -1 if it failed
// to start, crashed or took over 30 seconds. On a timeout or failed start out is left unchanged.
int runOn(const QProcessEnvironment& env, const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

class TestDisplayLost : public QObject {
    Q_OBJECT
private slots:
    void picturesTakenAreWritten_data() {
        QTest::addColumn<int>("howItEnds");
        QTest::newRow("the X server ends (logout)") << int(SIGTERM);
        QTest::newRow("the X server is killed") << int(SIGKILL);
    }
    void picturesTakenAreWritten() {
        QFETCH(int, howItEnds);
        PrivateDisplay display;
        QVERIFY(display.start(QStringLiteral("3840x2160")));
        QVERIFY(paintNoise(display.name()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display.name());
        // With WAYLAND_DISPLAY still set, Qt could choose the Wayland session over the private X
        // server.
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));

        TestSupport::FakeInstall install;
        const QString images = install.makeFolder(QStringLiteral("images"));
        install.writeSettingsLines({QStringLiteral("Folder=") + images, QStringLiteral("PNGorJPGNumber=0")});
        QVERIFY(QFile::copy(QStringLiteral(FOTOMARU_EXE), install.exePath()));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(install.exePath(), {});
        QVERIFY(program.waitForStarted());
        // Declared after display, so the program is ended before the server is, also when a check
        // fails half way.
        const auto stop = qScopeGuard([&] {
            program.kill();
            program.waitForFinished(5000);
        });
        // The capture commands need a running instance, so the test first waits for its main
        // window on the private display.
        QVERIFY(TestSupport::waitFor(
            [&] {
                QByteArray out;
                runOn(env, QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                       QStringLiteral("TForm1")},
                      &out);
                return !out.trimmed().isEmpty();
            },
            20000));

        // Four 4K pictures of noise: seconds of encoding still ahead when the
        // display goes.
        const int captures = 4;
        for (int i = 0; i < captures; ++i)
            QCOMPARE(runOn(env, QStringLiteral(FOTOMARU_EXE), {QStringLiteral("--capture"), QStringLiteral("desktop")}),
                     0);
        // Guards the test's own premise: if all four files existed already, losing the display
        // would prove nothing about pending pictures.
        QVERIFY2(QDir(images).entryList({QStringLiteral("*.png")}, QDir::Files).size() < captures,
                 "the pictures were written too fast to test");
        QCOMPARE(::kill(pid_t(display.pid()), howItEnds), 0);

        // The time covers the encoding of all pictures still queued, hence far more than other
        // waits.
        QVERIFY(TestSupport::waitFor([&] { return program.state() == QProcess::NotRunning; }, 120000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);  // Qt's own status for a lost display
        const QStringList written = QDir(images).entryList({QStringLiteral("*.png")}, QDir::Files);
        QCOMPARE(written.size(), captures);
        // A file that cannot be read loads as a null image of size 0x0 and fails here.
        for (const QString& name : written)
            QCOMPARE(QImage(images + QLatin1Char('/') + name).size(), QSize(3840, 2160));
        QCOMPARE(QDir(images).entryList(QDir::Files | QDir::Hidden).size(), captures);  // no temporary file left
    }
};

// Each data row runs the test with a fresh server and installation, since ending the server makes
// both unusable for the next.
QTEST_MAIN(TestDisplayLost)
#include "test_displaylost.moc"
