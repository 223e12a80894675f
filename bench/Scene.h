#pragma once
#include <QImage>

// The benchmark's desktop background: a landscape with sky, clouds, hills,
// rock and grass, with the fine grain of a photograph or a game's textures
// (painted by tests/capture/LandscapePicture.h). The same size always gives
// the same pixels.
QImage makeBackground(int width, int height);

// The other pictures of the encoder benchmark, a game scene and a desktop of
// text, are in tests/capture/ScenePictures.h, shared with the encoder tests.

// Sets `image` as the X root window's background and keeps it there after
// this process ends. Returns false when the display cannot be used.
bool setRootBackground(const QImage& image);
