/*
 * Opens files with the desktop's default program and starts other programs detached, so that they
 * outlive the local QProcess.
 */
#include "platform/programs/DesktopLauncher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

void DesktopLauncher::openWithDefault(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DesktopLauncher::startProgram(const QString& program, const QStringList& arguments,
                                   const QString& workingFolder, const QStringList& environment) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only the first "=" separates: "A=b=c" sets A to "b=c". An entry replaces an inherited
        // variable of the same name.
        for (const QString& entry : environment)
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(env);
    }
    process.startDetached();
}
