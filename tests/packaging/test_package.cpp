// The Debian package, made from this build by scripts/package.sh and checked
// by lintian, then unpacked into a temporary root (the system stays as it is):
// its fields and dependencies, every file with its mode, the icon against the
// window icon, the menu entry and the AppStream metadata, the manual page, and
// the packaged program itself started from its menu entry in the private
// session, taking a capture on its hotkey and handing a second start over.
#include "app/AppIcons.h"
#include "integration/AutostartEntry.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QIcon>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using TestSupport::readFile;
using TestSupport::run;
using TestSupport::waitFor;

namespace {

const QString kAppId = QStringLiteral("io.github.fotomaru.fotomaru");
const QString kSourceDir = QStringLiteral(FOTOMARU_SOURCE_DIR);
const QList<int> kIconSizes{16, 22, 24, 32, 48, 64, 128, 256};

QString packagingSource(const QString& name) {
    return kSourceDir + QStringLiteral("/packaging/") + name;
}

// The image over white, so that two pictures compare by what a person sees.
QImage onWhite(const QImage& image) {
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

int channelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

QStringList windowsOfClass(const QString& cls) {
    QByteArray out;
    run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--class"), QLatin1Char('^') + cls + '$'},
        &out);
    return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The images in `folder` whose names end with `label` and an image extension.
QStringList imagesLabelled(const QString& folder, const QString& label) {
    return QDir(folder).entryList({QStringLiteral("*") + label + QStringLiteral(".png")}, QDir::Files);
}

// Every file and folder under `root`, with its size, in a fixed order.
QStringList filesUnder(const QString& root) {
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        found << entry.filePath() + QLatin1Char(' ') + QString::number(entry.isDir() ? 0 : entry.size());
    }
    found.sort();
    return found;
}

// One line "-rwxr-xr-x root/root 591264 2026-12-17 07:31 ./usr/bin/fotomaru" of `dpkg-deb -c`.
struct Entry {
    QString mode, owner, path;
};

}  // namespace

class TestPackage : public QObject {
    Q_OBJECT
    QTemporaryDir work_;
    QString deb_;
    QString root_;
    QByteArray packageLog_;

    QString installed(const QString& path) const { return root_ + path; }
    QString field(const QString& name) const {
        QByteArray out;
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb_, name}, &out);
        return QString::fromUtf8(out).trimmed();
    }
    QList<Entry> contents() const {
        QByteArray out;
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb_}, &out);
        QList<Entry> entries;
        for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList cols = line.split(QRegularExpression(QStringLiteral("\\s+")));
            entries.append({cols.value(0), cols.value(1), cols.value(5).mid(1)});
        }
        return entries;
    }
    // The version the changelog's newest entry names: "fotomaru (1.70) unstable; ...".
    static QString changelogVersion() {
        const QByteArray text = readFile(packagingSource(QStringLiteral("changelog")));
        const auto m = QRegularExpression(QStringLiteral("^fotomaru \\(([^)]+)\\)")).match(QString::fromUtf8(text));
        return m.captured(1);
    }

