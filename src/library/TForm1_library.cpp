// The image folder, the image list with count and total size, and the size cap.
#include "platform/FotomaruError.h"
#include "app/SettingsStore.h"
#include "app/TForm1.h"
#include "app/widgets/TEdit.h"
#include "app/widgets/TLabel.h"
#include "app/widgets/TListBox.h"
#include "capture/SafeFileWriter.h"
#include "library/ImageListing.h"
#include "library/LibraryFunctions.h"
#include "platform/PlatformServices.h"
#include "platform/Trash.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QSet>

bool FolderExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool MoveToRecycleBin(const QString& path, bool /*showProgress: the move is silent*/, QString* whyNot) {
    const Trash::Outcome outcome = Trash::moveToTrash(path);
    if (!outcome.moved && whyNot)
        *whyNot = outcome.error;
    return outcome.moved;
}

QString imagePath(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

int TForm1::FileSearch(const QString& SearchDir, const QString& SearchName) {
    // Hidden files count too. Only files are images: a folder named "x.png" is not one.
    const auto found = ImageListing::findFiles(SearchDir, SearchName);
    for (const auto& entry : found) {
        slPNGJPG.append(entry.name);
        FTotalSize += entry.size;
    }
    return int(found.size());
}

void TForm1::CountImages() {
    if (sImageSaveDir.size() < 2 || !FolderExists(sImageSaveDir))
        return;
    // The first count of a folder (at start-up, after choosing it) also clears
    // away what an image write cut short by a crash left there long ago.
    static QString tidiedFolder;
    if (tidiedFolder != sImageSaveDir) {
        removeStaleTemporaryFiles(sImageSaveDir);
        tidiedFolder = sImageSaveDir;
    }
    slPNGJPG.clear();
    FTotalSize = 0;
    FileSearch(sImageSaveDir, QStringLiteral("*.png"));
    FileSearch(sImageSaveDir, QStringLiteral("*.jpg"));
    ImageListing::sortByCollation(slPNGJPG);
    // Descending: the names begin with the capture time, so the newest is at the top.
    QStringList shown;
    shown.reserve(slPNGJPG.size());
    for (auto it = slPNGJPG.crbegin(); it != slPNGJPG.crend(); ++it)
        shown.append(*it);
    const int count = int(slPNGJPG.size());
    slPNGJPG.clear();
    // One repaint for the whole list, however long.
    lb_PicList->setUpdatesEnabled(false);
    lb_PicList->clear();
    lb_PicList->addItems(shown);
    lb_PicList->setUpdatesEnabled(true);
    lb_PicList->update();
    lbl_Size->setText(ImageListing::sizeLabel(count, FTotalSize));
}

void TForm1::CalcFolderSizeAndDelete() {
    if (!chk_Capa->isChecked())
        return;
    const QString text = edt_Capa->text();
    const auto cap = ImageListing::parseCapacity(text);
    if (!cap)
        throw FotomaruError(QStringLiteral("'%1' は有効な整数値ではありません").arg(text));
    const qint64 capBytes = ImageListing::capacityBytes(*cap);
    // An entry that cannot go to the trash (a name that is not valid UTF-8, a
    // trash that cannot be written, a locked file) stays; the cap goes on with
    // the next oldest, so the folder never grows past the cap because of it.
    QSet<QString> stuck;
    QStringList whyNot;
    while (FTotalSize > capBytes) {
        int row = lb_PicList->count() - 1;
        while (row >= 0 && stuck.contains(lb_PicList->item(row)->text()))
            --row;
        if (row < 0)
            break;
        const QString name = lb_PicList->item(row)->text();
        const QString oldest = imagePath(sImageSaveDir, name);
        QString reason;
        // Only files are listed; a folder that has taken an image's name since is never moved.
        if (QFileInfo(oldest).isDir() || !MoveToRecycleBin(oldest, false, &reason)) {
            stuck.insert(name);
            if (!reason.isEmpty())
                whyNot.append(reason);
            continue;
        }
        const int before = lb_PicList->count();
        CountImages();
        // A name that is back at once (another program writes it again) is not moved twice.
        if (lb_PicList->count() >= before)
            stuck.insert(name);
    }
    reportStuckEntries(whyNot);
}

void TForm1::reportStuckEntries(const QStringList& whyNot) {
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
    platform_.dialogs().showMessage(text);
}

void TForm1::btn_FolderClick() {
    const QString start = FolderExists(sImageSaveDir) ? sImageSaveDir : QString();
    const auto chosen = platform_.dialogs().chooseFolder(this, QStringLiteral("フォルダの指定"), start);
    if (!chosen)
        return;
    QString folder = QDir::cleanPath(*chosen);  // no trailing "/" unless it is the root
    lbl_Folder->setText(folder);
    sImageSaveDir = folder;
    settings().set(Setting::imageFolder, sImageSaveDir);
    CountImages();
}

void TForm1::btn_OpenFolderClick() {
    if (!sImageSaveDir.isEmpty() && FolderExists(sImageSaveDir))
        platform_.launcher().openWithDefault(sImageSaveDir);
}

void TForm1::chk_CapaClick() {
    edt_Capa->setEnabled(chk_Capa->isChecked());
    settings().set(Setting::sizeCapOn, chk_Capa->isChecked());
    if (chk_Capa->isChecked())
        platform_.dialogs().showMessage(QStringLiteral("自動削除機能がオンになりました。\n\r消えて困る画像は保存フォルダから移動しておいてください。\n\r(削除された画像はゴミ箱に入ります)"));
}

namespace {
int normaliseCapacity(TEdit* edit) {
    const int value = ImageListing::parseCapacity(edit->text()).value_or(100);
    edit->setText(QString::number(value));
    return value;
}
}  // namespace

void TForm1::edt_CapaExit() {
    normaliseCapacity(edt_Capa);
}

void TForm1::edt_CapaMouseLeave() {
    const int value = normaliseCapacity(edt_Capa);
    settings().set(Setting::sizeCapMegabytes, value);
}
