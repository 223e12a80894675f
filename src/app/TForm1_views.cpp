// The main window as the view of the capture controller and the hotkey
// service: pure display, each control set with its signals blocked.
#include "app/TForm1.h"

#include "app/widgets/TLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

// ---- CaptureView ----

void TForm1::minimiseWindow() {
    // Only the active and minimised bits change. A maximised window becomes maximised plus
    // minimised, so the other state bits survive.
    setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
}

void TForm1::restoreWindow() {
    // Clears the maximised and full-screen bits too, so a window that was maximised before
    // minimiseWindow comes back at its normal size. The show below is needed for a window that was
    // hidden rather than minimised.
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    show();
    raise();
    activateWindow();
}

void TForm1::showWindowWithoutActivating() {
    // Qt counts a minimised window as visible, so such a window stays minimised here.
    if (isVisible())
        return;
    // The attribute is put back after the show; left on, it would also keep later plain show calls
    // from activating the window.
    const bool before = testAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    show();
    setAttribute(Qt::WA_ShowWithoutActivating, before);
}

void TForm1::showFixedRectangle(const QString& text) {
    lbl_XYWH->setText(text);
    // The label does not grow with its text by itself, so longer coordinates could be cut off
    // without this.
    lbl_XYWH->adjustSize();
}

// Call before showImageFormat, since refilling the box drops the index shown.
void TForm1::showImageFormats(const QStringList& names) {
    const QSignalBlocker quiet(cb_PNGorJPG);
    cb_PNGorJPG->clear();
    cb_PNGorJPG->addItems(names);
}

void TForm1::showImageFormat(int index) {
    const QSignalBlocker quiet(cb_PNGorJPG);
    cb_PNGorJPG->setCurrentIndex(index);
}

// Any way other than FixedRectangle and MarkedRegion falls through to the third box.
void TForm1::showCopyToClipboard(CaptureWay way, bool on) {
    QCheckBox* box = way == CaptureWay::FixedRectangle ? cb_Key1_ToClipboard
                     : way == CaptureWay::MarkedRegion ? cb_Key2_ToClipboard
                                                       : cb_Key3_ToClipboard;
    const QSignalBlocker quiet(box);
    box->setChecked(on);
}

void TForm1::showTimerEntries(const QStringList& entries) {
    const QSignalBlocker quiet(cb_Timer);
    cb_Timer->clear();
    cb_Timer->addItems(entries);
}

void TForm1::showTimerEntry(int index) {
    const QSignalBlocker quiet(cb_Timer);
    cb_Timer->setCurrentIndex(index);
}

void TForm1::showTimerOn(bool on) {
    const QSignalBlocker quiet(chk_Timer);
    chk_Timer->setChecked(on);
}

void TForm1::showTimerControlsEnabled(bool enabled) {
    cb_Timer->setEnabled(enabled);
    lbl_Timer->setEnabled(enabled);
    lbl_TimerMinSec->setEnabled(enabled);
}

void TForm1::showTimerUnit(bool seconds) {
    lbl_Timer->setText(seconds ? QStringLiteral("秒毎") : QStringLiteral("分毎"));
    if (seconds) {
        // Works on a copy of the label's palette, so only the text colour differs while seconds
        // are shown.
        QPalette p = lbl_Timer->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        lbl_Timer->setPalette(p);
    } else {
        // An empty palette: the label follows the window's normal text colour again.
        lbl_Timer->setPalette(QPalette());
    }
    lbl_Timer->adjustSize();
}

// ---- HotkeyView ----

void TForm1::showHotkeyLists(const QStringList& keys, const QStringList& modifiers) {
    // The blocker lives for one pass of the loop, so each box is silent only while it is refilled.
    // All six selections are lost here, and showHotkeySelection has to follow for each way.
    for (QComboBox* list : {cb_Key1, cb_KeyAdd1, cb_Key2, cb_KeyAdd2, cb_Key3, cb_KeyAdd3}) {
        const QSignalBlocker quiet(list);
        list->clear();
        const bool isKeyList = list == cb_Key1 || list == cb_Key2 || list == cb_Key3;
        list->addItems(isKeyList ? keys : modifiers);
    }
}

void TForm1::showHotkeySelection(CaptureWay way, Hotkeys::Selection selection) {
    QComboBox* key = way == CaptureWay::FixedRectangle ? cb_Key1 : way == CaptureWay::MarkedRegion ? cb_Key2 : cb_Key3;
    QComboBox* modifier =
        way == CaptureWay::FixedRectangle ? cb_KeyAdd1 : way == CaptureWay::MarkedRegion ? cb_KeyAdd2 : cb_KeyAdd3;
    // Both boxes are silenced before either changes, so no handler sees the new key paired with
    // the old modifier.
    const QSignalBlocker quietKey(key);
    const QSignalBlocker quietModifier(modifier);
    key->setCurrentIndex(selection.key);
    modifier->setCurrentIndex(selection.modifier);
}

// The order is fixed rectangle, marked region, then the third way, with the same box pairs as
// showHotkeySelection. A box without a choice gives -1.
std::array<Hotkeys::Selection, 3> TForm1::shownHotkeySelections() const {
    return {Hotkeys::Selection{cb_Key1->currentIndex(), cb_KeyAdd1->currentIndex()},
            Hotkeys::Selection{cb_Key2->currentIndex(), cb_KeyAdd2->currentIndex()},
            Hotkeys::Selection{cb_Key3->currentIndex(), cb_KeyAdd3->currentIndex()}};
}
