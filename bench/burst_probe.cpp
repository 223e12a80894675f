// The burst probe: measures, from outside the program, how long after each
// hotkey press a capture's picture was grabbed.
//
//   burst_probe --dir DIR --pid PID [--presses 5] [--gap 120] [--tag T] [--place X,Y,W,H] [--timeout 180]
//               [--warmup 1] [--quiet 1000]
//
// A small window (no window manager, always on top) changes its colour every
// millisecond or two, one colour per step (the colour's 24 bits are the step's
// number), and logs when each step was sent to the X server and when the
// server had done it. Between the steps, on the same connection, the probe
// presses the whole-desktop hotkey (PrtSc, through XTEST) at fixed moments.
// Once DIR holds one picture per press, the colour at the window's place in
// each picture tells which step was on the screen at its grab, and so the
// moment of the grab to within one step. Pictures are taken in press order:
// the n-th file by name belongs to the n-th press. The probe also reports the
// program's peak memory above what it held before the burst (PID's VmHWM
// against its VmRSS at the start, each with the shared memory it holds but
// has not read; start the program fresh for this). With
// --warmup 1 one press comes first, unmeasured: a program's very first grab
// also makes its shared-memory segment, which the burst then finds made; the
// idle memory is taken after it; without it the burst comes to a program
// left alone since it started, as a player's would.
//
// The same window stands for a game: each of its steps is a draw confirmed
// by a round trip, as a game's frame is, so the longest time between two
// steps done is the longest the X server (or the processors) held it up. It
// is taken over --quiet milliseconds of drawing before the first press, and
// from the first press until the last picture is written (the grabs, the
// program's own work on the server, the encoding and writing).
//
// With --presses 0 the window only draws, for --quiet milliseconds, beside
// the program left alone: the longest wait the machine itself gives it in a
// time as long as a burst's (on a virtual machine a processor that has
// halted can take more than a frame to be run again).
//
// Prints one line per press and "FIGURE burst.<what>.<tag> value" lines.
#include "Args.h"
#include "SharedMemorySampler.h"
#include "Stats.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr xcb_keysym_t kPrintKeysym = 0xff61;
constexpr double kFrameMs = 1000.0 / 60;

// Waits until the server has handled every request sent so far.
void sync(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

struct Step {
    double sentMs = 0;  // the colour change was sent
    double doneMs = 0;  // the server had done it
};

int picturesIn(const QString& dir) {
    return int(QDir(dir).entryList({QStringLiteral("*.png")}, QDir::Files).size());
}

}  // namespace

