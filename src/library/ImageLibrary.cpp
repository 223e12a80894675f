// The image folder, the image list with count and total size, and the size cap.
#include "library/ImageLibrary.h"

#include "settings/SettingsStore.h"
#include "capture/SafeFileWriter.h"
#include "library/ImageFolder.h"
#include "library/ImageLibraryView.h"
#include "library/ImageListing.h"
#include "library/BackgroundListing.h"
#include "library/SizeCapRun.h"
#include "platform/DialogService.h"
#include "platform/FotomaruError.h"
#include "platform/Launcher.h"
#include "platform/files/Trash.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

ImageLibrary::ImageLibrary(SettingsStore& settings, DialogService& dialogs, Launcher& launcher,
                           ImageLibraryView& view)
    : settings_(settings), dialogs_(dialogs), launcher_(launcher), view_(view) {}

void ImageLibrary::restoreFolder() {
    useFolder(settings_.value(Setting::imageFolder));
}

void ImageLibrary::useFolder(const QString& folder) {
    if (folder != imageFolder_ && capWorking_)
        stopCapWork();
    imageFolder_ = folder;
    view_.showImageFolder(imageFolder_);
}

void ImageLibrary::restoreSizeCap() {
    // As a check box set from code: the switch's handler runs only when the state changes.
    const bool on = settings_.value(Setting::sizeCapOn);
    if (on != sizeCapOn_) {
        view_.showSizeCapOn(on);
        setSizeCapOn(on);
    }
    setSizeCapText(QString::number(settings_.value(Setting::sizeCapMegabytes)));
    view_.showSizeCapText(sizeCapText_);
}

namespace {

// How long one step of the size cap may move images: a hotkey press waits at
// most this long (plus one move to the trash and the list's update) to be grabbed.
constexpr std::chrono::milliseconds kCapStep{5};
// Up to this many images the list after a capture is made at once (a few
// milliseconds); a larger folder is listed on a thread of its own.
constexpr qsizetype kListHereUpTo = 1000;

}  // namespace

ImageLibrary::~ImageLibrary() = default;

QStringList ImageLibrary::imageNames() const {
    QStringList names;
    names.reserve(images_.size());
    for (const ImageListing::FoundFile& image : images_)
        names.append(image.name);
    return names;
}

void ImageLibrary::countImages() {
    if (imageFolder_.size() < 2 || !folderExists(imageFolder_))
        return;
    // The first count of a folder (at start-up, after choosing it) also clears
    // away what an image write cut short by a crash left there long ago.
    if (tidiedFolder_ != imageFolder_) {
        removeStaleTemporaryFiles(imageFolder_);
        tidiedFolder_ = imageFolder_;
    }
    showImages(ImageListing::listImages(imageFolder_));
}

void ImageLibrary::showImages(ImageListing::FolderImages images) {
    ++listingGeneration_;
    images_ = std::move(images.newestFirst);
    totalSize_ = images.totalBytes;
    view_.showImageList(imageNames());
    view_.showListSize(ImageListing::sizeLabel(int(images_.size()), totalSize_));
}

void ImageLibrary::applySizeCap() {
    applySizeCapFromList(ClosingListing::Here);
}

void ImageLibrary::applySizeCapFromList(ClosingListing closing) {
    if (!sizeCapOn_)
        return;
    const auto cap = ImageListing::parseCapacity(sizeCapText_);
    if (!cap)
        throw FotomaruError(QStringLiteral("'%1' は有効な整数値ではありません").arg(sizeCapText_));
    if (capWorking_) {
        // The run under way decided from an older list: look again when it ends.
        refreshPending_ = true;
        return;
    }
    capBytes_ = ImageListing::capacityBytes(*cap);
    if (totalSize_ <= capBytes_) {
        reportStuckEntries({});
        return;
    }
    capWorking_ = true;
    capRun_ = std::make_unique<SizeCapRun>(imageFolder_, images_, totalSize_, capBytes_);
    stepSizeCap(true, closing);
}

void ImageLibrary::stepSizeCap(bool firstStep, ClosingListing closing) {
    if (!capRun_)
        return;  // stopped: another folder was chosen
    capRun_->step(kCapStep);
    dropFromList(capRun_->takeGone(), capRun_->totalBytes());
    if (!capRun_->finished()) {
        // As long a pause as the step: the cap takes at most half of one core,
        // leaving the X server and the save worker room for the next capture.
        QTimer::singleShot(kCapStep, &context_, [this] { stepSizeCap(false, ClosingListing::InBackground); });
        return;
    }
    const QStringList whyNot = capRun_->whyNot();
    capRun_.reset();
    // The folder is listed once, at the end, for what other programs changed meanwhile.
    if (firstStep && closing == ClosingListing::Here) {
        countImages();
        endCapWork(whyNot);
        return;
    }
    listInBackground([this, whyNot](ImageListing::FolderImages images, bool current) {
        if (current)
            showImages(std::move(images));
        endCapWork(whyNot);
    });
}

