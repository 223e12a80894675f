// The capture sound in the main window: the sound list, restoring and storing
// the choice, playing (heard on the test audio server), the random sound and
// its dialog.
#include "platform/FotomaruError.h"
#include "sound/CaptureSound.h"
#include "sound/SoundCheck.h"
#include "sound/SoundFolders.h"
#include "sound/RandomSoundDialog.h"
#include "support/FormFixture.h"

#include "app/widgets/ClickableLabel.h"
#include "platform/x11/WindowStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

#include <set>
#include <sys/stat.h>

using namespace SoundCheck;

namespace {

// Order matters: a caption's position here is its index in the list, so 中ラ is 14 and 高シ is 22.
// These 23 entries come first, so the first MP3 of the folders has index 23; the tests count their
// expected indexes from there.
const QStringList kCaptions = {
    QStringLiteral("音1"),   QStringLiteral("音2"),   QStringLiteral("低ド"), QStringLiteral("低レ"),
    QStringLiteral("低ミ"),  QStringLiteral("低ファ"), QStringLiteral("低ソ"), QStringLiteral("低ラ"),
    QStringLiteral("低シ"),  QStringLiteral("中ド"),  QStringLiteral("中レ"), QStringLiteral("中ミ"),
    QStringLiteral("中ファ"), QStringLiteral("中ソ"),  QStringLiteral("中ラ"), QStringLiteral("中シ"),
    QStringLiteral("高ド"),  QStringLiteral("高レ"),  QStringLiteral("高ミ"), QStringLiteral("高ファ"),
    QStringLiteral("高ソ"),  QStringLiteral("高ラ"),  QStringLiteral("高シ")};

// Compared for equality with the whole recorded message, so even the line break characters have to
// match.
const QString kSwitchedOff =
    QStringLiteral("選択されたフォルダにMP3が含まれていないため、\n\rランダム撮影音設定をオフに切り替えました");

// Folders 1, 2 and 4 with a bit of everything; folder 3 does not exist.
const SoundFolders::Folders kMixedFolders = {
    {1, {QStringLiteral("b.mp3"), QStringLiteral("a.MP3"), QStringLiteral("notes.txt"), QStringLiteral("sub.mp3/"),
         QStringLiteral("song.mp3.bak")}},
    {2, {QStringLiteral(".hidden.mp3")}},
    {4, {QStringLiteral("z.mp3"), QStringLiteral("b.mp3")}},
};

// Folder counts 3, 2, 5 and 1.
const SoundFolders::Folders kCounted = {
    {1, {"a1.mp3", "a2.mp3", "a3.mp3"}},
    {2, {"b1.mp3", "b2.mp3"}},
    {3, {"c1.mp3", "c2.mp3", "c3.mp3", "c4.mp3", "c5.mp3"}},
    {4, {"d1.mp3"}},
};

// Reads the list from the widget itself, so the comparison covers what the user sees and not only
// what CaptureSound holds.
QStringList entries(const QComboBox* list) {
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->itemText(i);
    return all;
}

// Starts the recorder before act runs so that the beginning of a sound is not lost, then keeps the
// event loop turning for tailMs so that a sound still playing can finish. tailMs therefore has to
// exceed the length of the expected sound. If the recorder does not start, act is not run and the
// result is empty.
QVector<int16_t> recordDuring(const std::function<void()>& act, int tailMs = 400) {
    SinkRecorder rec;
    if (!rec.start())
        return {};
    act();
    QTest::qWait(tailMs);
    return rec.stop();
}

// A recording long enough to mean something, with nothing heard in it.
bool silent(const QVector<int16_t>& samples) {
    // The length test keeps a recorder that failed to start from passing as silence: recordDuring
    // then returns no samples, and 0 is not above kRate / 5.
    return samples.size() > kRate / 5 && peak(samples) < kLoud;
}

// Identifies the file behind a path, so that a settings file replaced by a new one is noticed even
// when its content is the same. Returns 0 when stat fails; a caller should rule out 0 before
// comparing, or two failures would count as equal.
ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The client windows as the window manager stacks them, bottom first.
QList<WId> stacking() {
    // Asks the X server's root window, because Qt does not know the order in which the window
    // manager stacks the windows.
    QByteArray out;
    TestSupport::run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")},
                     &out);
    QList<WId> ids;
    // The ids follow the '#' as a comma-separated list of hexadecimal numbers. Without a '#',
    // indexOf gives -1 and the whole output is split instead; parts that are no number become 0,
    // so a search for a real window id finds nothing.
    const int hash = out.indexOf('#');
    for (const QByteArray& part : out.mid(hash + 1).split(','))
        ids << WId(part.trimmed().toULongLong(nullptr, 16));
    return ids;
}

