// Accelerated soak: drives many interval-timer captures through the main
// window's real capture path (the timer's tick handler: folder check, desktop
// grab, cut, clipboard copy, PNG encoding, safe write, recount, size cap with
// the real trash, capture sound) in one process, without waiting a second
// between them, and reports how memory, open file descriptors, shared-memory
// segments and X resources develop. At the end every capture's file must be
// present, in the image folder or in the trash, and decode completely.
//
// Usage: soak_captures [--captures N] [--cap MB] [--report-every K] [--no-clipboard]
//   --captures N      captures to make (default 10000)
//   --cap MB          size cap in MB; 0 switches the cap off (default 1)
//   --report-every K  a line of figures every K captures (default 1000)
// Needs an X display (bench/soak.sh runs it inside a private test session).
// Exit code 0 when every capture's file is present and whole and no capture failed.
#include "app/AppPaths.h"
#include "platform/HandlerGuard.h"
#include "app/MainWindow.h"
#include "app/ProgramAssembly.h"
#include "capture/CaptureController.h"
#include "capture/ImageDecode.h"
#include "platform/DialogService.h"
#include "platform/PlatformLoader.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Records what would have been shown; a capture that failed shows an error.
class CountingDialogs final : public DialogService {
public:
    void showMessage(const QString& text) override { messages.append(text); }
    void showError(const QString& text) override { errors.append(text); }
    std::optional<QString> chooseFolder(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> chooseFile(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    QStringList messages, errors;
};

struct Figures {
    qint64 rssKb = 0;
    int fds = 0;
    int shmSegments = 0;
    int xResources = -1;  // windows, pixmaps, GCs, pictures, fonts, cursors... of all our connections
    qint64 xBytes = -1;
};

qint64 statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').first().toLongLong();
    return -1;
}

int countEntries(const QString& dir) {
    return int(QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).size());
}

int shmSegments() {
    QFile f(QStringLiteral("/proc/self/maps"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    int n = 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.contains("/SYSV"))
            ++n;
    return n;
}

// Sums xrestop's counts over every X connection of this process.
void xResources(Figures& fig) {
    QProcess p;
    p.start(QStringLiteral("xrestop"), {QStringLiteral("-b"), QStringLiteral("-m"), QStringLiteral("1")});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return;
    const QByteArray me = "PID:" + QByteArray::number(::getpid()) + " ";
    bool mine = false;
    fig.xResources = 0;
    fig.xBytes = 0;
    for (QByteArray line : p.readAllStandardOutput().split('\n')) {
        if (!line.startsWith('\t')) {
            mine = line.simplified().replace("PID: ", "PID:").contains(me);
            continue;
        }
        if (!mine)
            continue;
        line = line.trimmed();
        const qsizetype colon = line.indexOf(':');
        const QByteArray key = line.left(colon).trimmed();
        QByteArray value = line.mid(colon + 1).trimmed();
        value.replace('~', "");
        if (key == "total bytes")
            fig.xBytes += value.toLongLong();
        else if (key != "res_base" && key != "res_mask" && !key.endsWith("bytes"))
            fig.xResources += value.toInt();
    }
}

Figures measure() {
    Figures f;
    f.rssKb = statusKb("VmRSS:");
    f.fds = countEntries(QStringLiteral("/proc/self/fd"));
    f.shmSegments = shmSegments();
    xResources(f);
    return f;
}


void printFigures(QTextStream& out, int captures, const Figures& f, double msPerCapture) {
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
               .arg(captures, 8)
               .arg(f.rssKb, 9)
               .arg(f.fds, 4)
               .arg(f.shmSegments, 4)
               .arg(f.xResources, 6)
               .arg(f.xBytes, 9)
               .arg(msPerCapture, 8, 'f', 1)
        << Qt::endl;
}

}  // namespace

