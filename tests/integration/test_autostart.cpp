// Start at logon in the main window: the check box writes and removes the
// autostart entry, and the start-up probe ticks it when the entry exists.
#include "app/AppPaths.h"
#include "integration/AutostartEntry.h"
#include "support/FormFixture.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QtTest>

class TestAutostart : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> config_;
    QByteArray savedConfigHome_;

    QString entry() const { return config_->path() + QStringLiteral("/autostart/Fotomaru.desktop"); }

private slots:
    // Each case gets its own config home, so no other test sees its entry.
    void init() {
        config_ = std::make_unique<QTemporaryDir>();
        savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config_->path().toLocal8Bit());
        QCOMPARE(Autostart::entryPath(), entry());
    }
    void cleanup() {
        qputenv("XDG_CONFIG_HOME", savedConfigHome_);
        config_.reset();
    }

    void tickUntickTickAgain() {
        FormFixture f;
        QVERIFY(!controlOf<QCheckBox>(f.form(), "cb_AutoStart")->isChecked());
        QVERIFY(!QFile::exists(entry()));

        controlOf<QCheckBox>(f.form(), "cb_AutoStart")->click();
        QVERIFY(controlOf<QCheckBox>(f.form(), "cb_AutoStart")->isChecked());
        QCOMPARE(TestSupport::readFile(entry()), Autostart::entryText(f.install().exePath()).toUtf8());
        QByteArray out;
        QCOMPARE(TestSupport::run(QStringLiteral("desktop-file-validate"), {entry()}, &out), 0);
        QVERIFY2(out.trimmed().isEmpty(), out.constData());
        // No temporary file is left beside the entry.
        QCOMPARE(QDir(config_->path() + QStringLiteral("/autostart")).entryList(QDir::Files),
                 QStringList{Autostart::kEntryFileName});

        controlOf<QCheckBox>(f.form(), "cb_AutoStart")->click();
        QVERIFY(!controlOf<QCheckBox>(f.form(), "cb_AutoStart")->isChecked());
        QVERIFY(!QFile::exists(entry()));

        controlOf<QCheckBox>(f.form(), "cb_AutoStart")->click();
        QVERIFY(QFile::exists(entry()));
        QVERIFY(f.dialogs().all.isEmpty());
        // The entry is not a setting: the settings file does not mention it.
        QVERIFY(!f.install().settingsBytes().contains("AutoStart"));
    }

    // At start the box shows whether the entry exists; a ticked box writes the
    // entry again for the executable's current path.
    void startupProbe_data() {
        QTest::addColumn<QByteArray>("existing");  // empty: no entry
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("no entry") << QByteArray() << false << false;
        QTest::newRow("entry of a moved executable")
            << Autostart::entryText(QStringLiteral("/old place/Fotomaru")).toUtf8() << true << true;
        QTest::newRow("entry switched off by the session")
            << QByteArray("[Desktop Entry]\nType=Application\nName=Fotomaru\nExec=/old/Fotomaru /min\nHidden=true\n")
            << false << false;
    }
    void startupProbe() {
        QFETCH(QByteArray, existing);
        QFETCH(bool, ticked);
        QFETCH(bool, rewritten);
        if (!existing.isEmpty())
            TestSupport::putFile(entry(), existing);
        FormFixture f;
        QCOMPARE(controlOf<QCheckBox>(f.form(), "cb_AutoStart")->isChecked(), ticked);
        if (rewritten)
            QCOMPARE(TestSupport::readFile(entry()), Autostart::entryText(f.install().exePath()).toUtf8());
        else
            QCOMPARE(TestSupport::readFile(entry()), existing);
        QVERIFY(f.dialogs().all.isEmpty());
    }

    // A config folder that cannot hold the entry: the error box, the box shows
    // the truth, and the window goes on working.
    void unwritableFolderGivesErrorBox() {
        TestSupport::putFile(config_->path() + QStringLiteral("/autostart"), "not a folder");
        FormFixture f;
        QVERIFY(!controlOf<QCheckBox>(f.form(), "cb_AutoStart")->isChecked());
        controlOf<QCheckBox>(f.form(), "cb_AutoStart")->click();
        QCOMPARE(f.dialogs().errors.size(), 1);
        QVERIFY2(f.dialogs().errors.first().startsWith(QStringLiteral("自動実行の設定を保存できません: ")),
                 qPrintable(f.dialogs().errors.first()));
        QVERIFY(!controlOf<QCheckBox>(f.form(), "cb_AutoStart")->isChecked());
        // Other handlers still work.
        controlOf<QCheckBox>(f.form(), "chk_ExecUO")->click();
        QCOMPARE(f.setting(QStringLiteral("ExecUOEnabled")), QStringLiteral("1"));
    }

    // The entry links into a read-only place (as a managed dotfile can): the
    // start-up rewrite fails, is reported, and the rest of the start-up runs.
    void failedRewriteAtStartupDoesNotStopStartup() {
        QDir().mkpath(config_->path() + QStringLiteral("/autostart"));
        QVERIFY(QFile::link(QStringLiteral("/proc/version"), entry()));
        FormFixture f;
        QCOMPARE(f.dialogs().errors.size(), 1);
        QVERIFY(f.dialogs().errors.first().contains(QStringLiteral("自動実行の設定を保存できません")));
        // The entry is still there, so the box stays ticked.
        QVERIFY(controlOf<QCheckBox>(f.form(), "cb_AutoStart")->isChecked());
        // The last steps of the start-up ran: the theme is selected.
        QCOMPARE(controlOf<QComboBox>(f.form(), "cmb_Color")->currentText(), QStringLiteral("Windows"));
    }
};

QTEST_MAIN(TestAutostart)
#include "test_autostart.moc"
