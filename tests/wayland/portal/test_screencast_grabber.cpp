// The ScreenCast grabber as a capture uses it, through the real
// xdg-desktop-portal front end and the real PipeWire with a stood-in desktop:
// one press asks the desktop at most once; a refused, silent or stopped
// sharing is an error with its reason, never an empty or white picture; no
// frame flows between captures; after the user stops the sharing the next
// capture asks again; the picture of a press is a frame made after it.
// Figures (frames while idle, processor time with and without the stream,
// press to grab) are printed; FOTOMARU_IDLE_SECONDS makes the idle wait a
// benchmark (bench/screencast-idle.sh).
#include "platform/FotomaruError.h"
#include "platform/wayland/PortalRequest.h"
#include "platform/wayland/ScreenCastPortal.h"
#include "platform/wayland/WaylandScreenGrabbers.h"
#include "wayland/WaylandTestSupport.h"
#include "wayland/portal/StandInPortal.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <sys/resource.h>

namespace {

uint prompts() {
    return StandIn::call(QStringLiteral("Prompts")).toUInt();
}

// The text of the error one press gives, empty when it gave a picture.
QString errorOf(const std::function<void()>& press) {
    try {
        press();
    } catch (const FotomaruError& e) {
        return e.message();
    }
    return QString();
}

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Turns the event loop, as between two presses.
void betweenPresses() {
    QCoreApplication::processEvents();
    QTest::qWait(50);
}

}  // namespace

class TestScreenCastGrabber : public QObject {
    Q_OBJECT
    QTemporaryDir state_;
    int tokens_ = 0;
    QString freshTokenPath() { return state_.filePath(QStringLiteral("token-%1").arg(++tokens_)); }

    // A grabber whose first answer has come (ready or not).
    std::unique_ptr<ScreenCastGrabber> answeredGrabber(const QString& tokenPath) {
        auto grabber = std::make_unique<ScreenCastGrabber>(tokenPath);
        QTest::qWait(200);
        return grabber;
    }

private slots:
    void initTestCase() { REQUIRE_WAYLAND_SESSION(); }
    void init() { StandIn::call(QStringLiteral("Reset")); }
    void cleanupTestCase() {
        if (WaylandTest::insideSession())
            StandIn::call(QStringLiteral("Reset"));
    }

    void refusedPressAsksOnceAndSaysNotAllowed_data() {
        QTest::addColumn<bool>("wholeDesktop");
        QTest::newRow("whole desktop") << true;
        QTest::newRow("fixed rectangle") << false;
    }
    void refusedPressAsksOnceAndSaysNotAllowed() {
        QFETCH(bool, wholeDesktop);
        StandIn::call(QStringLiteral("RefuseScreenCast"), {true});
        ScreenCastGrabber grabber(freshTokenPath());
        QTRY_VERIFY_WITH_TIMEOUT(errorOf([&] { grabber.desktopRect(); }).contains(QStringLiteral("許可")), 20000);
        betweenPresses();

        for (int press = 0; press < 2; ++press) {
            const uint before = prompts();
            const QString error = errorOf([&] {
                if (wholeDesktop)
                    grabber.grabDesktop();
                else
                    QVERIFY(grabber.grabDesktopPart(QRect(10, 10, 100, 50)).isNull());
            });
            QVERIFY2(error.contains(QStringLiteral("許可しませんでした")), qPrintable(error));
            QVERIFY2(error.contains(QStringLiteral("もう一度確認")), qPrintable(error));
            QCOMPARE(prompts(), before + 1);  // asked again, but once for the press
            betweenPresses();
        }
    }

    void silentStreamIsAnError_data() {
        QTest::addColumn<bool>("wholeDesktop");
        QTest::newRow("whole desktop") << true;
        QTest::newRow("fixed rectangle") << false;
    }
    void silentStreamIsAnError() {
        QFETCH(bool, wholeDesktop);
        StandIn::call(QStringLiteral("SilentScreenCast"), {true});
        auto grabber = answeredGrabber(freshTokenPath());
        QImage picture;
        const QString error = errorOf([&] {
            picture = wholeDesktop ? grabber->grabDesktop() : grabber->grabDesktopPart(QRect(0, 0, 100, 50));
        });
        QVERIFY2(!error.isEmpty(), "a stream that sent nothing gave no error");
        QVERIFY(picture.isNull());
        QVERIFY2(error.contains(QStringLiteral("画像は保存していません")), qPrintable(error));
    }

