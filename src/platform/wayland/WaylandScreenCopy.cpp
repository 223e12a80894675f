/*
 * Copies monitors into shared memory through the wlroots screen-copy protocol and joins them into
 * one picture. connect() binds the compositor's globals, and listeners fill in each Output's size,
 * turn and logical place. grab() first refreshes that list, then requests a frame for each monitor
 * the area touches; the compositor describes a buffer, startCopy() makes it, and the frame's ready
 * or failed event ends that copy. Events are handled only inside roundtrip() and dispatchUntil(),
 * so the shared state needs no lock but changes during those calls.
 */
#include "platform/wayland/WaylandScreenCopy.h"

#include "platform/wayland/DesktopPicture.h"
#include "platform/wayland/WaylandConnection.h"

#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <list>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// One limit for all the monitors of a grab together, not for each.
constexpr int kCopyTimeoutMs = 5000;

// One monitor and the protocol objects that describe it. The listeners write to it through a raw
// pointer, so it must stay at one address while those objects exist.
struct Output {
    uint32_t globalName = 0;
    uint32_t version = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    // Invalid until the current mode arrives; its width and height are those before the monitor's
    // turn.
    QSize modeSize;
    int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    QPoint logicalPosition;
    QSize logicalSize;
    bool removed = false;

    ~Output() {
        if (xdgOutput)
            zxdg_output_v1_destroy(xdgOutput);
        // The release request exists only from a certain wl_output version on; for older ones just
        // the client's object is destroyed.
        if (output && version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(output);
        else if (output)
            wl_output_destroy(output);
    }
    // The odd transform values are the quarter turns, with or without a flip. Example: a 1920x1080
    // mode with transform 1 gives 1080x1920, while transform 2 (180 degrees) keeps 1920x1080.
    QSize pixelSize() const {
        // A monitor turned by 90 or 270 degrees shows its mode sideways.
        return transform % 2 ? modeSize.transposed() : modeSize;
    }
};

}  // namespace

struct WaylandScreenCopy::State {
    // Declared first and so destroyed last: the connection must outlast every object made from it.
    WaylandConnection wayland;
    wl_shm* shm = nullptr;
    zxdg_output_manager_v1* xdgOutputManager = nullptr;
    zwlr_screencopy_manager_v1* screencopy = nullptr;
    uint32_t screencopyVersion = 0;
    std::list<Output> outputs;  // stable addresses: listeners hold pointers

    ~State() {
        // Cleared by hand so that the monitors' objects go before the managers; the connection
        // closes after this body has run.
        outputs.clear();
        if (screencopy)
            zwlr_screencopy_manager_v1_destroy(screencopy);
        if (xdgOutputManager)
            zxdg_output_manager_v1_destroy(xdgOutputManager);
        if (shm)
            wl_shm_destroy(shm);
    }
    void addOutput(uint32_t name, uint32_t version);
    void watchLogicalPlace(Output& o);
    bool refresh();
    std::vector<DesktopPicture::LogicalMonitor> monitors() const;
};

namespace {

// --- wl_output and xdg-output: size, turn and logical place of each monitor ---

void outputGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t transform) {
    static_cast<Output*>(data)->transform = transform;
}
void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    // A compositor may also list modes that are not in use; those must not replace the current
    // size.
    if (flags & WL_OUTPUT_MODE_CURRENT)
        static_cast<Output*>(data)->modeSize = QSize(width, height);
}
// The empty handlers must stay: libwayland aborts when an event arrives whose listener entry is
// null.
void outputDone(void*, wl_output*) {}
void outputScale(void*, wl_output*, int32_t) {}
void outputName(void*, wl_output*, const char*) {}
void outputDescription(void*, wl_output*, const char*) {}
const wl_output_listener outputListener = {outputGeometry, outputMode, outputDone, outputScale,
                                           outputName, outputDescription};

void xdgPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    static_cast<Output*>(data)->logicalPosition = QPoint(x, y);
}
void xdgSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    static_cast<Output*>(data)->logicalSize = QSize(width, height);
}
void xdgDone(void*, zxdg_output_v1*) {}
void xdgName(void*, zxdg_output_v1*, const char*) {}
void xdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener xdgOutputListener = {xdgPosition, xdgSize, xdgDone, xdgName, xdgDescription};

// --- the registry ---

void registryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* s = static_cast<WaylandScreenCopy::State*>(data);
    const QByteArray iface(interface);
    if (iface == wl_output_interface.name) {
        s->addOutput(name, version);
    } else if (iface == wl_shm_interface.name && !s->shm) {
        s->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (iface == zxdg_output_manager_v1_interface.name && !s->xdgOutputManager) {
        s->xdgOutputManager = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, 3u)));
    } else if (iface == zwlr_screencopy_manager_v1_interface.name && !s->screencopy) {
        s->screencopyVersion = std::min(version, 3u);
        s->screencopy = static_cast<zwlr_screencopy_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, s->screencopyVersion));
    }
}
void registryGlobalRemove(void* data, wl_registry*, uint32_t name) {
    // Only marks the monitor. A grab in progress may hold a pointer to it, so refresh() erases it
    // later, before new copies are made.
    for (Output& o : static_cast<WaylandScreenCopy::State*>(data)->outputs)
        if (o.globalName == name)
            o.removed = true;
}
const wl_registry_listener registryListener = {registryGlobal, registryGlobalRemove};

// --- one monitor's copy into a shared-memory buffer ---

struct Copy {
    Output* output = nullptr;
    zwlr_screencopy_frame_v1* frame = nullptr;
    wl_buffer* buffer = nullptr;
    // mmap() reports failure as MAP_FAILED, not null, so that value also stands for "nothing
    // mapped" in the destructor.
    void* memory = MAP_FAILED;
    size_t length = 0;
    uint32_t format = 0;
    QSize size;
    int stride = 0;
    bool offered = false;     // a shared-memory buffer description arrived
    bool described = false;   // every buffer description arrived
    bool copying = false;
    bool ready = false;
    bool failed = false;
    bool upsideDown = false;
    QString error;

    ~Copy() {
        if (buffer)
            wl_buffer_destroy(buffer);
        if (memory != MAP_FAILED)
            ::munmap(memory, length);
        if (frame)
            zwlr_screencopy_frame_v1_destroy(frame);
    }
    bool finished() const { return ready || failed; }
};

// Stores the layout the compositor requires; the buffer made in startCopy() has to match it
// exactly. The stride is in bytes and may be larger than the width needs.
void frameBuffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height,
                 uint32_t stride) {
    auto* c = static_cast<Copy*>(data);
    c->format = format;
    c->size = QSize(int(width), int(height));
    c->stride = int(stride);
    c->offered = true;
}
void frameFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
    static_cast<Copy*>(data)->upsideDown = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
}
void frameReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
    static_cast<Copy*>(data)->ready = true;
}
void frameFailed(void* data, zwlr_screencopy_frame_v1*) {
    auto* c = static_cast<Copy*>(data);
    c->failed = true;
    c->error = QStringLiteral("the compositor could not copy the monitor");
}
void frameDamage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void frameDmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void frameBufferDone(void* data, zwlr_screencopy_frame_v1*) {
    static_cast<Copy*>(data)->described = true;
}
const zwlr_screencopy_frame_v1_listener frameListener = {frameBuffer, frameFlags,  frameReady,      frameFailed,
                                                         frameDamage, frameDmabuf, frameBufferDone};

// The wl_shm names describe a 32-bit little-endian word, so the bytes in memory run the other way:
// XRGB8888 is stored as B, G, R, X. An empty result means the format cannot be read here.
std::optional<DesktopPicture::PixelOrder> pixelOrderOf(uint32_t shmFormat) {
    switch (shmFormat) {
    case WL_SHM_FORMAT_XRGB8888: return DesktopPicture::PixelOrder::Bgrx;
    case WL_SHM_FORMAT_ARGB8888: return DesktopPicture::PixelOrder::Bgra;
    case WL_SHM_FORMAT_XBGR8888: return DesktopPicture::PixelOrder::Rgbx;
    case WL_SHM_FORMAT_ABGR8888: return DesktopPicture::PixelOrder::Rgba;
    default: return std::nullopt;
    }
}

