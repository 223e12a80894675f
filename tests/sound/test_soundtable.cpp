// The pure rules of the capture sound: candidate table, stored-name matching,
// folder-entry pattern and the tone's samples.
#include "platform/audio/PulseTone.h"
#include "sound/SoundCheck.h"
#include "sound/SoundTable.h"

#include <QtTest>

using Counts = std::array<int, 4>;
using Chosen = std::array<bool, 4>;
// addColumn and QFETCH handle the values by meta-type, so both types must be declared to it. The
// aliases are needed too: the comma in std::array<int, 4> would split the macro's argument in two.
Q_DECLARE_METATYPE(Counts)
Q_DECLARE_METATYPE(Chosen)

class TestSoundTable : public QObject {
    Q_OBJECT
private slots:
    // A candidate is a sound's index in one running list: the built-in sounds first, then the
    // files of folders 1 to 4. The rows put folder 1's first file at 23. With counts 3, 2, 5, 1,
    // folder 2 starts at 23 + 3 = 26 and folder 4 at 23 + 3 + 2 + 5 = 33.
    void candidateTable_data() {
        QTest::addColumn<Counts>("counts");
        QTest::addColumn<Chosen>("chosen");
        QTest::addColumn<std::vector<int>>("expected");
        QTest::newRow("folders 2 and 4 of 3,2,5,1")
            << Counts{3, 2, 5, 1} << Chosen{false, true, false, true} << std::vector<int>{26, 27, 33};
        QTest::newRow("every folder") << Counts{1, 2, 0, 1} << Chosen{true, true, true, true}
                                      << std::vector<int>{23, 24, 25, 26};
        // Folder 4 starts at 23 + 2 = 25 although folder 1 is not chosen; leaving out its count
        // would point at the wrong files.
        QTest::newRow("folders not chosen still shift the later ones")
            << Counts{2, 0, 0, 3} << Chosen{false, false, false, true} << std::vector<int>{25, 26, 27};
        QTest::newRow("only folder 1") << Counts{2, 4, 4, 4} << Chosen{true, false, false, false}
                                       << std::vector<int>{23, 24};
        // Folders 1 and 3 hold files but are not chosen, so no candidate is left.
        QTest::newRow("chosen folders are empty")
            << Counts{3, 0, 1, 0} << Chosen{false, true, false, true} << std::vector<int>{};
        QTest::newRow("nothing chosen") << Counts{3, 2, 5, 1} << Chosen{false, false, false, false}
                                        << std::vector<int>{};
    }
    void candidateTable() {
        QFETCH(Counts, counts);
        QFETCH(Chosen, chosen);
        QFETCH(std::vector<int>, expected);
        QCOMPARE(SoundTable::candidateTable(SoundTable::kBuiltInCount, counts, chosen), expected);
    }

    void storedNameFindsItsEntry_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("built-in caption") << QStringLiteral("低ド") << 2;
        QTest::newRow("full path") << QStringLiteral("/opt/f/mp3/1/b.mp3") << 4;
        QTest::newRow("name only") << QStringLiteral("b.mp3") << 4;
        // a.mp3 stands at 3 and at 5. The entries carry no folder, so the stored path cannot
        // decide between them and the later index wins.
        QTest::newRow("same name in two folders: the last") << QStringLiteral("/opt/f/mp3/1/a.mp3") << 5;
        QTest::newRow("letter case differs") << QStringLiteral("/opt/f/mp3/1/B.mp3") << -1;
        QTest::newRow("file gone") << QStringLiteral("/opt/f/mp3/2/c.mp3") << -1;
        QTest::newRow("part of a name") << QStringLiteral("a.mp") << -1;
        QTest::newRow("empty") << QString() << -1;
        // Nothing follows the last slash, so there is no name to look up.
        QTest::newRow("ends in a delimiter") << QStringLiteral("/opt/f/mp3/1/") << -1;
    }
    void storedNameFindsItsEntry() {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        const QStringList entries = {QStringLiteral("音1"), QStringLiteral("音2"), QStringLiteral("低ド"),
                                     QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("a.mp3")};
        QCOMPARE(SoundTable::findSoundEntry(entries, stored), expected);
    }

    void soundFolderPattern_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("lower case") << "song.mp3" << true;
        QTest::newRow("upper case") << "SONG.MP3" << true;
        QTest::newRow("mixed case") << "Song.Mp3" << true;
        QTest::newRow("spaces and kana") << "撮影 音.mp3" << true;
        QTest::newRow("only the extension") << ".mp3" << true;
        // The pattern has to cover the whole name, not just occur in it.
        QTest::newRow("more after it") << "song.mp3.bak" << false;
        QTest::newRow("other type") << "song.mp4" << false;
        QTest::newRow("no dot") << "songmp3" << false;
    }
    void soundFolderPattern() {
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(SoundTable::matchesPattern(name, QStringLiteral("*.mp3")), matches);
    }

    void toneSamples() {
        // 200 ms at 48000 samples a second is 48000 * 200 / 1000 = 9600 samples.
        const std::vector<int16_t> wave = PulseTone::sineWave(440, 200, 48000);
        QCOMPARE(int(wave.size()), 9600);
        const QVector<int16_t> samples(wave.begin(), wave.end());
        QVERIFY(std::abs(SoundCheck::frequency(samples, 0, samples.size()) - 440) < 1);
        // Faded in and out: no click at either end, full level in between.
        QVERIFY(std::abs(samples.first()) < 200 && std::abs(samples.last()) < 200);
        // The upper bound keeps the tone well below the 16-bit limit of 32767.
        const int loudest = SoundCheck::peak(samples);
        QVERIFY(loudest > 12000 && loudest < 16000);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestSoundTable)
#include "test_soundtable.moc"
