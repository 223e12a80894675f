// Actions on the image list entries and the editing program choice.
#include "library/ImageListActions.h"

#include "settings/SettingsStore.h"
#include "library/EditorProgram.h"
#include "library/FileRename.h"
#include "library/ImageClipboard.h"
#include "library/ImageFolder.h"
#include "library/ImageLibrary.h"
#include "library/ImageListActionsView.h"
#include "library/RenameDialog.h"
#include "platform/DialogService.h"
#include "platform/Launcher.h"
#include "platform/x11/PointerState.h"

#include <QFileInfo>

namespace {
// The editor choice has two items; a stored index above them selects the last.
constexpr int kEditorChoices = 2;
}  // namespace

ImageListActions::ImageListActions(SettingsStore& settings, DialogService& dialogs, Launcher& launcher,
                                   Clipboard& clipboard, ImageLibrary& library, ImageListActionsView& view,
                                   RenameDialog& renameDialog)
    : settings_(settings),
      dialogs_(dialogs),
      launcher_(launcher),
      clipboard_(clipboard),
      library_(library),
      view_(view),
      renameDialog_(renameDialog) {}

void ImageListActions::restoreEditor() {
    // As a radio group set from code: choosing another item runs chooseEditor.
    const int stored = settings_.value(Setting::editorChoice);
    const int shown = stored >= kEditorChoices ? kEditorChoices - 1 : std::max(stored, -1);
    if (shown != editorChoice_) {
        view_.showEditorChoice(shown);
        if (shown >= 0)
            chooseEditor(shown);
        else
            editorChoice_ = shown;
    }
    editorProgramPath_ = settings_.value(Setting::editorProgram);
    view_.showEditorProgramName(QFileInfo(editorProgramPath_).fileName());
    view_.enableEditorProgramChoice(editorChoice_ != 0);
}

void ImageListActions::openSelected() {
    const QString name = view_.selectedImageName();
    if (name.isEmpty())
        return;
    const QString path = imagePath(library_.imageFolder(), name);
    if (!QFileInfo(path).isFile())
        return;
    launcher_.openWithDefault(path);
}

void ImageListActions::pressOnList(Qt::MouseButton button) {
    if (view_.selectedImageName().isEmpty())
        return;
    // Shift and the pointer as they are now, not as the event recorded them.
    const PointerState pointer = queryPointer();
    if (button == Qt::RightButton) {
        if (pointer.valid)
            view_.selectImageAt(nativeToLogical(pointer.nativePos));
        copyOrEdit(pointer.shift);
        return;
    }
    if (button == Qt::LeftButton && pointer.shift)
        rename(view_.selectedImageName());
}

void ImageListActions::copyOrEdit(bool shift) {
    const QString path = imagePath(library_.imageFolder(), view_.selectedImageName());
    if (shift) {
        const QString program = editorProgram(editorChoice_, editorProgramPath_);
        if (program.isEmpty()) {
            dialogs_.showMessage(QStringLiteral("指定されたShift+右クリック用アプリが存在しません"));
            return;
        }
        // The image's path is one argument, blanks and all.
        launcher_.startProgram(program, {path}, QFileInfo(path).absolutePath());
        return;
    }
    if (!QFileInfo(path).isFile())
        return;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("png") || suffix == QStringLiteral("jpg"))
        copyImageFileToClipboard(clipboard_, path);
}

void ImageListActions::rename(const QString& name) {
    const QString newName = renameDialog_.askNewName(name);
    if (newName.isEmpty() || newName == name)
        return;
    // The name as typed, but never a path elsewhere and never over another file.
    const QString folder = library_.imageFolder();
    const bool renamed = FileRename::isPlainName(newName) &&
                         FileRename::renameNoReplace(imagePath(folder, name), imagePath(folder, newName));
    if (!renamed) {
        dialogs_.showMessage(QStringLiteral(
            "ファイル名変更できませんでした\n\r\n\r考えられる理由(例)\n\r・既存のファイル名と重複\n\r"
            "・ファイル名として認められていない文字が含まれていた\n\r・元のファイルが存在しなかった"));
        return;
    }
    library_.countImages();
}

void ImageListActions::chooseEditor(int index) {
    editorChoice_ = index;
    view_.enableEditorProgramChoice(index != 0);
    settings_.set(Setting::editorChoice, index);
}

void ImageListActions::chooseEditorProgram() {
    // Programs here carry no extension: the filter shows every file and the user picks the program.
    const QString start = editorProgramPath_.isEmpty() ? QString() : QFileInfo(editorProgramPath_).absolutePath();
    const auto chosen = dialogs_.chooseFile(view_.dialogParent(), start, QStringLiteral("実行ファイル (*)"));
    if (!chosen)
        return;
    editorProgramPath_ = QFileInfo(*chosen).absoluteFilePath();
    view_.showEditorProgramName(QFileInfo(editorProgramPath_).fileName());
    settings_.set(Setting::editorProgram, editorProgramPath_);
}