void ImageLibrary::dropFromList(const QStringList& gone, qint64 totalBytes) {
    if (gone.isEmpty())
        return;
    // The oldest are at the end of the list.
    QSet<QString> left(gone.cbegin(), gone.cend());
    for (qsizetype row = images_.size() - 1; row >= 0 && !left.isEmpty(); --row)
        if (left.remove(images_.at(row).name))
            images_.removeAt(row);
    totalSize_ = totalBytes;
    view_.removeImages(gone);
    view_.showListSize(ImageListing::sizeLabel(int(images_.size()), totalSize_));
}

void ImageLibrary::endCapWork(const QStringList& whyNot) {
    capWorking_ = false;
    if (refreshPending_) {
        // A capture came meanwhile: the library is still at work until it is
        // listed (and the cap applied to it), so nobody takes the list as final.
        capWorking_ = true;
        QTimer::singleShot(0, &context_, [this] {
            if (!refreshPending_)
                return;  // stopped meanwhile: another folder was chosen
            refreshPending_ = false;
            capWorking_ = false;
            refreshInBackground();
        });
    }
    reportStuckEntries(whyNot);
}

void ImageLibrary::refreshInBackground() {
    if (capWorking_) {
        refreshPending_ = true;
        return;
    }
    capWorking_ = true;
    listInBackground([this](ImageListing::FolderImages images, bool current) {
        if (current)
            showImages(std::move(images));
        capWorking_ = false;
        if (refreshPending_) {
            refreshPending_ = false;
            refreshInBackground();
            return;
        }
        applySizeCapFromList(ClosingListing::InBackground);
    });
}

void ImageLibrary::listInBackground(std::function<void(ImageListing::FolderImages, bool current)> done) {
    const QString folder = imageFolder_;
    const quint64 generation = listingGeneration_;
    // A list shown meanwhile (another folder chosen, a rename) is newer than this one.
    listing_ = std::make_unique<BackgroundListing>(
        folder, &context_, [this, folder, generation, done = std::move(done)](ImageListing::FolderImages images) {
            // A folder gone meanwhile keeps the list as it was, as countImages does.
            const bool current =
                folder == imageFolder_ && generation == listingGeneration_ && folderExists(folder);
            done(std::move(images), current);
        });
}

void ImageLibrary::stopCapWork() {
    // Another folder: the run over the old one ends where it is.
    capRun_.reset();
    listing_.reset();
    capWorking_ = false;
    refreshPending_ = false;
}

void ImageLibrary::refreshAfterCapture() {
    if (capWorking_) {
        refreshPending_ = true;
        return;
    }
    // A folder of many images is listed off this thread, so that the next
    // press is grabbed at once; a few are listed here and now.
    if (images_.size() >= kListHereUpTo && folderExists(imageFolder_)) {
        refreshInBackground();
        return;
    }
    countImages();
    applySizeCap();
}

void ImageLibrary::reportStuckEntries(const QStringList& whyNot) {
    // Once, not at every capture that meets the same stuck entry; a cap that
    // moved everything it wanted to is ready to report the next failure.
    if (whyNot.isEmpty()) {
        sizeCapFailureReported_ = false;
        return;
    }
    if (sizeCapFailureReported_)
        return;
    sizeCapFailureReported_ = true;
    QString text = QStringLiteral("画像サイズ合計管理: 次の画像をゴミ箱に移動できませんでした。\n\r%1").arg(whyNot.first());
    if (whyNot.size() > 1)
        text += QStringLiteral("\n\r(ほかに %1 件)").arg(whyNot.size() - 1);
    text += QStringLiteral("\n\r移動できない画像は残し、次に古い画像から移動を続けます。");
    dialogs_.showMessage(text);
}

void ImageLibrary::chooseFolder() {
    const QString start = folderExists(imageFolder_) ? imageFolder_ : QString();
    const auto chosen = dialogs_.chooseFolder(view_.dialogParent(), QStringLiteral("フォルダの指定"), start);
    if (!chosen)
        return;
    useFolder(QDir::cleanPath(*chosen));  // no trailing "/" unless it is the root
    settings_.set(Setting::imageFolder, imageFolder_);
    countImages();
}

void ImageLibrary::openFolder() {
    if (!imageFolder_.isEmpty() && folderExists(imageFolder_))
        launcher_.openWithDefault(imageFolder_);
}

void ImageLibrary::setSizeCapOn(bool on) {
    sizeCapOn_ = on;
    view_.enableSizeCapField(on);
    settings_.set(Setting::sizeCapOn, on);
    if (on)
        dialogs_.showMessage(QStringLiteral("自動削除機能がオンになりました。\n\r消えて困る画像は保存フォルダから移動しておいてください。\n\r(削除された画像はゴミ箱に入ります)"));
}

void ImageLibrary::setSizeCapText(const QString& text) {
    sizeCapText_ = text;
}

int ImageLibrary::normalisedSizeCap() {
    const int value = ImageListing::parseCapacity(sizeCapText_).value_or(100);
    sizeCapText_ = QString::number(value);
    view_.showSizeCapText(sizeCapText_);
    return value;
}

void ImageLibrary::normaliseSizeCap() {
    normalisedSizeCap();
}

void ImageLibrary::storeSizeCap() {
    settings_.set(Setting::sizeCapMegabytes, normalisedSizeCap());
}
