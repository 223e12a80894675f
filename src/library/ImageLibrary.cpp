// The image folder, the image list with count and total size, and the size cap.
#include "library/ImageLibrary.h"

#include "app/SettingsStore.h"
#include "capture/SafeFileWriter.h"
#include "library/ImageFolder.h"
#include "library/ImageLibraryView.h"
#include "library/ImageListing.h"
#include "platform/DialogService.h"
#include "platform/FotomaruError.h"
#include "platform/Launcher.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

ImageLibrary::ImageLibrary(SettingsStore& settings, DialogService& dialogs, Launcher& launcher,
                           ImageLibraryView& view)
    : settings_(settings), dialogs_(dialogs), launcher_(launcher), view_(view) {}

void ImageLibrary::restoreFolder() {
    useFolder(settings_.value(Setting::imageFolder));
}

void ImageLibrary::useFolder(const QString& folder) {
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

void ImageLibrary::countImages() {
    if (imageFolder_.size() < 2 || !folderExists(imageFolder_))
        return;
    // The first count of a folder (at start-up, after choosing it) also clears
    // away what an image write cut short by a crash left there long ago.
    if (tidiedFolder_ != imageFolder_) {
        removeStaleTemporaryFiles(imageFolder_);
        tidiedFolder_ = imageFolder_;
    }
    // Hidden files count too. Only files are images: a folder named "x.png" is not one.
    QStringList names;
    qint64 total = 0;
    for (const QString& pattern : {QStringLiteral("*.png"), QStringLiteral("*.jpg")}) {
        for (const auto& entry : ImageListing::findFiles(imageFolder_, pattern)) {
            names.append(entry.name);
            total += entry.size;
        }
    }
    ImageListing::sortByCollation(names);
    // Descending: the names begin with the capture time, so the newest is at the top.
    imageNames_.clear();
    imageNames_.reserve(names.size());
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        imageNames_.append(*it);
    totalSize_ = total;
    view_.showImageList(imageNames_);
    view_.showListSize(ImageListing::sizeLabel(int(imageNames_.size()), totalSize_));
}

void ImageLibrary::applySizeCap() {
    if (!sizeCapOn_)
        return;
    const auto cap = ImageListing::parseCapacity(sizeCapText_);
    if (!cap)
        throw FotomaruError(QStringLiteral("'%1' は有効な整数値ではありません").arg(sizeCapText_));
    const qint64 capBytes = ImageListing::capacityBytes(*cap);
    // An entry that cannot go to the trash (a name that is not valid UTF-8, a
    // trash that cannot be written, a locked file) stays; the cap goes on with
    // the next oldest, so the folder never grows past the cap because of it.
    QSet<QString> stuck;
    QStringList whyNot;
    while (totalSize_ > capBytes) {
        qsizetype row = imageNames_.size() - 1;
        while (row >= 0 && stuck.contains(imageNames_.at(row)))
            --row;
        if (row < 0)
            break;
        const QString name = imageNames_.at(row);
        const QString oldest = imagePath(imageFolder_, name);
        // Only files are listed; a folder that has taken an image's name since is never moved.
        if (QFileInfo(oldest).isDir()) {
            stuck.insert(name);
            continue;
        }
        const Trash::Outcome outcome = Trash::moveToTrash(oldest);
        if (!outcome.moved) {
            stuck.insert(name);
            if (!outcome.error.isEmpty())
                whyNot.append(outcome.error);
            continue;
        }
        const qsizetype before = imageNames_.size();
        countImages();
        // A name that is back at once (another program writes it again) is not moved twice.
        if (imageNames_.size() >= before)
            stuck.insert(name);
    }
    reportStuckEntries(whyNot);
}

void ImageLibrary::refreshAfterCapture() {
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
