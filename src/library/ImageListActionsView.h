#pragma once
#include <QPoint>
#include <QString>

class QWidget;

// What the image list's actions read from and show on the main window: the
// selected entry and the editing program choice.
class ImageListActionsView {
public:
    virtual ~ImageListActionsView() = default;
    // The selected entry's name as the list shows it; empty when none is selected.
    virtual QString selectedImageName() const = 0;
    // Selects the entry under a point of the screen (Qt's global coordinates);
    // a point on no entry leaves the selection.
    virtual void selectImageAt(const QPoint& globalPos) = 0;
    virtual void showEditorChoice(int index) = 0;
    virtual void enableEditorProgramChoice(bool enabled) = 0;
    virtual void showEditorProgramName(const QString& name) = 0;
    // The window the dialogs belong to.
    virtual QWidget* dialogParent() = 0;
};
