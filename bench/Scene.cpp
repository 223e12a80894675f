/*
 * Supplies the benchmark's background picture and puts it on the X root window. setRootBackground
 * copies the image into a pixmap on the server, makes that the root's background, and repaints. It
 * uses a connection of its own, whose resources are told to outlive it.
 */
#include "Scene.h"
#include "capture/LandscapePicture.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

QImage makeBackground(int width, int height) {
    return ScenePictures::landscape(width, height);
}

bool setRootBackground(const QImage& image) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c))
        return false;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    xcb_screen_t* screen = it.data;
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, uint16_t(image.width()), uint16_t(image.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // X limits the length of a request, so the image goes over in bands of about 256 KiB. At 15360
    // bytes a row that is 17 rows, and a wider row still goes one at a time.
    const int rowsPerRequest = std::max(1, (256 * 1024) / int(image.bytesPerLine()));
    for (int y = 0; y < image.height(); y += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, image.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(image.width()), uint16_t(rows), 0, int16_t(y),
                      0, screen->root_depth, uint32_t(image.bytesPerLine() * rows), image.constScanLine(y));
    }
    const uint32_t value = pixmap;
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &value);
    // A width and height of 0 reach to the window's far edges, so the whole root is repainted.
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // everything above has been handled
    const bool ok = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return ok;
}