// Makes the shared-memory buffer the compositor described and asks for the copy.
void startCopy(Copy& c, wl_shm* shm) {
    // Checked before any memory is made, and it lets grab() use the pixel order later without
    // testing it again.
    if (!pixelOrderOf(c.format)) {
        c.failed = true;
        c.error = QStringLiteral("the compositor offers an unsupported pixel format (0x%1)").arg(c.format, 0, 16);
        return;
    }
    // Whole rows including padding. Example: a stride of 7680 bytes and 1080 rows make 8294400
    // bytes.
    c.length = size_t(c.stride) * size_t(c.size.height());
    const int fd = ::memfd_create("fotomaru-screen-copy", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0 || ::ftruncate(fd, off_t(c.length)) != 0 ||
        (c.memory = ::mmap(nullptr, c.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)) == MAP_FAILED) {
        // A failure here counts as finished, so grab() does not wait for a frame event that would
        // never come.
        c.failed = true;
        c.error = QStringLiteral("no shared memory for the picture: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(c.length));
    c.buffer = wl_shm_pool_create_buffer(pool, 0, c.size.width(), c.size.height(), c.stride, c.format);
    // The pool and the descriptor can go at once: the buffer keeps the compositor's side of the
    // memory alive, and our own mapping does not depend on the descriptor.
    wl_shm_pool_destroy(pool);
    ::close(fd);
    zwlr_screencopy_frame_v1_copy(c.frame, c.buffer);
    // Keeps the wait in grab() from starting this copy again on its next check.
    c.copying = true;
}

}  // namespace

void WaylandScreenCopy::State::addOutput(uint32_t name, uint32_t version) {
    // The list never moves its elements, so the address given to the listener stays valid when
    // more monitors are added.
    Output& o = outputs.emplace_back();
    o.globalName = name;
    o.version = std::min(version, 4u);
    o.output = static_cast<wl_output*>(wl_registry_bind(wayland.registry(), name, &wl_output_interface, o.version));
    wl_output_add_listener(o.output, &outputListener, &o);
    watchLogicalPlace(o);
}

void WaylandScreenCopy::State::watchLogicalPlace(Output& o) {
    // Does nothing when the place is already watched or the manager has not been announced yet.
    // Globals come in any order, so refresh() calls this again for each monitor.
    if (o.xdgOutput || !xdgOutputManager)
        return;
    o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputManager, o.output);
    zxdg_output_v1_add_listener(o.xdgOutput, &xdgOutputListener, &o);
}

bool WaylandScreenCopy::State::refresh() {
    // Two round trips are needed. The first brings added and removed globals; the second brings
    // the answers to what was bound or requested after them, such as a new monitor's mode and
    // logical place.
    if (!wayland.roundtrip())
        return false;
    outputs.remove_if([](const Output& o) { return o.removed; });
    for (Output& o : outputs)
        watchLogicalPlace(o);
    return wayland.roundtrip();
}

// Keeps the order of the outputs list; grab() relies on this to match places to monitors by index.
std::vector<DesktopPicture::LogicalMonitor> WaylandScreenCopy::State::monitors() const {
    std::vector<DesktopPicture::LogicalMonitor> list;
    for (const Output& o : outputs) {
        // Without xdg-output the logical size is the pixel size, placed at 0,0.
        const QSize logical = o.logicalSize.isEmpty() ? o.pixelSize() : o.logicalSize;
        list.push_back({QRect(o.logicalPosition, logical), o.pixelSize()});
    }
    return list;
}

