// Fotomaru's benchmark program. scripts/bench.sh runs its parts inside a
// private X session and sums them up; each part can also be run by hand:
//
//   fotomaru_bench scene [--kind photo|grainy|game|text]
//                                        paints the deterministic background on the root window
//                                        (the landscape, a grainy photograph, a game scene, text)
//   fotomaru_bench encode [--runs N] [--size WxH] [--scene LIST] [--threads LIST] [--levels LIST] [--strips LIST]
//                                        PNG and JPEG encoders on the photograph, game and text
//                                        pictures, in memory, against libpng's own level-7 PNG of
//                                        the same pixels and the zlib strip encoder (EncodeBench.h)
//   fotomaru_bench pipeline --format png|jpeg --dir DIR [--runs N] [--tag T]
//                                        whole-desktop capture in this process: grab, cut, encode,
//                                        safe write, each timed, with the memory it takes
//   fotomaru_bench race --dir DIR --keep DIR [--runs N] [--pid PID] [--idle-ms MS] --case NAME COMMAND ...
//                                        commands that each leave one file in DIR (a hotkey pressed
//                                        by xdotool, scrot, maim), run in turns; the time from start
//                                        to the file in place as inotifywait sees it; Fotomaru's
//                                        turns come after it was left alone for MS (default 4000)
//   fotomaru_bench sizecheck FILE        a PNG file's size against libpng's level-7 PNG of its pixels
//   fotomaru_bench count --dir DIR [--files N] [--runs N]
//                                        listing a folder of N images as the image list does
//
// Every result is printed for people, and as "FIGURE key value" lines for the summary.
#include "EncodeBench.h"
#include "Scene.h"
#include "SharedMemorySampler.h"
#include "Stats.h"

#include "capture/CaptureCut.h"
#include "capture/ImageEncoders.h"
#include "capture/ImageFileName.h"
#include "capture/LandscapePicture.h"
#include "capture/LibpngReference.h"
#include "capture/ScenePictures.h"
#include "capture/SafeFileWriter.h"
#include "platform/DialogService.h"
#include "platform/process/LargeBuffers.h"
#include "platform/PlatformLoader.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "app/AppPaths.h"
#include "app/MainWindow.h"
#include "app/ProgramAssembly.h"
#include "app/widgets/ImageListWidget.h"
#include "library/ImageLibrary.h"
#include "library/ImageListing.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawnp takes the environment as an argument instead of using the caller's by itself, so
// both spawns below pass this on. That is how the started commands get the caller's DISPLAY and
// PATH.
extern char** environ;

using Stats::figure;
using Stats::median;
using Stats::nowMs;