// Only builds the path; whether the file exists depends on the folders the fixture was given.
QString mp3(FormFixture& fx, int folder, const QString& name) {
    return SoundFolders::path(fx.install(), folder, name);
}

// "<k>" in a text becomes the path of sound folder k.
QString expand(QString text, const QString& installDir) {
    // With an install directory /x, "<1>/a.MP3" becomes "/x/mp3/1/a.MP3". A text without a marker,
    // such as 中ラ or an empty one, comes back unchanged, so the data rows can mix captions and
    // paths.
    for (int k = 1; k <= 4; ++k)
        text.replace(QStringLiteral("<%1>").arg(k), installDir + QStringLiteral("/mp3/%1").arg(k));
    return text;
}

// A control of the random-sound dialog, by its object name.
template <class W = QCheckBox>
W* in(QDialog* dialog, const char* name) {
    return controlOf<W>(*dialog, QLatin1String(name));
}

bool onTop(QWidget* w) {
    return WindowStyle::isStayOnTop(w);
}

}  // namespace

// Each test builds its own FormFixture from settings lines and a set of MP3 folders, works the
// real controls of the main window or the dialog, and then checks three places: the widgets, the
// CaptureSound object and the stored settings. Tests about sound record the audio server during
// the action and measure the samples. The fixture collects messages and errors, so a test can also
// require that none appeared. Only the temporary directory and the beep file made in initTestCase
// are shared between tests.
class TestSoundForm : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Lies in dir_ and goes away with it. Tests hand it to SoundFolders::make as the content of an
    // MP3 that has to be really playable.
    QString beep_;  // 0.4 s at 1200 Hz

