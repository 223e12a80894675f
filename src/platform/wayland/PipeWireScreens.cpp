/*
 * Holds one PipeWire stream per monitor and makes desktop pictures from their newest frames.
 * Stream events run on PipeWire's own thread, note formats, frames and errors in ScreenStream and
 * signal the loop; the public methods run on the caller's thread, lock the loop and wait for those
 * signals. Both sides share State, and the loop's lock guards it. open() only starts the
 * connections: the monitors' sizes are known once each stream has agreed on a format. A grab then
 * resumes the streams, waits for a new frame from each, composes the picture and pauses them
 * again.
 */
#include "platform/wayland/PipeWireScreens.h"

#include "platform/wayland/DesktopPicture.h"
#include "platform/wayland/ScreenCastPicture.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <spa/utils/result.h>

#include <algorithm>
#include <functional>
#include <list>
#include <optional>
#include <unistd.h>

namespace {

// One monitor's stream and what its events have reported. PipeWire holds its address as callback
// data and links its listener hook, so it must not move; the std::list in State keeps it in place
// while more are added.
struct ScreenStream {
    PipeWireScreens::Stream info;
    pw_thread_loop* loop = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    spa_video_info_raw format{};
    bool negotiated = false;
    pw_buffer* held = nullptr;  // the newest frame
    bool fresh = false;         // held came after the press that waits for it
    bool wanted = false;        // a press waits for a frame: the stream runs
    uint64_t frames = 0;        // frames received since the stream was opened
    QString error;
};

// The formats that can be copied. onParamChanged() refuses the others before storing them, so
// grab() may dereference the result for a negotiated stream.
std::optional<DesktopPicture::PixelOrder> pixelOrderOf(spa_video_format format) {
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRx: return DesktopPicture::PixelOrder::Bgrx;
    case SPA_VIDEO_FORMAT_BGRA: return DesktopPicture::PixelOrder::Bgra;
    case SPA_VIDEO_FORMAT_RGBx: return DesktopPicture::PixelOrder::Rgbx;
    case SPA_VIDEO_FORMAT_RGBA: return DesktopPicture::PixelOrder::Rgba;
    default: return std::nullopt;
    }
}

// --- stream events (on the PipeWire thread, with the loop locked) ---

void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
    auto* s = static_cast<ScreenStream*>(data);
    if (state == PW_STREAM_STATE_ERROR) {
        s->error = QStringLiteral("the screen stream failed: %1").arg(QString::fromUtf8(error ? error : "unknown"));
        pw_thread_loop_signal(s->loop, false);
    } else if (state == PW_STREAM_STATE_UNCONNECTED && s->error.isEmpty()) {
        // Taken only when no error is noted yet, so the reason of a failure is not replaced by the
        // closing that follows it.
        s->error = QStringLiteral("the screen stream was closed");
        pw_thread_loop_signal(s->loop, false);
    }
}

void onParamChanged(void* data, uint32_t id, const spa_pod* param) {
    auto* s = static_cast<ScreenStream*>(data);
    // A null param means that the format was cleared; the last one stays in place.
    if (id != SPA_PARAM_Format || !param)
        return;
    spa_video_info_raw format{};
    if (spa_format_video_raw_parse(param, &format) < 0 || !pixelOrderOf(format.format)) {
        s->error = QStringLiteral("the screen stream offers no usable pixel format");
        pw_thread_loop_signal(s->loop, false);
        return;
    }
    s->format = format;
    s->negotiated = true;
    // Memory buffers only, enough of them that holding the newest one does
    // not stall the compositor.
    uint8_t bytes[256];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(bytes, sizeof bytes);
    // Asks for 4 buffers and accepts 3 to 16. The data types are a bit mask with one bit for each
    // accepted kind of memory.
    const spa_pod* buffers = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(4, 3, 16), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
    pw_stream_update_params(s->stream, &buffers, 1);
    pw_thread_loop_signal(s->loop, false);
}

void onRemoveBuffer(void* data, pw_buffer* buffer) {
    auto* s = static_cast<ScreenStream*>(data);
    // PipeWire is taking this buffer away: a pointer kept here would dangle, and grab() reads
    // through it.
    if (s->held == buffer)
        s->held = nullptr;
}

