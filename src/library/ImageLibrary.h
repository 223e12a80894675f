#pragma once
#include "library/ImageListing.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class BackgroundListing;
class SizeCapRun;

class DialogService;
class ImageLibraryView;
class Launcher;
class SettingsStore;

// The image folder and its list: count and total size of the images, and the
// size cap that moves the oldest images to the trash once the total is over it.
class ImageLibrary {
public:
    ImageLibrary(SettingsStore& settings, DialogService& dialogs, Launcher& launcher, ImageLibraryView& view);
    ~ImageLibrary();

    // ---- Start-up pieces, in the order of the start-up sequence ----
    void restoreFolder();
    // Checking the stored switch runs setSizeCapOn, notice included.
    void restoreSizeCap();

    // Lists the folder's images, newest first, with count and total size. A
    // folder that is not there (or a path under two characters) changes nothing.
    void countImages();
    // While the switch is on, moves the oldest images of the list to the trash
    // until the total is within the cap, then lists the folder once. Throws
    // FotomaruError when the field holds no whole number. A few images are
    // moved before it returns; many (a cap switched on over a full folder) go
    // in short steps between which the window answers, and the list drops
    // each moved image as it goes.
    void applySizeCap();
    // After each capture: the list, then the cap. A folder of many images
    // (a thousand and more) is listed off this thread. While the cap is still
    // at work, the capture's image is listed (and the cap applied to it) when
    // the cap's run has ended.
    void refreshAfterCapture();
    // A run of the cap, or a listing of the folder off this thread, is under
    // way: the list changes again when it ends.
    bool working() const { return capWorking_; }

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
    QStringList imageNames() const;

private:
    enum class ClosingListing { Here, InBackground };
    void showImages(ImageListing::FolderImages images);
    // The cap over the list as it is; `closing` says where the folder is
    // listed after a run that ends at its first step.
    void applySizeCapFromList(ClosingListing closing);
    void stepSizeCap(bool firstStep, ClosingListing closing);
    void dropFromList(const QStringList& gone, qint64 totalBytes);
    void endCapWork(const QStringList& whyNot);
    // Lists the folder off this thread, then applies the cap.
    void refreshInBackground();
    void listInBackground(std::function<void(ImageListing::FolderImages, bool current)> done);
    void stopCapWork();
    int normalisedSizeCap();
    // Tells once that the size cap had to leave entries it could not move.
    void reportStuckEntries(const QStringList& whyNot);

    SettingsStore& settings_;
    DialogService& dialogs_;
    Launcher& launcher_;
    ImageLibraryView& view_;
    QString imageFolder_;
    QList<ImageListing::FoundFile> images_;  // newest first
    qint64 totalSize_ = 0;
    bool sizeCapOn_ = false;
    QString sizeCapText_;
    bool sizeCapFailureReported_ = false;
    QString tidiedFolder_;

    // The cap's work: a run in steps, then its listing of the folder.
    bool capWorking_ = false;
    bool refreshPending_ = false;  // a capture came meanwhile
    quint64 listingGeneration_ = 0;  // each listing shown counts one up
    qint64 capBytes_ = 0;
    std::unique_ptr<SizeCapRun> capRun_;
    QObject context_;  // the steps and the background answers run on it
    std::unique_ptr<BackgroundListing> listing_;  // after context_: joined before it goes
};