namespace {

// ---------------------------------------------------------------- scene

int runScene(const Args& a) {
    // The desktop's size decides the picture's size, so one pixel of the scene falls on one pixel
    // of the screen. An empty rectangle is taken as having no display, and the part stops before
    // it paints anything.
    const QRect desktop = X11ScreenGrabber().desktopRect();
    if (desktop.isEmpty()) {
        std::fprintf(stderr, "scene: no X display\n");
        return 1;
    }
    const std::string kind = a.get("kind", "photo");
    const int w = desktop.width(), h = desktop.height();
    // A kind that is not one of the three named here falls through to the landscape, so a misspelt
    // --kind paints the photo scene without a message.
    const QImage background = kind == "grainy" ? ScenePictures::grainy(w, h)
                              : kind == "game" ? ScenePictures::game(w, h)
                              : kind == "text" ? ScenePictures::text(w, h)
                                               : makeBackground(w, h);
    // With --save the same picture also goes to a file. This happens before the root window is
    // painted, so the copy is attempted even when setting the background fails afterwards.
    if (!a.get("save").empty())
        background.save(QString::fromStdString(a.get("save")));
    if (!setRootBackground(background)) {
        std::fprintf(stderr, "scene: could not set the root background\n");
        return 1;
    }
    std::printf("scene: %dx%d background set\n", desktop.width(), desktop.height());
    return 0;
}

// ---------------------------------------------------------------- pipeline

int runPipeline(const Args& a) {
    const std::string formatName = a.get("format", "png");
    // Anything other than "png" is encoded as JPEG, while the printed lines and figure keys carry
    // the name as it was given.
    const ImageFormat format = formatName == "png" ? ImageFormat::Png : ImageFormat::Jpeg;
    const int runs = a.getInt("runs", 7);
    const QString dir = QString::fromStdString(a.get("dir", "/tmp"));
    const QString label = QStringLiteral("全画面(キー)");

    // Taken before the screen grabber exists, so that whatever it allocates, its segments
    // included, counts as the cost of capturing. The memory figures of this part are differences
    // from this value, except that the summary's other programs are measured in runRace.
    const long idleKb = Stats::statusKb("VmRSS");
    std::vector<double> grab, cut, encode, write, total;
    qint64 fileBytes = 0;
    QImage lastFrame;
    QSize size;
    X11ScreenGrabber screen;
    // The loop goes round runs + 1 times: with the default of 7 there are eight captures, and only
    // the last seven enter the medians.
    for (int r = 0; r <= runs; ++r) {  // run 0 makes the shared memory segment: reported apart
        const double t0 = nowMs();
        const QImage snapshot = screen.grabDesktop();
        const double t1 = nowMs();
        const QImage image = cutCapture(snapshot, CaptureRect{0, 0, snapshot.width(), snapshot.height()});
        const double t2 = nowMs();
        const QByteArray bytes = encodeImageFile(image, format);
        const double t3 = nowMs();
        // The name is built inside the timed write step, so t4 - t3 covers naming the file as well
        // as writing it.
        const QString path = dir + QLatin1Char('/') + imageFileName(QDateTime::currentDateTime(), label, format);
        writeFileSafely(path, bytes);
        const double t4 = nowMs();
        // VmHWM is the kernel's high-water mark of resident memory and does not fall when memory
        // is freed. It is read after t4, so reading it costs the timings nothing. In run 0 it
        // stands for the first capture alone, before later runs can raise it.
        const long peakKb = Stats::statusKb("VmHWM");
        size = snapshot.size();
        fileBytes = bytes.size();
        if (r == 0) {
            std::printf("pipeline %s %s: first capture (new shared memory segment) %.1f ms, peak %.1f MB above idle\n",
                        formatName.c_str(), sizeTag(size).c_str(), t4 - t0, double(peakKb - idleKb) / 1024);
            figure("pipeline." + formatName + ".first.ms." + sizeTag(size), t4 - t0);
            figure("pipeline." + formatName + ".first.peakmb." + sizeTag(size), double(peakKb - idleKb) / 1024);
        } else {
            grab.push_back(t1 - t0);
            cut.push_back(t2 - t1);
            encode.push_back(t3 - t2);
            write.push_back(t4 - t3);
            total.push_back(t4 - t0);
        }
        // Removed outside the timed span, so that each run writes a new file and the folder does
        // not fill up.
        QFile::remove(path);
        // QImage shares its pixels when assigned, so keeping a frame may keep its buffer alive.
        // Only the last run's frame is kept, so no timed run works beside a frame held from an
        // earlier one.
        if (r == runs)
            lastFrame = image;
    }
    // A grab while a picture waits in its segment: the next one is copied out
    // of the last free segment, as every press of a burst after the first is.
    std::vector<double> copiedGrab;
    {
        // Holding this picture for the whole block is what creates the measured situation; it is
        // not read again. Each copied picture is dropped at the end of its turn, after the clock
        // was read, so letting it go is not part of the time.
        const QImage waiting = screen.grabDesktop();
        for (int r = 0; r < runs; ++r) {
            const double t0 = nowMs();
            const QImage copied = screen.grabDesktop();
            copiedGrab.push_back(nowMs() - t0);
        }
    }
    const std::string tag = sizeTag(size);
    std::printf("pipeline %s %s: a grab while a picture waits (copied out of the last segment): %.1f ms, worst %.1f ms\n",
                formatName.c_str(), tag.c_str(), median(copiedGrab),
                *std::max_element(copiedGrab.begin(), copiedGrab.end()));
    figure("pipeline." + formatName + ".copiedgrab.ms." + tag, median(copiedGrab));
    // Freed blocks may stay with the allocator between captures: the peak over
    // all runs against the memory held before the first is what the program costs.
    const double peakMb = double(Stats::statusKb("VmHWM") - idleKb) / 1024;
    // Each step has its own median, so the steps need not add up to the total. With two steps
    // taking 1, 2, 9 and 9, 2, 1 ms the medians are 2 and 2, but the totals are 10, 4, 10 with a
    // median of 10.
    std::printf("pipeline %s %s, %d runs: total %.1f ms (spread %.0f%%) = grab %.1f + cut %.1f + encode %.1f + write "
                "%.1f; file %.2f MB; peak %.1f MB above idle\n",
                formatName.c_str(), tag.c_str(), runs, median(total), Stats::spreadPercent(total), median(grab),
                median(cut), median(encode), median(write), double(fileBytes) / 1e6, peakMb);
    // runSummary builds the same keys by hand, for example pipeline.png.grab.ms.3840x2160, so a
    // renamed figure has to be renamed there too.
    const std::string key = "pipeline." + formatName + ".";
    figure(key + "ms." + tag, median(total));
    figure(key + "grab.ms." + tag, median(grab));
    figure(key + "cut.ms." + tag, median(cut));
    figure(key + "encode.ms." + tag, median(encode));
    figure(key + "write.ms." + tag, median(write));
    figure(key + "bytes." + tag, double(fileBytes));
    figure(key + "peakmb." + tag, peakMb);
    // This comes after the peak was read. The reference encoder's buffers could raise VmHWM, which
    // never goes down again, and would then be charged to the capture.
    if (format == ImageFormat::Png) {
        const double t0 = nowMs();
        const QByteArray reference = LibpngReference::encode(lastFrame, 7);
        const double t1 = nowMs();
        std::printf("  libpng level 7 of the same frame: %.2f MB in %.1f ms; ours is %.4fx its size\n",
                    double(reference.size()) / 1e6, t1 - t0, double(fileBytes) / double(reference.size()));
        figure(key + "vs-libpng-size." + tag, double(fileBytes) / double(reference.size()));
    }
    return 0;
}

// ---------------------------------------------------------------- race

// inotifywait -m on one folder, its lines read as they come.
class FolderWatch {
public:
    // Starts inotifywait with its output and error output on two pipes and returns true only once
    // its watches are in place. A file written before that moment would bring no event, so runRace
    // starts no command until this has succeeded.
    bool start(const std::string& dir) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return false;
        posix_spawn_file_actions_t fa;
        // The actions run in the child in the order they are added: first the pipes' write ends
        // become its output and error output, then it closes the read ends, which belong to this
        // process.
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, err[1], 2);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        posix_spawn_file_actions_addclose(&fa, err[0]);
        // Both events are needed. A program that writes straight to the final name ends with
        // close_write, while one that writes a temporary file and renames it brings moved_to for
        // the final name. The format puts the event first and the file name after a space.
        const char* argv[] = {"inotifywait", "-m", "-e", "close_write", "-e", "moved_to", "--format", "%e %f",
                              dir.c_str(), nullptr};
        const int rc = posix_spawnp(&pid_, "inotifywait", &fa, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&fa);
        // The parent must let go of its write ends. While it held them, the pipes would stay open
        // after inotifywait ended, and read would never report the end of the stream.
        close(out[1]);
        close(err[1]);
        if (rc != 0)
            return false;
        out_ = out[0];
        err_ = err[0];
        // Ready once it says so on its error output.
        std::string said;
        char buf[256];
        // Waits ten seconds at most, in slices of 100 ms so that the time limit is looked at even
        // when nothing arrives. The text is collected in one string because the awaited word may
        // come split over two reads.
        for (double end = nowMs() + 10000; nowMs() < end && said.find("established") == std::string::npos;) {
            pollfd p{err_, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                const ssize_t n = read(err_, buf, sizeof buf);
                if (n <= 0)
                    break;
                said.append(buf, size_t(n));
            }
        }
        return said.find("established") != std::string::npos;
    }
    ~FolderWatch() {
        if (pid_ > 0) {
            // With -m inotifywait runs until it is stopped, so it is ended here and then waited
            // for, which keeps it from staying behind as a zombie.
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // The next file that is complete in the folder (hidden temporary files
    // skipped); empty after `timeoutMs`.
    std::string next(double timeoutMs) {
        // The deadline is fixed once, so hidden files and partial reads in between do not stretch
        // the timeout.
        const double end = nowMs() + timeoutMs;
        for (;;) {
            // Lines already read are used up before the pipe is polled again, because one read can
            // bring several events. An unfinished line stays in buffer_ until its newline arrives.
            const auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                // Only the first space separates the event from the name, so names with spaces
                // stay whole: "MOVED_TO shot 1.png" gives "shot 1.png".
                const auto space = line.find(' ');
                const std::string name = space == std::string::npos ? line : line.substr(space + 1);
                // A leading dot marks a temporary file. Its close_write is passed over, and the
                // wait goes on until the file appears under its final name.
                if (!name.empty() && name[0] != '.')
                    return name;
                continue;
            }
            const double left = end - nowMs();
            if (left <= 0)
                return {};
            pollfd p{out_, POLLIN, 0};
            // The remaining time is cut to whole milliseconds, and the added one keeps it above
            // zero. With 0.4 ms left, poll would otherwise get 0 and return at once, and the loop
            // would spin until the deadline.
            if (poll(&p, 1, int(left) + 1) > 0) {
                char buf[4096];
                const ssize_t n = read(out_, buf, sizeof buf);
                if (n <= 0)
                    return {};
                buffer_.append(buf, size_t(n));
            }
        }
    }
    // Throws away every event that has arrived so far, the half-read line included, without
    // waiting for more. Called right before a turn's clock starts, so that a late event of the
    // previous turn is not taken for this turn's file.
    void drain() {
        for (;;) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0)
                break;
            char buf[4096];
            if (read(out_, buf, sizeof buf) <= 0)
                break;
        }
        buffer_.clear();
    }