std::unique_ptr<WaylandScreenCopy> WaylandScreenCopy::connect(QString* error) {
    // On the heap because the registry listener keeps this address; handing the pointer on to the
    // new object does not move the State.
    auto state = std::make_unique<State>();
    if (!state->wayland.open(&registryListener, state.get(), error))
        return nullptr;
    if (!state->refresh()) {
        *error = QStringLiteral("the Wayland compositor closed the connection");
        return nullptr;
    }
    // Only meaningful after refresh(), which lets the registry announce its globals. The
    // xdg-output manager is not required, since monitors() can do without it.
    if (!state->screencopy || !state->shm) {
        *error = QStringLiteral("the Wayland compositor does not offer the screen-copy protocol");
        return nullptr;
    }
    return std::unique_ptr<WaylandScreenCopy>(new WaylandScreenCopy(std::move(state)));
}

WaylandScreenCopy::WaylandScreenCopy(std::unique_ptr<State> state) : state_(std::move(state)) {}
WaylandScreenCopy::~WaylandScreenCopy() = default;

QRect WaylandScreenCopy::desktopRect() {
    state_->refresh();
    return DesktopPicture::desktopRect(DesktopPicture::placeMonitors(state_->monitors()));
}

QImage WaylandScreenCopy::grab(const QRect& area, QString* error) {
    if (!state_->refresh()) {
        *error = QStringLiteral("the Wayland compositor closed the connection");
        return QImage();
    }
    // Fixed for the whole grab: monitors plugged in during the wait are added at the end of the
    // list, so the indexes used below still fit.
    const std::vector<QRect> places = DesktopPicture::placeMonitors(state_->monitors());
    if (area.isEmpty() || !DesktopPicture::desktopRect(places).intersects(area)) {
        *error = QStringLiteral("the area lies outside every monitor");
        return QImage();
    }

    // Every monitor in the area is asked at once, so they show one moment.
    std::list<Copy> copies;
    size_t index = 0;
    for (Output& o : state_->outputs) {
        // The index advances for skipped monitors too, which keeps places and outputs in step.
        const QRect place = places[index++];
        if (!place.intersects(area))
            continue;
        Copy& c = copies.emplace_back();
        c.output = &o;
        // The 0 leaves the mouse pointer out of the picture.
        c.frame = zwlr_screencopy_manager_v1_capture_output(state_->screencopy, 0, o.output);
        zwlr_screencopy_frame_v1_add_listener(c.frame, &frameListener, &c);
    }
    // Before version 3 no "buffer_done" comes: the shared-memory description is all.
    const bool waitsForDone = state_->screencopyVersion >= 3;
    // The condition also does work: it starts each copy once its buffer is described. The loop has
    // no early exit, so one slow monitor does not delay the start of the others.
    const bool done = state_->wayland.dispatchUntil(
        [&] {
            bool all = true;
            for (Copy& c : copies) {
                if (!c.copying && !c.failed && c.offered && (c.described || !waitsForDone))
                    startCopy(c, state_->shm);
                all = all && c.finished();
            }
            return all;
        },
        kCopyTimeoutMs);

    std::vector<DesktopPicture::MonitorPicture> pictures;
    index = 0;
    for (Copy& c : copies) {
        // One unfinished or failed monitor fails the whole grab, so no picture with a missing part
        // is returned.
        if (!c.finished()) {
            *error = done ? QStringLiteral("the Wayland compositor closed the connection")
                          : QStringLiteral("the compositor did not copy the monitor in time");
            return QImage();
        }
        if (c.failed) {
            *error = c.error;
            return QImage();
        }
        // Finds the monitor's position in the full list, because copies holds only the monitors
        // that the area touches.
        size_t at = 0;
        for (const Output& o : state_->outputs) {
            if (&o == c.output)
                break;
            ++at;
        }
        QImage image = DesktopPicture::opaqueImage(static_cast<const uchar*>(c.memory), c.size, c.stride,
                                                   *pixelOrderOf(c.format), c.upsideDown);
        // The rectangle takes its size from the copied image, not from the computed place. Braces
        // evaluate from left to right, so the size is read before the image is moved away.
        pictures.push_back({QRect(places[at].topLeft(), image.size()), std::move(image)});
    }
    return DesktopPicture::compose(pictures, area);
}
