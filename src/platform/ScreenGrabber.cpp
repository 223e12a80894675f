#include "platform/ScreenGrabber.h"

#include "app/FotomaruError.h"
#include "platform/X11Display.h"

#include <algorithm>

namespace {
X11Display& display() {
    static X11Display d;
    return d;
}
}  // namespace

namespace ScreenGrabber {

QRect desktopRect() {
    X11Display& d = display();
    if (!d.ok())
        return {};
    auto geo = xcbReply(xcb_get_geometry_reply(d.connection(), xcb_get_geometry(d.connection(), d.root()), nullptr));
    if (!geo)
        return {};
    return QRect(0, 0, geo->width, geo->height);
}

QImage grabDesktop() {
    X11Display& d = display();
    const QRect rect = desktopRect();
    if (!d.ok() || rect.isEmpty())
        throw FotomaruError(QStringLiteral("画面を取得できません (X サーバーに接続できません)"));
    QImage img(rect.size(), QImage::Format_RGB32);
    const int w = rect.width(), h = rect.height();
    const int strip = 64;
    for (int y = 0; y < h; y += strip) {
        const int sh = std::min(strip, h - y);
        auto reply = xcbReply(xcb_get_image_reply(
            d.connection(),
            xcb_get_image(d.connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, d.root(), 0, int16_t(y), uint16_t(w),
                          uint16_t(sh), ~0u),
            nullptr));
        if (!reply)
            throw FotomaruError(QStringLiteral("画面を取得できません"));
        const uint8_t* data = xcb_get_image_data(reply.get());
        for (int row = 0; row < sh; ++row) {
            auto* dst = reinterpret_cast<uint32_t*>(img.scanLine(y + row));
            auto* src = reinterpret_cast<const uint32_t*>(data + size_t(row) * w * 4);
            for (int x = 0; x < w; ++x)
                dst[x] = src[x] | 0xFF000000u;
        }
    }
    return img;
}

}  // namespace ScreenGrabber
