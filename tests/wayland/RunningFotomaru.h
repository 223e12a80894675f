#pragma once
// The real program running in the Wayland test session, in a folder of its
// own with its settings file and image folder, reached as a user would:
// through "Fotomaru --capture WAY". Ended by its own process id.
#include "platform/instance/CommandChannel.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace WaylandTest {

// The program: the copy staged beside the test (scripts/wayland-tests.sh),
// else the build's own.
inline QString fotomaruExecutable() {
    const QString staged = QCoreApplication::applicationDirPath() + QStringLiteral("/Fotomaru");
    return QFileInfo::exists(staged) ? staged : QStringLiteral(FOTOMARU_EXE);
}

struct CommandResult {
    int exitCode = -1;
    QByteArray errors;
};

inline CommandResult runFotomaru(const QStringList& arguments) {
    QProcess command;
    command.start(fotomaruExecutable(), arguments);
    if (!command.waitForFinished(15000)) {
        command.kill();
        command.waitForFinished(5000);
        return {};
    }
    return {command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1, command.readAllStandardError()};
}

// A capture command that answers only once the user has acted (the region
// is marked or the picker ended): started now, its answer read later.
class PendingCommand {
public:
    explicit PendingCommand(const QStringList& arguments) { command_.start(fotomaruExecutable(), arguments); }
    ~PendingCommand() {
        if (command_.state() != QProcess::NotRunning) {
            command_.kill();
            command_.waitForFinished(5000);
        }
    }
    // The command's exit code and what it said. It may have ended already
    // while the test waited for something else: QProcess::waitForFinished is
    // false then, which is no timeout.
    CommandResult answer(int timeoutMs = 15000) {
        if (command_.error() == QProcess::FailedToStart)
            return {-1, "the command did not start: " + command_.errorString().toUtf8()};
        if (command_.state() != QProcess::NotRunning && !command_.waitForFinished(timeoutMs))
            return {-1, "no answer in time: " + command_.readAllStandardError()};
        return {command_.exitStatus() == QProcess::NormalExit ? command_.exitCode() : -1,
                command_.readAllStandardError()};
    }

private:
    QProcess command_;
};

class RunningFotomaru {
public:
    // environment: variables set for the program on top of the session's.
    explicit RunningFotomaru(const QStringList& settingsLines = {}, const QMap<QString, QString>& environment = {}) {
        images_ = install_.makeFolder(QStringLiteral("images"));
        install_.writeSettingsLines(QStringList{QStringLiteral("Folder=") + images_} + settingsLines);
        QFile::copy(fotomaruExecutable(), install_.exePath());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto v = environment.cbegin(); v != environment.cend(); ++v)
            env.insert(v.key(), v.value());
        program_.setProcessEnvironment(env);
        program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program_.start(install_.exePath(), {});
    }
    ~RunningFotomaru() {
        program_.terminate();
        if (!program_.waitForFinished(10000)) {
            program_.kill();
            program_.waitForFinished(5000);
        }
    }

    // True once the program answers on its command channel (a socket file
    // alone may be left by an instance that has ended).
    bool waitUntilListening(int timeoutMs = 30000) {
        QString error;
        const QString socket = CommandChannel::socketPath(&error);
        CommandChannel::Command show;
        show.kind = CommandChannel::Command::Kind::Show;
        return program_.waitForStarted() && !socket.isEmpty() &&
               TestSupport::waitFor(
                   [&] {
                       return program_.state() == QProcess::Running &&
                              CommandChannel::sendCommand(socket, show, 2000).status == CommandChannel::Reply::Status::Ok;
                   },
                   timeoutMs);
    }

    qint64 pid() const { return program_.processId(); }
    QString imageFolder() const { return images_; }
    QStringList imagesLabelled(const QString& label) const {
        return QDir(images_).entryList({QStringLiteral("*") + label + QStringLiteral(".*")}, QDir::Files);
    }
    // The first image with the label, waiting up to timeoutMs for it.
    QString waitForImage(const QString& label, int timeoutMs = 20000) const {
        QStringList found;
        TestSupport::waitFor([&] { return !(found = imagesLabelled(label)).isEmpty(); }, timeoutMs);
        return found.isEmpty() ? QString() : images_ + QLatin1Char('/') + found.first();
    }
    // The program's shown message boxes (X windows captioned "Fotomaru").
    QStringList messageBoxes() const {
        QByteArray out;
        TestSupport::run(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--pid"), QString::number(pid()), QStringLiteral("--name"),
                          QStringLiteral("^Fotomaru$")},
                         &out);
        return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    TestSupport::FakeInstall install_;
    QString images_;
    QProcess program_;
};

// The file-name labels of the captures made through the command line (as by
// the hotkeys).
inline const QString kDesktopLabel = QStringLiteral("全画面(キー)");
inline const QString kRectangleLabel = QStringLiteral("固定範囲(キー)");
inline const QString kRegionLabel = QStringLiteral("毎回範囲指定(キー)");

}  // namespace WaylandTest
