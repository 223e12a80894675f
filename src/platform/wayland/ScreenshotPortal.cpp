#include "platform/wayland/ScreenshotPortal.h"

#include "platform/wayland/PortalRequest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {
const QString kInterface = QStringLiteral("org.freedesktop.portal.Screenshot");

bool isInside(const QString& path, const QString& folder) {
    if (folder.isEmpty())
        return false;
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() && path.startsWith(canonical + QLatin1Char('/'));
}
}  // namespace

ScreenshotPortal::ScreenshotPortal(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

bool ScreenshotPortal::available(const QDBusConnection& bus) {
    return Portal::interfaceVersion(bus, kInterface) >= 1;
}

bool ScreenshotPortal::isTemporaryPlace(const QString& path) {
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty())
        return false;
    // The innermost folder that holds the file decides: a home folder that
    // itself lies in /tmp is still the user's, and a temporary folder inside
    // the home folder is still temporary.
    const std::pair<QString, bool> folders[] = {
        {QDir::tempPath(), true},
        {QStringLiteral("/tmp"), true},
        {QStringLiteral("/var/tmp"), true},
        {qEnvironmentVariable("XDG_RUNTIME_DIR"), true},
        {QDir::homePath(), false},
    };
    qsizetype innermost = -1;
    bool temporary = false;
    for (const auto& [folder, isTemporary] : folders) {
        const QString canonical = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
        if (isInside(file, folder) && canonical.size() > innermost) {
            innermost = canonical.size();
            temporary = isTemporary;
        }
    }
    return temporary;
}

void ScreenshotPortal::take() {
    if (bus_.isConnected() && !available(bus_)) {
        emit failed(QStringLiteral("the desktop offers no screenshot portal (org.freedesktop.portal.Screenshot)"));
        return;
    }
    const QVariantMap options{{QStringLiteral("interactive"), false}, {QStringLiteral("modal"), false}};
    PortalRequest::call(bus_, kInterface, QStringLiteral("Screenshot"), {QString()}, options, this,
                        [this](uint response, const QVariantMap& results, const QString& error) {
                            if (response == Portal::Cancelled) {
                                emit failed(QStringLiteral("the desktop did not allow a picture of the screen"));
                                return;
                            }
                            if (response != Portal::Success) {
                                emit failed(error.isEmpty() ? QStringLiteral("the desktop took no picture of the screen")
                                                            : error);
                                return;
                            }
                            const QUrl uri(results.value(QStringLiteral("uri")).toString());
                            const QString path = uri.toLocalFile();
                            QImage picture(path);
                            if (!path.isEmpty() && isTemporaryPlace(path))
                                QFile::remove(path);
                            if (picture.isNull()) {
                                emit failed(QStringLiteral("the desktop's picture of the screen cannot be read (%1)")
                                                .arg(uri.toDisplayString()));
                                return;
                            }
                            emit taken(picture.convertToFormat(QImage::Format_RGB32));
                        });
}
