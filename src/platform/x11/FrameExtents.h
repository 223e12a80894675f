#pragma once
#include <QAbstractNativeEventFilter>
#include <QMargins>

#include <functional>
#include <optional>

class QWidget;

// The frame a window manager draws around a top-level window, as it tells it
// in _NET_FRAME_EXTENTS (native pixels). It is known only some time after the
// window is mapped, and may change later (another theme, another manager).
namespace FrameExtents {

// The frame now; nullopt while the window manager has not said.
std::optional<QMargins> of(QWidget* window);

// Calls `changed` whenever the window manager sets or changes the window's frame.
class Watcher final : public QAbstractNativeEventFilter {
public:
    Watcher(QWidget* window, std::function<void()> changed);
    ~Watcher() override;
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QWidget* window_;
    std::function<void()> changed_;
    uint32_t atom_ = 0;
};

}  // namespace FrameExtents
