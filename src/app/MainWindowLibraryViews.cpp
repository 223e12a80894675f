// What the image library and its list actions show on the main window. Pure
// display: controls are set with their signals blocked.
#include "app/MainWindow.h"

#include "app/widgets/ReportingLineEdit.h"
#include "app/widgets/ClickableLabel.h"
#include "app/widgets/ImageListWidget.h"
#include "app/widgets/RadioGroup.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>

void MainWindow::showImageFolder(const QString& folder) {
    lbl_Folder->setText(folder);
}

void MainWindow::showImageList(const QStringList& names) {
    // One repaint for the whole list, however long.
    const QSignalBlocker blocker(lb_PicList);
    lb_PicList->setUpdatesEnabled(false);
    lb_PicList->clear();
    lb_PicList->addItems(names);
    lb_PicList->setUpdatesEnabled(true);
    lb_PicList->update();
}

void MainWindow::removeImages(const QStringList& names) {
    // The size cap's names are the oldest, at the bottom: looked for from there.
    QSet<QString> left(names.cbegin(), names.cend());
    const QSignalBlocker blocker(lb_PicList);
    lb_PicList->setUpdatesEnabled(false);
    // Runs of neighbouring rows go in one removal each: one at a time, a long
    // list would lay itself out again for every row.
    QAbstractItemModel* model = lb_PicList->model();
    int runEnd = -1;  // one past the last row of the run being gathered
    int runStart = -1;
    for (int row = lb_PicList->count() - 1; row >= 0 && !left.isEmpty(); --row) {
        if (!left.remove(lb_PicList->item(row)->text()))
            continue;
        if (row + 1 != runStart && runStart >= 0) {
            model->removeRows(runStart, runEnd - runStart);
            runEnd = -1;
        }
        if (runEnd < 0)
            runEnd = row + 1;
        runStart = row;
    }
    if (runStart >= 0)
        model->removeRows(runStart, runEnd - runStart);
    lb_PicList->setUpdatesEnabled(true);
    lb_PicList->update();
}

void MainWindow::showListSize(const QString& text) {
    lbl_Size->setText(text);
}

void MainWindow::showSizeCapOn(bool on) {
    const QSignalBlocker blocker(chk_Capa);
    chk_Capa->setChecked(on);
}

void MainWindow::enableSizeCapField(bool enabled) {
    edt_Capa->setEnabled(enabled);
}

void MainWindow::showSizeCapText(const QString& text) {
    const QSignalBlocker blocker(edt_Capa);
    edt_Capa->setText(text);
}

QString MainWindow::selectedImageName() const {
    const auto selected = lb_PicList->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void MainWindow::selectImageAt(const QPoint& globalPos) {
    const QPoint local = lb_PicList->viewport()->mapFromGlobal(globalPos);
    if (QListWidgetItem* under = lb_PicList->itemAt(local)) {
        const QSignalBlocker blocker(lb_PicList);
        lb_PicList->setCurrentItem(under);
    }
}

void MainWindow::showEditorChoice(int index) {
    const QSignalBlocker blocker(rdo_Editor);
    rdo_Editor->setItemIndex(index);
}

void MainWindow::enableEditorProgramChoice(bool enabled) {
    btn_Editor->setEnabled(enabled);
    lbl_Editor->setEnabled(enabled);
}

void MainWindow::showEditorProgramName(const QString& name) {
    lbl_Editor->setText(name);
}