private slots:
    void initTestCase() {
        // The sound tests record from an audio server, so the whole run stops here when no server
        // is named in the environment.
        QVERIFY2(qEnvironmentVariableIsSet("PULSE_SERVER"), "run inside scripts/test-session.sh");
        beep_ = makeMp3(dir_.filePath(QStringLiteral("beep.mp3")), 1200, 400);
        QVERIFY(!beep_.isEmpty());
    }

    void soundListHoldsBuiltInsThenEachFolder() {
        FormFixture fx(SoundFolders::make(kMixedFolders));
        MainWindow& f = fx.form();
        const QStringList shown = entries(controlOf<QComboBox>(f, "cmb_Sound"));
        // The built-in part is compared on its own, so a wrong caption and a wrong folder scan
        // fail at different checks.
        QCOMPARE(shown.mid(0, 23), kCaptions);
        // Letter case of the extension does not matter, sub-folders and hidden
        // entries count, other names do not; folder 1 first, each folder by name.
        QCOMPARE(shown.mid(23), (QStringList{"a.MP3", "b.mp3", "sub.mp3", ".hidden.mp3", "b.mp3", "z.mp3"}));
        const CaptureSound& sound = fx.captureSound();
        // The names in the list do not tell the two b.mp3 apart; the full paths do, and they have
        // to stand in the same order as the list entries.
        QCOMPARE(sound.soundFiles(), (QStringList{mp3(fx, 1, "a.MP3"), mp3(fx, 1, "b.mp3"), mp3(fx, 1, "sub.mp3"),
                                                  mp3(fx, 2, ".hidden.mp3"), mp3(fx, 4, "b.mp3"), mp3(fx, 4, "z.mp3")}));
        QCOMPARE(sound.builtInEntryCount(), 23);
        // The missing folder 3 keeps its place with a count of 0. The first entry of a folder
        // follows from the counts before it: folder 4 starts at 23 + 3 + 1 + 0 = 27.
        QCOMPARE(sound.folderCounts(), (std::array{3, 1, 0, 2}));
    }

    void storedChoiceIsRestored_data() {
        QTest::addColumn<QString>("stored");  // "<k>" stands for sound folder k
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("file");  // the media player's file afterwards
        QTest::newRow("nothing stored") << QString() << 0 << QString();
        QTest::newRow("built-in caption") << QStringLiteral("中ラ") << 14 << QString();
        QTest::newRow("MP3 path") << QStringLiteral("<1>/a.MP3") << 23 << QStringLiteral("<1>/a.MP3");
        QTest::newRow("sub-folder entry") << QStringLiteral("<1>/sub.mp3") << 25 << QStringLiteral("<1>/sub.mp3");
        // Folder 1's b.mp3 has index 24, yet 27 is expected: the entry with the same name in
        // folder 4 wins, and the player gets that file.
        QTest::newRow("same name in two folders: the later folder")
            << QStringLiteral("<1>/b.mp3") << 27 << QStringLiteral("<4>/b.mp3");
        // A stored path that matches no entry falls back to entry 0 and leaves the player without
        // a file.
        QTest::newRow("file gone") << QStringLiteral("<1>/gone.mp3") << 0 << QString();
        QTest::newRow("letter case differs") << QStringLiteral("<1>/A.mp3") << 0 << QString();
    }
    void storedChoiceIsRestored() {
        QFETCH(QString, stored);
        QFETCH(int, index);
        QFETCH(QString, file);
        FormFixture fx(SoundFolders::make(kMixedFolders, {QStringLiteral("SoundName=") + stored}));
        MainWindow& f = fx.form();
        QCOMPARE(controlOf<QComboBox>(f, "cmb_Sound")->currentIndex(), index);
        // For the row with b.mp3 in two folders this means that the setting still names folder 1
        // while the player already holds the file of folder 4.
        QCOMPARE(fx.captureSound().playerFile(), expand(file, fx.install().dir()));
        // The key keeps its value until the user chooses another entry.
        QCOMPARE(fx.setting(QStringLiteral("SoundName")), expand(stored, fx.install().dir()));
    }

    void soundSwitchEnablesItsControls_data() {
        QTest::addColumn<bool>("stored");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void soundSwitchEnablesItsControls() {
        QFETCH(bool, stored);
        FormFixture fx({QStringLiteral("SoundEnabled=%1").arg(int(stored))});
        MainWindow& f = fx.form();
        // Both helpers test all three controls. controlsOff is not the negation of controlsOn: if
        // just one control failed to follow the switch, both would be false and the test would
        // fail.
        auto controlsOn = [&] {
            return controlOf<QComboBox>(f, "cmb_Sound")->isEnabled() && controlOf<QPushButton>(f, "btn_Play")->isEnabled() && controlOf<ClickableLabel>(f, "lbl_SoundRnd")->isEnabled();
        };
        auto controlsOff = [&] {
            return !controlOf<QComboBox>(f, "cmb_Sound")->isEnabled() && !controlOf<QPushButton>(f, "btn_Play")->isEnabled() && !controlOf<ClickableLabel>(f, "lbl_SoundRnd")->isEnabled();
        };
        QCOMPARE(controlOf<QCheckBox>(f, "chk_Sound")->isChecked(), stored);
        QVERIFY(stored ? controlsOn() : controlsOff());

        // A click turns it round and stores it; a list without selection gets entry 0.
        controlOf<QComboBox>(f, "cmb_Sound")->setCurrentIndex(-1);
        // Runs in both directions: the stored state decides whether this click switches on or off.
        // Entry 0 is expected afterwards in either case.
        QTest::mouseClick(controlOf<QCheckBox>(f, "chk_Sound"), Qt::LeftButton);
        QCOMPARE(controlOf<QCheckBox>(f, "chk_Sound")->isChecked(), !stored);
        QVERIFY(!stored ? controlsOn() : controlsOff());
        QCOMPARE(fx.setting(QStringLiteral("SoundEnabled")), QString::number(int(!stored)));
        QCOMPARE(controlOf<QComboBox>(f, "cmb_Sound")->currentIndex(), 0);
    }

    void obsoleteKeyIsRemovedOnlyWhenPresent() {
        {
            // The inner block destroys this fixture before the second one is built, so two main
            // windows do not exist side by side.
            FormFixture fx({QStringLiteral("SoundNumber=5"), QStringLiteral("SoundName=中ラ")});
            QVERIFY(!fx.hasSetting(QStringLiteral("SoundNumber")));
            QCOMPARE(fx.setting(QStringLiteral("SoundName")), QStringLiteral("中ラ"));
        }
        ino_t before = 0;
        // The callback writes the settings and notes the inode at once. The value is only useful
        // if it is taken before the form starts up, since the start-up is what must leave the file
        // alone.
        FormFixture fx([&](TestSupport::FakeInstall& install) {
            install.writeSettingsLines({QStringLiteral("SoundName=中ラ")});
            before = inodeOf(install.settingsPath());
        });
        QVERIFY(before != 0);
        QCOMPARE(inodeOf(fx.install().settingsPath()), before);  // the file was not written
    }

    void userChoiceIsStoredAndPlaysNothing() {
        // z.mp3 gets the real beep as its content. If choosing it played it, the recording would
        // hold a loud tone, so the silence checked below means something.
        FormFixture fx(SoundFolders::make(kMixedFolders, {QStringLiteral("SoundEnabled=1")}, {{QStringLiteral("z.mp3"), beep_}}));
        MainWindow& f = fx.form();
        controlOf<QComboBox>(f, "cmb_Sound")->setFocus();
        const QVector<int16_t> samples = recordDuring([&] {
            // Real key presses are used because setting the index from code is not a choice by the
            // user. Down goes from entry 0 to 音2, End to the last entry: 23 captions plus 6 files
            // gives index 28.
            QTest::keyClick(controlOf<QComboBox>(f, "cmb_Sound"), Qt::Key_Down);
            QCOMPARE(fx.setting(QStringLiteral("SoundName")), QStringLiteral("音2"));
            QTest::keyClick(controlOf<QComboBox>(f, "cmb_Sound"), Qt::Key_End);
        });
        QCOMPARE(controlOf<QComboBox>(f, "cmb_Sound")->currentIndex(), 28);
        QCOMPARE(fx.setting(QStringLiteral("SoundName")), mp3(fx, 4, QStringLiteral("z.mp3")));
        QCOMPARE(fx.captureSound().playerFile(), mp3(fx, 4, QStringLiteral("z.mp3")));
        QVERIFY(silent(samples));
        QVERIFY(fx.dialogs().all.isEmpty());
    }

    void playButtonPlaysTheSelectedSound_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("hz");  // 0: a system sound, told by its loudness
        // Both peak limits are exclusive. For rows with hz 0 they are the only measure, so the
        // ranges of the two system sounds must not overlap; the seconds column is ignored there.
        QTest::addColumn<int>("minPeak");
        QTest::addColumn<int>("maxPeak");
        QTest::addColumn<double>("seconds");
        QTest::newRow("音1: default sound") << QStringLiteral("音1") << 0 << 7000 << 12000 << 0.0;
        QTest::newRow("音2: critical stop") << QStringLiteral("音2") << 0 << 2000 << 4500 << 0.0;
        QTest::newRow("中ラ: 440 Hz") << QStringLiteral("中ラ") << 440 << 10000 << 16000 << 0.2;
        QTest::newRow("MP3") << QStringLiteral("beep.mp3") << 1200 << 10000 << 16000 << 0.4;
    }
    void playButtonPlaysTheSelectedSound() {
        QFETCH(QString, entry);
        QFETCH(int, hz);
        QFETCH(int, minPeak);
        QFETCH(int, maxPeak);
        QFETCH(double, seconds);
        FormFixture fx(SoundFolders::make({{2, {QStringLiteral("beep.mp3")}}}, {QStringLiteral("SoundEnabled=1")},
                        {{QStringLiteral("beep.mp3"), beep_}}));
        MainWindow& f = fx.form();
        controlOf<QComboBox>(f, "cmb_Sound")->setCurrentIndex(controlOf<QComboBox>(f, "cmb_Sound")->findText(entry));
        if (entry.endsWith(QStringLiteral(".mp3")))  // as choosing it in the list does
            fx.captureSound().chooseSound(controlOf<QComboBox>(f, "cmb_Sound")->currentIndex());
        // The recording runs 1200 ms after the click, well beyond the longest tone of known length
        // here, 0.4 s.
        const QVector<int16_t> samples =
            recordDuring([&] { QTest::mouseClick(controlOf<QPushButton>(f, "btn_Play"), Qt::LeftButton); }, 1200);
        QVERIFY(fx.dialogs().all.isEmpty());
        const QVector<Segment> heard = segments(samples, 100);
        // Exactly one stretch of sound: nothing heard, a second playback or a gap in the middle
        // would all give another number.
        QCOMPARE(heard.size(), 1);
        const int loudest = peak(samples, heard[0]);
        QVERIFY2(loudest > minPeak && loudest < maxPeak, qPrintable(QString::number(loudest)));
        if (hz > 0) {
            QVERIFY2(std::abs(heard[0].seconds() - seconds) < 0.05, qPrintable(QString::number(heard[0].seconds())));
            // A tolerance of 2 %: 8.8 Hz for the 440 Hz tone and 24 Hz for the 1200 Hz beep.
            QVERIFY(std::abs(frequency(samples, heard[0]) - hz) < hz * 0.02);
        }
    }

    void mp3GoneSincePlayShowsAnErrorNamingIt() {
        FormFixture fx(SoundFolders::make({{1, {QStringLiteral("beep.mp3")}}},
                                          {QStringLiteral("SoundEnabled=1"), QStringLiteral("SoundName=<1>/beep.mp3")},
                                          {{QStringLiteral("beep.mp3"), beep_}}));
        MainWindow& f = fx.form();
        // Makes sure that the start-up found the file and selected it. Only then does removing it
        // afterwards test a loss between listing and playing.
        QCOMPARE(controlOf<QComboBox>(f, "cmb_Sound")->currentIndex(), 23);
        QVERIFY(QFile::remove(mp3(fx, 1, QStringLiteral("beep.mp3"))));
        QTest::mouseClick(controlOf<QPushButton>(f, "btn_Play"), Qt::LeftButton);
        QCOMPARE(fx.dialogs().errors.size(), 1);
        QVERIFY(fx.dialogs().errors[0].contains(mp3(fx, 1, QStringLiteral("beep.mp3"))));
        QVERIFY(fx.dialogs().errors[0].contains(QStringLiteral("見つかりません")));
    }

    void captureSoundNeedsTheSwitchAndAnImage_data() {
        QTest::addColumn<bool>("soundOn");
        QTest::addColumn<bool>("imageMade");
        QTest::addColumn<bool>("heard");
        // Only this row expects a sound; the other three each lack at least one of the two
        // conditions.
        QTest::newRow("sound on, image made") << true << true << true;
        QTest::newRow("sound on, empty rectangle") << true << false << false;
        QTest::newRow("sound off, image made") << false << true << false;
        QTest::newRow("sound off, empty rectangle") << false << false << false;
    }
    void captureSoundNeedsTheSwitchAndAnImage() {
        QFETCH(bool, soundOn);
        QFETCH(bool, imageMade);
        QFETCH(bool, heard);
        FormFixture fx({QStringLiteral("SoundEnabled=%1").arg(int(soundOn)), QStringLiteral("SoundName=中ラ")});
        // What follows each capture: the list refreshed, the sound only after a saved file.
        const QVector<int16_t> samples = recordDuring([&] { fx.program().afterCapture(imageMade); });
        if (heard) {
            // The default tail of 400 ms is enough here, as the 中ラ tone lasts 0.2 s.
            const QVector<Segment> s = segments(samples);
            QCOMPARE(s.size(), 1);
            QVERIFY(std::abs(frequency(samples, s[0]) - 440) < 9);
        } else {
            QVERIFY(silent(samples));
        }
    }

    void captureSoundThatCannotOpenIsReported() {
        // Unlike beep.mp3 elsewhere, broken.mp3 is given no playable content. It is listed and can
        // be selected, and the failure comes only when it is to be played.
        FormFixture fx(SoundFolders::make({{1, {QStringLiteral("broken.mp3")}}},
                                          {QStringLiteral("SoundEnabled=1"), QStringLiteral("SoundName=<1>/broken.mp3")}));
        // The play button turns its failure into an error dialog; after a capture the exception
        // has to leave afterCapture and reach the caller.
        QVERIFY_THROWS_EXCEPTION(FotomaruError, fx.program().afterCapture(true));
    }

    void randomSoundTableAtStartUp() {
        // chF2RND is the main switch, chF2RND1 to chF2RND4 choose the folders. The keys for
        // folders 1 and 3 are left out on purpose: a missing key has to count as not chosen.
        FormFixture fx(SoundFolders::make(kCounted, {QStringLiteral("chF2RND=1"), QStringLiteral("chF2RND2=1"),
                                   QStringLiteral("chF2RND4=1")}));
        const CaptureSound& sound = fx.captureSound();
        QCOMPARE(sound.randomCandidateCount(), 3);
        // Candidates are list indexes, not file numbers. Folder 1 takes 23 to 25, folder 2 takes
        // 26 and 27, folder 3 takes 28 to 32 and folder 4 takes 33; with folders 2 and 4 chosen,
        // three remain.
        QCOMPARE(sound.randomCandidates(), (std::vector<int>{26, 27, 33}));
        QVERIFY(fx.dialogs().messages.isEmpty());
        QVERIFY(sound.randomChoice().on);
        // The dialog shows the stored choice.
        QDialog* d = fx.randomSoundDialog();
        QVERIFY(in(d, "chkRND")->isChecked() && in<QGroupBox>(d, "GroupBox1")->isEnabled());
        QCOMPARE((std::array{in(d, "chkRND1")->isChecked(), in(d, "chkRND2")->isChecked(), in(d, "chkRND3")->isChecked(),
                             in(d, "chkRND4")->isChecked()}),
                 (std::array{false, true, false, true}));
    }

    void randomSoundSwitchesOffAtStartUp_data() {
        QTest::addColumn<QStringList>("settings");
        // Folder 2 exists but holds only notes.txt, which is no candidate.
        QTest::newRow("chosen folder holds no MP3")
            << QStringList{QStringLiteral("chF2RND=1"), QStringLiteral("chF2RND2=1")};
        QTest::newRow("chosen folder does not exist")
            << QStringList{QStringLiteral("chF2RND=1"), QStringLiteral("chF2RND3=1")};
        // Folder 1 does hold an MP3 here, but it does not count as long as the folder is not
        // chosen.
        QTest::newRow("no folder chosen") << QStringList{QStringLiteral("chF2RND=1")};
    }
    void randomSoundSwitchesOffAtStartUp() {
        QFETCH(QStringList, settings);
        FormFixture fx(SoundFolders::make({{1, {QStringLiteral("a.mp3")}}, {2, {QStringLiteral("notes.txt")}}}, settings));
        // Comparing the whole list also requires that the message comes only once.
        QCOMPARE(fx.dialogs().messages, QStringList{kSwitchedOff});
        QVERIFY(!fx.captureSound().randomChoice().on);
        QCOMPARE(fx.setting(QStringLiteral("chF2RND")), QStringLiteral("0"));
        // The folder choices stay as they were.
        for (const QString& line : settings)
            if (!line.startsWith(QStringLiteral("chF2RND=")))
                QCOMPARE(fx.setting(line.section(QLatin1Char('='), 0, 0)), QStringLiteral("1"));
        QVERIFY(!in(fx.randomSoundDialog(), "chkRND")->isChecked());
        QVERIFY(!in<QGroupBox>(fx.randomSoundDialog(), "GroupBox1")->isEnabled());
    }

    void randomPickDrawsFromTheChosenFoldersAndWritesNothing() {
        // Every file name gets the beep as its content, so whichever file is drawn can be played
        // and is recognised by its 1200 Hz.
        std::map<QString, QString> content;
        for (const auto& [k, names] : kCounted)
            for (const QString& n : names)
                content[n] = beep_;
        FormFixture fx(SoundFolders::make(kCounted,
                        {QStringLiteral("SoundEnabled=1"), QStringLiteral("SoundName=中ラ"), QStringLiteral("chF2RND=1"),
                         QStringLiteral("chF2RND2=1"), QStringLiteral("chF2RND4=1")},
                        content));
        MainWindow& f = fx.form();
        // Taken after the start-up, so that only writes caused by the draws and the playing count.
        const ino_t settingsFile = inodeOf(fx.install().settingsPath());
        std::set<int> drawn;
        // The draw is random, so the test asks only for what holds for any sequence: no index
        // outside the candidates, and at least two different ones. With an even draw among three,
        // 40 equal results have a chance of 3 in 3^40.
        for (int i = 0; i < 40; ++i) {
            fx.captureSound().pickRandomSound();
            drawn.insert(controlOf<QComboBox>(f, "cmb_Sound")->currentIndex());
        }
        for (int index : drawn)
            QVERIFY2(index == 26 || index == 27 || index == 33, qPrintable(QString::number(index)));
        QVERIFY(drawn.size() >= 2);

        // The play button draws too, plays the drawn MP3 and leaves it selected.
        controlOf<QComboBox>(f, "cmb_Sound")->setCurrentIndex(14);
        const QVector<int16_t> samples =
            recordDuring([&] { QTest::mouseClick(controlOf<QPushButton>(f, "btn_Play"), Qt::LeftButton); }, 800);
        const int index = controlOf<QComboBox>(f, "cmb_Sound")->currentIndex();
        QVERIFY(index == 26 || index == 27 || index == 33);
        // The file list has no built-in entries, hence the offset of 23: index 33 is file 10, the
        // last of the 11.
        QCOMPARE(fx.captureSound().playerFile(), fx.captureSound().soundFiles().at(index - 23));
        const QVector<Segment> heard = segments(samples);
        QCOMPARE(heard.size(), 1);
        QVERIFY(std::abs(frequency(samples, heard[0]) - 1200) < 24);
        // Nothing of this was stored.
        QCOMPARE(inodeOf(fx.install().settingsPath()), settingsFile);
        QCOMPARE(fx.setting(QStringLiteral("SoundName")), QStringLiteral("中ラ"));
    }

    void dialogLayout() {
        FormFixture fx;
        QDialog* d = fx.randomSoundDialog();
        QVERIFY(qobject_cast<RandomSoundDialog*>(d));
        QCOMPARE(d->windowTitle(), QStringLiteral("ランダム撮影音"));
        QCOMPARE(d->size(), QSize(161, 146));
        QCOMPARE(d->minimumSize(), d->maximumSize());  // a dialog frame: no resizing
        QVERIFY(d->font().families().contains(QStringLiteral("Meiryo UI")));
        QGroupBox* group = in<QGroupBox>(d, "GroupBox1");
        struct Control {
            QWidget* widget;
            QWidget* parent;
            QString caption;
            QRect place;
        };
        // Places are relative to the parent widget, which is why the parent is checked as well.
        // chkRND1 at (31, 26) inside the group at (8, 28) appears at (39, 54) in the dialog.
        const Control controls[] = {
            {in(d, "chkRND"), d, QStringLiteral("ランダム撮影音"), {5, 4, 108, 17}},
            {group, d, QStringLiteral("ランダム再生対象フォルダ"), {8, 28, 145, 78}},
            {in(d, "chkRND1"), group, QStringLiteral("1"), {31, 26, 30, 17}},
            {in(d, "chkRND2"), group, QStringLiteral("2"), {87, 26, 30, 17}},
            {in(d, "chkRND3"), group, QStringLiteral("3"), {31, 49, 30, 17}},
            {in(d, "chkRND4"), group, QStringLiteral("4"), {87, 49, 30, 17}},
            {in<QPushButton>(d, "btnClose"), d, QStringLiteral("閉じる"), {96, 113, 57, 25}},
        };
        for (const Control& c : controls) {
            QCOMPARE(c.widget->parentWidget(), c.parent);
            QCOMPARE(c.widget->geometry(), c.place);
            if (auto* box = qobject_cast<QCheckBox*>(c.widget)) {
                QCOMPARE(box->text(), c.caption);
                // The check boxes are left out of the Tab order; only the close button takes part
                // in it.
                QVERIFY(!(box->focusPolicy() & Qt::TabFocus));
            } else if (auto* group = qobject_cast<QGroupBox*>(c.widget)) {
                QCOMPARE(group->title(), c.caption);
            } else {
                QCOMPARE(qobject_cast<QPushButton*>(c.widget)->text(), c.caption);
                QVERIFY(c.widget->focusPolicy() & Qt::TabFocus);
            }
        }
        // Random sound off: the folder group is disabled.
        QVERIFY(!in(d, "chkRND")->isChecked());
        // The boxes are disabled through their parent: in Qt a disabled group box disables its
        // children.
        QVERIFY(!group->isEnabled() && !in(d, "chkRND1")->isEnabled() && !in(d, "chkRND4")->isEnabled());
    }

    void dialogStoresTheChoiceHoweverItCloses_data() {
        QTest::addColumn<QString>("closeBy");
        QTest::addColumn<bool>("mainOnTop");  // the main window's style before
        QTest::newRow("button") << QStringLiteral("button") << false;
        QTest::newRow("Esc") << QStringLiteral("escape") << false;
        QTest::newRow("title bar") << QStringLiteral("title bar") << false;
        QTest::newRow("button, main window on top before") << QStringLiteral("button") << true;
    }
    void dialogStoresTheChoiceHoweverItCloses() {
        QFETCH(QString, closeBy);
        QFETCH(bool, mainOnTop);
        // The sound switch has to be on, because the label that opens the dialog is disabled
        // otherwise.
        FormFixture fx(SoundFolders::make(kCounted, {QStringLiteral("SoundEnabled=1")}));
        MainWindow& f = fx.form();
        if (mainOnTop) {
            WindowStyle::setStayOnTop(&f, true);
            // The window manager applies the style in its own time. Going on too early could let
            // the dialog open while the main window is not yet on top.
            QVERIFY(TestSupport::waitFor([&] { return onTop(&f); }));
        }
        // Noted before the dialog opens. Changing window flags can make Qt create a new native
        // window, so the id is compared again at the end.
        const WId mainId = f.windowHandle()->winId();
        // Results are only collected while the dialog is open and checked after it has closed. A
        // failing QVERIFY inside the callback would return from the callback alone and leave the
        // modal dialog open, and the click that opened it would not come back.
        bool shownAbove = false, mainNormal = false, centred = false, groupFollows = false, mainFieldFollows = false;
        QString places;
        // Has to be queued before the click on the label: the click returns only when the dialog
        // has closed, so the callback runs inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            QDialog* d = fx.randomSoundDialog();
            // If the dialog does not appear in time, it is closed so that the test can go on; the
            // flags are still false and the checks below fail.
            if (!QTest::qWaitForWindowExposed(d)) {
                d->close();
                return;
            }
            mainNormal = TestSupport::waitFor([&] { return !onTop(&f); }, 2000);
            const QList<WId> order = stacking();
            // The list runs from bottom to top, so the larger position is the upper window. The
            // last condition is needed because a main window missing from the list gives -1, which
            // any dialog position would exceed.
            shownAbove = d->isModal() && d->windowHandle()->transientParent() == f.windowHandle() &&
                         order.indexOf(d->windowHandle()->winId()) > order.indexOf(mainId) &&
                         order.indexOf(mainId) >= 0;
            centred = TestSupport::waitFor(
                [&] { return (d->frameGeometry().center() - f.frameGeometry().center()).manhattanLength() < 40; },
                10000);  // the window manager places it; slow when the machine is busy
            QDebug(&places) << d->frameGeometry() << f.frameGeometry();
            // The main switch comes first, since boxes 2 and 4 stay disabled and ignore clicks
            // until it is on.
            QTest::mouseClick(in(d, "chkRND"), Qt::LeftButton);
            groupFollows = in<QGroupBox>(d, "GroupBox1")->isEnabled() && in(d, "chkRND2")->isEnabled();
            // Read while the dialog is still open: the switch has to reach CaptureSound at once,
            // not only on closing.
            mainFieldFollows = fx.captureSound().randomChoice().on;
            QTest::mouseClick(in(d, "chkRND2"), Qt::LeftButton);
            QTest::mouseClick(in(d, "chkRND4"), Qt::LeftButton);
            if (closeBy == QStringLiteral("button"))
                QTest::mouseClick(in<QPushButton>(d, "btnClose"), Qt::LeftButton);
            else if (closeBy == QStringLiteral("escape"))
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->close();
        });
        QTest::mouseClick(controlOf<ClickableLabel>(f, "lbl_SoundRnd"), Qt::LeftButton);

        QVERIFY(!fx.randomSoundDialog()->isVisible());
        QVERIFY(shownAbove);
        QVERIFY(mainNormal);
        QVERIFY2(centred, qPrintable(places));
        QVERIFY(groupFollows);
        QVERIFY(mainFieldFollows);
        // The style it had before, on the same native window.
        QVERIFY(TestSupport::waitFor([&] { return onTop(&f) == mainOnTop; }, 2000));
        QCOMPARE(f.windowHandle()->winId(), mainId);
        QVERIFY(f.isVisible());
        const QStringList keys = {"chF2RND", "chF2RND1", "chF2RND2", "chF2RND3", "chF2RND4"};
        QStringList stored;
        for (const QString& k : keys)
            stored << fx.setting(k);
        // Folders that were not chosen are stored as an explicit 0; the settings held none of
        // these keys at the start.
        QCOMPARE(stored, (QStringList{"1", "0", "1", "0", "1"}));
        // The candidates follow the new choice without a restart: 26 and 27 from folder 2, 33 from
        // folder 4.
        QCOMPARE(fx.captureSound().randomCandidates(), (std::vector<int>{26, 27, 33}));
        QVERIFY(fx.dialogs().all.isEmpty());
    }

    void dialogChoiceOfEmptyFoldersSwitchesOff() {
        FormFixture fx(SoundFolders::make({{1, {QStringLiteral("a.mp3")}}}, {QStringLiteral("SoundEnabled=1")}));
        MainWindow& f = fx.form();
        // The callback refers to local variables by reference. They outlive it because the click
        // on the label returns only after the dialog has closed, and the callback itself closes
        // it.
        auto chooseFolder3 = [&] {
            QTimer::singleShot(0, [&] {
                QDialog* d = fx.randomSoundDialog();
                (void)QTest::qWaitForWindowExposed(d);
                if (!in(d, "chkRND")->isChecked())
                    QTest::mouseClick(in(d, "chkRND"), Qt::LeftButton);
                // On the second round folder 3 is still chosen. An unconditional click would clear
                // it, and the test would then cover the case of no chosen folder instead.
                if (!in(d, "chkRND3")->isChecked())
                    QTest::mouseClick(in(d, "chkRND3"), Qt::LeftButton);
                QTest::mouseClick(in<QPushButton>(d, "btnClose"), Qt::LeftButton);
            });
            QTest::mouseClick(controlOf<ClickableLabel>(f, "lbl_SoundRnd"), Qt::LeftButton);
        };
        chooseFolder3();
        QCOMPARE(fx.dialogs().messages, QStringList{kSwitchedOff});
        QVERIFY(!fx.captureSound().randomChoice().on);
        QCOMPARE(fx.setting(QStringLiteral("chF2RND")), QStringLiteral("0"));
        // Only the main switch goes back to 0; the folder choice is stored although the folder has
        // nothing to play.
        QCOMPARE(fx.setting(QStringLiteral("chF2RND3")), QStringLiteral("1"));
        // The dialog's switch went off with it; its folder choice stays.
        QDialog* d = fx.randomSoundDialog();
        QVERIFY(!in(d, "chkRND")->isChecked());
        QVERIFY(!in<QGroupBox>(d, "GroupBox1")->isEnabled());
        QVERIFY(in(d, "chkRND3")->isChecked());
        // Opening it again and switching on again warns again.
        chooseFolder3();
        // The list holds the messages of both rounds, so exactly one was added by the second.
        QCOMPARE(fx.dialogs().messages, (QStringList{kSwitchedOff, kSwitchedOff}));
    }
};

// Supplies main() with the application object that the widgets need. The moc file is included
// below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestSoundForm)
#include "test_soundform.moc"
