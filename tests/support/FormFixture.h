#pragma once
#include "app/TForm1.h"
#include "support/TestDialogs.h"
#include "support/TestSupport.h"

#include <functional>
#include <memory>

// The program's windows made inside a test: a fake install folder (settings file
// and sound folders), the test dialog service, then TForm1, TForm4 and TForm5
// in the program's order. The main window is shown and waited for.
class FormFixture {
public:
    // `settingsLines` (key=value in section "System") are written first when given.
    explicit FormFixture(const QStringList& settingsLines = {}, const QStringList& arguments = {},
                         bool show = true);
    // `prepare` runs on the fake install before the windows are made.
    explicit FormFixture(const std::function<void(TestSupport::FakeInstall&)>& prepare,
                         const QStringList& arguments = {}, bool show = true);
    ~FormFixture();

    TForm1& form() { return *form_; }
    TestDialogs& dialogs() { return *dialogs_; }
    TestSupport::FakeInstall& install() { return install_; }
    // Reads one key of the settings file as it is on disk now ("" when absent).
    QString setting(const QString& key) const;
    bool hasSetting(const QString& key) const;
    // Closes the main window as the user would (runs FormClose).
    void close();

private:
    void make(const QStringList& arguments, bool show);
    TestSupport::FakeInstall install_;
    TestDialogs* dialogs_ = nullptr;
    std::unique_ptr<TForm1> form_;
};
