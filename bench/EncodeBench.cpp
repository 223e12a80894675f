// fotomaru_bench encode: the image encoders in memory, on the benchmark's
// pictures, against libpng's own level-7 PNG of the same pixels and against
// the zlib strip encoder (the encoder before libdeflate), turns interleaved.
#include "EncodeBench.h"
#include "Scene.h"
#include "Stats.h"

#include "capture/DeflateBlockWalker.h"
#include "capture/ImageEncoders.h"
#include "capture/LibpngReference.h"
#include "capture/PngFilteredRows.h"
#include "capture/PngStrips.h"
#include "capture/LandscapePicture.h"
#include "capture/ScenePictures.h"
#include "capture/TestPictures.h"

#include <QString>

#include <libdeflate.h>

#include <cstdio>
#include <functional>
#include <map>
#include <thread>

using Stats::figure;
using Stats::median;
using Stats::nowMs;

namespace {

// The name ends up in every figure key of this picture, so printEncodeSummary finds a scene only
// under the exact name given here.
struct Picture {
    std::string name;
    QImage image;
};

std::vector<Picture> pictures(const Args& a) {
    const QSize size = parseSize(a.get("size"), QSize(3840, 2160));
    const int w = size.width(), h = size.height();
    std::vector<Picture> all;
    // A file given with --image takes the place of all painted scenes, and --size and --scene then
    // have no effect. The conversion to RGB32 gives the encoders one pixel format whatever the
    // file holds.
    if (!a.get("image").empty()) {
        all.push_back({"file", QImage(QString::fromStdString(a.get("image"))).convertToFormat(QImage::Format_RGB32)});
        return all;
    }
    const std::string only = a.get("scene", "photo,grainy,game,text");
    const auto wanted = [&](const std::string& name) {
        if (only == "all")
            return true;
        for (size_t at = 0; at <= only.size();) {
            const size_t comma = std::min(only.find(',', at), only.size());
            // Compares a whole part between commas, not a substring, so "test-photo" does not also
            // select "photo". With "grainy,game" the parts are characters 0 to 5 and 7 to 10.
            if (only.compare(at, comma - at, name) == 0)
                return true;
            at = comma + 1;
        }
        return false;
    };
    if (wanted("photo"))
        all.push_back({"photo", makeBackground(w, h)});
    if (wanted("grainy"))
        all.push_back({"grainy", ScenePictures::grainy(w, h)});
    if (wanted("game"))
        all.push_back({"game", ScenePictures::game(w, h)});
    if (wanted("text"))
        all.push_back({"text", ScenePictures::text(w, h)});
    // The encoder tests' pictures, at the benchmark's size.
    if (wanted("test-screen"))
        all.push_back({"test-screen", TestPictures::screenLike(w, h)});
    if (wanted("test-photo"))
        all.push_back({"test-photo", TestPictures::photoLike(w, h)});
    if (wanted("test-noise"))
        all.push_back({"test-noise", TestPictures::noise(w, h)});
    return all;
}

// One contender in the comparison. measure adds one entry to `times` and to `cpu` on each run, at
// the same index, while `bytes` holds the size from the latest run.
struct Way {
    std::string name;
    std::function<QByteArray(const QImage&)> encode;
    std::vector<double> times{}, cpu{};
    qsizetype bytes = 0;
};

PngEncodeOptions split(int strips, int threads) {
    PngEncodeOptions o;
    o.strips = strips;
    o.threads = threads;
    return o;
}

// The encoders to compare. By default: the shipped encoder on the machine's
// cores and on one thread, the zlib strip encoder alike, JPEG. --levels and
// --strips add libdeflate at those levels and strip counts (0: the encoder's
// own choice; 1: one call on the whole image, up to the strip size libdeflate is
// held to), each on every --threads count.
std::vector<Way> ways(const Args& a) {
    // hardware_concurrency may return 0 when the count is not known, hence the floor of 1.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const std::vector<int> threads = a.getInts("threads", {cores, 1});
    std::vector<Way> list;
    // This has to stay the first entry: measure takes the front of the list as the base for the
    // size ratios.
    list.push_back({"libpng-7", [](const QImage& i) { return LibpngReference::encode(i, 7); }});
    for (int t : threads) {
        // The "-t" ending is more than a label. measure cuts it off again to find the zlib entry
        // with the same thread count, and printEncodeSummary builds the same names to look its
        // figures up.
        const std::string on = "-t" + std::to_string(t);
        list.push_back({"png-7" + on, [t](const QImage& i) { return encodePng(i, split(0, t)); }});
        list.push_back({"zlib-7" + on, [t](const QImage& i) {
                            return encodePngWith(i, split(0, t), PngDeflater::Zlib);
                        }});
    }
    // Without --levels the outer list is empty and nothing is added here. Levels 4,6 with strips
    // 0,8 and threads 2,1 add 2 x 2 x 2 = 8 entries, from ld4-s0-t2 to ld6-s8-t1.
    for (int level : a.getInts("levels", {}))
        for (int strips : a.getInts("strips", {0}))
            for (int t : threads) {
                const std::string name = "ld" + std::to_string(level) + "-s" + std::to_string(strips) + "-t" +
                                         std::to_string(t);
                // Captured by value, because the function is called from measure long after these
                // loop variables are gone.
                list.push_back({name, [=](const QImage& i) {
                                    return encodePngWith(i, split(strips, t), PngDeflater::Libdeflate, level);
                                }});
            }
    if (a.get("jpeg", "yes") == "yes") {
        list.push_back({"jpeg-90", [](const QImage& i) { return encodeJpeg(i, 90); }});
        // Here "-t1" comes from asking for a single strip, not from a thread option.
        list.push_back({"jpeg-90-t1", [](const QImage& i) {
                            JpegEncodeOptions o;
                            o.strips = 1;
                            return encodeJpeg(i, o);
                        }});
    }
    const std::string only = a.get("only");
    // Keeps the names that begin with the given text: "zlib" leaves zlib-7-t8 and zlib-7-t1 on
    // eight cores. libpng-7 survives any filter because the size column divides by its bytes.
    if (!only.empty())
        std::erase_if(list, [&](const Way& w) { return w.name.rfind(only, 0) != 0 && w.name != "libpng-7"; });
    return list;
}

// The pointer goes into `list` itself, so it holds only while the list is not changed. It is null
// when --only has removed the name or it was never added.
const Way* find(const std::vector<Way>& list, const std::string& name) {
    for (const Way& w : list)
        if (w.name == name)
            return &w;
    return nullptr;
}

// What the block walker costs: one walk over the whole picture compressed in
// one piece (the strips together take about as long, spread over the cores).
void walkerCost(const Picture& picture, const std::string& tag, int runs) {
    const QImage& image = picture.image;
    std::vector<uint8_t> filtered(pngFilteredSize(image, 0, image.height()));
    PngFilteredRows(image).filterRows(0, image.height(), filtered.data());
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(7);
    // The buffer starts at libdeflate's upper bound for this input, so the compressed data is sure
    // to fit. The resize that follows cuts it to the length really written, and the walker then
    // sees the stream alone with no spare bytes after it.
    std::vector<uint8_t> stream(libdeflate_deflate_compress_bound(compressor, filtered.size()));
    stream.resize(libdeflate_deflate_compress(compressor, filtered.data(), filtered.size(), stream.data(), stream.size()));
    libdeflate_free_compressor(compressor);
    std::vector<double> times;
    bool found = true;
    for (int r = 0; r < runs; ++r) {
        const double t0 = nowMs();
        found = found && DeflateBlockWalker::findFinalBlock(stream.data(), stream.size()).has_value();
        times.push_back(nowMs() - t0);
    }
    std::printf("  block walker over the whole picture at libdeflate level 7 (%.2f MB): %.1f ms%s\n",
                double(stream.size()) / 1e6, median(times), found ? "" : ", NOT FOUND");
    figure("encode.walker.ms." + tag, median(times));
}

void measure(const Picture& picture, const Args& a) {
    const int runs = a.getInt("runs", 5);
    // For example "photo.3840x2160", the tail of every figure key printed for this picture.
    const std::string tag = picture.name + "." + sizeTag(picture.image.size());
    std::vector<Way> list = ways(a);
    std::printf("encode %s: %d runs each, turns interleaved; medians\n", tag.c_str(), runs);
    // The runs are the outer loop, so each encoder takes one turn before any takes its second. A
    // slow stretch of the machine then falls on all of them rather than on one encoder's whole
    // series.
    for (int r = 0; r < runs; ++r)
        for (Way& w : list) {
            // The CPU clock covers all threads of the process, so an encoder on several threads
            // can show more CPU time than wall time.
            const double c0 = Stats::cpuMs(), t0 = nowMs();
            const QByteArray bytes = w.encode(picture.image);
            w.times.push_back(nowMs() - t0);
            w.cpu.push_back(Stats::cpuMs() - c0);
            w.bytes = bytes.size();
        }
    const Way& libpng = list.front();
    // Against the zlib strip encoder on the same number of threads.
    const auto zlibPeer = [&](const Way& w) {
        // "png-7-t8" has its last "-t" at 5, which gives "-t8" and so "zlib-7-t8". The name must
        // contain "-t", since substr throws when rfind finds nothing.
        const std::string threads = w.name.substr(w.name.rfind("-t"));
        return find(list, "zlib-7" + threads);
    };
    std::printf("  %-16s %9s %7s %9s %11s %9s %9s %9s\n", "encoder", "wall ms", "spread", "CPU ms", "bytes",
                "/libpng7", "wall/zlib", "CPU/zlib");
    for (const Way& w : list) {
        // The libpng and JPEG entries are kept away from zlibPeer: "libpng-7" and "jpeg-90" have
        // no thread ending, and JPEG against a PNG encoder would be no comparison. Without a peer
        // the two zlib columns stay blank.
        const Way* peer = w.name.rfind("jpeg", 0) == 0 || w.name == "libpng-7" ? nullptr : zlibPeer(w);
        std::printf("  %-16s %9.1f %6.0f%% %9.1f %11lld %8.4fx", w.name.c_str(), median(w.times),
                    Stats::spreadPercent(w.times), median(w.cpu), (long long)w.bytes,
                    double(w.bytes) / double(libpng.bytes));
        if (peer)
            std::printf(" %8.2fx %8.2fx", median(w.times) / median(peer->times), median(w.cpu) / median(peer->cpu));
        std::printf("\n");
        // The key reads like "encode.png-7-t8.ms.photo.3840x2160". printEncodeSummary puts
        // together the same text, so a change of the order or the dots has to be made in both
        // places.
        figure("encode." + w.name + ".ms." + tag, median(w.times));
        figure("encode." + w.name + ".cpums." + tag, median(w.cpu));
        figure("encode." + w.name + ".bytes." + tag, double(w.bytes));
    }

    // Where the PNG time goes: the rows' conversion and filter choice alone.
    std::vector<double> filterTimes;
    // One filter byte and three colour bytes per pixel: 11521 bytes for a row of 3840. Every row
    // overwrites the one before, as only the time is wanted.
    std::vector<uint8_t> rows(size_t(picture.image.width()) * 3 + 1);
    for (int r = 0; r < runs; ++r) {
        const double t0 = nowMs();
        // Built anew in each run and inside the timed stretch, so its set-up counts as part of the
        // filtering.
        PngFilteredRows filtered(picture.image);
        filtered.startAt(0);
        for (int y = 0; y < picture.image.height(); ++y)
            filtered.filterInto(y, rows.data());
        filterTimes.push_back(nowMs() - t0);
    }
    std::printf("  rows converted and filtered (one thread): %.1f ms\n", median(filterTimes));
    figure("encode.filter-t1.ms." + tag, median(filterTimes));
    walkerCost(picture, tag, runs);
}

}  // namespace

