/*
 * Holds the caller until the capture controller has no unwritten images left or the user gives up
 * on them. waitForPendingSaves runs an event loop of its own, in which a timer keeps asking the
 * controller for its pending files. Once the wait has lasted long enough, a small dialog lists
 * them, and its button ends the loop with the other result.
 */
#include "app/PendingSavesWait.h"

#include "capture/CaptureController.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// How often the list follows the worker.
constexpr int kRefreshMs = 100;
}  // namespace

PendingSavesWindow::PendingSavesWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      text_(new QLabel(this)),
      files_(new QListWidget(this)) {
    setObjectName(QStringLiteral("pendingSaves"));
    setWindowTitle(QStringLiteral("Fotomaru - 保存中"));
    text_->setText(QStringLiteral("撮影した画像をまだ保存しています。書き込みが終わると Fotomaru は終了します。\n"
                                  "「保存せずに終了」を押すと、下の画像は保存されません。"));
    text_->setWordWrap(true);
    files_->setSelectionMode(QAbstractItemView::NoSelection);
    auto* giveUp = new QPushButton(QStringLiteral("保存せずに終了"), this);
    // Keeps Enter from discarding images: in a dialog, push buttons are otherwise auto-default.
    giveUp->setAutoDefault(false);
    connect(giveUp, &QPushButton::clicked, this, &PendingSavesWindow::givenUp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(files_);
    layout->addWidget(giveUp, 0, Qt::AlignRight);
    resize(560, 260);
}

void PendingSavesWindow::showFiles(const QStringList& files) {
    // Called at each tick of the wait, so an unchanged list is left alone and keeps its scroll
    // position.
    if (files != filesShown()) {
        files_->clear();
        files_->addItems(files);
    }
}

QStringList PendingSavesWindow::filesShown() const {
    QStringList shown;
    for (int i = 0; i < files_->count(); ++i)
        shown << files_->item(i)->text();
    return shown;
}

PendingSavesEnd waitForPendingSaves(CaptureController& capture, int showAfterMs) {
    PendingSavesEnd end = PendingSavesEnd::Written;
    if (capture.pendingSaves() > 0) {
        QEventLoop loop;
        PendingSavesWindow window;
        QObject::connect(&window, &PendingSavesWindow::givenUp, &loop, [&] {
            end = PendingSavesEnd::GivenUp;
            loop.quit();
        });
        QElapsedTimer waited;
        waited.start();
        // The worker's finished saves are reported on this loop as they come.
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            const QStringList files = capture.pendingFiles();
            if (files.isEmpty()) {
                loop.quit();
                return;
            }
            // With showAfterMs at 250, the ticks near 100 and 200 ms pass silently and the one
            // near 300 shows the window. If it has been hidden since, the next tick shows it
            // again.
            if (waited.elapsed() >= showAfterMs) {
                window.showFiles(files);
                if (!window.isVisible()) {
                    window.show();
                    window.raise();
                }
            }
        });
        check.start(kRefreshMs);
        loop.exec();
    }
    // Also reached when nothing was pending at the start; skipped after giving up.
    if (end == PendingSavesEnd::Written)
        capture.finishPendingSaves();  // reports what the loop has not yet
    return end;
}
