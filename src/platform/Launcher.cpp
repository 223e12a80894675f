/*
 * Starts other programs through Qt and keeps the one launcher the process uses. It is made on
 * first use; launcher() hands out a reference and setLauncher() swaps the object behind it.
 */
#include "platform/Launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace {

class DesktopLauncher final : public Launcher {
public:
    void openWithDefault(const QString& path) override {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    void startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder,
                      const QStringList& environment) override {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setWorkingDirectory(workingFolder);
        if (!environment.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Splits at the first "=" only: "A=b=c" sets A to "b=c". Entries override inherited
            // variables of the same name.
            for (const QString& entry : environment)
                env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
            process.setProcessEnvironment(env);
        }
        process.startDetached();
    }
};

std::unique_ptr<Launcher>& current() {
    static std::unique_ptr<Launcher> l = std::make_unique<DesktopLauncher>();
    return l;
}

}  // namespace

Launcher& launcher() {
    return *current();
}

// Destroys the previous launcher, so references taken from launcher() earlier become invalid. The
// replacement must not be null, as launcher() dereferences it unchecked.
void setLauncher(std::unique_ptr<Launcher> replacement) {
    current() = std::move(replacement);
}
