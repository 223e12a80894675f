#pragma once
#include <QImage>

// The benchmark's desktop background: a landscape with sky, clouds, hills,
// rock and grass, with the fine grain of a photograph or a game's textures.
// The same size always gives the same pixels (no random state, no library
// whose output could change between versions).
QImage makeBackground(int width, int height);

// Sets `image` as the X root window's background and keeps it there after
// this process ends. Returns false when the display cannot be used.
bool setRootBackground(const QImage& image);
