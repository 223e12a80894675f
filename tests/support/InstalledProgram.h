#pragma once
// A copy of the program in a temporary folder with its own settings beside it,
// started as a user would start it and, at the end of the test, ended by its
// process id if it still runs.
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/types.h>

namespace TestSupport {

class InstalledProgram {
public:
    FakeInstall install;
    const QString images = install.makeFolder(QStringLiteral("images"));
    QProcess process;

    InstalledProgram() = default;
    InstalledProgram(const InstalledProgram&) = delete;
    InstalledProgram& operator=(const InstalledProgram&) = delete;
    ~InstalledProgram() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Writes the settings ("Folder=" the images folder unless the lines name
    // another), puts the program beside them and starts it.
    bool start(QStringList settingsLines = {},
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        if (!settingsLines.join(QLatin1Char('\n')).contains(QStringLiteral("Folder=")))
            settingsLines.prepend(QStringLiteral("Folder=") + images);
        install.writeSettingsLines(settingsLines);
        if (!QFile::copy(QStringLiteral(FOTOMARU_EXE), install.exePath()))
            return false;
        process.setProcessEnvironment(environment);
        process.start(install.exePath(), {});
        return process.waitForStarted();
    }
    // Starts it and waits for its main window; the window's id, "" when none came.
    QString startShowingWindow(const QStringList& settingsLines = {}) {
        return start(settingsLines) ? waitForMainWindow() : QString();
    }
    bool ended(int timeoutMs) {
        return waitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    pid_t pid() const { return pid_t(process.processId()); }
};

}  // namespace TestSupport
