#pragma once
#include <QString>
#include <QStringList>

class QWidget;

// What the image library shows: the folder, the list with its size label and
// the size cap. Pure display; the main window implements it.
class ImageLibraryView {
public:
    virtual ~ImageLibraryView() = default;
    virtual void showImageFolder(const QString& folder) = 0;
    // The names as listed, newest first; the list's selection goes.
    virtual void showImageList(const QStringList& names) = 0;
    // Takes these names out of the list (the size cap moved them away); the
    // rest of the list and its selection stay.
    virtual void removeImages(const QStringList& names) = 0;
    virtual void showListSize(const QString& text) = 0;
    virtual void showSizeCapOn(bool on) = 0;
    virtual void enableSizeCapField(bool enabled) = 0;
    virtual void showSizeCapText(const QString& text) = 0;
    // The window the library's dialogs belong to.
    virtual QWidget* dialogParent() = 0;
};
