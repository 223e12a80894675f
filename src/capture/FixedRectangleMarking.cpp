// The fixed rectangle: marked in the region picker, shown and stored.
#include "capture/CaptureController.h"

#include "settings/SettingsStore.h"
#include "capture/CaptureSteps.h"
#include "capture/CaptureView.h"
#include "capture/RegionPicker.h"

#include <memory>

namespace {
// Runs a step when the scope ends, also when an error leaves it.
template <class F>
struct AtScopeEnd {
    F f;
    ~AtScopeEnd() { f(); }
};
template <class F>
AtScopeEnd(F) -> AtScopeEnd<F>;
}  // namespace

void CaptureController::markFixedRectangle() {
    // The main window comes back to normal whatever happens below.
    AtScopeEnd restore{[this] { view_.restoreWindow(); }};
    view_.minimiseWindow();
    CaptureSteps::blockingWait(200);

    // The snapshot is taken after the main window has gone.
    auto picker = std::make_unique<RegionPicker>(screen_, openPickers_);
    picker->setCursor(Qt::CrossCursor);
    picker->grabDesktop();
    if (picker->showModal() != RegionPicker::Marked)
        return;  // a cancel changes nothing
    const PickerRect r = picker->markedRect().normalised();
    setFixedRectangle({r.left, r.top, r.width(), r.height()});
}

void CaptureController::setFixedRectangle(const FixedRectangle& rectangle) {
    rectangle_ = rectangle;
    view_.showFixedRectangle(
        CaptureSteps::rectangleText(rectangle_.left, rectangle_.top, rectangle_.width, rectangle_.height));
    settings_.change([&](SettingsChange& w) {
        w.set(Setting::rectangleLeft, rectangle_.left);
        w.set(Setting::rectangleTop, rectangle_.top);
        w.set(Setting::rectangleHeight, rectangle_.height);
        w.set(Setting::rectangleWidth, rectangle_.width);
    });
}
