/*
 * Lists a folder on a worker thread that holds its own copy of the path and posts the result back
 * as a queued call.
 */
#include "library/BackgroundListing.h"

#include <QMetaObject>
#include <QObject>

BackgroundListing::BackgroundListing(const QString& folder, QObject* context,
                                     std::function<void(ImageListing::FolderImages)> done)
    : thread_([folder, context, done = std::move(done)] {
          ImageListing::FolderImages images = ImageListing::listImages(folder);
          // `context` must stay alive until the thread is joined, since the worker uses it here.
          QMetaObject::invokeMethod(
              context, [done, images = std::move(images)]() mutable { done(std::move(images)); }, Qt::QueuedConnection);
      }) {}

BackgroundListing::~BackgroundListing() {
    // Destroying a std::thread that is still joinable would terminate the program.
    if (thread_.joinable())
        thread_.join();
}