private slots:
    void initTestCase() {
        QVERIFY(work_.isValid());
        // The package is made from this very build: the program the other tests ran.
        const QString build = QFileInfo(QStringLiteral(FOTOMARU_EXE)).absolutePath();
        const QString out = work_.filePath(QStringLiteral("package"));
        const int rc = run(QStringLiteral("bash"),
                           {kSourceDir + QStringLiteral("/scripts/package.sh"), QStringLiteral("--from-build"), build, out},
                           &packageLog_, 480000);
        qInfo().noquote() << packageLog_;
        QVERIFY2(rc == 0, "scripts/package.sh failed (lintian found a warning or an error, or CPack failed)");
        const QStringList debs = QDir(out).entryList({QStringLiteral("fotomaru_*.deb")}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        deb_ = out + QLatin1Char('/') + debs.first();
        root_ = work_.filePath(QStringLiteral("root"));
        QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb_, root_}), 0);
    }

    void lintianHasNoRemark() {
        // package.sh fails on a warning or an error; the package is kept free
        // of informational remarks too.
        for (const QByteArray& line : packageLog_.split('\n'))
            QVERIFY2(!QRegularExpression(QStringLiteral("^[EWIPX]: ")).match(QString::fromUtf8(line)).hasMatch(),
                     line.constData());
    }

    void fields_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");  // a regular expression for the whole value
        QTest::newRow("Package") << "Package" << "fotomaru";
        QTest::newRow("Version, as the changelog says") << "Version" << QRegularExpression::escape(changelogVersion());
        QByteArray arch;
        run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}, &arch);
        QTest::newRow("Architecture") << "Architecture" << QString::fromLatin1(arch.trimmed());
        QTest::newRow("Section") << "Section" << "graphics";
        QTest::newRow("Maintainer") << "Maintainer" << "Fotomaru Developers <[^>]+>";
    }
    void fields() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QVERIFY(!expected.isEmpty());
        const QString value = field(name);
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(expected)).match(value).hasMatch(),
                 qPrintable(name + QStringLiteral(": ") + value));
    }

    // The libraries the program links, found by dpkg-shlibdeps, and the run-time
    // needs no tool can see.
    void dependencies_data() {
        QTest::addColumn<QString>("package");
        for (const char* found : {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libxcb1", "libxcb-shm0", "libpulse0",
                                  "libmpg123-0", "libjpeg62-turbo", "libcanberra0", "zlib1g", "libdeflate0"})
            QTest::newRow(found) << QString::fromLatin1(found);
        for (const char* typed : {"libcanberra-pulse", "sound-theme-freedesktop", "fonts-ipafont-gothic", "qt6-base-abi"})
            QTest::newRow(typed) << QString::fromLatin1(typed);
    }
    void dependencies() {
        QFETCH(QString, package);
        QStringList names;
        for (const QString& dep : field(QStringLiteral("Depends")).split(QLatin1Char(',')))
            names.append(dep.trimmed().section(QLatin1Char(' '), 0, 0));
        QVERIFY2(names.contains(package), qPrintable(field(QStringLiteral("Depends"))));
    }

    // What the README says, `apt install ./<file>.deb`, finds every dependency
    // (a simulation: nothing is installed; the test machine has them all).
    void aptWouldInstallIt() {
        QByteArray out;
        const int rc = run(QStringLiteral("apt-get"),
                           {QStringLiteral("install"), QStringLiteral("--simulate"),
                            QStringLiteral("--no-install-recommends"), deb_},
                           &out, 120000);
        QVERIFY2(rc == 0, out.constData());
        // Installed already on a developer's machine, it is simply up to date.
        QVERIFY2(out.contains("\nInst fotomaru ") || out.contains("fotomaru is already the newest version"),
                 out.constData());
    }

    // Exactly these files, owned by root, the program executable and nothing else.
    void filesAndModes() {
        QStringList expected{QStringLiteral("/usr/bin/fotomaru"),
                             QStringLiteral("/usr/share/applications/") + kAppId + QStringLiteral(".desktop"),
                             QStringLiteral("/usr/share/metainfo/") + kAppId + QStringLiteral(".metainfo.xml"),
                             QStringLiteral("/usr/share/icons/hicolor/scalable/apps/") + kAppId + QStringLiteral(".svg"),
                             QStringLiteral("/usr/share/man/man1/fotomaru.1.gz"),
                             QStringLiteral("/usr/share/doc/fotomaru/copyright"),
                             QStringLiteral("/usr/share/doc/fotomaru/changelog.gz")};
        for (int size : kIconSizes)
            expected.append(QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/").arg(size) + kAppId +
                            QStringLiteral(".png"));
        QStringList files;
        for (const Entry& e : contents()) {
            QCOMPARE(e.owner, QStringLiteral("root/root"));
            if (e.mode.startsWith(QLatin1Char('d'))) {
                QVERIFY2(e.mode == QStringLiteral("drwxr-xr-x"), qPrintable(e.path));
                continue;
            }
            const QString mode = e.path == QStringLiteral("/usr/bin/fotomaru") ? QStringLiteral("-rwxr-xr-x")
                                                                                : QStringLiteral("-rw-r--r--");
            QVERIFY2(e.mode == mode, qPrintable(e.mode + QLatin1Char(' ') + e.path));
            files.append(e.path);
        }
        files.sort();
        expected.sort();
        QCOMPARE(files, expected);
    }

    void programIsStripped() {
        QByteArray out;
        QCOMPARE(run(QStringLiteral("file"), {QStringLiteral("-b"), installed(QStringLiteral("/usr/bin/fotomaru"))}, &out),
                 0);
        QVERIFY2(out.contains("ELF") && out.contains(", stripped"), out.constData());
        QCOMPARE(run(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral("-W"),
                                                 installed(QStringLiteral("/usr/bin/fotomaru"))},
                     &out),
                 0);
        QVERIFY2(!out.contains(".symtab") && !out.contains(".debug_") && !out.contains(" .comment"), out.constData());
    }

    // The packaged icon is the camera the program shows as its window icon.
    void iconIsTheWindowIcon() {
        const QImage packaged = onWhite(QImage(installed(QStringLiteral("/usr/share/icons/hicolor/32x32/apps/") +
                                                         kAppId + QStringLiteral(".png"))));
        const QImage window = onWhite(AppIcons::windowIcon().pixmap(32, 32).toImage());
        QCOMPARE(packaged.size(), QSize(32, 32));
        QCOMPARE(window.size(), QSize(32, 32));
        // Only the anti-aliased edges may differ a little between the two
        // renderers (seen: at most 12 in one channel, 0.5 on average).
        int total = 0, worst = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int d = channelDistance(packaged.pixel(x, y), window.pixel(x, y));
                total += d;
                worst = std::max(worst, d);
            }
        const double mean = double(total) / (32 * 32);
        QVERIFY2(worst <= 32 && mean <= 1.5, qPrintable(QStringLiteral("worst %1, mean %2").arg(worst).arg(mean)));
    }

    // Every size is the same camera: the dark lens inside its pale ring, on the dark body.
    void iconSizes_data() {
        QTest::addColumn<int>("size");
        for (int size : kIconSizes)
            QTest::newRow(qPrintable(QStringLiteral("%1x%1").arg(size))) << size;
    }
    void iconSizes() {
        QFETCH(int, size);
        const QImage raw(installed(QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/").arg(size) + kAppId +
                                   QStringLiteral(".png")));
        QCOMPARE(raw.size(), QSize(size, size));
        QVERIFY(raw.hasAlphaChannel());
        QCOMPARE(qAlpha(raw.pixel(0, 0)), 0);  // a transparent corner
        const QImage icon = onWhite(raw);
        const auto at = [&](double x, double y) { return icon.pixel(int(x * size / 32), int(y * size / 32)); };
        const QRgb dark = qRgb(0x2E, 0x4A, 0x7A), pale = qRgb(0xE8, 0xF0, 0xFF);
        QVERIFY(channelDistance(at(16.5, 18.5), dark) <= 40);  // the lens
        QVERIFY(channelDistance(at(16.5, 12.5), pale) <= 40);  // its ring
        QVERIFY(channelDistance(at(4.5, 24.5), dark) <= 40);   // the body
        QCOMPARE(readFile(installed(QStringLiteral("/usr/share/icons/hicolor/scalable/apps/") + kAppId +
                                    QStringLiteral(".svg"))),
                 readFile(packagingSource(kAppId + QStringLiteral(".svg"))));
    }

    // The sources validate, and the package carries them unchanged.
    void menuEntryAndMetadataValidate() {
        const QString desktop = packagingSource(kAppId + QStringLiteral(".desktop"));
        QByteArray out;
        QCOMPARE(run(QStringLiteral("desktop-file-validate"), {desktop}, &out), 0);
        // The one remark: two main categories, as chosen (Graphics and Utility).
        for (const QByteArray& line : out.split('\n'))
            QVERIFY2(line.trimmed().isEmpty() || line.contains("hint: value \"Graphics;Utility;\" for key \"Categories\""),
                     line.constData());
        const QString metainfo = packagingSource(kAppId + QStringLiteral(".metainfo.xml"));
        QCOMPARE(run(QStringLiteral("appstreamcli"),
                     {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--pedantic"), metainfo},
                     &out),
                 0);
        // No remark at all, not even a pedantic one.
        QVERIFY2(out.trimmed().endsWith("Validation was successful."), out.constData());

        QCOMPARE(readFile(installed(QStringLiteral("/usr/share/applications/") + kAppId + QStringLiteral(".desktop"))),
                 readFile(desktop));
        QCOMPARE(readFile(installed(QStringLiteral("/usr/share/metainfo/") + kAppId + QStringLiteral(".metainfo.xml"))),
                 readFile(metainfo));
        // The names that tie them together.
        const QString entry = QString::fromUtf8(readFile(desktop));
        QVERIFY(entry.contains(QStringLiteral("\nIcon=") + kAppId + QLatin1Char('\n')));
        // The full installed path: KWin matches the real path of a program
        // asking for its screenshot interface against the first word of Exec
        // (a bare name would be looked up in KWin's working folder), and the
        // package puts the program itself there, not a link (filesAndModes).
        QVERIFY(entry.contains(QStringLiteral("\nExec=/usr/bin/fotomaru\n")));
        QVERIFY(entry.contains(QStringLiteral("\nX-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n")));
        QVERIFY(entry.contains(QStringLiteral("\nStartupWMClass=TForm1\n")));
        const QString meta = QString::fromUtf8(readFile(metainfo));
        QVERIFY(meta.contains(QStringLiteral("<id>") + kAppId + QStringLiteral("</id>")));
        QVERIFY(meta.contains(QStringLiteral("<launchable type=\"desktop-id\">") + kAppId +
                              QStringLiteral(".desktop</launchable>")));
        QVERIFY(meta.contains(QStringLiteral("<release version=\"") + field(QStringLiteral("Version")) + '"'));
    }

    // Installed from source under another prefix, the entry names the
    // program where it went (KWin would not match /usr/bin/fotomaru to it).
    void menuEntryNamesTheProgramUnderAnyPrefix() {
        const QString build = QFileInfo(QStringLiteral(FOTOMARU_EXE)).absolutePath();
        const QString prefix = work_.filePath(QStringLiteral("other prefix"));
        QByteArray out;
        QVERIFY2(run(QStringLiteral("cmake"), {QStringLiteral("--install"), build, QStringLiteral("--prefix"), prefix},
                     &out, 120000) == 0,
                 out.constData());
        const QString program = prefix + QStringLiteral("/bin/fotomaru");
        QVERIFY(QFileInfo(program).isExecutable());
        const QByteArray entry =
            readFile(prefix + QStringLiteral("/share/applications/") + kAppId + QStringLiteral(".desktop"));
        // Quoted: the path has a space, and Exec's first word is the program.
        QVERIFY2(entry.contains("\nExec=\"" + program.toUtf8() + "\"\n"), entry.constData());
        QCOMPARE(QProcess::splitCommand(QString::fromUtf8(entry).section(QStringLiteral("\nExec="), 1).section(
                     QLatin1Char('\n'), 0, 0)),
                 QStringList{program});
    }

    void manualPage() {
        const QString page = installed(QStringLiteral("/usr/share/man/man1/fotomaru.1.gz"));
        QProcess man;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        man.setProcessEnvironment(env);
        man.start(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"), page});
        QVERIFY(man.waitForFinished(30000));
        QCOMPARE(man.exitCode(), 0);
        QCOMPARE(man.readAllStandardError(), QByteArray());
        const QByteArray text = man.readAllStandardOutput();
        QVERIFY(text.contains("fotomaru") && text.contains("/min"));
        // Its footer names the packaged version.
        QVERIFY(text.contains(("Fotomaru " + field(QStringLiteral("Version"))).toUtf8()));
    }

    // The packaged program, started from its menu entry as a desktop would,
    // with the whole-desktop hotkey set to F9 in its settings file.
    void packagedProgramCapturesOnItsHotkey() {
        const QString exe = installed(QStringLiteral("/usr/bin/fotomaru"));
        const QString images = work_.filePath(QStringLiteral("images"));
        const QString config = work_.filePath(QStringLiteral("config"));
        const QString data = work_.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(images));
        // An installed copy keeps its settings in the user's configuration folder.
        const QString settingsFile = config + QStringLiteral("/Fotomaru/Fotomaru_ユーザー設定.ini");
        QVERIFY(QDir().mkpath(QFileInfo(settingsFile).absolutePath()));
        {
            QFile settings(settingsFile);
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write("\xEF\xBB\xBF[System]\r\nFolder=" + images.toUtf8() +
                           "\r\nKey3Number=10\r\nKey3AddNumber=0\r\n\r\n");
        }
        // Registered for start at logon by some earlier copy: the start-up
        // registers the packaged program instead.
        const QString autostart = config + QStringLiteral("/autostart/Fotomaru.desktop");
        QVERIFY(QDir().mkpath(QFileInfo(autostart).absolutePath()));
        {
            QFile entry(autostart);
            QVERIFY(entry.open(QIODevice::WriteOnly));
            entry.write(Autostart::entryText(QStringLiteral("/old place/Fotomaru")).toUtf8());
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"),
                   installed(QStringLiteral("/usr/bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        const QStringList unpackedBefore = filesUnder(root_);
        QProcess launcher;
        launcher.setProcessEnvironment(env);
        launcher.setProcessChannelMode(QProcess::MergedChannels);
        // The entry as installed, its Exec pointing into the unpacked root
        // (the machine has no /usr/bin/fotomaru).
        const QString entryCopy = work_.filePath(kAppId + QStringLiteral(".desktop"));
        {
            QByteArray text =
                readFile(installed(QStringLiteral("/usr/share/applications/") + kAppId + QStringLiteral(".desktop")));
            QVERIFY(text.contains("\nExec=/usr/bin/fotomaru\n"));
            text.replace("\nExec=/usr/bin/fotomaru\n", "\nExec=" + exe.toUtf8() + '\n');
            QFile copy(entryCopy);
            QVERIFY(copy.open(QIODevice::WriteOnly));
            copy.write(text);
        }
        launcher.start(QStringLiteral("gio"), {QStringLiteral("launch"), entryCopy});
        QVERIFY(launcher.waitForFinished(20000));
        QVERIFY2(launcher.exitCode() == 0, launcher.readAll().constData());
        QStringList windows;
        QVERIFY(waitFor([&] { return (windows = windowsOfClass(QStringLiteral("TForm1"))).size() == 1; }, 20000));
        QByteArray out;
        run(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), windows.first()}, &out);
        const qint64 pid = out.trimmed().toLongLong();
        QVERIFY(pid > 0);
        // Ended by its id when this case ends, however it ends.
        const auto stop = qScopeGuard([pid] {
            QProcess::execute(QStringLiteral("kill"), {QString::number(pid)});
            waitFor([pid] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }, 10000);
        });
        QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)), QFileInfo(exe).canonicalFilePath());

        // Start at logon names the packaged executable.
        QVERIFY(waitFor([&] { return readFile(autostart) == Autostart::entryText(exe).toUtf8(); }, 10000));
        QCOMPARE(run(QStringLiteral("desktop-file-validate"), {autostart}, &out), 0);
        QVERIFY2(out.trimmed().isEmpty(), out.constData());

        // A capture of the whole desktop on the hotkey.
        QCOMPARE(TestSupport::xdotool({QStringLiteral("key"), QStringLiteral("F9")}), 0);
        QStringList saved;
        QVERIFY(waitFor([&] { return !(saved = imagesLabelled(images, QStringLiteral("全画面(キー)"))).isEmpty(); },
                        20000));
        QCOMPARE(saved.size(), 1);
        const QImage capture(images + QLatin1Char('/') + saved.first());
        QCOMPARE(capture.size(), TestSupport::grabRootDirect().size());

        // A second start hands over to the running program and ends.
        QProcess second;
        second.start(exe, {});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(windowsOfClass(QStringLiteral("TForm1")), windows);

        // Closed as a user closes it (the window manager's Alt+F4): the
        // window's place is written to the settings file in the user's
        // folder, the sound folders are there, and nothing was written
        // beside the packaged executable or anywhere under the unpacked root.
        QCOMPARE(TestSupport::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), windows.first()}), 0);
        QCOMPARE(TestSupport::xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}), 0);
        QVERIFY(waitFor([pid] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }, 15000));
        QVERIFY(readFile(settingsFile).contains("ClientWidth2="));
        for (const char* folder : {"1", "2", "3", "4"})
            QVERIFY(QFileInfo(data + QStringLiteral("/Fotomaru/mp3/") + QLatin1String(folder)).isDir());
        QCOMPARE(filesUnder(root_), unpackedBefore);
    }
};

QTEST_MAIN(TestPackage)
#include "test_package.moc"
