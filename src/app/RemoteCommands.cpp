#include "app/RemoteCommands.h"

#include "app/MainWindow.h"
#include "app/ProgramAssembly.h"
#include "capture/CaptureController.h"
#include "platform/instance/CommandChannel.h"
#include "platform/instance/CommandServer.h"
#include "platform/instance/SingleInstance.h"

#include <QTimer>

#include <cstdio>

namespace RemoteCommands {

namespace {

CaptureWay captureWayOf(CommandChannel::CaptureWay way) {
    switch (way) {
    case CommandChannel::CaptureWay::Rectangle:
        return CaptureWay::FixedRectangle;
    case CommandChannel::CaptureWay::Region:
        return CaptureWay::MarkedRegion;
    case CommandChannel::CaptureWay::Desktop:
        break;
    }
    return CaptureWay::WholeDesktop;
}

void printError(const QString& text) {
    std::fprintf(stderr, "Fotomaru: %s\n", qPrintable(text));
}

}  // namespace

std::unique_ptr<CommandServer> listen(ProgramAssembly& program) {
    auto server = std::make_unique<CommandServer>([&program](const CommandChannel::Command& command,
                                                             CommandServer::Answer answer) {
        // The capture runs from the event loop, as a hotkey's does; the answer
        // goes once its picture is grabbed and queued, or it was refused or
        // cancelled (marking a region may take the user a while).
        if (command.kind == CommandChannel::Command::Kind::Capture) {
            const CaptureWay way = captureWayOf(command.way);
            QTimer::singleShot(0, &program.captureController(), [&program, way, answer] {
                program.captureAsHotkey(way, [answer](const CaptureOutcome& outcome) {
                    answer(outcome.kind == CaptureOutcome::Kind::Queued ? QString() : outcome.reason);
                });
            });
            return;
        }
        MainWindow& window = program.window();
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.show();
        window.raise();
        window.activateWindow();
        // The window manager un-minimises and activates the window as a
        // pager's request (the X11 path, through XWayland on a Wayland
        // desktop), and the answer waits until that is done.
        restoreRunningInstance("TForm1", 0);
        answer(QString());
    });
    QString error;
    const QString path = CommandChannel::socketPath(&error);
    if (path.isEmpty() || !server->listen(path, &error)) {
        printError(QStringLiteral("the command channel is not open: %1").arg(error));
        return nullptr;
    }
    return server;
}

std::optional<int> runCaptureCommand(const QStringList& arguments) {
    if (arguments.isEmpty() || arguments.first() != QStringLiteral("--capture"))
        return std::nullopt;
    const std::optional<CommandChannel::CaptureWay> way =
        arguments.size() == 2 ? CommandChannel::captureWayNamed(arguments[1]) : std::nullopt;
    if (!way) {
        printError(QStringLiteral("usage: Fotomaru --capture desktop|rectangle|region"));
        return 2;
    }
    QString error;
    const QString path = CommandChannel::socketPath(&error);
    if (path.isEmpty()) {
        printError(error);
        return 1;
    }
    CommandChannel::Command command;
    command.kind = CommandChannel::Command::Kind::Capture;
    command.way = *way;
    const CommandChannel::Reply reply = CommandChannel::sendCommand(path, command);
    if (reply.status == CommandChannel::Reply::Status::Ok)
        return 0;
    printError(reply.status == CommandChannel::Reply::Status::NoInstance ? QStringLiteral("no instance running")
                                                                          : reply.text);
    return 1;
}

bool askToShow() {
    QString error;
    const QString path = CommandChannel::socketPath(&error);
    if (path.isEmpty())
        return false;
    CommandChannel::Command command;
    command.kind = CommandChannel::Command::Kind::Show;
    command.activationToken = qgetenv("XDG_ACTIVATION_TOKEN");
    // The token is ours to use once: a program started from here must not reuse it.
    qunsetenv("XDG_ACTIVATION_TOKEN");
    return CommandChannel::sendCommand(path, command).status == CommandChannel::Reply::Status::Ok;
}

}  // namespace RemoteCommands
