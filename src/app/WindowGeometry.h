#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>
#include <optional>

class QWidget;
namespace FrameExtents {
class Watcher;
}

// The main window's outer size limits and stored geometry. The limits are for
// the outer frame (100..2000 wide, 100..1010 high); the window manager's frame
// is known only some time after the window is mapped (when it sets
// _NET_FRAME_EXTENTS), so the client limits, and a stored size they clamp,
// are worked out again whenever the real frame becomes known or changes.
class WindowGeometry : public QObject {
public:
    static constexpr int kMinOuterWidth = 100, kMaxOuterWidth = 2000;
    static constexpr int kMinOuterHeight = 100, kMaxOuterHeight = 1010;
    // The designed client area of 946 x 442 within its frame.
    static constexpr int kDesignedOuterWidth = 962, kDesignedOuterHeight = 481;

    explicit WindowGeometry(QWidget* window);
    ~WindowGeometry() override;

    // Moves the frame's top-left corner to (left, top) and sizes the client
    // area, clamped only by the outer size limits.
    void apply(int top, int left, int clientHeight, int clientWidth);
    // The frame's top-left corner and the client size, as in the normal state.
    QPoint framePosition() const;
    QSize clientSize() const;
    // The frame the window manager adds (left+right, top+bottom).
    QSize frameExtra() const;

    // The primary monitor's work area, in screen pixels.
    static QRect primaryWorkArea();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void applyLimits();
    void frameChanged();
    // The stored client size within the limits now.
    QSize boundedRequest() const;
    QWidget* window_;
    void noteNormalGeometry();
    void holdPlaceAfterMove();
    bool useNormal() const;
    // The stored client size, until the user resizes the window.
    QSize requestedClient_;
    // Where the window was when we corrected its size after it was shown.
    std::optional<QPoint> heldPlace_;
    QElapsedTimer holdingSince_;
    static constexpr qint64 kHoldMs = 500;
    // The frame the window manager has told (logical pixels, both sides added).
    std::optional<QSize> knownFrame_;
    std::unique_ptr<FrameExtents::Watcher> frameWatcher_;
    // The last position and client size seen while the window was shown
    // normally: a minimised window reports its icon's place, not its own.
    QPoint normalPos_;
    QSize normalSize_;
    bool haveNormal_ = false;
    QSize lastExtra_{-1, -1};
};
