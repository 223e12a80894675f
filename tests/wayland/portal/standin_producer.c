/* One monitor of the stand-in desktop (scripts/portal-standin.py): a PipeWire
 * video source that behaves as a compositor's screen cast does. It streams
 * only while a consumer's stream is streaming: paused or without a consumer it
 * makes no frames, and when the stream starts streaming again it sends a frame
 * at once (as a compositor records the screen right when a cast starts).
 *
 * The picture is the monitor's known pattern (a raw BGRx file) with the frame
 * number drawn in its top-left corner as 32 black or white cells of 8x8
 * pixels, highest bit first, so every frame differs from the one before and a
 * test can tell which frame a picture came from. The count of frames sent is
 * kept in a small file a test can read.
 *
 * Usage: standin_producer NODE_NAME PATTERN_FILE WIDTH HEIGHT FPS COUNT_FILE
 */
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { kCell = 8, kBits = 32 };

struct Producer {
    struct pw_main_loop* loop;
    struct pw_stream* stream;
    struct spa_hook listener;
    struct spa_source* timer;
    uint8_t* pattern; /* width * height * 4 bytes, BGRx */
    int width, height, fps;
    int countFd;
    int streaming;
    int firstPending;          /* no frame sent yet since the stream started */
    struct timespec startedAt; /* when it last started streaming */
    uint64_t sent;
    const char* name;
};

static void writeCount(struct Producer* p) {
    char text[24];
    const int n = snprintf(text, sizeof text, "%020llu\n", (unsigned long long)p->sent);
    if (pwrite(p->countFd, text, (size_t)n, 0) != n)
        fprintf(stderr, "standin_producer: cannot write the frame count: %s\n", strerror(errno));
}

/* The frame number's cells over the pattern. */
static void drawNumber(uint8_t* pixels, int stride, int width, int height, uint32_t number) {
    for (int bit = 0; bit < kBits; ++bit) {
        const uint8_t shade = (number >> (kBits - 1 - bit)) & 1 ? 0xff : 0x00;
        for (int y = 0; y < kCell && y < height; ++y) {
            const int x0 = bit * kCell;
            if (x0 >= width)
                break;
            const int run = (x0 + kCell <= width ? kCell : width - x0) * 4;
            memset(pixels + (size_t)y * stride + (size_t)x0 * 4, shade, (size_t)run);
        }
    }
}

static void onProcess(void* data) {
    struct Producer* p = data;
    struct pw_buffer* b = pw_stream_dequeue_buffer(p->stream);
    if (!b)
        return;
    struct spa_data* d = &b->buffer->datas[0];
    const int stride = p->width * 4;
    if (!d->data || d->maxsize < (uint32_t)(stride * p->height)) {
        pw_stream_queue_buffer(p->stream, b);
        return;
    }
    /* The pattern is copied once a buffer; later frames only redraw the number. */
    const int newBuffer = !b->user_data;
    if (newBuffer) {
        memcpy(d->data, p->pattern, (size_t)stride * p->height);
        b->user_data = p;
    }
    drawNumber(d->data, stride, p->width, p->height, (uint32_t)p->sent);
    d->chunk->offset = 0;
    d->chunk->stride = stride;
    d->chunk->size = (uint32_t)(stride * p->height);
    d->chunk->flags = 0;
    pw_stream_queue_buffer(p->stream, b);
    ++p->sent;
    writeCount(p);
    if (p->firstPending) {
        /* How long the desktop's side of a press takes: a suspended stream
         * comes back with new buffers, which the whole screen is drawn into. */
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long us = (now.tv_sec - p->startedAt.tv_sec) * 1000000LL + (now.tv_nsec - p->startedAt.tv_nsec) / 1000;
        fprintf(stderr, "standin_producer %s: first frame %lld.%03lld ms after streaming started, into %s buffer\n",
                p->name, us / 1000, us % 1000, newBuffer ? "a new" : "a kept");
        p->firstPending = 0;
    }
}

static void onTimer(void* data, uint64_t expirations) {
    (void)expirations;
    struct Producer* p = data;
    if (p->streaming)
        pw_stream_trigger_process(p->stream);
}

static void setTimer(struct Producer* p, int running) {
    struct pw_loop* loop = pw_main_loop_get_loop(p->loop);
    struct timespec first = {0, 1}, interval = {0, 1000000000L / p->fps};
    if (running)
        pw_loop_update_timer(loop, p->timer, &first, &interval, false);
    else
        pw_loop_update_timer(loop, p->timer, NULL, NULL, false);
}

