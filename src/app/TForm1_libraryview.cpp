// What the image library and its list actions show on the main window. Pure
// display: controls are set with their signals blocked.
#include "app/TForm1.h"

#include "app/widgets/TEdit.h"
#include "app/widgets/TLabel.h"
#include "app/widgets/TListBox.h"
#include "app/widgets/TRadioGroup.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalBlocker>

void TForm1::showImageFolder(const QString& folder) {
    lbl_Folder->setText(folder);
}

// The blocker covers the widget's own signals and not its model's, so the view still follows the
// change while handlers connected to the list stay quiet. Clearing also drops the selection, so
// selectedImageName returns an empty string until a row is selected again.
void TForm1::showImageList(const QStringList& names) {
    // One repaint for the whole list, however long.
    const QSignalBlocker blocker(lb_PicList);
    // Painting stays off until the matching call below; a return in between would leave the list
    // frozen.
    lb_PicList->setUpdatesEnabled(false);
    lb_PicList->clear();
    lb_PicList->addItems(names);
    lb_PicList->setUpdatesEnabled(true);
    lb_PicList->update();
}

void TForm1::showListSize(const QString& text) {
    lbl_Size->setText(text);
}

// Sets the tick only. The field beside it follows through enableSizeCapField, which the caller has
// to call as well.
void TForm1::showSizeCapOn(bool on) {
    const QSignalBlocker blocker(chk_Capa);
    chk_Capa->setChecked(on);
}

void TForm1::enableSizeCapField(bool enabled) {
    edt_Capa->setEnabled(enabled);
}

void TForm1::showSizeCapText(const QString& text) {
    const QSignalBlocker blocker(edt_Capa);
    edt_Capa->setText(text);
}

// Reads the selection, not the current row; with nothing selected the result is a null string.
QString TForm1::selectedImageName() const {
    const auto selected = lb_PicList->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void TForm1::selectImageAt(const QPoint& globalPos) {
    // itemAt expects viewport coordinates, so the screen position is converted first. Over empty
    // space it finds no item and the previous selection stays.
    const QPoint local = lb_PicList->viewport()->mapFromGlobal(globalPos);
    if (QListWidgetItem* under = lb_PicList->itemAt(local)) {
        const QSignalBlocker blocker(lb_PicList);
        lb_PicList->setCurrentItem(under);
    }
}

void TForm1::showEditorChoice(int index) {
    const QSignalBlocker blocker(rdo_Editor);
    rdo_Editor->setItemIndex(index);
}

void TForm1::enableEditorProgramChoice(bool enabled) {
    btn_Editor->setEnabled(enabled);
    lbl_Editor->setEnabled(enabled);
}

void TForm1::showEditorProgramName(const QString& name) {
    lbl_Editor->setText(name);
}
