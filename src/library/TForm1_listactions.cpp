// Actions on the image list entries and the editing program choice.
#include "app/SettingsStore.h"
#include "app/TForm1.h"
#include "platform/WindowStyle.h"
#include "app/widgets/TLabel.h"
#include "app/widgets/TListBox.h"
#include "app/widgets/TRadioGroup.h"
#include "library/FileRename.h"
#include "library/ImageClipboard.h"
#include "library/LibraryFunctions.h"
#include "library/TForm5.h"
#include "platform/PlatformServices.h"
#include "platform/PointerState.h"

#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>

QString paintProgram() {
    for (const char* name : {"kolourpaint", "pinta", "drawing", "gimp"}) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString editorProgram(int editorIndex, const QString& chosenPath) {
    if (editorIndex == 0)
        return paintProgram();
    const QFileInfo chosen(chosenPath);
    if (chosenPath.isEmpty() || !chosen.isFile() || !chosen.isExecutable())
        return {};
    return chosen.absoluteFilePath();
}

namespace {

QListWidgetItem* selectedEntry(TListBox* list) {
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

}  // namespace

void TForm1::lb_PicListDblClick() {
    QListWidgetItem* entry = selectedEntry(lb_PicList);
    if (!entry)
        return;
    const QString path = imagePath(sImageSaveDir, entry->text());
    if (!QFileInfo(path).isFile())
        return;
    platform_.launcher().openWithDefault(path);
}

void TForm1::lb_PicListMouseDown(Qt::MouseButton button) {
    if (!selectedEntry(lb_PicList))
        return;
    // Shift and the pointer as they are now, not as the event recorded them.
    const PointerState pointer = queryPointer();
    if (button == Qt::RightButton) {
        if (pointer.valid) {
            const QPoint local = lb_PicList->viewport()->mapFromGlobal(nativeToLogical(pointer.nativePos));
            if (QListWidgetItem* under = lb_PicList->itemAt(local))
                lb_PicList->setCurrentItem(under);
        }
        const QString path = imagePath(sImageSaveDir, selectedEntry(lb_PicList)->text());
        if (pointer.shift) {
            const QString program = editorProgram(rdo_Editor->itemIndex(), sEditorAppPath);
            if (program.isEmpty()) {
                platform_.dialogs().showMessage(QStringLiteral("指定されたShift+右クリック用アプリが存在しません"));
                return;
            }
            // The image's path is one argument, blanks and all.
            platform_.launcher().startProgram(program, {path}, QFileInfo(path).absolutePath());
            return;
        }
        if (!QFileInfo(path).isFile())
            return;
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix == QStringLiteral("png") || suffix == QStringLiteral("jpg"))
            copyImageFileToClipboard(platform_.clipboard(), path);
        return;
    }
    if (button != Qt::LeftButton || !pointer.shift)
        return;

    tName0 = selectedEntry(lb_PicList)->text();
    tName1.clear();
    // The main window is a normal window while the dialog shows and gets its own style back afterwards.
    // Changed through the window manager, so the native window (and its class
    // name, by which a second start finds it) stays as it is.
    const bool wasOnTop = WindowStyle::isStayOnTop(this);
    if (wasOnTop)
        WindowStyle::setStayOnTop(this, false);
    Form5->exec();
    if (wasOnTop)
        WindowStyle::setStayOnTop(this, true);
    if (tName1.isEmpty() || tName1 == tName0)
        return;
    // The name as typed, but never a path elsewhere and never over another file.
    const bool renamed = FileRename::isPlainName(tName1) &&
                         FileRename::renameNoReplace(imagePath(sImageSaveDir, tName0), imagePath(sImageSaveDir, tName1));
    if (!renamed) {
        platform_.dialogs().showMessage(QStringLiteral(
            "ファイル名変更できませんでした\n\r\n\r考えられる理由(例)\n\r・既存のファイル名と重複\n\r"
            "・ファイル名として認められていない文字が含まれていた\n\r・元のファイルが存在しなかった"));
        return;
    }
    CountImages();
}

void TForm1::rdo_EditorClick() {
    RadioEditorSettings();
}

void TForm1::RadioEditorSettings() {
    const int index = rdo_Editor->itemIndex();
    btn_Editor->setEnabled(index != 0);
    lbl_Editor->setEnabled(index != 0);
    settings().set(Setting::editorChoice, index);
}

void TForm1::btn_EditorClick() {
    // Programs here carry no extension: the filter shows every file and the user picks the program.
    const QString start = sEditorAppPath.isEmpty() ? QString() : QFileInfo(sEditorAppPath).absolutePath();
    const auto chosen = platform_.dialogs().chooseFile(this, start, QStringLiteral("実行ファイル (*)"));
    if (!chosen)
        return;
    sEditorAppPath = QFileInfo(*chosen).absoluteFilePath();
    lbl_Editor->setText(QFileInfo(sEditorAppPath).fileName());
    settings().set(Setting::editorProgram, sEditorAppPath);
}
