// Where a copy keeps its settings file and sound folders: beside itself when
// it runs from a folder of its own, in the user's folders when installed.
#include "app/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class TestAppPaths : public QObject {
    Q_OBJECT
    QTemporaryDir work_;
    QString config_, data_;

    // An executable at `relative` under the work folder, with the menu entry
    // at `menuEntry` (relative too; none when empty).
    QString makeCopy(const QString& relative, const QString& menuEntry) {
        const QString exe = work_.filePath(relative);
        QDir().mkpath(QFileInfo(exe).absolutePath());
        QFile(exe).open(QIODevice::WriteOnly);
        if (!menuEntry.isEmpty()) {
            const QString entry = work_.filePath(menuEntry);
            QDir().mkpath(QFileInfo(entry).absolutePath());
            QFile(entry).open(QIODevice::WriteOnly);
        }
        return exe;
    }

private slots:
    void initTestCase() {
        QVERIFY(work_.isValid());
        config_ = work_.filePath(QStringLiteral("home/config"));
        data_ = work_.filePath(QStringLiteral("home/data"));
        qputenv("XDG_CONFIG_HOME", config_.toUtf8());
        qputenv("XDG_DATA_HOME", data_.toUtf8());
    }

    void placeOfTheFiles_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("menuEntry");
        QTest::addColumn<bool>("userFolders");
        const QString entry = QString::fromLatin1(AppPaths::kMenuEntryName);
        QTest::newRow("a build") << "build/Fotomaru" << "" << false;
        QTest::newRow("a copy on a stick") << "stick/Fotomaru/Fotomaru" << "" << false;
        QTest::newRow("installed package") << "root/usr/bin/fotomaru" << "root/usr/share/applications/" + entry << true;
        QTest::newRow("installed under /usr/local")
            << "local/bin/Fotomaru" << "local/share/applications/" + entry << true;
        QTest::newRow("a bin folder without the menu entry") << "nomenu/bin/Fotomaru" << "" << false;
        QTest::newRow("another program's menu entry")
            << "other/bin/Fotomaru" << "other/share/applications/org.example.other.desktop" << false;
        QTest::newRow("the menu entry, but not in a bin folder")
            << "notbin/programs/Fotomaru" << "notbin/share/applications/" + entry << false;
    }
    void placeOfTheFiles() {
        QFETCH(QString, executable);
        QFETCH(QString, menuEntry);
        QFETCH(bool, userFolders);
        const QString exe = makeCopy(executable, menuEntry);
        QCOMPARE(AppPaths::usesUserFolders(exe), userFolders);
        if (userFolders) {
            QCOMPARE(AppPaths::settingsFilePathFor(exe), config_ + QStringLiteral("/Fotomaru/Fotomaru_ユーザー設定.ini"));
            QCOMPARE(AppPaths::soundFoldersOf(exe), data_ + QStringLiteral("/Fotomaru/mp3"));
        } else {
            QCOMPARE(AppPaths::settingsFilePathFor(exe), exe + QStringLiteral("_ユーザー設定.ini"));
            QCOMPARE(AppPaths::soundFoldersOf(exe), QFileInfo(exe).absolutePath() + QStringLiteral("/mp3"));
        }
    }

    // A copy in a folder the user cannot write would lose every setting:
    // it keeps them in the user's folders as an installed copy does.
    void unwritableFolder() {
        if (::geteuid() == 0)
            QSKIP("root may write into any folder");
        const QString exe = makeCopy(QStringLiteral("readonly/Fotomaru"), QString());
        QVERIFY(QFile::setPermissions(QFileInfo(exe).absolutePath(),
                                      QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser));
        QVERIFY(AppPaths::usesUserFolders(exe));
        QCOMPARE(AppPaths::settingsFilePathFor(exe), config_ + QStringLiteral("/Fotomaru/Fotomaru_ユーザー設定.ini"));
    }

    // The folders are made on first use for the user's folders only; a copy
    // that keeps its files beside itself finds its folder as it left it.
    void foldersMadeOnFirstUse() {
        const QString portable = makeCopy(QStringLiteral("portable/Fotomaru"), QString());
        QVERIFY(AppPaths::createUserFolders(portable));
        QCOMPARE(QDir(QFileInfo(portable).absolutePath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{QStringLiteral("Fotomaru")});
        QVERIFY(!QFileInfo::exists(config_ + QStringLiteral("/Fotomaru")));

        const QString installed = makeCopy(QStringLiteral("made/usr/bin/fotomaru"),
                                           QStringLiteral("made/usr/share/applications/") +
                                               QString::fromLatin1(AppPaths::kMenuEntryName));
        QVERIFY(AppPaths::createUserFolders(installed));
        QVERIFY(QFileInfo(config_ + QStringLiteral("/Fotomaru")).isDir());
        for (const char* folder : {"1", "2", "3", "4"})
            QVERIFY(QFileInfo(data_ + QStringLiteral("/Fotomaru/mp3/") + QLatin1String(folder)).isDir());
        QCOMPARE(QDir(QFileInfo(installed).absolutePath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{QStringLiteral("fotomaru")});
        // Again: nothing to make, nothing fails.
        QVERIFY(AppPaths::createUserFolders(installed));
    }
};

QTEST_MAIN(TestAppPaths)
#include "test_apppaths.moc"