int runEncode(const Args& a) {
    const QString save = QString::fromStdString(a.get("save"));
    for (const Picture& picture : pictures(a)) {
        // Written before measure starts, so the saving is outside all the timings.
        if (!save.isEmpty())  // for a look at the pictures
            picture.image.save(save + QLatin1Char('/') + QString::fromStdString(picture.name) + QStringLiteral(".png"));
        measure(picture, a);
    }
    return 0;
}

void printEncodeSummary(const std::map<std::string, double>& v) {
    const auto at = [&](const std::string& key) {
        // -1 marks a figure that was not read, which a real time or size cannot be.
        const auto it = v.find(key);
        return it == v.end() ? -1.0 : it->second;
    };
    bool header = false;
    for (const char* scene : {"photo", "grainy", "game", "text"}) {
        // Only figures taken at this size are summed up; a run with another --size prints its own
        // table but adds no row here.
        const std::string tag = std::string(scene) + ".3840x2160";
        // Counted afresh, so it must equal the thread count of the run that made the figures.
        // Figures from a run whose --threads left this count out are not found, and the scene is
        // skipped.
        const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
        const std::string many = "-t" + std::to_string(cores) + ".", one = "-t1.";
        const double ours = at("encode.png-7" + many + "ms." + tag), zlib = at("encode.zlib-7" + many + "ms." + tag);
        const double libpng = at("encode.libpng-7.bytes." + tag);
        // A scene needs both many-thread times and libpng's size to get its rows. Zero is refused
        // for libpng too, because it is the divisor of both size ratios.
        if (ours < 0 || zlib < 0 || libpng <= 0)
            continue;
        // The heading waits for the first scene that has figures, so a summary without encode
        // figures prints nothing at all.
        if (!header)
            std::printf("PNG encoders in memory, 3840x2160: libdeflate strips (shipped) against zlib strips (before)\n"
                        "  %-6s %21s %21s %16s %18s\n",
                        "", "ours: wall (CPU) ms", "zlib: wall (CPU) ms", "ours/zlib wall", "size / libpng 7");
        header = true;
        const double oursCpu = at("encode.png-7" + many + "cpums." + tag), zlibCpu = at("encode.zlib-7" + many + "cpums." + tag);
        std::printf("  %-6s %12.0f (%5.0f) %12.0f (%5.0f) %15.2fx %8.4fx/%.4fx\n", scene, ours, oursCpu, zlib, zlibCpu,
                    ours / zlib, at("encode.png-7" + many + "bytes." + tag) / libpng,
                    at("encode.zlib-7" + many + "bytes." + tag) / libpng);
        std::printf("  %-6s %12.0f (%5.0f) %12.0f (%5.0f) %15.2fx   (one thread)\n", "", at("encode.png-7" + one + "ms." + tag),
                    at("encode.png-7" + one + "cpums." + tag), at("encode.zlib-7" + one + "ms." + tag),
                    at("encode.zlib-7" + one + "cpums." + tag),
                    at("encode.png-7" + one + "ms." + tag) / at("encode.zlib-7" + one + "ms." + tag));
    }
    if (header)
        std::printf("\n");
}
