// Captures with a capture sound while the audio server goes away (stopped) or
// stops answering (frozen), and comes back. Every capture saves its image, none
// shows an error or waits on the server for good, and once the server is back
// the next capture is heard again.
#include "FaultFixtures.h"

#include "platform/HandlerGuard.h"
#include "sound/SoundCheck.h"
#include "support/CaptureByLabel.h"
#include "support/FormFixture.h"

#include <QCheckBox>
#include <QtTest>

using namespace Faults;

namespace {

const QString kFixedKey = QStringLiteral("固定範囲(キー)");

// Whether a tone near `hz` is in the recording.
bool heard(const QVector<int16_t>& samples, int hz, QString* seen) {
    bool found = false;
    for (const SoundCheck::Segment& g : SoundCheck::segments(samples, 100)) {
        const double f = SoundCheck::frequency(samples, g);
        *seen += QStringLiteral("[%1 s, %2 Hz] ").arg(g.seconds()).arg(f);
        found = found || std::abs(f - hz) < 6;
    }
    return found;
}

}  // namespace

class TestAudioFaults : public QObject {
    Q_OBJECT

    // One capture, recorded from the server's sink; the tone heard, if any.
    bool captureHeard(FormFixture& f, const QString& captureAs, const QString& address, int hz) {
        SoundCheck::SinkRecorder recorder(QStringLiteral("priv_sink.monitor"), address);
        if (!recorder.start())
            return false;
        runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), captureAs); });
        QTest::qWait(500);
        QString seen;
        const bool found = heard(recorder.stop(), hz, &seen);
        if (!found)
            qWarning("heard: %s", qPrintable(seen));
        return found;
    }

private slots:
    void serverGoesAndComesBack_data() {
        QTest::addColumn<bool>("freeze");
        QTest::newRow("server stopped") << false;
        QTest::newRow("server frozen") << true;
    }
    void serverGoesAndComesBack() {
        QFETCH(bool, freeze);
        SoundCheck::PrivateServer server;
        QVERIFY(server.start());
        SoundCheck::ServerOverride use(server.address());
        QTemporaryDir images;
        // 中ラ: a 440 Hz tone after every capture.
        FormFixture f({QStringLiteral("Folder=") + images.path(), QStringLiteral("SoundEnabled=1"),
                       QStringLiteral("SoundName=中ラ")},
                      {}, false);
        const QString captureAs = kFixedKey;
        setFixedRectangle(f.captureController(), QRect(20, 20, 120, 80));
        f.dialogs().clear();
        QVERIFY(captureHeard(f, captureAs, server.address(), 440));
        QCOMPARE(entries(images.path()).size(), 1);

        if (freeze)
            server.freeze();
        else
            server.stop();
        for (int i = 2; i <= 3; ++i) {
            QTest::qWait(5);
            runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), captureAs); });
            QCOMPARE(entries(images.path()).size(), i);
        }
        QCOMPARE(f.dialogs().all, QStringList());

        if (freeze)
            server.thaw();
        else
            QVERIFY(server.start());
        QTest::qWait(5);
        QVERIFY(captureHeard(f, captureAs, server.address(), 440));
        QCOMPARE(f.dialogs().all, QStringList());
        const QStringList saved = entries(images.path());
        QCOMPARE(saved.size(), 4);
        for (const QString& name : saved)
            QVERIFY2(ImageDecode::isWhole(images.path() + QLatin1Char('/') + name), qPrintable(name));
    }
};

QTEST_MAIN(TestAudioFaults)
#include "test_audiofaults.moc"
