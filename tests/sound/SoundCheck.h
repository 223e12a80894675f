#pragma once
// What the test audio server really played: records a sink's monitor with
// parec (mono, 16 bit, 48 kHz) and finds the sounds in the recording.
#include "platform/audio/PulseTone.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QVector>

#include <cmath>
#include <cstdint>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <sys/types.h>

namespace SoundCheck {

constexpr int kRate = 48000;
// Anything quieter than this counts as silence (the tones peak near 13000).
constexpr int kLoud = 1500;

struct Segment {
    int begin = 0;  // first loud sample
    int end = 0;    // one past the last loud sample
    double seconds() const { return double(end - begin) / kRate; }
    double startSeconds() const { return double(begin) / kRate; }
};

// The stretches where something is heard; quiet gaps shorter than `gapMs` join them.
inline QVector<Segment> segments(const QVector<int16_t>& s, int gapMs = 30) {
    QVector<Segment> found;
    const int gap = kRate * gapMs / 1000;
    int last = -1 - gap;
    for (int i = 0; i < s.size(); ++i) {
        if (std::abs(int(s[i])) < kLoud)
            continue;
        if (!found.isEmpty() && i - last <= gap)
            found.last().end = i + 1;
        else
            found.append({i, i + 1});
        last = i;
    }
    return found;
}

// The pitch of [begin, end) from its rising zero crossings (interpolated).
inline double frequency(const QVector<int16_t>& s, int begin, int end) {
    double first = -1, lastCrossing = -1;
    int crossings = 0;
    for (int i = std::max(begin, 1); i < end && i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double t = (i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
            if (first < 0)
                first = t;
            lastCrossing = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0;
    return (crossings - 1) * double(kRate) / (lastCrossing - first);
}

inline double frequency(const QVector<int16_t>& s, const Segment& seg) {
    // Leave out the fades at both ends.
    const int trim = kRate * 10 / 1000;
    return frequency(s, seg.begin + trim, seg.end - trim);
}

inline int peak(const QVector<int16_t>& s, int begin = 0, int end = -1) {
    int p = 0;
    for (int i = begin; i < (end < 0 ? int(s.size()) : end); ++i)
        p = std::max(p, std::abs(int(s[i])));
    return p;
}

inline int peak(const QVector<int16_t>& s, const Segment& seg) {
    return peak(s, seg.begin, seg.end);
}

// parec on a sink's monitor, into a file; stop() ends it with TERM and returns the samples.
class SinkRecorder {
public:
    // `server` empty: the server of $PULSE_SERVER.
    explicit SinkRecorder(const QString& device = QStringLiteral("ci_sink.monitor"), const QString& server = {})
        : device_(device), server_(server) {}
    ~SinkRecorder() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            process_.waitForFinished(3000);
        }
    }

    // Starts recording and waits until samples arrive.
    bool start() {
        path_ = dir_.filePath(QStringLiteral("rec.raw"));
        QStringList args = {QStringLiteral("--device=") + device_, QStringLiteral("--rate=48000"),
                            QStringLiteral("--channels=1"), QStringLiteral("--format=s16le"),
                            QStringLiteral("--latency-msec=10")};
        if (!server_.isEmpty())
            args << QStringLiteral("--server=") + server_;
        args << path_;
        process_.start(QStringLiteral("parec"), args);
        if (!process_.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            if (QFileInfo(path_).size() >= kRate * 2 / 10)  // 100 ms recorded
                return true;
            QThread::msleep(10);
        }
        return false;
    }

    QVector<int16_t> stop() {
        process_.terminate();
        process_.waitForFinished(5000);
        QFile f(path_);
        QVector<int16_t> samples;
        if (!f.open(QIODevice::ReadOnly))
            return samples;
        const QByteArray bytes = f.readAll();
        samples.resize(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.constData(), std::size_t(samples.size()) * 2);
        return samples;
    }

private:
    QString device_, server_, path_;
    QTemporaryDir dir_;
    QProcess process_;
};

// A private PulseAudio server with a null sink "priv_sink", on a socket of its
// own, for tests that stop, freeze and restart the server.
class PrivateServer {
public:
    PrivateServer() { QDir().mkpath(dir_.filePath(QStringLiteral("runtime"))); }
    ~PrivateServer() { stop(); }

    QString address() const { return QStringLiteral("unix:") + dir_.filePath(QStringLiteral("native")); }

    bool start() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("runtime")));
        env.remove(QStringLiteral("PULSE_SERVER"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(dir_.filePath(QStringLiteral("server.log")), QIODevice::Append);
        process_.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("--daemonize=no"), QStringLiteral("--use-pid-file=no"),
                        QStringLiteral("--system=false"), QStringLiteral("-n"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-anonymous=1")
                            .arg(dir_.filePath(QStringLiteral("native"))),
                        QStringLiteral("--load=module-null-sink sink_name=priv_sink rate=48000 channels=2 "
                                       "norewinds=1")});
        if (!process_.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            if (pactl({QStringLiteral("info")}) == 0)
                return pactl({QStringLiteral("set-default-sink"), QStringLiteral("priv_sink")}) == 0;
            QThread::msleep(50);
        }
        return false;
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        thaw();
        process_.terminate();
        if (!process_.waitForFinished(8000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

    void freeze() { ::kill(pid_t(process_.processId()), SIGSTOP); }
    void thaw() {
        if (process_.state() != QProcess::NotRunning)
            ::kill(pid_t(process_.processId()), SIGCONT);
    }

private:
    int pactl(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("pactl"), QStringList{QStringLiteral("--server=") + address()} + args);
        if (!p.waitForFinished(3000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QTemporaryDir dir_;
    QProcess process_;
};

// Writes an MP3 file of a mono sine tone at 48 kHz (lame encodes it); returns
// the path, or an empty string when lame failed.
inline QString makeMp3(const QString& path, int hz, int ms) {
    const std::vector<int16_t> pcm = PulseTone::sineWave(hz, ms, kRate);
    QProcess lame;
    lame.start(QStringLiteral("lame"),
               {QStringLiteral("--quiet"), QStringLiteral("-r"), QStringLiteral("-s"), QStringLiteral("48"),
                QStringLiteral("-m"), QStringLiteral("m"), QStringLiteral("--bitwidth"), QStringLiteral("16"),
                QStringLiteral("--signed"), QStringLiteral("--little-endian"), QStringLiteral("-b"),
                QStringLiteral("64"), QStringLiteral("-"), path});
    if (!lame.waitForStarted())
        return {};
    lame.write(reinterpret_cast<const char*>(pcm.data()), qint64(pcm.size() * sizeof(int16_t)));
    lame.closeWriteChannel();
    lame.waitForFinished(30000);
    return lame.exitCode() == 0 && QFileInfo(path).size() > 0 ? path : QString();
}

// Points this process's audio at another server for a while.
class ServerOverride {
public:
    explicit ServerOverride(const QString& address) : old_(qgetenv("PULSE_SERVER")) {
        qputenv("PULSE_SERVER", address.toLocal8Bit());
    }
    ~ServerOverride() { qputenv("PULSE_SERVER", old_); }

private:
    QByteArray old_;
};

}  // namespace SoundCheck
