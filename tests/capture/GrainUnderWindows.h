#pragma once
// Grain with windows of text over part of each row, as terminals over a
// photograph: rows where neither libdeflate's short matches nor bare
// literals suit, and long matches alone do.
#include "capture/LandscapePicture.h"
#include "capture/ScenePictures.h"

#include <QImage>
#include <QPainter>

namespace ScenePictures {

inline QImage grainUnderWindows(int w, int h) {
    QImage img = grainy(w, h);
    QPainter p(&img);
    p.drawImage(QPoint(w / 16, h / 12), text(w / 4, h * 2 / 3));
    p.drawImage(QPoint(w / 2, h / 8), text(w / 5, h / 3));
    return img;
}

}  // namespace ScenePictures
