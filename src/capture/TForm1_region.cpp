// The fixed rectangle chosen in the region picker, and the each-time capture.
#include "app/SettingsStore.h"
#include "app/TForm1.h"
#include "app/widgets/TLabel.h"
#include "capture/CaptureMessages.h"
#include "capture/CaptureSteps.h"
#include "capture/TForm2.h"
#include "library/ImageLibrary.h"
#include "platform/PlatformServices.h"

#include <QCheckBox>

#include <memory>
#include <utility>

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

void TForm1::btn_SetRectClick() {
    // The main window comes back to normal whatever happens below.
    AtScopeEnd restore{[this] { CaptureSteps::restoreWindow(this); }};
    CaptureSteps::minimiseWindow(this);
    CaptureSteps::blockingWait(200);

    // The snapshot is taken after the main window has gone.
    auto picker = std::make_unique<TForm2>(platform_.screenGrabber());
    picker->setCursor(Qt::CrossCursor);
    picker->grabDesktop();
    if (picker->ShowModal() != TForm2::mrOk)
        return;  // a cancel changes nothing

    const TRect r = picker->FCaptureRect.normalised();
    iCapTop = r.top;
    iCapLeft = r.left;
    iCapHeight = r.height();
    iCapWidth = r.width();
    lbl_XYWH->setText(CaptureSteps::rectangleText(iCapLeft, iCapTop, iCapWidth, iCapHeight));
    lbl_XYWH->adjustSize();
    settings().change([&](SettingsChange& w) {
        w.set(Setting::rectangleLeft, iCapLeft);
        w.set(Setting::rectangleTop, iCapTop);
        w.set(Setting::rectangleHeight, iCapHeight);
        w.set(Setting::rectangleWidth, iCapWidth);
    });
}

void TForm1::CropCapSave() {
    blPlaySound = false;
    if (!imageFolderUsable(imageLibrary().imageFolder())) {
        platform_.dialogs().showMessage(CaptureMessages::folderMissing);
        return;
    }
    // The pending delay belongs to this capture alone: a capture started while
    // the picker is open (a hotkey, a tick) must not wait for it or take it.
    const int delay = std::exchange(intCaptureTimer, 0);
    // Likewise the label: a nested capture sets its own, this file keeps this one.
    const QString label = tTxtScshoType;

    CaptureSteps::blockingWait(200);
    QDateTime grabbedAt;
    const std::optional<QImage> cut = CaptureSteps::markAndCut(platform_.screenGrabber(), delay, &grabbedAt);
    CaptureSteps::showWithoutActivating(this);
    if (cut) {
        tTxtScshoType = label;
        encodeCopySave(*cut, grabbedAt, cb_Key2_ToClipboard->isChecked());
    }
    imageLibrary().refreshAfterCapture();
    playSound();
    CaptureSteps::showWithoutActivating(this);
}
