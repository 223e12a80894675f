#pragma once
// The X CLIPBOARD selection. From the first image on, the copy is kept
// pasteable when the program ends (X11ClipboardKeeper, as the application quits).
#include "platform/Clipboard.h"

#include <QObject>
#include <QString>

class X11Clipboard final : public Clipboard {
public:
    // `holderProgram`: the executable that keeps the image after the end.
    explicit X11Clipboard(QString holderProgram);
    bool putImage(const QImage& image, const QByteArray& png, const QByteArray& jpeg = {}) override;
    void clear() override;

private:
    QString holderProgram_;
    QObject context_;  // the hook at quitting dies with the clipboard
    bool keepsAfterExit_ = false;
};
