#pragma once
#include <QString>
#include <QStringList>

class DialogService;
class ImageLibraryView;
class Launcher;
class SettingsStore;

// The image folder and its list: count and total size of the images, and the
// size cap that moves the oldest images to the trash once the total is over it.
class ImageLibrary {
public:
    ImageLibrary(SettingsStore& settings, DialogService& dialogs, Launcher& launcher, ImageLibraryView& view);

    // ---- Start-up pieces, in the order of the start-up sequence ----
    void restoreFolder();
    // Checking the stored switch runs setSizeCapOn, notice included.
    void restoreSizeCap();

    // Lists the folder's images, newest first, with count and total size. A
    // folder that is not there (or a path under two characters) changes nothing.
    void countImages();
    // While the switch is on, moves the oldest images to the trash until the
    // total is within the cap. Throws FotomaruError when the field holds no whole number.
    void applySizeCap();
    // After each capture: the list, then the cap.
    void refreshAfterCapture();

    // ---- User actions ----
    void chooseFolder();
    void openFolder();
    void setSizeCapOn(bool on);
    // The size cap field's text as it is now (typed or set).
    void setSizeCapText(const QString& text);
    // Leaving the field: an unreadable text becomes 100; storeSizeCap also writes it.
    void normaliseSizeCap();
    void storeSizeCap();

    // Takes `folder` as the image folder and shows it, without storing it (the
    // folder button stores its choice) and without listing it.
    void useFolder(const QString& folder);

    QString imageFolder() const { return imageFolder_; }
    qint64 totalSize() const { return totalSize_; }
    // The names as listed, newest first.
    QStringList imageNames() const { return imageNames_; }

private:
    int normalisedSizeCap();
    // Tells once that the size cap had to leave entries it could not move.
    void reportStuckEntries(const QStringList& whyNot);

    SettingsStore& settings_;
    DialogService& dialogs_;
    Launcher& launcher_;
    ImageLibraryView& view_;
    QString imageFolder_;
    QStringList imageNames_;
    qint64 totalSize_ = 0;
    bool sizeCapOn_ = false;
    QString sizeCapText_;
    bool sizeCapFailureReported_ = false;
    QString tidiedFolder_;
};
