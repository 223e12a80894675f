#pragma once
#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <vector>

// Sees the Escape key pressed in any of the program's X windows while it
// lives. A picker over the whole screen needs it: a window manager may keep
// the keyboard focus on another of our windows (sway does, for XWayland),
// and a key sent there is dropped, as the open picker blocks that window.
// `pressed` tells whether it took the key; a key it leaves goes on as sent.
class EscapeKeyWatcher final : public QAbstractNativeEventFilter {
public:
    explicit EscapeKeyWatcher(std::function<bool()> pressed);
    ~EscapeKeyWatcher() override;
    EscapeKeyWatcher(const EscapeKeyWatcher&) = delete;
    EscapeKeyWatcher& operator=(const EscapeKeyWatcher&) = delete;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<bool()> pressed_;
    std::vector<uint8_t> escapeKeycodes_;
};
