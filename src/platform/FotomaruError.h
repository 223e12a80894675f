#pragma once
#include <QString>
#include <stdexcept>

// An error that ends the handler it escapes from; the application shows its
// text in a message box captioned "Fotomaru" and keeps running.
class FotomaruError : public std::runtime_error {
public:
    explicit FotomaruError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};
