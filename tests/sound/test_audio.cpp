// The sound output against a real audio server: what the null sink's monitor
// records is what a listener would have heard.
#include "platform/FotomaruError.h"
#include "platform/audio/Mp3Player.h"
#include "platform/audio/PulseTone.h"
#include "platform/audio/SystemSound.h"
#include "sound/SoundCheck.h"
#include "sound/SoundTable.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace SoundCheck;

namespace {

// Looks the caption up in the table by its UTF-8 text. An unknown caption gives -1, which no row
// expects, so a renamed sound fails the comparison before anything is played.
int toneFrequency(const QString& caption) {
    for (const auto& s : SoundTable::builtInSounds())
        if (QString::fromUtf8(s.caption) == caption)
            return s.frequencyHz;
    return -1;
}

// Blocks until `f` returns and gives only the time, so callers carry the result of the timed call
// out through a captured variable.
qint64 msToRun(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.elapsed();
}

}  // namespace

// Runs the audio classes against a sound server. The slots share the two MP3 files, made once
// before them, and one temporary folder, where each slot or row that adds a file needs a name of
// its own. Most slots record the sink while something plays and then measure the samples; the
// others check errors, or time calls against a server that is missing, frozen or restarted.
class TestAudio : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString low_, high_;  // 2 s at 600 Hz, 1 s at 1200 Hz