void onProcess(void* data) {
    auto* s = static_cast<ScreenStream*>(data);
    // Keep only the newest of the waiting frames.
    pw_buffer* newest = nullptr;
    // With frames A, B and C waiting, A and B go straight back to PipeWire and C is kept.
    while (pw_buffer* b = pw_stream_dequeue_buffer(s->stream)) {
        if (newest)
            pw_stream_queue_buffer(s->stream, newest);
        newest = b;
    }
    if (!newest)
        return;
    const spa_data& d = newest->buffer->datas[0];
    if (!d.data || !d.chunk || d.chunk->size == 0 || (d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED)) {
        pw_stream_queue_buffer(s->stream, newest);  // a frame without pixels (e.g. only the cursor moved)
        return;
    }
    // The older frame goes back only now that a usable one replaces it, so a frame without pixels
    // does not cost the one already held.
    if (s->held)
        pw_stream_queue_buffer(s->stream, s->held);
    s->held = newest;
    s->fresh = true;
    ++s->frames;
    // The first frame after connecting says the stream works; from then on
    // it runs only while a press waits.
    if (!s->wanted)
        pw_stream_set_active(s->stream, false);
    // Wakes a grab() that waits for this frame. With false, this thread goes on without waiting
    // for the woken one to accept.
    pw_thread_loop_signal(s->loop, false);
}

const pw_stream_events streamEvents = [] {
    // Zeroed first, so that events without a handler here stay null.
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = onStateChanged;
    e.param_changed = onParamChanged;
    e.remove_buffer = onRemoveBuffer;
    e.process = onProcess;
    return e;
}();

}  // namespace

// Everything PipeWire-related behind the public class. It stays at one address on the heap,
// because the core's listener is given a pointer to it.
struct PipeWireScreens::State {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    spa_hook coreListener{};
    QString coreError;
    std::list<ScreenStream> streams;
    // The last press's picture, written over by the next press of its size
    // once the caller has let it go: a new picture would be fresh memory,
    // which costs more than the copy itself (about 25 ms for 6 MB at the
    // first presses, under 1 ms into memory already in use).
    QImage lastPicture;

    // The order matters. Streams and core go first, under the lock, since the thread may still be
    // delivering events. The lock is released before stopping, because stopping waits for a thread
    // that needs it. The context goes once the thread has ended, and the loop it was built on goes
    // last. Each step tests for null because open() may give up halfway.
    ~State() {
        if (loop)
            pw_thread_loop_lock(loop);
        for (ScreenStream& s : streams)
            if (s.stream)
                pw_stream_destroy(s.stream);
        if (core)
            pw_core_disconnect(core);
        if (loop) {
            pw_thread_loop_unlock(loop);
            pw_thread_loop_stop(loop);
        }
        if (context)
            pw_context_destroy(context);
        if (loop)
            pw_thread_loop_destroy(loop);
    }

    QString failure() const {
        // A lost connection comes first, since it stops the streams as well and explains their
        // errors.
        if (!coreError.isEmpty())
            return coreError;
        for (const ScreenStream& s : streams)
            if (!s.error.isEmpty())
                return s.error;
        return QString();
    }
    // Waits (loop locked) until every stream is ready, one fails, or time is up.
    bool waitForEach(const std::function<bool(const ScreenStream&)>& ready, int waitMs) {
        const auto allReady = [&] { return std::all_of(streams.begin(), streams.end(), ready); };
        timespec deadline{};
        // A fixed point in time, not a span: signals that wake the wait early do not lengthen it.
        // The wait gives up the lock while it sleeps, which lets the events run.
        pw_thread_loop_get_time(loop, &deadline, int64_t(waitMs) * SPA_NSEC_PER_MSEC);
        while (!allReady() && failure().isEmpty())
            if (pw_thread_loop_timed_wait_full(loop, &deadline) != 0)
                break;
        // Readiness decides, not the way the loop ended: streams that are all ready count even if
        // an error was noted too. An empty list is ready at once.
        return allReady();
    }
    // Starts or pauses every stream (loop locked). A paused stream asks the
    // compositor for nothing: it stops copying the screen for us. Started,
    // the frames held from before are let go, so the picture of a press is
    // always one made after it.
    void setActive(bool active) {
        for (ScreenStream& s : streams) {
            if (active) {
                if (s.held)
                    pw_stream_queue_buffer(s.stream, s.held);
                s.held = nullptr;
                s.fresh = false;
            }
            // While this is set, onProcess() does not pause a stream after its first frame, so
            // frames keep coming until the slowest monitor has delivered.
            s.wanted = active;
            pw_stream_set_active(s.stream, active);
        }
    }
    std::vector<QRect> places() const {
        std::vector<DesktopPicture::LogicalMonitor> monitors;
        // Built in the order of the list, so that places()[i] belongs to the i-th stream; grab()
        // pairs them by that index.
        for (const ScreenStream& s : streams)
            monitors.push_back({s.info.logical, QSize(int(s.format.size.width), int(s.format.size.height))});
        return DesktopPicture::placeMonitors(monitors);
    }
};