static void onStateChanged(void* data, enum pw_stream_state old, enum pw_stream_state state, const char* error) {
    struct Producer* p = data;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    fprintf(stderr, "standin_producer %s %lld.%03ld: %s -> %s%s%s\n", p->name, (long long)now.tv_sec,
            now.tv_nsec / 1000000, pw_stream_state_as_string(old),
            pw_stream_state_as_string(state), error ? ": " : "", error ? error : "");
    p->streaming = state == PW_STREAM_STATE_STREAMING;
    if (p->streaming) {
        p->startedAt = now;
        p->firstPending = 1;
    }
    setTimer(p, p->streaming); /* the first frame at once, then at the frame rate */
}

static void onParamChanged(void* data, uint32_t id, const struct spa_pod* param) {
    struct Producer* p = data;
    if (id != SPA_PARAM_Format || !param)
        return;
    uint8_t bytes[512];
    struct spa_pod_builder b = SPA_POD_BUILDER_INIT(bytes, sizeof bytes);
    const int stride = p->width * 4;
    const struct spa_pod* params[2];
    params[0] = spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 16),
        SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size, SPA_POD_Int(stride * p->height),
        SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr)));
    params[1] = spa_pod_builder_add_object(&b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
                                           SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size,
                                           SPA_POD_Int(sizeof(struct spa_meta_header)));
    pw_stream_update_params(p->stream, params, 2);
}

static const struct pw_stream_events kStreamEvents = {
    PW_VERSION_STREAM_EVENTS,
    .state_changed = onStateChanged,
    .param_changed = onParamChanged,
    .process = onProcess,
};

static void onSignal(void* data, int number) {
    (void)number;
    struct Producer* p = data;
    pw_main_loop_quit(p->loop);
}

static uint8_t* readPattern(const char* path, int width, int height) {
    const size_t size = (size_t)width * height * 4;
    uint8_t* pixels = malloc(size);
    if (!pixels)
        return NULL;
    memset(pixels, 0x80, size);
    FILE* f = fopen(path, "rb");
    if (!f || fread(pixels, 1, size, f) != size)
        fprintf(stderr, "standin_producer: cannot read the pattern %s, grey instead\n", path);
    if (f)
        fclose(f);
    return pixels;
}

int main(int argc, char** argv) {
    if (argc != 7) {
        fprintf(stderr, "usage: %s NODE_NAME PATTERN_FILE WIDTH HEIGHT FPS COUNT_FILE\n", argv[0]);
        return 2;
    }
    struct Producer p = {0};
    p.name = argv[1];
    p.width = atoi(argv[3]);
    p.height = atoi(argv[4]);
    p.fps = atoi(argv[5]);
    if (p.width <= 0 || p.height <= 0 || p.fps <= 0 || p.fps > 1000) {
        fprintf(stderr, "standin_producer: bad size or rate\n");
        return 2;
    }
    p.countFd = open(argv[6], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    p.pattern = readPattern(argv[2], p.width, p.height);
    if (p.countFd < 0 || !p.pattern) {
        fprintf(stderr, "standin_producer: cannot open %s\n", argv[6]);
        return 1;
    }
    writeCount(&p);

    pw_init(&argc, &argv);
    p.loop = pw_main_loop_new(NULL);
    struct pw_loop* loop = pw_main_loop_get_loop(p.loop);
    pw_loop_add_signal(loop, SIGTERM, onSignal, &p);
    pw_loop_add_signal(loop, SIGINT, onSignal, &p);
    p.timer = pw_loop_add_timer(loop, onTimer, &p);
    p.stream = pw_stream_new_simple(loop, argv[1],
                                    pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_NODE_NAME, argv[1],
                                                      PW_KEY_MEDIA_ROLE, "Screen", NULL),
                                    &kStreamEvents, &p);

    uint8_t bytes[1024];
    struct spa_pod_builder b = SPA_POD_BUILDER_INIT(bytes, sizeof bytes);
    const struct spa_rectangle size = SPA_RECTANGLE((uint32_t)p.width, (uint32_t)p.height);
    const struct spa_fraction rate = SPA_FRACTION((uint32_t)p.fps, 1), still = SPA_FRACTION(0, 1);
    const struct spa_pod* format = spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&still), SPA_FORMAT_VIDEO_maxFramerate,
        SPA_POD_Fraction(&rate));
    if (pw_stream_connect(p.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                          PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS, &format, 1) < 0) {
        fprintf(stderr, "standin_producer: cannot connect the stream\n");
        return 1;
    }
    pw_main_loop_run(p.loop);

    pw_stream_destroy(p.stream);
    pw_main_loop_destroy(p.loop);
    free(p.pattern);
    close(p.countFd);
    pw_deinit();
    return 0;
}