private slots:
    // Qt Test runs this before the other slots and runs none of them if it fails, so they can rely
    // on both files being there.
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("PULSE_SERVER"), "run inside scripts/test-session.sh");
        low_ = makeMp3(dir_.filePath(QStringLiteral("low.mp3")), 600, 2000);
        high_ = makeMp3(dir_.filePath(QStringLiteral("high.mp3")), 1200, 1000);
        // makeMp3 returns an empty path when lame failed.
        QVERIFY(!low_.isEmpty() && !high_.isEmpty());
    }

    void toneIsHeardAtItsPitchUntilItEnds_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("hz");
        QTest::newRow("低ド") << QStringLiteral("低ド") << 131;
        QTest::newRow("中ラ") << QStringLiteral("中ラ") << 440;
        QTest::newRow("高ミ") << QStringLiteral("高ミ") << 660;
        QTest::newRow("高シ") << QStringLiteral("高シ") << 988;
    }
    void toneIsHeardAtItsPitchUntilItEnds() {
        QFETCH(QString, caption);
        QFETCH(int, hz);
        // The row's number is written by hand, so this checks the table itself; the recording
        // below checks the player.
        QCOMPARE(toneFrequency(caption), hz);

        SinkRecorder rec;
        // Recording must already run when the tone starts, or its beginning would be missing from
        // the measured length.
        QVERIFY(rec.start());
        bool played = false;
        const qint64 ms = msToRun([&] { played = PulseTone::play(hz, SoundTable::kToneMs); });
        // Leaves the recorder time to receive the end of the tone before it is stopped.
        QTest::qWait(300);
        const QVector<int16_t> samples = rec.stop();

        QVERIFY(played);
        // The call waits for the tone to be played out.
        QVERIFY2(ms >= 195, qPrintable(QStringLiteral("returned after %1 ms").arg(ms)));
        const QVector<Segment> heard = segments(samples);
        // A dropout of more than 30 ms would split the tone in two and fail here. A failed
        // QCOMPARE also leaves the function, so heard[0] is not read from an empty list.
        QCOMPARE(heard.size(), 1);
        QVERIFY2(std::abs(heard[0].seconds() - 0.2) < 0.03, qPrintable(QString::number(heard[0].seconds())));
        const double f = frequency(samples, heard[0]);
        // The tolerance grows with the pitch: 2% is about 2.6 Hz at 131 Hz and about 20 Hz at 988
        // Hz.
        QVERIFY2(std::abs(f - hz) < hz * 0.02, qPrintable(QStringLiteral("heard %1 Hz").arg(f)));
    }

    void systemSoundsAreHeardAndReturnAtOnce_data() {
        QTest::addColumn<SystemSound::Kind>("kind");
        QTest::addColumn<int>("minPeak");
        QTest::addColumn<int>("maxPeak");
        // Told apart by loudness: the theme's "bell" peaks near 9600, "dialog-error" near 3100.
        QTest::newRow("default") << SystemSound::Kind::Default << 7000 << 12000;
        QTest::newRow("critical") << SystemSound::Kind::Critical << 2000 << 4500;
    }
    void systemSoundsAreHeardAndReturnAtOnce() {
        QFETCH(SystemSound::Kind, kind);
        QFETCH(int, minPeak);
        QFETCH(int, maxPeak);
        SinkRecorder rec;
        QVERIFY(rec.start());
        const qint64 ms = msToRun([&] { SystemSound::play(kind); });
        // play() does not wait for the sound, so the test has to give it time to be heard before
        // the recording ends.
        QTest::qWait(1500);
        const QVector<int16_t> samples = rec.stop();

        QVERIFY2(ms < 100, qPrintable(QStringLiteral("returned after %1 ms").arg(ms)));
        // Quiet stretches of up to 100 ms inside one sound are joined, so that it still counts as
        // a single segment.
        const QVector<Segment> heard = segments(samples, 100);
        QCOMPARE(heard.size(), 1);
        const int loudest = peak(samples, heard[0]);
        // The two rows' ranges do not overlap, so playing the wrong one of the two sounds fails in
        // either row.
        QVERIFY2(loudest > minPeak && loudest < maxPeak, qPrintable(QString::number(loudest)));
    }

    void mp3PlaysToItsEndAndReturnsAtOnce() {
        Mp3Player player;
        player.open(low_);
        SinkRecorder rec;
        QVERIFY(rec.start());
        const qint64 ms = msToRun([&] { player.play(); });
        QVERIFY2(ms < 150, qPrintable(QStringLiteral("returned after %1 ms").arg(ms)));
        QVERIFY(player.isPlaying());
        QVERIFY(QTest::qWaitFor([&] { return !player.isPlaying(); }, 5000));
        QTest::qWait(200);
        const QVector<int16_t> samples = rec.stop();

        const QVector<Segment> heard = segments(samples);
        QCOMPARE(heard.size(), 1);
        QVERIFY2(std::abs(heard[0].seconds() - 2.0) < 0.1, qPrintable(QString::number(heard[0].seconds())));
        QVERIFY(std::abs(frequency(samples, heard[0]) - 600) < 12);
        // Played again, it starts from the beginning.
        SinkRecorder again;
        QVERIFY(again.start());
        player.play();
        // The second play comes 0.6 s into the 2 s file, so a restart is heard for 0.6 + 2.0 = 2.6
        // s. Ignoring the second call would give about 2.0 s, and queueing it about 4.0 s.
        QTest::qWait(600);
        player.play();
        QVERIFY(QTest::qWaitFor([&] { return !player.isPlaying(); }, 5000));
        // The wider gap of 200 ms bridges a short silence at the restart; that silence still
        // counts in the length, which runs from first to last loud sample.
        const QVector<Segment> twice = segments(again.stop(), 200);
        QCOMPARE(twice.size(), 1);
        QVERIFY2(std::abs(twice[0].seconds() - 2.6) < 0.15, qPrintable(QString::number(twice[0].seconds())));
    }

    void newPlayCutsOffTheOldOne() {
        Mp3Player player;
        SinkRecorder rec;
        QVERIFY(rec.start());
        player.open(low_);
        player.play();
        QTest::qWait(500);
        player.close();
        player.open(high_);
        player.play();
        QVERIFY(QTest::qWaitFor([&] { return !player.isPlaying(); }, 5000));
        QTest::qWait(200);
        const QVector<int16_t> samples = rec.stop();

        // 20 ms windows: which of the two tones each one holds.
        const int window = kRate / 50;
        double lowSeconds = 0, highSeconds = 0;
        bool lowAfterHigh = false;
        for (int at = 0; at + window <= samples.size(); at += window) {
            const QVector<int16_t> part = samples.mid(at, window);
            if (peak(part) < kLoud)
                continue;
            // The overload with explicit bounds is needed: the one for a Segment trims 10 ms at
            // each end, which would leave nothing of a 20 ms window. At 600 Hz a window holds 12
            // periods, enough to measure.
            const double f = frequency(part, 0, window);
            // 900 Hz lies halfway between the two tones. A window at 300 Hz or below counts for
            // neither.
            if (f > 900) {
                highSeconds += 0.02;
            } else if (f > 300) {
                lowSeconds += 0.02;
                // Set once a low window follows any high one, which would mean that the first file
                // went on sounding after the second had started.
                lowAfterHigh = lowAfterHigh || highSeconds > 0;
            }
        }
        // The low tone gets about 0.5 s before close(); if it were not cut off, it would come near
        // its full 2 s.
        QVERIFY2(lowSeconds > 0.2 && lowSeconds < 1.0, qPrintable(QString::number(lowSeconds)));
        // One second of the high tone fills 50 windows of 0.02 s, so the second file must be heard
        // nearly whole.
        QVERIFY2(std::abs(highSeconds - 1.0) < 0.1, qPrintable(QString::number(highSeconds)));
        QVERIFY(!lowAfterHigh);
    }

    void openRaisesAClearError_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");  // "<dir>" a folder, "<fifo>" a named pipe, "<none>" no file
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "gone.mp3" << QByteArray("<none>") << QStringLiteral("見つかりません");
        QTest::newRow("text") << "notes.mp3" << QByteArray("just some words, not a sound\n")
                              << QStringLiteral("MP3の音声として読めません");
        QTest::newRow("empty") << "empty.mp3" << QByteArray() << QStringLiteral("MP3の音声として読めません");
        QTest::newRow("folder") << "folder.mp3" << QByteArray("<dir>") << QStringLiteral("フォルダ");
        QTest::newRow("named pipe") << "pipe.mp3" << QByteArray("<fifo>") << QStringLiteral("通常のファイルではありません");
    }
    void openRaisesAClearError() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString path = dir_.filePath(name);
        if (content == "<dir>") {
            QVERIFY(QDir().mkpath(path));
        } else if (content == "<fifo>") {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (content != "<none>") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // `f` closes at the end of this block, so the content is on disk before the player
            // opens the path.
            f.write(content);
        }
        Mp3Player player;
        // A good file is opened first, so the checks after the error also show that a failed
        // open() drops the file that was open before.
        player.open(low_);
        try {
            player.open(path);
            QFAIL("no error");
        } catch (const FotomaruError& e) {
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        // Nothing is left open, and playing now does nothing.
        QVERIFY(!player.isOpen());
        player.play();
        QVERIFY(!player.isPlaying());
    }

    void unreadableFileRaisesAClearError() {
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        const QString path = dir_.filePath(QStringLiteral("locked.mp3"));
        // Works on a copy, because the other tests still need to read low_.
        QVERIFY(QFile::copy(low_, path));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
        Mp3Player player;
        try {
            player.open(path);
            QFAIL("no error");
        } catch (const FotomaruError& e) {
            QVERIFY(e.message().contains(path));
            QVERIFY2(e.message().contains(QStringLiteral("権限")), qPrintable(e.message()));
        }
    }

    void withoutAServerNothingPlaysAndNothingWaits() {
        // The destructor puts the old address back even when a check below leaves the function
        // early.
        ServerOverride none(QStringLiteral("unix:") + dir_.filePath(QStringLiteral("no-such-socket")));
        // Starts as true, so that only a false returned by play() can satisfy the check.
        bool played = true;
        QVERIFY(msToRun([&] { played = PulseTone::play(440, 200); }) < 1000);
        QVERIFY(!played);
        QVERIFY(msToRun([] { SystemSound::play(SystemSound::Kind::Default); }) < 100);
        QVERIFY(msToRun([] { SystemSound::play(SystemSound::Kind::Critical); }) < 100);
        // Given up quickly in the background too (the server is named when connecting).
        QVERIFY(QTest::qWaitFor(SystemSound::idle, 3000));
        Mp3Player player;
        player.open(low_);  // the file itself is fine
        player.play();
        QVERIFY(QTest::qWaitFor([&] { return !player.isPlaying(); }, 3000));
        player.close();
    }

    void frozenServerHoldsNothingForLong() {
        PrivateServer server;
        QVERIFY(server.start());
        ServerOverride use(server.address());
        // A stopped process keeps its socket, so connecting can still succeed while no answer
        // comes. This is a different case from the missing socket, where connecting fails at once.
        server.freeze();
        bool played = true;
        QVERIFY(msToRun([&] { played = PulseTone::play(440, 200); }) < 3000);
        QVERIFY(!played);
        QVERIFY(msToRun([] { SystemSound::play(SystemSound::Kind::Default); }) < 100);
        Mp3Player player;
        player.open(low_);
        QVERIFY(msToRun([&] { player.play(); }) < 100);
        // Gives the playback time to run into the frozen server before close() is timed.
        QTest::qWait(300);
        QVERIFY(msToRun([&] { player.close(); }) < 500);
        // Only the background thread may wait for the server; it goes on once the server does.
        server.thaw();
        QVERIFY(QTest::qWaitFor(SystemSound::idle, 35000));
    }

    // One player and one address are used throughout: sounds work, fail quickly while the server
    // is down, and must work again after the restart without the file being reopened.
    void serverThatComesBackIsUsedAgain() {
        PrivateServer server;
        QVERIFY(server.start());
        ServerOverride use(server.address());
        QVERIFY(PulseTone::play(440, 200));
        server.stop();
        QVERIFY(!PulseTone::play(440, 200));
        SystemSound::play(SystemSound::Kind::Critical);
        QVERIFY(QTest::qWaitFor(SystemSound::idle, 3000));
        Mp3Player player;
        player.open(high_);
        player.play();
        QVERIFY(QTest::qWaitFor([&] { return !player.isPlaying(); }, 3000));
        QTest::qWait(300);

        // The socket path stays the same for this PrivateServer, so the override set above still
        // points at the restarted server.
        QVERIFY(server.start());
        SinkRecorder rec(QStringLiteral("priv_sink.monitor"), server.address());
        QVERIFY(rec.start());
        QVERIFY(PulseTone::play(262, 200));
        QTest::qWait(300);
        SystemSound::play(SystemSound::Kind::Critical);
        QVERIFY(QTest::qWaitFor(SystemSound::idle, 3000));
        QTest::qWait(1500);  // room enough that the sounds cannot overlap
        player.play();
        QVERIFY(QTest::qWaitFor([&] { return !player.isPlaying(); }, 5000));
        const QVector<int16_t> samples = rec.stop();
        // Each of the three, told apart by pitch or loudness.
        int tone = 0, critical = 0, mp3 = 0;
        QString seen;
        for (const Segment& g : segments(samples, 100)) {
            const double f = frequency(samples, g);
            const int loudest = peak(samples, g);
            // Each comparison adds 0 or 1. The loudness limits keep the critical sound apart from
            // the other two, and the pitch separates the tone from the MP3, so no segment counts
            // twice.
            tone += std::abs(f - 262) < 6 && loudest > 10000;
            critical += loudest > 2000 && loudest < 4500;
            mp3 += std::abs(f - 1200) < 24 && loudest > 10000;
            seen += QStringLiteral("[%1 s for %2 s, %3 Hz, peak %4] ")
                        .arg(g.startSeconds())
                        .arg(g.seconds())
                        .arg(f)
                        .arg(loudest);
        }
        // Exactly one of each: a lost sound leaves 0 and a repeated one gives 2. The message lists
        // every segment heard, including those that matched nothing.
        QVERIFY2(tone == 1 && critical == 1 && mp3 == 1, qPrintable(seen));
    }
};

// No window is needed, but the application object is, since the waits above run its event loop.
QTEST_GUILESS_MAIN(TestAudio)
#include "test_audio.moc"
