#include "platform/x11/RootGrabber.h"

#include "platform/FotomaruError.h"
#include "platform/process/LargeBuffers.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

QRect RootGrabber::rootRect() {
    if (!connect())
        return {};
    const auto size = rootSize();
    return size ? QRect(QPoint(0, 0), *size) : QRect();
}

bool RootGrabber::prepare() {
    return connect();  // a new connection starts the pool's segments
}

QImage RootGrabber::grab() {
    return grabArea(std::nullopt);
}

QImage RootGrabber::grabPart(const QRect& area) {
    return area.isEmpty() ? QImage() : grabArea(area);
}

QImage RootGrabber::grabArea(const std::optional<QRect>& area) {
    if (!connect())
        throw FotomaruError(QStringLiteral("画面を取得できません (X サーバーに接続できません)"));
    const auto size = rootSize();
    if (!size || size->isEmpty() || !layout_.supported())
        throw FotomaruError(QStringLiteral("画面を取得できません (画面の形式に対応していません)"));
    const QRect root(QPoint(0, 0), *size);
    const QRect part = area ? area->intersected(root) : root;
    if (part.isEmpty())
        return {};
    prepareSegments(*size);
    // Only a picture of the whole root is the segment itself: a part (a fixed
    // rectangle) is copied out, so that a small picture waiting to be saved
    // does not hold a segment of the whole root.
    lastCopied_ = false;
    if (QImage inPlace = part == root ? grabInPlace(*size, part) : QImage(); !inPlace.isNull()) {
        lastShared_ = true;
        return inPlace;
    }
    QImage image(part.size(), QImage::Format_RGB32);
    if (image.isNull())
        throw FotomaruError(QStringLiteral("画面を取得できません (メモリが足りません)"));
    lastShared_ = grabShared(*size, image, part.topLeft());
    if (!lastShared_ && !grabPlain(image, part.topLeft()))
        throw FotomaruError(QStringLiteral("画面を取得できません"));
    return image;
}

bool RootGrabber::connect() {
    if (display_ && display_->ok() && !xcb_connection_has_error(display_->connection()))
        return true;
    // First use, or the server went away: start over with a new connection.
    pool_.reset();
    display_ = std::make_shared<X11Display>();
    if (!display_->ok() || xcb_connection_has_error(display_->connection())) {
        display_.reset();
        return false;
    }
    pool_ = std::make_shared<ShmSegmentPool>(display_);
    useShm_ = allowShm_ && shmAvailable(display_->connection());
    layout_ = rootLayout();
    if (const auto size = rootSize(); size && !size->isEmpty())
        prepareSegments(*size);
    return true;
}

std::optional<QSize> RootGrabber::rootSize() const {
    auto geo = xcbReply(xcb_get_geometry_reply(
        display_->connection(), xcb_get_geometry(display_->connection(), display_->root()), nullptr));
    if (!geo)
        return std::nullopt;
    return QSize(geo->width, geo->height);
}

XPixelLayout RootGrabber::rootLayout() const {
    XPixelLayout layout;
    const xcb_setup_t* setup = xcb_get_setup(display_->connection());
    const xcb_screen_t* screen = display_->screen();
    layout.msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    layout.bitsPerPixel = 0;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == screen->root_depth) {
            layout.bitsPerPixel = it.data->bits_per_pixel;
            layout.scanlinePad = it.data->scanline_pad;
        }
    }
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual) {
                layout.redMask = v.data->red_mask;
                layout.greenMask = v.data->green_mask;
                layout.blueMask = v.data->blue_mask;
            }
        }
    }
    return layout;
}

bool RootGrabber::grabShared(QSize root, QImage& image, QPoint origin) {
    if (!useShm_)
        return false;
    std::unique_ptr<ShmSegment> segment = takeSegment(root).segment;
    if (!segment)
        return false;
    xcb_connection_t* c = display_->connection();
    const qsizetype stride = layout_.stride(image.width());
    const size_t bytes = size_t(stride) * size_t(image.height());
    auto reply = xcbReply(xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, display_->root(), int16_t(origin.x()), int16_t(origin.y()), uint16_t(image.width()),
                          uint16_t(image.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment->id(), 0),
        nullptr));
    const bool ok = reply && reply->size >= bytes;
    if (ok)
        layout_.copyRows(segment->data(), stride, image.height(), image, 0);
    pool_->giveBack(std::move(segment));
    return ok;
}

size_t RootGrabber::segmentBytes(QSize root) const {
    // A segment holds the whole root, and so any part of it.
    return size_t(layout_.stride(root.width())) * size_t(root.height());
}

bool RootGrabber::inPlaceLayout(QSize root) const {
    return layout_.isHostRgb32() && layout_.stride(root.width()) == qsizetype(root.width()) * 4;
}