int main(int argc, char** argv) {
    int captures = 10000, capMb = 1, reportEvery = 1000;
    bool clipboard = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--captures" && hasValue)
            captures = QByteArray(argv[++i]).toInt();
        else if (a == "--cap" && hasValue)
            capMb = QByteArray(argv[++i]).toInt();
        else if (a == "--report-every" && hasValue)
            reportEvery = std::max(1, QByteArray(argv[++i]).toInt());
        else if (a == "--no-clipboard")
            clipboard = false;
        else {
            std::fprintf(stderr, "usage: %s [--captures N] [--cap MB] [--report-every K] [--no-clipboard]\n", argv[0]);
            return 2;
        }
    }

    // Everything of the run lives in one temporary folder: install, images, trash.
    QTemporaryDir work;
    qputenv("XDG_DATA_HOME", QFile::encodeName(work.path() + QStringLiteral("/data")));
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString images = work.path() + QStringLiteral("/images");
    const QString trashFiles = work.path() + QStringLiteral("/data/Trash/files");
    QDir().mkpath(images);
    const QString executable = work.path() + QStringLiteral("/Fotomaru");
    {
        QFile settings(AppPaths::settingsFilePathFor(executable));
        settings.open(QIODevice::WriteOnly);
        const QStringList lines{QStringLiteral("Folder=") + images,
                                QStringLiteral("X=500"), QStringLiteral("Y=330"), QStringLiteral("H=300"),
                                QStringLiteral("W=400"), QStringLiteral("PNGorJPGNumber=0"),
                                QStringLiteral("blTimerSecMode=1"), QStringLiteral("TimerNumber=0"),
                                QStringLiteral("FolderCapacityEnabled=%1").arg(capMb > 0 ? 1 : 0),
                                QStringLiteral("FolderCapacitySize=%1").arg(capMb),
                                QStringLiteral("ToClipboard1Enabled=%1").arg(clipboard ? 1 : 0)};
        settings.write("\xEF\xBB\xBF[System]\r\n" + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n\r\n");
    }
    auto dialogsOwned = std::make_unique<CountingDialogs>();
    CountingDialogs* dialogsSeen = dialogsOwned.get();
    PlatformServices platform = loadPlatform(QCoreApplication::applicationFilePath());
    platform.replaceDialogs(std::move(dialogsOwned));

    auto program = std::make_unique<ProgramAssembly>(platform, executable, QStringList());
    program->window().show();
    app.processEvents();
    dialogsSeen->messages.clear();  // the size cap's notice at start-up

    out << "captures   rss_kb  fds  shm x_res  x_bytes ms/capture" << Qt::endl;
    QElapsedTimer clock;
    clock.start();
    qint64 lastMs = 0, lastElapsed = 0;
    int lastReported = 0;
    Figures first{};
    for (int i = 1; i <= captures; ++i) {
        // One capture a millisecond at most: names carry the millisecond.
        while (QDateTime::currentMSecsSinceEpoch() == lastMs) {
        }
        lastMs = QDateTime::currentMSecsSinceEpoch();
        runHandler(platform.dialogs(), [&] { program->captureController().timerTick(); });
        app.processEvents();  // what the event loop does between two ticks
        if (i == 1 || i % reportEvery == 0 || i == captures) {
            const Figures fig = measure();
            if (i == 1)
                first = fig;
            const qint64 now = clock.elapsed();
            printFigures(out, i, fig, i == 1 ? 0.0 : double(now - lastElapsed) / (i - lastReported));
            lastElapsed = now;
            lastReported = i;
        }
    }
    const double seconds = clock.elapsed() / 1000.0;

    program.reset();

    // Every capture's file, in the folder or in the trash, whole.
    int present = 0, broken = 0;
    for (const QString& dir : {images, trashFiles})
        for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
            ++present;
            if (!ImageDecode::isWhole(dir + QLatin1Char('/') + name)) {
                ++broken;
                out << "not whole: " << dir << '/' << name << Qt::endl;
            }
        }
    out << QStringLiteral("captures: %1 in %2 s; files present: %3 (in the folder %4, in the trash %5); not whole: %6; "
                          "errors shown: %7; other messages: %8")
               .arg(captures)
               .arg(seconds, 0, 'f', 1)
               .arg(present)
               .arg(countEntries(images))
               .arg(countEntries(trashFiles))
               .arg(broken)
               .arg(dialogsSeen->errors.size())
               .arg(dialogsSeen->messages.size())
        << Qt::endl;
    for (const QString& e : dialogsSeen->errors.mid(0, 5))
        out << "error: " << e << Qt::endl;
    for (const QString& m : dialogsSeen->messages.mid(0, 5))
        out << "message: " << m << Qt::endl;
    return present == captures && broken == 0 && dialogsSeen->errors.isEmpty() && dialogsSeen->messages.isEmpty()
               ? 0
               : 1;
}
