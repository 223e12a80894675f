#pragma once
#include "library/ImageListing.h"

#include <QString>
#include <QStringList>

#include <chrono>

// One run of the size cap over the list as it was when the run began: the
// oldest images go to the trash one after another, each one's size taken off
// the total, until the total is within the cap. Nothing is listed again during
// the run; it goes in steps, so that the window answers between them.
//
// An entry that cannot go to the trash (a name that is not valid UTF-8, a
// trash that cannot be written, a locked file) stays, and the run goes on with
// the next oldest, so the folder never grows past the cap because of it. An
// entry that is gone already (removed or renamed by another program) needs no
// move; a folder that has taken an image's name since is never moved.
class SizeCapRun {
public:
    SizeCapRun(QString folder, const QList<ImageListing::FoundFile>& newestFirst, qint64 totalBytes,
               qint64 capBytes);

    // Moves the next oldest images until the run is finished or `budget` has
    // passed (at least one entry is tried).
    void step(std::chrono::milliseconds budget);
    // Within the cap, or every entry tried.
    bool finished() const { return totalBytes_ <= capBytes_ || next_ >= oldestFirst_.size(); }

    // The entries no longer in the folder since the last call (moved, or gone
    // already), for the list to drop them.
    QStringList takeGone();
    qint64 totalBytes() const { return totalBytes_; }
    // Why entries stayed, one text each.
    QStringList whyNot() const { return whyNot_; }

private:
    QString folder_;
    QList<ImageListing::FoundFile> oldestFirst_;
    qsizetype next_ = 0;
    qint64 totalBytes_;
    qint64 capBytes_;
    QStringList gone_;
    QStringList whyNot_;
};
