/*
 * Brings an image folder under a byte cap in time-limited slices. The constructor turns a
 * newest-first listing round, and repeated step() calls walk it once, trashing files and lowering
 * the running total. Between steps, takeGone() hands over the names that have left.
 */
#include "library/SizeCapRun.h"

#include "library/ImageFolder.h"
#include "platform/files/Trash.h"

#include <QElapsedTimer>
#include <QFileInfo>

SizeCapRun::SizeCapRun(QString folder, const QList<ImageListing::FoundFile>& newestFirst, qint64 totalBytes,
                       qint64 capBytes)
    : folder_(std::move(folder)), totalBytes_(totalBytes), capBytes_(capBytes) {
    oldestFirst_.reserve(newestFirst.size());
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it)
        oldestFirst_.append(*it);
}

void SizeCapRun::step(std::chrono::milliseconds budget) {
    QElapsedTimer clock;
    clock.start();
    while (!finished()) {
        // next_ advances before the attempt, so an entry that stays is not retried and the run
        // still ends. With sizes 5, 4, 3 and a cap of 8, the first move leaves 7 and stops it.
        const ImageListing::FoundFile& entry = oldestFirst_.at(next_++);
        const QFileInfo file(imagePath(folder_, entry.name));
        // A name the file system gave in bytes that are no text cannot be
        // addressed again: the trash says so rather than it counting as gone.
        const bool addressable = !entry.name.contains(QChar::ReplacementCharacter);
        // exists() follows links, so a dangling link looks missing although it still lies in the
        // folder.
        if (addressable && !file.exists() && !file.isSymLink()) {
            totalBytes_ -= entry.size;
            gone_.append(entry.name);
        } else if (!file.isDir()) {
            const Trash::Outcome outcome = Trash::moveToTrash(file.filePath());
            if (outcome.moved) {
                totalBytes_ -= entry.size;
                gone_.append(entry.name);
            } else if (!outcome.error.isEmpty()) {
                whyNot_.append(outcome.error);
            }
        }
        // Checked after the entry, so one slow move can overrun the budget.
        if (clock.elapsed() >= budget.count())
            break;
    }
}

QStringList SizeCapRun::takeGone() {
    QStringList gone;
    gone.swap(gone_);
    return gone;
}
