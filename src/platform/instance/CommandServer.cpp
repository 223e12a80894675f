/*
 * Takes one command line from each client of a local socket and sends one line back. serve() turns
 * away other users, starts a timer and has answer() run whenever bytes arrive. Once a full line is
 * there, answer() parses it and gives the handler a callback, which may write the reply much
 * later. Each timer is a child of its socket, so both go together when the client disconnects.
 */
#include "platform/instance/CommandServer.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kMaxLine = 512;
// A client that sends no full line in this time is dropped.
constexpr int kClientTimeoutMs = 5000;

void replyAndClose(QLocalSocket* client, const QByteArray& reply) {
    client->write(reply + '\n');
    client->disconnectFromServer();  // after the reply is written
}

bool isOurUser(QLocalSocket* client) {
    struct ucred peer {};
    socklen_t length = sizeof peer;
    return ::getsockopt(int(client->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == ::getuid();
}

}  // namespace

CommandServer::CommandServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), server_(new QLocalServer(this)) {
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = server_->nextPendingConnection())
            serve(client);
    });
}

CommandServer::~CommandServer() = default;

bool CommandServer::listen(const QString& path, QString* error) {
    if (path.isEmpty()) {
        *error = QStringLiteral("no folder for the command socket");
        return false;
    }
    if (server_->listen(path))
        return true;
    // A socket file left behind gives the same error as a live listener, so a test connection
    // tells them apart before the file is removed.
    if (server_->serverError() == QAbstractSocket::AddressInUseError) {
        // Another instance still answering keeps its socket.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(1000)) {
            *error = QStringLiteral("another instance listens on %1").arg(path);
            return false;
        }
        QLocalServer::removeServer(path);
        if (server_->listen(path))
            return true;
    }
    *error = server_->errorString();
    return false;
}

void CommandServer::serve(QLocalSocket* client) {
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    if (!isOurUser(client)) {
        replyAndClose(client, "error: refused: the command comes from another user");
        return;
    }
    auto* timeout = new QTimer(client);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, client, [client] { client->abort(); });
    // Partial data does not restart the timer: the whole line has to arrive within this time of
    // the connection.
    timeout->start(kClientTimeoutMs);
    connect(client, &QLocalSocket::readyRead, this, [this, client] { answer(client); });
    answer(client);  // data may have come with the connection
}

void CommandServer::answer(QLocalSocket* client) {
    // Peeking leaves an unfinished line in the socket for the next readyRead. A command of 512
    // bytes still passes, as its line break is byte 513; 513 bytes without a break are refused.
    const qint64 end = client->peek(kMaxLine + 1).indexOf('\n');
    if (end < 0) {
        if (client->bytesAvailable() > kMaxLine) {
            disconnect(client, &QLocalSocket::readyRead, this, nullptr);
            replyAndClose(client, "error: command line too long");
        }
        return;
    }
    // One command a connection: later bytes are not read. The client waits
    // for the answer as long as it takes.
    disconnect(client, &QLocalSocket::readyRead, this, nullptr);
    // This is the timer serve() made as a child of the client. Left running, it would abort a
    // client whose capture takes longer than five seconds.
    for (QTimer* timeout : client->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        timeout->stop();
    const QByteArray line = client->read(end + 1).chopped(1);
    QString error;
    const auto command = CommandChannel::parse(line, &error);
    if (!command) {
        replyAndClose(client, "error: " + error.toUtf8());
        return;
    }
    QPointer<QLocalSocket> guarded(client);
    // The callback holds no pointer to the server, and the guarded one turns null when the socket
    // is deleted, so a late answer does nothing.
    handler_(*command, [guarded](const QString& error) {
        if (!guarded || guarded->state() != QLocalSocket::ConnectedState)
            return;
        // The answer is one line.
        QByteArray reason = error.toUtf8();
        reason.replace('\r', ' ').replace('\n', ' ');
        replyAndClose(guarded, reason.isEmpty() ? QByteArray("ok") : "error: " + reason.simplified());
    });
}
