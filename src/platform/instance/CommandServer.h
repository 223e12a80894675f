#pragma once
// The running instance's end of the command channel (see CommandChannel.h):
// reads one command line from each client, hands it to the handler on the
// main thread and answers "ok" or "error: <reason>" when the handler says
// (a capture answers once its picture is taken, which may be a while). Clients
// of another user are refused (their credentials are read from the socket,
// SO_PEERCRED).
#include "platform/instance/CommandChannel.h"

#include <QObject>

#include <functional>

class QLocalServer;
class QLocalSocket;

class CommandServer final : public QObject {
    Q_OBJECT
public:
    // Answers the client, once: an empty string when done, or the reason it
    // was not. Safe to call after the client has gone.
    using Answer = std::function<void(const QString& error)>;
    // Does what the command asks and calls `answer`, at once or later.
    using Handler = std::function<void(const CommandChannel::Command&, Answer answer)>;

    explicit CommandServer(Handler handler, QObject* parent = nullptr);
    ~CommandServer() override;

    // Listens on the path. A socket file left by an instance that has ended is
    // replaced; one on which another instance still listens is not (false,
    // with the reason in *error).
    bool listen(const QString& path, QString* error);

private:
    void serve(QLocalSocket* client);
    void answer(QLocalSocket* client);

    Handler handler_;
    QLocalServer* server_;
};
