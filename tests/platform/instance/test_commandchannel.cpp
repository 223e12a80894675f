// The local command channel: the command lines, a server and a client in one
// process, a client with nobody listening, a socket left by an ended
// instance, a second server, and a client of another user.
#include "platform/instance/CommandChannel.h"
#include "platform/instance/CommandServer.h"

#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace CommandChannel;

// Drives the command channel from both ends inside one process: servers answer from the event loop
// of the test thread, while the client's blocking call runs on a second thread or, in one case, in
// a forked child. The early tests check parsing and formatting, the instance name and the socket
// folder without any server. The later ones let a server listen, send a command and compare the
// reply status and text with what the handler answered. Handlers write into locals of their test,
// so a test can also prove that a rejected request did not reach its handler. The metatype
// declaration lets commands be columns of the data tables.
Q_DECLARE_METATYPE(CommandChannel::Command)

namespace {

// Sends from another thread while this one runs the event loop (the server
// answers from it), and returns the reply.
Reply sendWhileServing(const QString& path, const Command& command, int timeoutMs = 5000) {
    // The lambda may hold references to the arguments because the future is finished before this
    // function returns.
    auto reply = std::async(std::launch::async, [&] { return sendCommand(path, command, timeoutMs); });
    // A wait of zero only polls. Blocking here would stop the event loop, and with it the server
    // that the other thread is waiting for.
    while (reply.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return reply.get();
}

// A handler that answers at once with what `f` returns.
CommandServer::Handler atOnce(std::function<QString(const Command&)> f) {
    // The handler keeps its own copy of f, but whatever f refers to must outlive the server. The
    // tests therefore declare their counters and results before the server, so that they are
    // destroyed after it.
    return [f](const Command& c, const CommandServer::Answer& answer) { answer(f(c)); };
}

Command capture(CaptureWay way) {
    Command c;
    c.kind = Command::Kind::Capture;
    c.way = way;
    return c;
}

}  // namespace

// The temporary folder is shared by the tests, while each server is local to its test function, so
// servers compete for one socket name only where a test means them to.
class TestCommandChannel : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString path() const { return dir_.filePath(QStringLiteral("Fotomaru.socket")); }

private slots:
    void lines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        QTest::newRow("capture desktop") << QByteArray("capture desktop") << true;
        QTest::newRow("capture rectangle") << QByteArray("capture rectangle") << true;
        QTest::newRow("capture region") << QByteArray("capture region") << true;
        QTest::newRow("show") << QByteArray("show") << true;
        QTest::newRow("show with token") << QByteArray("show sway/123_abc-XYZ") << true;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("capture alone") << QByteArray("capture") << false;
        QTest::newRow("unknown way") << QByteArray("capture everything") << false;
        QTest::newRow("upper case") << QByteArray("Capture desktop") << false;
        QTest::newRow("extra word") << QByteArray("capture desktop now") << false;
        QTest::newRow("double space") << QByteArray("capture  desktop") << false;
        QTest::newRow("control byte in token") << QByteArray("show ab\x01") << false;
        // The explicit length keeps the bytes after the NUL: 12 before it, the NUL itself and 3
        // after make 16. Without it the array would end at "capture desk" and the row would test
        // another line.
        QTest::newRow("NUL byte") << QByteArray("capture desk\0top", 16) << false;
    }
    // A valid line must survive parsing and formatting unchanged, which also checks that the way
    // and the token are kept. An invalid one must leave a message in error.
    void lines() {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        QString error;
        const auto command = parse(line, &error);
        QCOMPARE(command.has_value(), valid);
        if (valid)
            QCOMPARE(format(*command), line);  // the same line back
        else
            QVERIFY(!error.isEmpty());
    }

    // The channel's name is the single-instance lock's: one display, one name,
    // however DISPLAY spells it; the Wayland display wins when both are set.
    void instanceNameFollowsTheDisplay_data() {
        // An empty value in the first two columns means that the variable is unset for the row.
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("x");
        QTest::addColumn<QString>("name");
        QTest::newRow("Wayland display") << QByteArray("wayland-1") << QByteArray(":5")
                                         << QStringLiteral("Fotomaru-wayland-1");
        QTest::newRow("X display") << QByteArray() << QByteArray(":5") << QStringLiteral("Fotomaru-:5");
        // The screen suffix is dropped, so ":5.0" and ":5" give the same name and cannot lead to
        // two instances on one display.
        QTest::newRow("X display with its screen") << QByteArray() << QByteArray(":5.0") << QStringLiteral("Fotomaru-:5");
        QTest::newRow("X display through unix") << QByteArray() << QByteArray("unix:5") << QStringLiteral("Fotomaru-:5");
        // Each slash becomes an underscore, so the result is a single file name and not a path
        // into other folders.
        QTest::newRow("Wayland display as a path")
            << QByteArray("/run/user/1000/wayland-0") << QByteArray() << QStringLiteral("Fotomaru-_run_user_1000_wayland-0");
        QTest::newRow("characters a file name should not hold")
            << QByteArray("way land*1") << QByteArray() << QStringLiteral("Fotomaru-way_land_1");
        QTest::newRow("no display") << QByteArray() << QByteArray() << QStringLiteral("Fotomaru");
    }
    void instanceNameFollowsTheDisplay() {
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, x);
        QFETCH(QString, name);
        const QByteArray oldWayland = qgetenv("WAYLAND_DISPLAY"), oldX = qgetenv("DISPLAY");
        // A failing QCOMPARE returns from the function at once, so the guard is what keeps this
        // row's display variables from leaking into later tests.
        const auto restore = qScopeGuard([&] {
            oldWayland.isEmpty() ? qunsetenv("WAYLAND_DISPLAY") : qputenv("WAYLAND_DISPLAY", oldWayland);
            oldX.isEmpty() ? qunsetenv("DISPLAY") : qputenv("DISPLAY", oldX);
        });
        wayland.isEmpty() ? qunsetenv("WAYLAND_DISPLAY") : qputenv("WAYLAND_DISPLAY", wayland);
        x.isEmpty() ? qunsetenv("DISPLAY") : qputenv("DISPLAY", x);
        QCOMPARE(instanceName(), name);
    }

    void socketFolderIsPrivate() {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        QTemporaryDir open;
        ::chmod(QFile::encodeName(open.path()).constData(), 0755);
        // A runtime folder that others may enter is not used.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
        QString error;
        const QString path = socketPath(&error);
        QVERIFY2(!path.isEmpty(), qPrintable(error));
        QVERIFY(!path.startsWith(open.path()));
        QVERIFY(path.startsWith(QStringLiteral("/tmp/fotomaru-%1/").arg(::getuid())));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &st), 0);
        // The mask strips the file type bits that st_mode also carries, leaving only the
        // permissions.
        QCOMPARE(st.st_mode & 0777, 0700u);
        // A private runtime folder is.
        ::chmod(QFile::encodeName(open.path()).constData(), 0700);
        // The added slash makes this match only paths inside the folder, not a neighbour whose
        // name merely begins the same way.
        QVERIFY(socketPath(&error).startsWith(open.path() + QLatin1Char('/')));
        qputenv("XDG_RUNTIME_DIR", runtime);
    }

    void commandsReachTheHandler_data() {
        QTest::addColumn<Command>("command");
        QTest::newRow("desktop") << capture(CaptureWay::Desktop);
        QTest::newRow("rectangle") << capture(CaptureWay::Rectangle);
        QTest::newRow("region") << capture(CaptureWay::Region);
        Command show;
        show.activationToken = "token-42";
        QTest::newRow("show") << show;
    }
    void commandsReachTheHandler() {
        QFETCH(Command, command);
        // Stays empty until the handler runs, so a reply without a handler call is told apart from
        // a delivered command.
        std::optional<Command> received;
        CommandServer server(atOnce([&](const Command& c) {
            received = c;
            return QString();
        }));
        QString error;
        QVERIFY2(server.listen(path(), &error), qPrintable(error));
        const Reply reply = sendWhileServing(path(), command);
        QCOMPARE(int(reply.status), int(Reply::Status::Ok));
        QVERIFY(received);
        // Comparing the formatted lines covers kind, way and token in one step.
        QCOMPARE(format(*received), format(command));
    }

    // The handler's string decides the outcome: an empty one gives Ok, any other gives Refused and
    // travels to the client as the reply text.
    void handlerRefusalReachesTheClient() {
        CommandServer server(atOnce([](const Command&) { return QStringLiteral("a capture is already running"); }));
        QString error;
        QVERIFY(server.listen(path(), &error));
        const Reply reply = sendWhileServing(path(), capture(CaptureWay::Region));
        QCOMPARE(int(reply.status), int(Reply::Status::Refused));
        QCOMPARE(reply.text, QStringLiteral("a capture is already running"));
    }

    // A capture is answered when its picture is taken, however long the
    // marking takes; a "show" keeps its bound. The answer's line breaks
    // (a message box's text) do not cut it short.
    void lateAnswers_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // The line feed and carriage return in the middle must arrive as one space, with the
        // second sentence still there.
        const QString refusal = QStringLiteral("フォルダがありません。\n\r指定してください。");
        QTest::newRow("capture done") << capture(CaptureWay::Region) << QString() << int(Reply::Status::Ok) << QString();
        QTest::newRow("capture refused") << capture(CaptureWay::Desktop) << refusal << int(Reply::Status::Refused)
                                         << QStringLiteral("フォルダがありません。 指定してください。");
        QTest::newRow("show past its bound") << Command() << QString() << int(Reply::Status::Failed)
                                             << QStringLiteral("the instance did not answer");
    }
    void lateAnswers() {
        QFETCH(Command, command);
        QFETCH(QString, answer);
        QFETCH(int, status);
        QFETCH(QString, text);
        // The answer callback is copied into the timer and called 800 ms later, long after the
        // handler has returned. The timer fires from the event loop that sendWhileServing keeps
        // running.
        CommandServer server([&](const Command&, CommandServer::Answer reply) {
            QTimer::singleShot(800, [reply, answer] { reply(answer); });
        });
        QString error;
        QVERIFY2(server.listen(path(), &error), qPrintable(error));
        // The limit of 300 ms is shorter than the handler's 800 ms, so a capture succeeds only if
        // its wait is not bound by it, while a show has to give up first.
        const Reply reply = sendWhileServing(path(), command, 300);
        QCOMPARE(int(reply.status), status);
        QCOMPARE(reply.text, text);
    }

    void noInstanceRunning() {
        // With no server to keep running, the blocking call can be made directly on this thread.
        const Reply reply = sendCommand(dir_.filePath(QStringLiteral("nobody.socket")), capture(CaptureWay::Desktop));
        QCOMPARE(int(reply.status), int(Reply::Status::NoInstance));
        QCOMPARE(reply.text, QStringLiteral("no instance running"));
    }

    void socketOfAnEndedInstance() {
        // A socket file nobody listens on, as a crashed instance leaves it.
        const QString stale = dir_.filePath(QStringLiteral("stale.socket"));
        // Plain system calls are used because closing such a descriptor leaves the bound file in
        // place. The socket never listens, so a connection to it is refused.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(stale).constData(), sizeof address.sun_path);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        // Makes sure that the NoInstance below comes from a dead socket and not from a missing
        // file, which noInstanceRunning covers.
        QVERIFY(QFile::exists(stale));
        QCOMPARE(int(sendCommand(stale, capture(CaptureWay::Desktop)).status), int(Reply::Status::NoInstance));

        // The next instance takes the place over.
        CommandServer server(atOnce([](const Command&) { return QString(); }));
        QString error;
        // Binding to an existing path fails, so listen has to get past the leftover file first.
        QVERIFY2(server.listen(stale, &error), qPrintable(error));
        QCOMPARE(int(sendWhileServing(stale, capture(CaptureWay::Desktop)).status), int(Reply::Status::Ok));
    }

    void secondServerDoesNotTakeOver() {
        int firstCalls = 0;
        CommandServer first(atOnce([&](const Command&) {
            ++firstCalls;
            return QString();
        }));
        CommandServer second(atOnce([](const Command&) { return QStringLiteral("wrong instance"); }));
        QString error;
        QVERIFY(first.listen(path(), &error));
        QVERIFY(!second.listen(path(), &error));
        QVERIFY(error.contains(QStringLiteral("another instance")));
        // The second handler would turn this into Refused, so Ok together with the count shows
        // that the failed listen left the first server reachable.
        QCOMPARE(int(sendWhileServing(path(), Command()).status), int(Reply::Status::Ok));
        QCOMPARE(firstCalls, 1);
    }

    void garbageIsRefused() {
        int calls = 0;
        CommandServer server(atOnce([&](const Command&) {
            ++calls;
            return QString();
        }));
        QString error;
        QVERIFY(server.listen(path(), &error));
        // The first input is a complete line with an unknown command. The second is 4096 bytes
        // with no line end, so the server must refuse it without waiting for one.
        for (const QByteArray& bytes : {QByteArray("format disk\n"), QByteArray(4096, 'x')}) {
            QLocalSocket client;
            client.connectToServer(path());
            QVERIFY(client.waitForConnected(2000));
            client.write(bytes);
            QByteArray reply;
            // Client and server share this thread, so the wait has to run the event loop. The
            // reply may come in pieces and is collected up to its line end.
            QVERIFY(TestWait([&] {
                reply += client.readAll();
                return reply.endsWith('\n');
            }));
            QVERIFY2(reply.startsWith("error: "), reply.constData());
        }
        QCOMPARE(calls, 0);
    }

    void clientOfAnotherUserIsRefused() {
        // Only root can switch the child to another user id.
        if (::getuid() != 0)
            QSKIP("needs root to act as another user");
        // A temporary folder is created for its owner alone, so it is opened here to let the other
        // user reach the socket.
        QTemporaryDir open;
        ::chmod(QFile::encodeName(open.path()).constData(), 0755);
        const QString shared = open.filePath(QStringLiteral("shared.socket"));
        int calls = 0;
        CommandServer server(atOnce([&](const Command&) {
            ++calls;
            return QString();
        }));
        QString error;
        // Connecting needs write permission on the socket file. With that granted, the refusal
        // must come from the server itself. The mask applies to the whole process and is put back
        // right after listen.
        const mode_t mask = ::umask(0);  // a socket anyone may connect to
        const bool listening = server.listen(shared, &error);
        ::umask(mask);
        QVERIFY2(listening, qPrintable(error));

        int pipeEnds[2];
        QCOMPARE(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        // The group is changed first, since the right to do so is lost with the root user id. The
        // child leaves through _exit so that it does not run the destructors of objects copied
        // from the parent, such as the one that deletes the temporary folder. Exit codes 3 and 4
        // tell a failed user change from a failed connect.
        if (child == 0) {
            // As "nobody": connect, send a command, pass the reply up.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            qstrncpy(address.sun_path, QFile::encodeName(shared).constData(), sizeof address.sun_path);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                ::_exit(4);
            (void)!::write(fd, "capture desktop\n", 16);
            char reply[256];
            const ssize_t n = ::read(fd, reply, sizeof reply);
            (void)!::write(pipeEnds[1], reply, n > 0 ? size_t(n) : 0);
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        int status = -1;
        // The server lives in this process, so a blocking waitpid would leave the child waiting
        // for a reply that could not be sent. WNOHANG lets the event loop run between checks.
        QVERIFY(TestWait([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
        QCOMPARE(WEXITSTATUS(status), 0);
        char reply[256] = {};
        // Reading one byte less than the zeroed buffer holds keeps the text terminated. If the
        // child got no reply, the pipe is at its end and the read returns 0, which fails here.
        QVERIFY(::read(pipeEnds[0], reply, sizeof reply - 1) > 0);
        ::close(pipeEnds[0]);
        QVERIFY2(QByteArray(reply).startsWith("error: refused"), reply);
        QCOMPARE(calls, 0);
    }

private:
    // Checks the condition before the clock, so it is tested at least once, and gives up after
    // about 5 seconds. It is not a slot, so QtTest does not run it as a test.
    static bool TestWait(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 5000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        return true;
    }
};

// Needs only a core application, so the tests run without a display and are free to change the
// display variables.
QTEST_GUILESS_MAIN(TestCommandChannel)
#include "test_commandchannel.moc"
