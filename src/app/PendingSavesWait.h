#pragma once
// Closing with pictures still being written: the program waits for them and
// reports each as usual (clipboard copy, image list, sound) before it ends.
// A folder that stalls (a network share, a USB drive) must not leave an
// invisible process behind: after a few seconds a small window lists the
// files still being written and offers to end without them. It closes by
// itself once the last one is written.
#include <QDialog>

class CaptureController;
class QLabel;
class QListWidget;

enum class PendingSavesEnd {
    Written,  // every picture was written (or its failure shown)
    GivenUp,  // the user ended without the files still listed
};

// Waits on the event loop until every pending picture is written and
// reported; the window shows when some are still pending after `showAfterMs`.
PendingSavesEnd waitForPendingSaves(CaptureController& capture, int showAfterMs = 2000);

// The window that lists the files still being written.
class PendingSavesWindow final : public QDialog {
    Q_OBJECT
public:
    explicit PendingSavesWindow(QWidget* parent = nullptr);
    void showFiles(const QStringList& files);
    QStringList filesShown() const;

signals:
    void givenUp();

private:
    QLabel* text_;
    QListWidget* files_;
};
