#pragma once
// The X CLIPBOARD selection. From the first image on, the copy is kept
// pasteable when the program ends (X11ClipboardKeeper, at keepAfterExit).
#include "platform/Clipboard.h"

#include <QString>

class X11Clipboard final : public Clipboard {
public:
    // `holderProgram`: the executable that keeps the image after the end.
    explicit X11Clipboard(QString holderProgram);
    bool putImage(const QImage& image, const QByteArray& png, const QByteArray& jpeg = {}) override;
    void clear() override;
    void keepAfterExit() override;

private:
    QString holderProgram_;
    bool copied_ = false;
};