int main(int argc, char** argv) {
    const Args a = parseArgs(argc, argv, 1);
    const QString dir = QString::fromStdString(a.get("dir"));
    const QByteArray pid = QByteArray::fromStdString(a.get("pid"));
    const int presses = a.getInt("presses", 5);
    const double gapMs = a.getInt("gap", 120);
    const int timeoutS = a.getInt("timeout", 180);
    const double quietMs = a.getInt("quiet", 1000);
    const std::string tag = a.get("tag", "burst");
    int x = 8, y = 8, w = 24, h = 24;
    if (const std::string place = a.get("place"); !place.empty())
        std::sscanf(place.c_str(), "%d,%d,%d,%d", &x, &y, &w, &h);
    if (dir.isEmpty()) {
        std::fprintf(stderr, "burst_probe: --dir is needed\n");
        return 2;
    }

    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "burst_probe: no X display\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    xcb_screen_t* screen = it.data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {0, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(x), int16_t(y), uint16_t(w), uint16_t(h),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    sync(c);

    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(symbols, kPrintKeysym),
                                                              &std::free);
    if (!codes || codes.get()[0] == XCB_NO_SYMBOL) {
        std::fprintf(stderr, "burst_probe: no key gives Print\n");
        return 1;
    }
    const xcb_keycode_t print = codes.get()[0];

    const auto press = [&] {
        xcb_test_fake_input(c, XCB_KEY_PRESS, print, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, print, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync(c);
    };
    if (a.getInt("warmup", 0) > 0) {
        const int had = picturesIn(dir);
        press();
        for (int waited = 0; picturesIn(dir) == had; waited += 20) {
            if (waited > timeoutS * 1000) {
                std::fprintf(stderr, "burst_probe: the warm-up press left no picture\n");
                return 1;
            }
            usleep(20 * 1000);
        }
        usleep(500 * 1000);  // its list refresh is over
    }
    const long idleKb = pid.isEmpty() ? -1 : Stats::statusKb("VmRSS", pid) + Stats::untouchedSharedKb(pid);
    // Seldom: a spare segment lives for the hundreds of milliseconds a 4K PNG
    // takes, and the sampling should not slow the burst it watches.
    std::optional<Stats::SharedMemorySampler> shared;
    if (!pid.isEmpty() && presses > 0)
        shared.emplace(pid, 50);
    const int before = picturesIn(dir);
    std::vector<Step> steps(1);
    std::vector<double> pressMs;
    const double start = Stats::nowMs() + quietMs;
    double lastCount = 0;
    for (uint32_t step = 1;; ++step) {
        const uint32_t colour[] = {step & 0xffffffu};
        Step s;
        s.sentMs = Stats::nowMs();
        xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXEL, colour);
        xcb_clear_area(c, 0, window, 0, 0, 0, 0);
        sync(c);
        s.doneMs = Stats::nowMs();
        steps.push_back(s);
        if (int(pressMs.size()) < presses && s.doneMs >= start + gapMs * double(pressMs.size())) {
            pressMs.push_back(Stats::nowMs());
            press();
        }
        if (presses == 0) {
            if (s.doneMs >= start)
                break;
        } else if (int(pressMs.size()) == presses && s.doneMs - lastCount > 50) {
            // Every picture grabbed has been written once all are in the folder.
            lastCount = s.doneMs;
            if (picturesIn(dir) - before >= presses)
                break;
            if (s.doneMs - start > timeoutS * 1000.0) {
                std::fprintf(stderr, "burst_probe: only %d of %d pictures after %d s\n", picturesIn(dir) - before,
                             presses, timeoutS);
                return 1;
            }
        }
        usleep(1000);
    }
    // The game's view: the longest wait between two draws, before the first
    // press and from it to the last picture written, and how many waits
    // during it were longer than a 60 Hz frame.
    double stallBefore = 0, stallDuring = 0;
    int framesMissed = 0, framesMissedBefore = 0;
    for (size_t i = 2; i < steps.size(); ++i) {
        const double wait = steps[i].doneMs - steps[i - 1].doneMs;
        if (pressMs.empty() || steps[i].doneMs <= pressMs.front()) {
            stallBefore = std::max(stallBefore, wait);
            framesMissedBefore += wait > kFrameMs ? 1 : 0;
        } else {
            stallDuring = std::max(stallDuring, wait);
            framesMissed += wait > kFrameMs ? 1 : 0;
        }
    }
    // Shared memory the server filled but the program has not read (a spare
    // grab segment) added to the RSS peak: an upper bound of what it held.
    const long peakKb = shared ? Stats::statusKb("VmHWM", pid) + shared->stop() : -1;
    xcb_key_symbols_free(symbols);
    xcb_disconnect(c);
    if (presses == 0) {
        std::printf("drawing window alone beside the idle program %s: longest wait %.1f ms in %.0f s (%d waits "
                    "longer than a 60 Hz frame)\n",
                    tag.c_str(), stallBefore, quietMs / 1000, framesMissedBefore);
        Stats::figure("burst.stall.alone." + tag, stallBefore);
        Stats::figure("burst.frames-missed.alone." + tag, framesMissedBefore);
        return 0;
    }

    // The newest files are this burst's, in press order by name.
    QStringList files = QDir(dir).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    files = files.mid(files.size() - presses);
    std::vector<double> upper;
    std::printf("burst %s: %d presses %.0f ms apart\n", tag.c_str(), presses, gapMs);
    for (int i = 0; i < presses; ++i) {
        const QImage picture(dir + QLatin1Char('/') + files[i]);
        const uint32_t step = picture.isNull() ? 0 : (picture.pixel(x + w / 2, y + h / 2) & 0xffffffu);
        if (step == 0 || step + 1 >= steps.size()) {
            std::fprintf(stderr, "burst_probe: %s does not show the probe's window\n", qPrintable(files[i]));
            return 1;
        }
        // Shown from when its step was sent until the next step was done.
        const double earliest = steps[step].sentMs - pressMs[size_t(i)];
        const double latest = steps[step + 1].doneMs - pressMs[size_t(i)];
        upper.push_back(latest);
        std::printf("  press %d -> grab: %.1f to %.1f ms  (%s)\n", i + 1, std::max(0.0, earliest), latest,
                    qPrintable(files[i]));
    }
    const double maxMs = *std::max_element(upper.begin(), upper.end());
    const double peakMb = idleKb > 0 && peakKb > 0 ? double(peakKb - idleKb) / 1024 : -1;
    std::printf("  press -> grab, at most: median %.1f ms, max %.1f ms; peak memory %.1f MB above idle (%.1f MB)\n",
                Stats::median(upper), maxMs, peakMb, double(idleKb) / 1024);
    std::printf("  drawing window held up at most %.1f ms before the first press, %.1f ms from it to the last "
                "picture written (%d waits longer than a 60 Hz frame)\n",
                stallBefore, stallDuring, framesMissed);
    Stats::figure("burst.grab.median." + tag, Stats::median(upper));
    Stats::figure("burst.grab.max." + tag, maxMs);
    Stats::figure("burst.stall.before." + tag, stallBefore);
    Stats::figure("burst.stall.during." + tag, stallDuring);
    Stats::figure("burst.frames-missed." + tag, framesMissed);
    if (peakMb >= 0)
        Stats::figure("burst.peakmb." + tag, peakMb);
    if (idleKb > 0)
        Stats::figure("burst.idlemb." + tag, double(idleKb) / 1024);
    return 0;
}
