#pragma once
// The screen of a desktop that lets no program read it (a Wayland desktop
// without the screen-copy protocol and without the portals): every grab
// fails with the reason, so a capture shows it and saves nothing.
#include "platform/ScreenGrabber.h"

#include <QString>

class UnreadableScreen final : public ScreenGrabber {
public:
    // reason: the whole text a capture shows (ScreenReadMessages).
    explicit UnreadableScreen(QString reason) : reason_(std::move(reason)) {}
    QRect desktopRect() override { return {}; }
    QImage grabDesktop() override;
    QImage grabDesktopPart(const QRect& area) override;

private:
    QString reason_;
};
