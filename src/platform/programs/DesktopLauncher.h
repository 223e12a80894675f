#pragma once
#include "platform/Launcher.h"

// The desktop's own way: its default handler (QDesktopServices, i.e. xdg-open)
// and detached processes.
class DesktopLauncher final : public Launcher {
public:
    void openWithDefault(const QString& path) override;
    void startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder,
                      const QStringList& environment) override;
};
