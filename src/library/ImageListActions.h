#pragma once
#include <QString>
#include <Qt>

class Clipboard;
class DialogService;
class ImageLibrary;
class ImageListActionsView;
class Launcher;
class RenameDialog;
class SettingsStore;

// What the image list's entries do: a double click views the image, a right
// click copies it to the clipboard, Shift + right click edits it with the
// chosen program, Shift + left click renames it. Also the editing program choice.
class ImageListActions {
public:
    ImageListActions(SettingsStore& settings, DialogService& dialogs, Launcher& launcher, Clipboard& clipboard,
                     ImageLibrary& library, ImageListActionsView& view, RenameDialog& renameDialog);

    // Start-up piece: the stored editor choice and program.
    void restoreEditor();

    // ---- User actions ----
    void openSelected();
    // A mouse button pressed on the list, after the list selected the entry.
    void pressOnList(Qt::MouseButton button);
    // The editor choice: 0 the desktop's paint program, 1 the chosen program.
    void chooseEditor(int index);
    void chooseEditorProgram();

    int editorChoice() const { return editorChoice_; }
    QString editorProgramPath() const { return editorProgramPath_; }
    // The rename dialog, for those who style it.
    RenameDialog& renameDialog() { return renameDialog_; }

private:
    void copyOrEdit(bool shift);
    void rename(const QString& name);

    SettingsStore& settings_;
    DialogService& dialogs_;
    Launcher& launcher_;
    Clipboard& clipboard_;
    ImageLibrary& library_;
    ImageListActionsView& view_;
    RenameDialog& renameDialog_;
    int editorChoice_ = 0;  // as the layout starts it
    QString editorProgramPath_;
};