    // The desktop's screen changes every frame (60 a second): between presses
    // the compositor sends us none, and our process costs what it costs with
    // no stream at all.
    void noFramesWhileIdle() {
        StandIn::call(QStringLiteral("SetFramerate"), {60u});
        const int idleSeconds = qEnvironmentVariableIsSet("FOTOMARU_IDLE_SECONDS")
                                    ? qEnvironmentVariableIntValue("FOTOMARU_IDLE_SECONDS")
                                    : 3;
        // The same wait with no stream, to compare with.
        double processorWithout = processorSeconds();
        QTest::qWait(idleSeconds * 1000);
        processorWithout = processorSeconds() - processorWithout;

        auto grabber = answeredGrabber(freshTokenPath());
        QImage first;
        const QString firstError = errorOf([&] { first = grabber->grabDesktop(); });
        QVERIFY2(!first.isNull(), qPrintable(firstError));

        // The pause reaches the desktop a moment after the press returns;
        // the frames of the press still on their way come in meanwhile.
        QTest::qWait(200);
        const uint64_t framesBefore = grabber->framesReceived();
        const quint64 sentBefore = StandIn::call(QStringLiteral("FramesSent")).toULongLong();
        const double processorBefore = processorSeconds();
        QTest::qWait(idleSeconds * 1000);
        const uint64_t idleFrames = grabber->framesReceived() - framesBefore;
        const double idleProcessor = processorSeconds() - processorBefore;
        const quint64 idleSent = StandIn::call(QStringLiteral("FramesSent")).toULongLong() - sentBefore;

        // Press to grabbed picture, presses 150 ms apart.
        const auto timedPress = [&](qint64* ms) {
            QElapsedTimer timer;
            timer.start();
            QImage picture;
            const QString error = errorOf([&] { picture = grabber->grabDesktop(); });
            *ms = timer.elapsed();
            QVERIFY2(!picture.isNull(), qPrintable(error));
        };
        qint64 cold = 0;
        timedPress(&cold);
        std::vector<qint64> pressToGrab;
        for (int press = 0; press < 15; ++press) {
            QTest::qWait(150);
            qint64 ms = 0;
            timedPress(&ms);
            pressToGrab.push_back(ms);
        }
        std::sort(pressToGrab.begin(), pressToGrab.end());

        // The other way, streams opened at the press: from connecting to the
        // desktop's streams to the first picture (the portal's session is
        // already open; the stand-in starts its streams before it answers).
        std::vector<qint64> openToGrab;
        for (int open = 0; open < 3; ++open) {
            ScreenCastPortal portal(freshTokenPath());
            QElapsedTimer sinceConnect;
            connect(&portal, &ScreenCastPortal::ready, this, [&] { sinceConnect.start(); });
            QSignalSpy ready(&portal, &ScreenCastPortal::ready);
            portal.open();
            QVERIFY(ready.wait(20000));
            QString error;
            QVERIFY2(!portal.grabDesktop(&error).isNull(), qPrintable(error));
            openToGrab.push_back(sinceConnect.elapsed());
        }
        std::sort(openToGrab.begin(), openToGrab.end());
        qInfo("streams opened at the press instead: connect to picture median %lld ms, worst %lld ms",
              openToGrab[openToGrab.size() / 2], openToGrab.back());
        qInfo("idle %d s: %llu frames received, %llu sent by the desktop, %.3f s of processor time (%.3f s "
              "with no stream); press to grab at 60 frames/s: first press after idle %lld ms, then median %lld ms, "
              "worst %lld ms",
              idleSeconds, static_cast<unsigned long long>(idleFrames), static_cast<unsigned long long>(idleSent),
              idleProcessor, processorWithout, cold, pressToGrab[pressToGrab.size() / 2], pressToGrab.back());
        QCOMPARE(idleFrames, uint64_t(0));
        QCOMPARE(idleSent, quint64(0));
    }

