// The main window as the view of the capture controller and the hotkey
// service: pure display, each control set with its signals blocked.
#include "app/MainWindow.h"

#include "app/widgets/ClickableLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

// ---- CaptureView ----

void MainWindow::minimiseWindow() {
    setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
}

void MainWindow::restoreWindow() {
    // Clearing all three flags before show() brings the window back at its normal size, also when
    // it was maximised before being minimised.
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    show();
    raise();
    activateWindow();
}

void MainWindow::showWindowWithoutActivating() {
    // A minimised window counts as visible in Qt, so it stays minimised here.
    if (isVisible())
        return;
    // show() reads this attribute, so it is set just around the call; putting the earlier value
    // back lets later shows activate the window as before.
    const bool before = testAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    show();
    setAttribute(Qt::WA_ShowWithoutActivating, before);
}

void MainWindow::showFixedRectangle(const QString& text) {
    lbl_XYWH->setText(text);
    // No layout manages the label, so it has to be resized by hand or a longer text would be cut
    // off.
    lbl_XYWH->adjustSize();
}

void MainWindow::showImageFormats(const QStringList& names) {
    // clear() takes the index to -1 and addItems() to 0; blocked, neither passing value reaches
    // imageFormatShown. The first entry is then selected until showImageFormat is called.
    const QSignalBlocker quiet(cb_PNGorJPG);
    cb_PNGorJPG->clear();
    cb_PNGorJPG->addItems(names);
}

void MainWindow::showImageFormat(int index) {
    const QSignalBlocker quiet(cb_PNGorJPG);
    cb_PNGorJPG->setCurrentIndex(index);
}

void MainWindow::showCopyToClipboard(CaptureWay way, bool on) {
    QCheckBox* box = way == CaptureWay::FixedRectangle ? cb_Key1_ToClipboard
                     : way == CaptureWay::MarkedRegion ? cb_Key2_ToClipboard
                                                       : cb_Key3_ToClipboard;
    const QSignalBlocker quiet(box);
    box->setChecked(on);
}

void MainWindow::showTimerEntries(const QStringList& entries) {
    const QSignalBlocker quiet(cb_Timer);
    cb_Timer->clear();
    cb_Timer->addItems(entries);
}

void MainWindow::showTimerEntry(int index) {
    const QSignalBlocker quiet(cb_Timer);
    cb_Timer->setCurrentIndex(index);
}

void MainWindow::showTimerOn(bool on) {
    const QSignalBlocker quiet(chk_Timer);
    chk_Timer->setChecked(on);
}

// chk_Timer is left alone, so the timer can still be switched while these are off.
void MainWindow::showTimerControlsEnabled(bool enabled) {
    cb_Timer->setEnabled(enabled);
    lbl_Timer->setEnabled(enabled);
    lbl_TimerMinSec->setEnabled(enabled);
}

void MainWindow::showTimerUnit(bool seconds) {
    lbl_Timer->setText(seconds ? QStringLiteral("秒毎") : QStringLiteral("分毎"));
    if (seconds) {
        QPalette p = lbl_Timer->palette();
        // Set without a colour group, the red holds for the disabled state too, so it stays while
        // showTimerControlsEnabled has the label off.
        p.setColor(QPalette::WindowText, Qt::red);
        lbl_Timer->setPalette(p);
    } else {
        // An empty palette: the label follows the window's normal text colour again.
        lbl_Timer->setPalette(QPalette());
    }
    lbl_Timer->adjustSize();
}

// ---- HotkeyView ----

void MainWindow::showHotkeyLists(const QStringList& keys, const QStringList& modifiers) {
    // Refilling loses the selections: each list ends on its first entry, so showHotkeySelection
    // has to follow for all three ways.
    for (QComboBox* list : {cb_Key1, cb_KeyAdd1, cb_Key2, cb_KeyAdd2, cb_Key3, cb_KeyAdd3}) {
        const QSignalBlocker quiet(list);
        list->clear();
        const bool isKeyList = list == cb_Key1 || list == cb_Key2 || list == cb_Key3;
        list->addItems(isKeyList ? keys : modifiers);
    }
}

void MainWindow::showHotkeySelection(CaptureWay way, Hotkeys::Selection selection) {
    QComboBox* key = way == CaptureWay::FixedRectangle ? cb_Key1 : way == CaptureWay::MarkedRegion ? cb_Key2 : cb_Key3;
    QComboBox* modifier =
        way == CaptureWay::FixedRectangle ? cb_KeyAdd1 : way == CaptureWay::MarkedRegion ? cb_KeyAdd2 : cb_KeyAdd3;
    const QSignalBlocker quietKey(key);
    const QSignalBlocker quietModifier(modifier);
    key->setCurrentIndex(selection.key);
    modifier->setCurrentIndex(selection.modifier);
}

// The order is fixed rectangle, marked region, whole desktop, and in each pair the key comes
// before the modifier. An index is -1 while its list is empty.
std::array<Hotkeys::Selection, 3> MainWindow::shownHotkeySelections() const {
    return {Hotkeys::Selection{cb_Key1->currentIndex(), cb_KeyAdd1->currentIndex()},
            Hotkeys::Selection{cb_Key2->currentIndex(), cb_KeyAdd2->currentIndex()},
            Hotkeys::Selection{cb_Key3->currentIndex(), cb_KeyAdd3->currentIndex()}};
}