namespace {
void onCoreError(void* data, uint32_t id, int, int res, const char* message) {
    auto* state = static_cast<PipeWireScreens::State*>(data);
    // Only an error on the core itself is taken as the end of the connection. It is not cleared
    // again, so a later wait that is not already satisfied fails at once with this reason.
    if (id == PW_ID_CORE) {
        state->coreError = QStringLiteral("PipeWire closed the connection: %1 (%2)")
                               .arg(QString::fromUtf8(message ? message : ""), QString::fromUtf8(spa_strerror(res)));
        pw_thread_loop_signal(state->loop, false);
    }
}
const pw_core_events coreEvents = [] {
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.error = onCoreError;
    return e;
}();
}  // namespace

std::unique_ptr<PipeWireScreens> PipeWireScreens::open(int remoteFd, const std::vector<Stream>& streams,
                                                       QString* error) {
    // A function-local static runs its initialiser once per process, even when several threads get
    // here together.
    static const bool initialised = [] {
        pw_init(nullptr, nullptr);
        return true;
    }();
    Q_UNUSED(initialised);

    auto state = std::make_unique<State>();
    state->loop = pw_thread_loop_new("fotomaru-screens", nullptr);
    state->context = state->loop ? pw_context_new(pw_thread_loop_get_loop(state->loop), nullptr, 0) : nullptr;
    // A loop that could not be made leaves the context null, so one test covers both. The
    // descriptor has not been handed over yet and has to be closed here.
    if (!state->context || pw_thread_loop_start(state->loop) < 0) {
        ::close(remoteFd);
        *error = QStringLiteral("cannot start PipeWire");
        return nullptr;
    }
    // The thread is running from here on: the lock keeps events out until core and streams are set
    // up.
    pw_thread_loop_lock(state->loop);
    state->core = pw_context_connect_fd(state->context, remoteFd, nullptr, 0);  // takes the descriptor
    if (!state->core) {
        // Unlocked before returning, as on the later failures: the return destroys state, whose
        // destructor stops the thread and needs the lock free for that.
        pw_thread_loop_unlock(state->loop);
        *error = QStringLiteral("cannot connect to PipeWire through the portal's remote");
        return nullptr;
    }
    pw_core_add_listener(state->core, &state->coreListener, &coreEvents, state.get());

    const spa_rectangle minSize = SPA_RECTANGLE(1, 1), maxSize = SPA_RECTANGLE(16384, 16384),
                        defaultSize = SPA_RECTANGLE(1920, 1080);
    // The minimum rate of 0/1 also admits streams of variable rate.
    const spa_fraction minRate = SPA_FRACTION(0, 1), maxRate = SPA_FRACTION(1000, 1), defaultRate = SPA_FRACTION(30, 1);
    for (const Stream& info : streams) {
        ScreenStream& s = state->streams.emplace_back();
        s.info = info;
        s.loop = state->loop;
        s.stream = pw_stream_new(state->core, "fotomaru-screen",
                                 pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                   PW_KEY_MEDIA_ROLE, "Screen", nullptr));
        if (!s.stream) {
            pw_thread_loop_unlock(state->loop);
            *error = QStringLiteral("cannot make a PipeWire stream");
            return nullptr;
        }
        pw_stream_add_listener(s.stream, &s.listener, &streamEvents, &s);
        uint8_t bytes[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(bytes, sizeof bytes);
        // The enum choice lists its default first and then the alternatives, hence 5 values for 4
        // formats. They are the same four that pixelOrderOf() knows, so a new format has to be
        // added in both places.
        const spa_pod* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
            SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
            SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                                   SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
            SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &minSize, &maxSize),
            SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &minRate, &maxRate)));
        // Success means only that connecting has begun; format and frames arrive later as events.
        // MAP_BUFFERS has PipeWire map the memory, which gives onProcess() and grab() a data
        // pointer to read.
        const int rc = pw_stream_connect(
            s.stream, PW_DIRECTION_INPUT, info.nodeId,
            pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), &format, 1);
        if (rc < 0) {
            pw_thread_loop_unlock(state->loop);
            *error = QStringLiteral("cannot connect to the screen stream %1: %2")
                         .arg(info.nodeId)
                         .arg(QString::fromUtf8(spa_strerror(rc)));
            return nullptr;
        }
    }
    pw_thread_loop_unlock(state->loop);
    return std::unique_ptr<PipeWireScreens>(new PipeWireScreens(std::move(state)));
}

