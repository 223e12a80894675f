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
    void startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder) override {
        QProcess::startDetached(program, arguments, workingFolder);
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

void setLauncher(std::unique_ptr<Launcher> replacement) {
    current() = std::move(replacement);
}
