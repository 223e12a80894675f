#include "support/FormFixture.h"

#include "app/FotomaruApplication.h"
#include "settings/IniFile.h"
#include "platform/PlatformLoader.h"

#include <QDialog>
#include <QtTest>

FormFixture::FormFixture(const QStringList& settingsLines, const QStringList& arguments, bool show) {
    Options options;
    options.settingsLines = settingsLines;
    options.arguments = arguments;
    options.show = show;
    make(options);
}

FormFixture::FormFixture(const std::function<void(TestSupport::FakeInstall&)>& prepare,
                         const QStringList& arguments, bool show) {
    Options options;
    options.prepare = prepare;
    options.arguments = arguments;
    options.show = show;
    make(options);
}

FormFixture::FormFixture(const Options& options) {
    make(options);
}

void FormFixture::make(const Options& options) {
    if (!options.settingsLines.isEmpty())
        install_.writeSettingsLines(options.settingsLines);
    // Runs after the settings lines are written, so it can still change or replace that file.
    if (options.prepare)
        options.prepare(install_);
    platform_ = std::make_unique<PlatformServices>(loadPlatform(QCoreApplication::applicationFilePath()));
    if (!options.realDialogs) {
        auto dialogs = std::make_unique<TestDialogs>();
        // The platform takes ownership in the next line; this plain pointer stays behind for
        // dialogs().
        dialogs_ = dialogs.get();
        platform_->replaceDialogs(std::move(dialogs));
    }
    if (options.recordLaunches) {
        auto launcher = std::make_unique<TestLauncher>();
        launcher_ = launcher.get();
        platform_->replaceLauncher(std::move(launcher));
    }
    setupApplicationLook();
    const QString executable = options.executablePath.isEmpty() ? install_.exePath() : options.executablePath;
    program_ = std::make_unique<ProgramAssembly>(*platform_, executable, options.arguments);
    if (options.show) {
        form().show();
        // A failed QVERIFY returns from make() only: the test is marked as failed, but the
        // fixture's constructor still finishes.
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
    }
}

FormFixture::~FormFixture() {
    // The assembly was built on a reference to the platform services, so it has to go first.
    program_.reset();
    platform_.reset();
}

QTimer* FormFixture::intervalTimer() {
    return controlOf<QTimer>(program_->captureController(), QStringLiteral("Timer1"));
}

QDialog* FormFixture::randomSoundDialog() {
    return control<QDialog>(QStringLiteral("Form4"));
}

QDialog* FormFixture::renameDialog() {
    return control<QDialog>(QStringLiteral("Form5"));
}

QString FormFixture::setting(const QString& key) const {
    return IniFile(install_.settingsPath()).readString(QStringLiteral("System"), key, QString());
}

bool FormFixture::hasSetting(const QString& key) const {
    return IniFile(install_.settingsPath()).valueExists(QStringLiteral("System"), key);
}

void FormFixture::close() {
    form().close();
}
