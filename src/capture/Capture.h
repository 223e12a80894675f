#pragma once
// One capture as it travels from the grab to the file: which way it was
// taken, what started it, the moment of the grab and the picture.
#include <QDateTime>
#include <QImage>
#include <QString>

enum class CaptureWay { FixedRectangle, MarkedRegion, WholeDesktop };
enum class CaptureTrigger { Key, Button, Timer };

struct Capture {
    CaptureWay way = CaptureWay::WholeDesktop;
    CaptureTrigger trigger = CaptureTrigger::Key;
    // The file is named after this moment, not after the end of the encoding.
    QDateTime grabbedAt;
    QImage picture;
};

// The label that ends the image file's name, e.g. "全画面(ボタン)".
QString captureLabel(CaptureWay way, CaptureTrigger trigger);