private:
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    std::string buffer_;
};

// Splits at spaces only and drops empty words, so "  scrot   -q 20 " gives three words. Quotes and
// backslashes have no special meaning, so an argument of a --case command cannot contain a space.
std::vector<std::string> splitWords(const std::string& s) {
    std::vector<std::string> words;
    std::string w;
    for (char c : s) {
        if (c == ' ') {
            if (!w.empty())
                words.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty())
        words.push_back(w);
    return words;
}

// Starts a command without a shell, so no shell start-up enters the race's times. Its output goes
// to /dev/null to keep it out of the printed results, while its error output stays visible.
// Returns -1 when it cannot be started; otherwise the caller has to wait for the child.
pid_t spawnWords(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    // The pointers lead into the strings of words, which must therefore stay unchanged until the
    // spawn call has returned. The closing null marks the end of the list.
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    // posix_spawnp returns the error number itself and looks the program up in PATH, so commands
    // can be given by their bare names.
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// Hidden files are removed as well, so a temporary file left by an interrupted write does not stay
// for the next turn. Subfolders are left alone.
void emptyFolder(const QString& dir) {
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(dir + QLatin1Char('/') + name);
}

int runRace(const Args& a) {
    const QString dir = QString::fromStdString(a.get("dir"));
    const QString keep = QString::fromStdString(a.get("keep"));
    const int runs = a.getInt("runs", 7);
    const QByteArray pid = QByteArray::fromStdString(a.get("pid"));
    const std::string tag = a.get("tag");
    // A player's press comes to a program that was left alone, not to one
    // that captured a moment ago: whatever the program does after a capture
    // (and lets go later) is not counted to its next press's favour.
    const int idleMs = a.getInt("idle-ms", 4000);
    if (dir.isEmpty() || a.cases.empty()) {
        std::fprintf(stderr, "race: --dir and at least one --case are needed\n");
        return 2;
    }
    // The folder has to exist before inotifywait starts, since it can only watch something that is
    // there.
    QDir().mkpath(dir);
    if (!keep.isEmpty())
        QDir().mkpath(keep);
    FolderWatch watch;
    if (!watch.start(dir.toStdString())) {
        std::fprintf(stderr, "race: inotifywait did not start\n");
        return 1;
    }
    struct Case {
        std::string name;
        std::vector<std::string> words;
        // The four lists hold one value per successful turn of their sort: ms and maxrssMb come
        // from the timed turns, peakMb and idleAfterMb from the memory turn alone. An empty peakMb
        // later tells that the case was not sampled.
        std::vector<double> ms, maxrssMb, peakMb, idleAfterMb;
        qint64 bytes = 0;
        int failures = 0;
        bool skipped = false;
    };
    std::vector<Case> cases;
    // The values follow the order of the fields in Case, so a field added in the middle has to be
    // added here at the same place.
    for (const auto& [name, command] : a.cases)
        cases.push_back({name, splitWords(command), {}, {}, {}, {}, 0, 0, false});

    // -1 means not taken yet. One value serves every fotomaru case, because they all press keys of
    // the same running program.
    long idleKb = -1;
    // One unmeasured turn each first: programs loaded, the hotkey's segment
    // made. Fotomaru's memory is taken in one more turn at the end, untimed
    // (see SharedMemorySampler).
    for (int r = -1; r <= runs; ++r) {
        // With 7 runs r goes from -1 to 7, nine rounds in all: -1 warms up, 0 to 6 are timed, 7 is
        // the memory turn. The cases take turns within each round, so a slow spell of the machine
        // falls on all of them and not on one.
        const bool memoryTurn = r == runs;
        for (Case& c : cases) {
            // rfind with position 0 tests only the start of the name: "fotomaru-png" matches,
            // "scrot-png" does not. Without --pid there is no process to look at, and the case is
            // timed but gets no memory turn.
            const bool sampleTarget = !pid.isEmpty() && c.name.rfind("fotomaru", 0) == 0;
            if (c.skipped || (memoryTurn && !sampleTarget))
                continue;
            // Clearing comes before the pause, so the file system's work for the removals can
            // settle too. Deleting files brings neither of the two watched events.
            emptyFolder(dir);
            // The pause is never shorter than 300 ms: --idle-ms 0 still gives 300, the default
            // gives 4000. The other commands start a new process each time and have nothing to go
            // idle, so they get 300.
            const bool fotomaru = c.name.rfind("fotomaru", 0) == 0;
            usleep((fotomaru ? std::max(idleMs, 300) : 300) * 1000);  // the previous turn's after-work has settled
            watch.drain();
            // Fotomaru's memory: its peak over what it held before its first capture.
            if (sampleTarget && idleKb < 0)
                idleKb = Stats::statusKb("VmRSS", pid) + Stats::untouchedSharedKb(pid);
            // Sampling takes processor time of its own, so the sampler exists only in the untimed
            // turn. It is started before the key press, to see the shared memory from the
            // beginning of the capture.
            std::optional<Stats::SharedMemorySampler> shared;
            if (memoryTurn)
                shared.emplace(pid, 10);
            const double t0 = nowMs();
            const pid_t child = spawnWords(c.words);
            const std::string file = child > 0 ? watch.next(30000) : std::string();
            // The clock stops when the file is reported, before the child is waited for. A
            // command's own shutdown does not count, and xdotool may have ended long before the
            // file is there.
            const double t1 = nowMs();
            int status = 0;
            rusage usage{};
            // wait4 reaps the child and gives its own resource usage. For a hotkey case this is
            // the usage of the key-pressing command and not of Fotomaru, which is why those cases
            // are measured through --pid.
            if (child > 0)
                wait4(child, &status, 0, &usage);
            if (file.empty()) {
                // Failures of the warm-up count as well. A case that fails there is skipped for
                // good, while one that fails later only loses that turn and is tried again in the
                // next round.
                ++c.failures;
                // A command that cannot work here at all is left out after its first turn.
                c.skipped = r < 0;
                std::fprintf(stderr, "race: %s left no file%s\n", c.name.c_str(), c.skipped ? ", left out" : "");
                continue;
            }
            if (sampleTarget)
                usleep(200 * 1000);  // the capture's own after-work (list refresh) has ended
            // The warm-up ends here: it has filled caches and made the program's first capture,
            // and nothing of it is stored.
            if (r < 0)
                continue;
            if (memoryTurn) {
                // The shared memory the server filled but the program has not
                // read (a spare grab segment) lives through the encoding, when
                // the RSS peaks too: added to that peak (the highest of all
                // turns), it is an upper bound of both.
                const long sharedKb = shared->stop();
                // In numbers: a high-water mark of 300,000 kB with 32,000 kB of shared memory and
                // an idle value of 60,000 kB gives 272,000 kB, printed as 265.6 MB.
                c.peakMb.push_back(double(Stats::statusKb("VmHWM", pid) + sharedKb - idleKb) / 1024);
                // What the program keeps once the capture is saved (its free shared memory among it).
                c.idleAfterMb.push_back(
                    double(Stats::statusKb("VmRSS", pid) + Stats::untouchedSharedKb(pid) - idleKb) / 1024);
                continue;
            }
            c.ms.push_back(t1 - t0);
            // Linux reports ru_maxrss in kilobytes, so one division gives megabytes.
            c.maxrssMb.push_back(double(usage.ru_maxrss) / 1024);
            const QString path = dir + QLatin1Char('/') + QString::fromStdString(file);
            // Overwritten in each timed turn, so the reported size is that of the last successful
            // one.
            c.bytes = QFileInfo(path).size();
            if (!keep.isEmpty()) {
                const QString kept = keep + QLatin1Char('/') + QString::fromStdString(c.name) + QLatin1Char('.') +
                                     QFileInfo(path).suffix();
                // QFile::rename does not replace an existing file, so the one kept from the turn
                // before has to go first. In the end the keep folder holds the last timed file of
                // each case, named after the case, such as fotomaru-png.png.
                QFile::remove(kept);
                QFile::rename(path, kept);
            }
        }
    }
    std::printf("race %s, %d turns each, interleaved:\n", tag.c_str(), runs);
    std::printf("  %-18s %10s %8s %8s %12s %12s\n", "command", "median ms", "worst", "spread", "bytes", "peak MB");
    for (const Case& c : cases) {
        if (c.ms.empty())
            continue;
        // The two kinds of memory differ: a sampled case shows its peak above idle, any other the
        // whole resident peak of its command. The printed line says which one it is, but the
        // peakmb figure has the same key for both.
        const bool target = !c.peakMb.empty();
        const double mem = target ? median(c.peakMb) : median(c.maxrssMb);
        std::printf("  %-18s %10.1f %8.1f %7.0f%% %12lld %11.1f%s%s\n", c.name.c_str(), median(c.ms),
                    *std::max_element(c.ms.begin(), c.ms.end()), Stats::spreadPercent(c.ms), (long long)c.bytes, mem,
                    target ? " (above idle)" : " (max RSS)",
                    c.failures ? "  some turns failed" : "");
        // Case name and tag both go into the key. The case scrot-png with the tag png.3840x2160
        // gives race.scrot-png.ms.png.3840x2160, which is the form runSummary looks up.
        figure("race." + c.name + ".ms." + tag, median(c.ms));
        figure("race." + c.name + ".bytes." + tag, double(c.bytes));
        figure("race." + c.name + ".peakmb." + tag, mem);
        figure("race." + c.name + ".spread." + tag, Stats::spreadPercent(c.ms));
        figure("race." + c.name + ".max." + tag, *std::max_element(c.ms.begin(), c.ms.end()));
        if (!c.idleAfterMb.empty()) {
            std::printf("  %-18s idle after a capture: %.1f MB above its idle before the first\n", c.name.c_str(),
                        median(c.idleAfterMb));
            figure("race." + c.name + ".idlemb." + tag, median(c.idleAfterMb));
        }
    }
    return 0;
}

// ---------------------------------------------------------------- sizecheck

int runSizeCheck(const Args& a) {
    if (a.positional.empty())
        return 2;
    const QString path = QString::fromStdString(a.positional[0]);
    const QImage image(path);
    if (image.isNull()) {
        std::fprintf(stderr, "sizecheck: cannot read %s\n", a.positional[0].c_str());
        return 1;
    }
    // The size is that of the file on disk, while the reference is encoded from the decoded
    // pixels, so both stand for the same picture. 10,100,000 bytes against 10,000,000 gives
    // 1.0100x; below 1 the file is smaller than libpng's.
    const qint64 ours = QFileInfo(path).size();
    const QByteArray reference = LibpngReference::encode(image, 7);
    std::printf("sizecheck %s: %lld bytes, libpng level 7 of the same pixels %lld bytes: %.4fx\n",
                a.positional[0].c_str(), (long long)ours, (long long)reference.size(),
                double(ours) / double(reference.size()));
    // The tag completes the key: runSummary looks for hotkey-png or hotkey-png-KIND followed by a
    // dot and the desktop size.
    figure("sizecheck." + a.get("tag", "file"), double(ours) / double(reference.size()));
    return 0;
}

// ---------------------------------------------------------------- count

// Messages go to the error output instead of boxes nobody would close.
class QuietDialogs : public DialogService {
public:
    void showMessage(const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    void showError(const QString& text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
    // No folder or file is ever chosen, so a request for one returns at once and the run cannot
    // stop at a dialog.
    std::optional<QString> chooseFolder(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> chooseFile(QWidget*, const QString&, const QString&) override { return std::nullopt; }
};

// A folder of `files` capture files with names as Fotomaru writes them.
void makeImageFolder(const QString& dir, int files) {
    const QString label = QStringLiteral("全画面(キー)");
    for (int i = 0; i < files; ++i) {
        // Each file gets its own time, 61.007 seconds after the one before: file 0 stands at
        // 00:00:00.000, file 1 at 00:01:01.007. The 64-bit factor keeps the product from
        // overflowing, since 9,999 steps already make about 610 million milliseconds and larger
        // folders go further.
        const QDateTime t = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addMSecs(qint64(i) * 61'007);
        // Every fifth file is a JPEG, so 10,000 files are 2,000 JPEG and 8,000 PNG, and both
        // folder passes find something. The contents are 64 to 319 filler bytes and no real image,
        // as the listing goes by names.
        const QString name = imageFileName(t, label, i % 5 ? ImageFormat::Png : ImageFormat::Jpeg);
        QFile f(dir + QLatin1Char('/') + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(64 + i % 256, 'x'));
    }
}

int runCount(const Args& a) {
    const int runs = a.getInt("runs", 7);
    // Declared before everything that uses it, so it is destroyed last: the folders and settings
    // are deleted only after each program object is gone.
    QTemporaryDir root;
    // The program as installed in a folder of its own: settings beside the executable.
    const QString executable = root.filePath(QStringLiteral("Fotomaru"));
    // The platform is loaded by the benchmark's real path, but the program below is given the
    // made-up path in the temporary folder. That keeps it to the settings written here and away
    // from those of an installed Fotomaru.
    PlatformServices platform = loadPlatform(QCoreApplication::applicationFilePath());
    platform.replaceDialogs(std::make_unique<QuietDialogs>());
    std::printf("count: CountImages (the image list refilled from the folder), %d runs each\n", runs);
    std::map<int, double> medians;
    for (int files : {1000, 3000, 10000}) {
        const QString dir = root.filePath(QString::number(files));
        QDir().mkpath(dir);
        makeImageFolder(dir, files);
        {
            // Opening for writing empties the file, so each size replaces the folder of the one
            // before. The inner block closes the file, and so flushes it, before the program
            // object that needs the setting is made.
            QFile settings(AppPaths::settingsFilePathFor(executable));
            if (!settings.open(QIODevice::WriteOnly))
                return 1;
            settings.write("[System]\nFolder=" + dir.toUtf8() + "\n");
        }
        ProgramAssembly program(platform, executable, {});
        // Found by its object name, which has to stay the same as in the main window. It is the
        // list that the second set of runs fills directly.
        auto* list = program.window().findChild<ImageListWidget*>(QStringLiteral("lb_PicList"));
        std::vector<double> times, cpu;
        for (int r = 0; r < runs; ++r) {
            // Wall time and processor time cover the same call. Wall time well above CPU time
            // means that the call was waiting, for instance for the disk, and not computing.
            const double c0 = Stats::cpuMs(), t0 = nowMs();
            program.imageLibrary().countImages();
            times.push_back(nowMs() - t0);
            cpu.push_back(Stats::cpuMs() - c0);
        }
        medians[files] = median(times);
        // Where the time goes: the two folder passes, the sort, the list box.
        std::vector<double> scan, sort, fill;
        // These runs repeat the steps one by one, apart from the timed calls above, so the three
        // medians explain the total but need not add up to it.
        for (int r = 0; r < runs; ++r) {
            const double t0 = nowMs();
            QStringList names;
            for (const char* pattern : {"*.png", "*.jpg"})
                for (const auto& f : ImageListing::findFiles(dir, QLatin1String(pattern)))
                    names.append(f.name);
            const double t1 = nowMs();
            ImageListing::sortByCollation(names);
            const double t2 = nowMs();
            // Emptying the list belongs to the fill time: from the second run on it still holds
            // all the names of the run before. The count printed below is what the last fill left
            // in it.
            list->clear();
            list->addItems(names);
            fill.push_back(nowMs() - t2);
            scan.push_back(t1 - t0);
            sort.push_back(t2 - t1);
        }
        std::printf("  %6d files: %.1f ms (spread %.0f%%, CPU %.1f ms), %d listed; folder passes %.1f, sort %.1f, "
                    "list box %.1f ms\n",
                    files, median(times), Stats::spreadPercent(times), median(cpu), list->count(),
                    median(scan), median(sort), median(fill));
        figure("count.cpums." + std::to_string(files), median(cpu));
        figure("count.ms." + std::to_string(files), median(times));
    }
    // Reads the medians of 1,000 and 10,000, so both sizes have to stay in the loop above.
    // Somewhat more than 10x is no alarm: the comparisons of a sort grow with n log n, which gives
    // 10 x 4/3, about 13.3x.
    const double growth = medians[10000] / medians[1000];
    std::printf("  10,000 files take %.1fx the time of 1,000 (linear growth: 10x)\n", growth);
    figure("count.growth", growth);
    return 0;
}

// ---------------------------------------------------------------- summary

// The presses to an idle program (bench/burst_probe), over all turns: the
// median of the turns' medians, and the worst of each figure.
void printPressSummary(const std::map<std::string, std::vector<double>>& turns) {
    // Uses find because the map is const and a missing key is normal: it yields an empty list,
    // which the code below takes as not measured.
    const auto all = [&](const std::string& key) {
        const auto it = turns.find(key);
        return it == turns.end() ? std::vector<double>() : it->second;
    };
    const auto worst = [](const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); };
    // The heading is printed with the first row that has figures, so a run without the press probe
    // shows no empty table.
    bool header = false;
    for (const std::string size : {"3840x2160", "3200x1080"})
        for (const std::string which : {"now", "before", "busy"})
            for (const std::string presses : {"1", "5", "10"}) {
                // Gives keys such as burst.grab.median.now.5.3840x2160. The median key decides
                // whether a row appears at all; the other figures only fill its columns.
                const std::string tag = which + "." + presses + "." + size;
                const std::vector<double> medians = all("burst.grab.median." + tag);
                if (medians.empty())
                    continue;
                if (!header)
                    std::printf("Presses 120 ms apart to an idle program, PNG (press -> grab; the drawing window's longest "
                                "wait; memory)\n  %-24s %6s %16s %16s %14s %16s %12s\n",
                                "", "turns", "grab median", "grab worst", "wait before", "wait during", "peak MB");
                header = true;
                const std::vector<double> during = all("burst.stall.during." + tag);
                const std::vector<double> peak = all("burst.peakmb." + tag);
                std::printf("  %-24s %6zu %13.1f ms %13.1f ms %11.1f ms %6.1f (%5.1f) ms %5.0f-%-5.0f\n",
                            (size + " " + which + " x" + presses).c_str(), medians.size(), median(medians),
                            worst(all("burst.grab.max." + tag)), worst(all("burst.stall.before." + tag)),
                            median(during), worst(during), peak.empty() ? 0 : *std::min_element(peak.begin(), peak.end()),
                            worst(peak));
                if (const std::vector<double> idle = all("burst.idlemb." + tag); !idle.empty())
                    std::printf("  %-24s idle before the presses: %.1f MB resident (median)\n", "", median(idle));
            }
    for (const std::string size : {"3840x2160", "3200x1080"}) {
        // These keys carry only the desktop size, since no presses were made. The row is the
        // yardstick for the ones above: waits that the drawing window has even when nothing is
        // captured.
        const std::vector<double> alone = all("burst.stall.alone." + size);
        if (alone.empty())
            continue;
        const std::vector<double> missed = all("burst.frames-missed.alone." + size);
        // The missed frames are added up over all turns, unlike the longest wait, which is given
        // as the median with the worst in brackets.
        std::printf("  %-24s %6zu   the drawing window alone beside the idle program, 6 s a turn: longest wait "
                    "%.1f (%.1f) ms, %.0f waits over a frame in all\n",
                    (size + " machine alone").c_str(), alone.size(), median(alone), worst(alone),
                    std::accumulate(missed.begin(), missed.end(), 0.0));
    }
    if (header)
        std::printf("  (wait during: median (worst) of the turns' longest waits)\n\n");
}

int runSummary(const Args& a) {
    if (a.positional.empty())
        return 2;
    QFile f(QString::fromStdString(a.positional[0]));
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    std::map<std::string, double> v;
    std::map<std::string, std::vector<double>> turns;  // every turn's figure, for those printed once a turn
    // Reads the collected output of the other parts and skips all lines meant for people. A figure
    // line must have exactly three words with single spaces between them, so neither key nor value
    // may contain a space.
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 3 && parts[0] == "FIGURE") {
            // A key that was printed several times keeps its last value in v, while turns keeps
            // every one in the order of the file.
            v[parts[1].toStdString()] = parts[2].toDouble();
            turns[parts[1].toStdString()].push_back(parts[2].toDouble());
        }
    }
    // Ask this before reading v[k]: operator[] puts in a 0 for a missing key, and from then on the
    // key counts as present. Places that read v without asking print 0 for a figure that was not
    // measured.
    const auto has = [&](const std::string& k) { return v.count(k) > 0; };
    // Both branches are 11 characters wide, eight digits and " ms" or a dash padded to 11, so the
    // columns stay in line when a figure is missing.
    const auto ms = [&](const std::string& k) {
        char buf[64];
        if (has(k))
            std::snprintf(buf, sizeof buf, "%8.0f ms", v[k]);
        else
            std::snprintf(buf, sizeof buf, "%11s", "-");
        return std::string(buf);
    };
    // Above 1 means slower than the peer. 150 ms against 300 ms gives 0.50x; a missing figure or a
    // peer of 0 gives a dash, so nothing is divided by zero.
    const auto ratio = [&](const std::string& k, const std::string& peer) {
        char buf[64];
        if (has(k) && has(peer) && v[peer] > 0)
            std::snprintf(buf, sizeof buf, "%6.2fx", v[k] / v[peer]);
        else
            std::snprintf(buf, sizeof buf, "%7s", "-");
        return std::string(buf);
    };
    std::printf("Fotomaru capture benchmark: medians of %s turns, turns interleaved\n\n",
                a.get("runs", "?").c_str());
    for (const std::string size : {"3840x2160", "3200x1080"}) {
        // The PNG pipeline figure stands for the whole desktop size: without it the size is left
        // out together with its JPEG and race results.
        if (!has("pipeline.png.ms." + size))
            continue;
        std::printf("%s%s\n", size.c_str(), size == "3200x1080" ? " (two monitors)" : "");
        for (const std::string fmt : {"png", "jpeg"}) {
            const bool png = fmt == "png";
            // Case names use the file extension but tags use the format name, so the JPEG keys mix
            // the two: race.scrot-jpg.ms.jpeg.3840x2160.
            const std::string ext = png ? "png" : "jpg";
            const std::string tag = fmt + "." + size;
            const std::string scrot = "race.scrot-" + ext + ".ms." + tag, maim = "race.maim-" + ext + ".ms." + tag;
            const std::string hot = "race.fotomaru-" + ext + ".ms." + tag, in = "pipeline." + fmt + ".ms." + size;
            std::printf("  %-40s %11s %9s %9s\n", png ? "PNG, level 7" : "JPEG, quality 90", "median",
                        png ? "/scrot" : "/scrot", "/maim");
            std::printf("  %-40s %s %9s %9s\n", "hotkey press -> file in place", ms(hot).c_str(),
                        ratio(hot, scrot).c_str(), ratio(hot, maim).c_str());
            std::printf("  %-40s %s %9s %9s\n", "capture in one process", ms(in).c_str(), ratio(in, scrot).c_str(),
                        ratio(in, maim).c_str());
            std::printf("  %-40s %8.0f + %.0f + %.0f + %.0f ms\n", "  grab + cut + encode + safe write",
                        v["pipeline." + fmt + ".grab.ms." + size], v["pipeline." + fmt + ".cut.ms." + size],
                        v["pipeline." + fmt + ".encode.ms." + size], v["pipeline." + fmt + ".write.ms." + size]);
            std::printf("  %-40s %8.0f ms\n", "  grab while a picture waits (copied)",
                        v["pipeline." + fmt + ".copiedgrab.ms." + size]);
            // The options in these row names are fixed text. The commands that really ran came in
            // through --case, so a change of options there has to be repeated here.
            std::printf("  %-40s %s\n", png ? "scrot -q 20" : "scrot -q 90", ms(scrot).c_str());
            std::printf("  %-40s %s\n", png ? "maim" : "maim -f jpg -m 9", ms(maim).c_str());
            std::printf("  %-40s %8.2f MB (scrot %.2f MB, maim %.2f MB)\n", "file size",
                        v["pipeline." + fmt + ".bytes." + size] / 1e6, v["race.scrot-" + ext + ".bytes." + tag] / 1e6,
                        v["race.maim-" + ext + ".bytes." + tag] / 1e6);
            if (png) {
                // The file that the hotkey really wrote is preferred; the ratio from the pipeline
                // part stands in when sizecheck gave no figure for this size.
                const std::string sc = "sizecheck.hotkey-png." + size, pl = "pipeline.png.vs-libpng-size." + size;
                std::printf("  %-40s %8.4fx\n", "size / libpng level 7 of the same frame",
                            has(sc) ? v[sc] : v[pl]);
            }
            std::printf("  %-40s %8.1f MB (first capture %.1f MB; hotkey %.1f MB; scrot %.1f, maim %.1f MB max RSS)\n",
                        "peak memory above idle", v["pipeline." + fmt + ".peakmb." + size],
                        v["pipeline." + fmt + ".first.peakmb." + size], v["race.fotomaru-" + ext + ".peakmb." + tag],
                        v["race.scrot-" + ext + ".peakmb." + tag], v["race.maim-" + ext + ".peakmb." + tag]);
            std::printf("  %-40s %7.0f%% %7.0f%% %7.0f%% (max - min over the median: fotomaru, scrot, maim)\n",
                        "spread of the hotkey race", v["race.fotomaru-" + ext + ".spread." + tag],
                        v["race.scrot-" + ext + ".spread." + tag], v["race.maim-" + ext + ".spread." + tag]);
            std::printf("  %-40s %s (scrot %s)\n", "worst turn", ms("race.fotomaru-" + ext + ".max." + tag).c_str(),
                        ms("race.scrot-" + ext + ".max." + tag).c_str());
        }
        // PNG on the other desktops: the hotkey against scrot in the same run, and the file against libpng's.
        for (const std::string kind : {"grainy", "game", "text"}) {
            // Here the kind appears in both halves of the key, as in
            // race.fotomaru-png-game.ms.png-game.3840x2160. Desktops without a hotkey figure are
            // left out.
            const std::string tag = "png-" + kind + "." + size;
            const std::string hot = "race.fotomaru-png-" + kind + ".ms." + tag;
            const std::string scrot = "race.scrot-png-" + kind + ".ms." + tag;
            if (!has(hot))
                continue;
            std::printf("  PNG on the %-6s desktop: hotkey %s (worst %s), scrot %s (worst %s): %s; size %.4fx libpng 7\n",
                        kind.c_str(), ms(hot).c_str(), ms("race.fotomaru-png-" + kind + ".max." + tag).c_str(),
                        ms(scrot).c_str(), ms("race.scrot-png-" + kind + ".max." + tag).c_str(),
                        ratio(hot, scrot).c_str(), v["sizecheck.hotkey-png-" + kind + "." + size]);
        }
        std::printf("\n");
    }
    printPressSummary(turns);
    printEncodeSummary(v);
    if (has("count.ms.10000"))
        std::printf("CountImages: %.1f ms for 10,000 files (1,000: %.1f ms; 3,000: %.1f ms; 10,000 take %.1fx the "
                    "time of 1,000)\n",
                    v["count.ms.10000"], v["count.ms.1000"], v["count.ms.3000"], v["count.growth"]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    returnLargeBuffersToTheSystem();  // as the program does
    if (argc < 2) {
        std::fprintf(stderr, "usage: fotomaru_bench scene|encode|pipeline|race|sizecheck|count [options]\n");
        return 2;
    }
    const std::string what = argv[1];
    // Parsing starts at index 2, behind the program's name and the name of the part.
    const Args a = parseArgs(argc, argv, 2);
    if (what == "count") {
        // The real main window, off screen: CountImages fills its list.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The platform variable has to be set before this line, because QApplication loads its
        // platform plugin while it is being constructed. A real application object is needed here
        // since the main window is made of widgets.
        QApplication app(argc, argv);
        return runCount(a);
    }
    // A core application loads no platform plugin, so Qt opens no display connection of its own in
    // these parts.
    QCoreApplication app(argc, argv);
    // An exception from a part becomes one message with the part's name and exit code 1, so a
    // calling script sees an ordinary failure and not an abort.
    try {
        if (what == "summary")
            return runSummary(a);
        if (what == "scene")
            return runScene(a);
        if (what == "encode")
            return runEncode(a);
        if (what == "pipeline")
            return runPipeline(a);
        if (what == "race")
            return runRace(a);
        if (what == "sizecheck")
            return runSizeCheck(a);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", what.c_str(), e.what());
        return 1;
    }
    // Each known name returns from inside the try block, so this point is reached only by a name
    // that matched none. Like other wrong usage it ends with 2, while 1 stands for a part that
    // failed.
    std::fprintf(stderr, "unknown part: %s\n", what.c_str());
    return 2;
}