void RootGrabber::prepareSegments(QSize root) {
    // Segments are made ahead only where a picture can stay in one; elsewhere
    // one segment, made at the first grab, serves every grab.
    if (!useShm_ || !inPlaceLayout(root))
        return;
    // The server draws the root into a new segment a band at a time, each
    // waited for, so that the other programs on the display (a game among
    // them) never wait long for it: its first touch of a segment's pages,
    // one fault at a time, is what makes a new segment slow (60-70 ms at 4K).
    const auto warm = [display = display_, root, stride = layout_.stride(root.width())](ShmSegment& segment) {
        xcb_connection_t* c = display->connection();
        constexpr int kBandRows = 128;
        for (int y = 0; y < root.height(); y += kBandRows) {
            const int rows = std::min(kBandRows, root.height() - y);
            std::free(xcb_shm_get_image_reply(
                c,
                xcb_shm_get_image(c, display->root(), 0, int16_t(y), uint16_t(root.width()), uint16_t(rows), ~0u,
                                  XCB_IMAGE_FORMAT_Z_PIXMAP, segment.id(), uint32_t(size_t(stride) * size_t(y))),
                nullptr));
        }
    };
    pool_->prepare(segmentBytes(root), warm);
    // The memory a press copies its picture into when it finds only the last
    // segment free, made ready before any press needs it.
    spare_.prepare(root);
}

ShmSegmentPool::Taken RootGrabber::takeSegment(QSize root) {
    ShmSegmentPool::Taken taken = pool_->take(segmentBytes(root));
    if (!taken.segment)
        useShm_ = false;  // the server cannot share memory with us: GetImage from now on
    else
        lastSegment_ = taken.segment->id();
    return taken;
}

namespace {
// Copies `count` pixels with their fourth byte set (opaque), in place when
// `to` is `from`; `fresh`: `to`'s pages are new and made first, at once. On
// the press's own thread, one core: the other is left to the X server and
// the game, which a burst's presses must not hold up (with the work split
// over both cores, they had none for a few milliseconds at each press).
void opaqueCopy(const uint32_t* from, uint32_t* to, size_t count, bool fresh) {
    if (fresh)
        prefaultBuffer(to, count * 4);
    for (size_t i = 0; i < count; ++i)
        to[i] = from[i] | 0xFF000000u;
}
}  // namespace

QImage RootGrabber::grabInPlace(QSize root, const QRect& part) {
    const QSize size = part.size();
    const qsizetype stride = layout_.stride(size.width());
    if (!useShm_ || !inPlaceLayout(size))
        return {};
    ShmSegmentPool::Taken taken = takeSegment(root);
    std::unique_ptr<ShmSegment>& segment = taken.segment;
    if (!segment)
        return {};
    const size_t bytes = size_t(stride) * size_t(size.height());
    xcb_connection_t* c = display_->connection();
    auto reply = xcbReply(xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, display_->root(), int16_t(part.x()), int16_t(part.y()), uint16_t(size.width()),
                          uint16_t(size.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment->id(), 0),
        nullptr));
    if (!reply || reply->size < bytes) {
        pool_->giveBack(std::move(segment));
        return {};
    }
    // The fourth byte is 0x00 on the bare background: opaque, as Format_RGB32 must be.
    const auto* from = reinterpret_cast<const uint32_t*>(segment->data());
    const size_t count = bytes / 4;
    if (taken.last) {
        // The next press needs this segment: the picture is copied out, into
        // the spare made ready since the press before, else into memory whose
        // pages are made at once (faulting them one by one would cost more
        // than the copy).
        QImage copy = spare_.take(size);
        const bool fresh = copy.isNull();
        if (fresh)
            copy = QImage(size, QImage::Format_RGB32);
        if (copy.isNull()) {
            pool_->giveBack(std::move(segment));
            throw FotomaruError(QStringLiteral("画面を取得できません (メモリが足りません)"));
        }
        opaqueCopy(from, reinterpret_cast<uint32_t*>(copy.bits()), count, fresh);
        pool_->giveBack(std::move(segment));
        lastCopied_ = true;
        spare_.prepare(size);  // a burst's next press copies too
        return copy;
    }
    opaqueCopy(from, reinterpret_cast<uint32_t*>(segment->data()), count, false);
    return pool_->imageOver(std::move(segment), size, stride, QImage::Format_RGB32);
}

bool RootGrabber::grabPlain(QImage& image, QPoint origin) {
    xcb_connection_t* c = display_->connection();
    const qsizetype stride = layout_.stride(image.width());
    // Strips of a few megabytes, all requested before the first is read.
    const int rowsPerStrip = int(std::clamp<qsizetype>((8 << 20) / std::max<qsizetype>(stride, 1), 1, 4096));
    std::vector<std::pair<int, xcb_get_image_cookie_t>> strips;
    for (int y = 0; y < image.height(); y += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, image.height() - y);
        strips.emplace_back(rows, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, display_->root(), int16_t(origin.x()),
                                                int16_t(origin.y() + y), uint16_t(image.width()), uint16_t(rows), ~0u));
    }
    bool ok = true;
    int y = 0;
    for (const auto& [rows, cookie] : strips) {
        auto reply = xcbReply(xcb_get_image_reply(c, cookie, nullptr));  // every reply is collected
        if (!reply || xcb_get_image_data_length(reply.get()) < stride * rows)
            ok = false;
        if (ok)
            layout_.copyRows(xcb_get_image_data(reply.get()), stride, rows, image, y);
        y += rows;
    }
    return ok;
}

