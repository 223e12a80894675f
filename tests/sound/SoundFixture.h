#pragma once
// The program's windows made as FormFixture makes them, with one step more:
// the sound folders are filled before the main window reads them.
#include "app/FotomaruApplication.h"
#include "app/IniFile.h"
#include "app/TForm1.h"
#include "library/TForm5.h"
#include "sound/TForm4.h"
#include "support/TestDialogs.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

class SoundFixture {
public:
    // Folder number → entries to create in "mp3/<number>": a name ending in "/"
    // makes a sub-folder; `content` maps a name to the file to copy (else empty).
    using Folders = std::map<int, QStringList>;

    // `beforeWindows` runs once the folders and the settings file are in place.
    explicit SoundFixture(const Folders& folders, const QStringList& settingsLines = {},
                          const std::map<QString, QString>& content = {},
                          const std::function<void(SoundFixture&)>& beforeWindows = {}) {
        dialogs_ = &TestDialogs::install();
        setupApplicationLook();
        for (const auto& [number, names] : folders) {
            const QString folder = install_.makeFolder(QStringLiteral("mp3/%1").arg(number));
            for (const QString& name : names) {
                const QString path = folder + QLatin1Char('/') + name;
                if (name.endsWith(QLatin1Char('/'))) {
                    QDir().mkpath(path);
                } else if (content.count(name)) {
                    QFile::copy(content.at(name), path);
                } else {
                    QFile f(path);
                    f.open(QIODevice::WriteOnly);
                }
            }
        }
        if (!settingsLines.isEmpty())
            install_.writeSettingsLines(settingsLines);
        if (beforeWindows)
            beforeWindows(*this);
        form_ = std::make_unique<TForm1>(QStringList());
        // Messages shown while the main window was made, before the dialog existed.
        startupMessages = dialogs_->messages;
        Form4 = new TForm4(form_.get());
        Form5 = new TForm5(form_.get());
        form_->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(form_.get())); }();
    }
    ~SoundFixture() {
        delete Form5;
        Form5 = nullptr;
        delete Form4;
        Form4 = nullptr;
        form_.reset();
    }

    TForm1& form() { return *form_; }
    TestDialogs& dialogs() { return *dialogs_; }
    TestSupport::FakeInstall& install() { return install_; }
    QString mp3(int folder, const QString& name) const {
        return install_.dir() + QStringLiteral("/mp3/%1/").arg(folder) + name;
    }
    QString setting(const QString& key) const {
        return IniFile(install_.settingsPath()).readString(QStringLiteral("System"), key, QString());
    }
    bool hasSetting(const QString& key) const {
        return IniFile(install_.settingsPath()).valueExists(QStringLiteral("System"), key);
    }

    QStringList startupMessages;

private:
    TestSupport::FakeInstall install_;
    TestDialogs* dialogs_ = nullptr;
    std::unique_ptr<TForm1> form_;
};
