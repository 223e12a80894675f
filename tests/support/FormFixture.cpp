#include "support/FormFixture.h"

#include "app/FotomaruApplication.h"
#include "app/IniFile.h"
#include "library/TForm5.h"
#include "sound/TForm4.h"

#include <QtTest>

FormFixture::FormFixture(const QStringList& settingsLines, const QStringList& arguments, bool show) {
    if (!settingsLines.isEmpty())
        install_.writeSettingsLines(settingsLines);
    make(arguments, show);
}

FormFixture::FormFixture(const std::function<void(TestSupport::FakeInstall&)>& prepare,
                         const QStringList& arguments, bool show) {
    prepare(install_);
    make(arguments, show);
}

void FormFixture::make(const QStringList& arguments, bool show) {
    dialogs_ = &TestDialogs::install();
    setupApplicationLook();
    form_ = std::make_unique<TForm1>(arguments);
    Form4 = new TForm4(form_.get());
    Form5 = new TForm5(form_.get());
    if (show) {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
}

FormFixture::~FormFixture() {
    delete Form5;
    Form5 = nullptr;
    delete Form4;
    Form4 = nullptr;
    form_.reset();
}

QString FormFixture::setting(const QString& key) const {
    return IniFile(install_.settingsPath()).readString(QStringLiteral("System"), key, QString());
}

bool FormFixture::hasSetting(const QString& key) const {
    return IniFile(install_.settingsPath()).valueExists(QStringLiteral("System"), key);
}

void FormFixture::close() {
    form_->close();
}