    // The picture of a press is a frame the desktop made after the press,
    // never one kept from before the streams were paused: however soon after
    // the last press, and after the idle streams were suspended.
    void pressTakesAFrameMadeAfterIt_data() {
        QTest::addColumn<int>("sinceLastPressMs");
        QTest::newRow("at once") << 0;
        QTest::newRow("a frame later") << 20;
        QTest::newRow("a while later") << 400;
        QTest::newRow("long idle, streams suspended") << 7000;
    }
    void pressTakesAFrameMadeAfterIt() {
        QFETCH(int, sinceLastPressMs);
        StandIn::call(QStringLiteral("SetFramerate"), {60u});
        const QList<StandIn::Monitor> monitors = StandIn::monitors();
        auto grabber = answeredGrabber(freshTokenPath());
        for (int press = 0; press < 3; ++press) {
            QTest::qWait(sinceLastPressMs);
            const QList<quint64> sentBefore = StandIn::streamFrames();
            QImage picture;
            const QString error = errorOf([&] { picture = grabber->grabDesktop(); });
            QVERIFY2(!picture.isNull(), qPrintable(error));
            QCOMPARE(sentBefore.size(), monitors.size());
            for (qsizetype i = 0; i < monitors.size(); ++i) {
                const quint64 shown = StandIn::frameNumber(picture.copy(monitors[i].place));
                QVERIFY2(shown >= sentBefore[i], qPrintable(QStringLiteral("%1, press %2: frame %3 shown, %4 sent before the press")
                                                                .arg(monitors[i].pattern)
                                                                .arg(press)
                                                                .arg(shown)
                                                                .arg(sentBefore[i])));
            }
        }
    }

    void stoppedSharingAsksAgain() {
        const QString token = freshTokenPath();
        auto grabber = answeredGrabber(token);
        QImage first;
        const QString firstError = errorOf([&] { first = grabber->grabDesktop(); });
        QVERIFY2(!first.isNull(), qPrintable(firstError));
        QVERIFY(QFile::exists(token));
        const uint before = prompts();

        // The user stops the sharing from the desktop's indicator.
        QVERIFY(StandIn::call(QStringLiteral("StopSharing")).toUInt() > 0);
        QTest::qWait(500);
        // The next press asks (once), and with a yes it captures again.
        QImage again;
        const QString againError = errorOf([&] { again = grabber->grabDesktop(); });
        QVERIFY2(!again.isNull(), qPrintable(againError));
        QCOMPARE(prompts(), before + 1);
        betweenPresses();

        // Stopped again and refused this time: the box says it was not allowed.
        QVERIFY(StandIn::call(QStringLiteral("StopSharing")).toUInt() > 0);
        QTest::qWait(500);
        StandIn::call(QStringLiteral("RefuseScreenCast"), {true});
        const QString error = errorOf([&] { grabber->grabDesktop(); });
        QVERIFY2(error.contains(QStringLiteral("許可しませんでした")), qPrintable(error));
    }

    // Only the portal itself may end the session: another program on the
    // bus sending Closed on our session's path changes nothing.
    void closedFromAnotherProgramIsIgnored() {
        ScreenCastPortal portal(freshTokenPath());
        QSignalSpy ready(&portal, &ScreenCastPortal::ready);
        QSignalSpy failed(&portal, &ScreenCastPortal::failed);
        portal.open();
        QVERIFY(ready.wait(20000));
        QVERIFY(!portal.session().isEmpty());

        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
        QVERIFY(other.isConnected());
        other.send(QDBusMessage::createSignal(portal.session(), QStringLiteral("org.freedesktop.portal.Session"),
                                              QStringLiteral("Closed"))
                   << QVariantMap());
        QTest::qWait(1000);
        QDBusConnection::disconnectFromBus(QStringLiteral("other"));
        QVERIFY(failed.isEmpty());
        QVERIFY(portal.isReady());
        QString error;
        QVERIFY2(!portal.grabDesktop(&error).isNull(), qPrintable(error));
    }
};

WAYLAND_SESSION_TEST_MAIN(TestScreenCastGrabber)
#include "test_screencast_grabber.moc"