PipeWireScreens::PipeWireScreens(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here, where State is a complete type, as unique_ptr needs in order to delete it.
PipeWireScreens::~PipeWireScreens() = default;

QRect PipeWireScreens::desktopRect(int waitMs) {
    pw_thread_loop_lock(state_->loop);
    // A format is enough here, no frame is needed. On failure or timeout the result is an empty
    // rectangle.
    const bool known = state_->waitForEach([](const ScreenStream& s) { return s.negotiated; }, waitMs);
    const QRect rect = known ? DesktopPicture::desktopRect(state_->places()) : QRect();
    pw_thread_loop_unlock(state_->loop);
    return rect;
}

uint64_t PipeWireScreens::framesReceived() {
    pw_thread_loop_lock(state_->loop);
    uint64_t frames = 0;
    // The sum over the monitors since open(); frames without pixels are not counted.
    for (const ScreenStream& s : state_->streams)
        frames += s.frames;
    pw_thread_loop_unlock(state_->loop);
    return frames;
}

QImage PipeWireScreens::grab(const QRect& area, int waitMs, QString* error) {
    pw_thread_loop_lock(state_->loop);
    // The streams run only for the press: paused again on every way out.
    state_->setActive(true);
    // Declared right after the lock is taken, so each return below pauses the streams and then
    // unlocks, in that order. The returned image is already made by then.
    struct PauseAfter {
        State* state;
        ~PauseAfter() {
            state->setActive(false);
            pw_thread_loop_unlock(state->loop);
        }
    } pauseAfter{state_.get()};
    // Waits for each monitor, even those outside the area. held is tested beside fresh because
    // onRemoveBuffer() can take the frame away and leave fresh set.
    const bool framesHere =
        state_->waitForEach([](const ScreenStream& s) { return s.held != nullptr && s.fresh; }, waitMs);
    if (!framesHere) {
        const QString failure = state_->failure();
        *error = failure.isEmpty() ? QStringLiteral("no picture came from the screen stream in time") : failure;
        return QImage();
    }
    const std::vector<QRect> places = state_->places();
    std::vector<ScreenCastPicture::Frame> frames;
    size_t index = 0;
    for (const ScreenStream& s : state_->streams) {
        const QRect place = places[index++];
        if (!place.intersects(area))
            continue;
        const spa_data& d = s.held->buffer->datas[0];
        // A stride that is not positive is replaced by tightly packed rows: 7680 bytes for a width
        // of 1920.
        const int stride = d.chunk->stride > 0 ? d.chunk->stride : place.width() * 4;
        // The offset is wrapped into the buffer; the lower bound of 1 avoids a division by zero
        // when maxsize is 0.
        const uint32_t offset = d.chunk->offset % std::max<uint32_t>(d.maxsize, 1);
        // Worked out in 64 bits, so that the product cannot overflow. A 1920x1080 frame with
        // stride 7680 and offset 0 needs 8294400 bytes.
        if (stride < place.width() * 4 || qint64(offset) + qint64(stride) * place.height() > qint64(d.maxsize)) {
            *error = QStringLiteral("the screen stream sent a frame smaller than its size");
            return QImage();
        }
        // Points into PipeWire's own buffer without a copy. It stays valid because the loop is
        // locked until the picture is made.
        frames.push_back({place, static_cast<const uchar*>(d.data) + offset, stride, *pixelOrderOf(s.format.format)});
    }
    // Frames came, but none of the monitors touches the area.
    if (frames.empty()) {
        *error = QStringLiteral("the area lies outside every monitor");
        return QImage();
    }
    // Straight from the held frames into the picture, while they are held.
    QImage picture = ScreenCastPicture::compose(frames, area, std::move(state_->lastPicture));
    // Shares its pixels with the returned image through QImage's reference count; nothing is
    // copied here.
    state_->lastPicture = picture;
    return picture;
}
